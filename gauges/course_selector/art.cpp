// The course selector's bitmaps: "CRS" over a left and a right arrow, green
// on a dark plate. The icon's two images are the face itself, so the
// selector looks the same whatever the course.
#include <string_view>
#include <vector>

#include "course_selector.h"

#include "k729art/art.h"

namespace {

using k729::art::Bitmap;
using k729::art::Canvas;
using k729::art::Rgb;
using namespace k729::course_selector;

// Near-black: pure black would let the panel through.
constexpr Rgb kPlate{10, 12, 12};
constexpr Rgb kRim{70, 74, 78};
constexpr Rgb kGreen{64, 232, 72};

Canvas face() {
    Canvas c(kSize.w, kSize.h, kPlate);
    c.frameRect(0, 0, kSize.w, kSize.h, 1, kRim);
    const int scale = 2, labelWidth = k729::art::textWidth("CRS", scale);
    k729::art::drawText(c, (kSize.w - labelWidth) / 2, 3, "CRS", kGreen, scale);
    // Each arrow in the middle of its area's lower part: head and shaft.
    const double mid = 28.0, half = 6.0;
    c.fillPolygon({{5.0, mid}, {17.0, mid - half}, {17.0, mid + half}}, kGreen);
    c.fillRect(17, static_cast<int>(mid) - 2, 10, 4, kGreen);
    c.fillPolygon({{63.0, mid}, {51.0, mid - half}, {51.0, mid + half}}, kGreen);
    c.fillRect(41, static_cast<int>(mid) - 2, 10, 4, kGreen);
    return c;
}

std::vector<Bitmap> draw(std::string_view gaugeName) {
    if (gaugeName != kName) return {};
    return {{kFace, face()}, {kIcon, face()}, {kIcon + 1, face()}};
}

} // namespace

int main(int argc, char** argv) {
    return k729::art::artToolMain(argc, argv, draw);
}
