// The course selector's bitmaps: "CRS" over a left and a right arrow, green
// on a dark plate, drawn anti-aliased. The icon's two images are the face
// itself, so the selector looks the same whatever the course.
#include <string_view>
#include <vector>

#include "course_selector.h"

#include "k729art/art.h"
#include "k729art/palette.h"
#include "k729art/pen.h"

namespace {

using k729::art::Bitmap;
using k729::art::Canvas;
using k729::art::Face;
using k729::art::Font;
using k729::art::Pen;
using k729::art::Rgb;
namespace palette = k729::art::palette;
using namespace k729::course_selector;

constexpr Rgb kRim{70, 74, 80};

// Each arrow lies in the lower part of its click area, a margin inside it:
// a head as long as the arrow is tall and a shaft to the far end.
constexpr double kArrowTop = 18.0, kArrowBottom = 32.0, kMargin = 3.0, kShaftHalf = 2.0;

void arrow(Pen& pen, const k729::Box& area, bool right) {
    const double left = area.x + kMargin, end = area.x + area.w - kMargin;
    pen.arrow(right ? left : end, right ? end : left, kArrowTop, kArrowBottom, kShaftHalf);
    pen.fill(palette::kGreen);
}

Canvas face() {
    const k729::Extent size = kFace.size;
    Canvas c(size.w, size.h, palette::kScreen);
    Pen pen(c, palette::kScreen);
    pen.rect(0.5, 0.5, size.w - 1.0, size.h - 1.0);
    pen.stroke(kRim, 1.0);
    // The label across the top, above the arrows and between the areas' tops.
    pen.text(Font{Face::SansBold, 13.0}, size.w / 2.0, 13.0, "CRS", palette::kGreen,
             k729::art::Align::Centre);
    arrow(pen, kLeftArea, false);
    arrow(pen, kRightArea, true);
    return c;
}

std::vector<Bitmap> draw(std::string_view gaugeName) {
    if (gaugeName != kName) return {};
    return {{kFace.id, face()}, {kIcon.id, face()}, {kIcon.id + 1, face()}};
}

} // namespace

int main(int argc, char** argv) {
    return k729::art::artToolMain(argc, argv, draw);
}
