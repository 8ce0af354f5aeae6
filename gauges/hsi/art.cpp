// The horizontal situation indicator's bitmaps: green symbols on a black
// screen. The rose, course pointer and deviation bar are drawn about the
// middle of their 156-pixel textures, the point the host lays on their
// centres; the three masks open the same disc.
#include <cmath>
#include <string_view>
#include <vector>

#include "hsi.h"

#include "k729art/art.h"

namespace {

using k729::art::Bitmap;
using k729::art::Canvas;
using k729::art::Rgb;
using namespace k729::hsi;

// The face is a near-black, not pure black: pure black lets the panel through.
constexpr Rgb kFace{8, 10, 10};
constexpr Rgb kFrame{58, 62, 66};
constexpr Rgb kGreen{64, 232, 72};
constexpr Rgb kYellow{250, 214, 40};
constexpr Rgb kWhite{236, 236, 236};
constexpr Rgb kMagenta{236, 64, 236};
constexpr Rgb kBlue{72, 148, 255};
constexpr Rgb kHubGrey{150, 154, 158};
constexpr Rgb kRingGrey{184, 188, 192};
constexpr Rgb kBlack{0, 0, 0};

// A word of the pixel font at twice its size, letters `advance` apart: the
// labels' boxes are a little narrower than the font's own spacing.
void drawLabel(Canvas& c, int x, int y, std::string_view word, int advance) {
    for (std::size_t i = 0; i < word.size(); ++i)
        k729::art::drawText(c, x + static_cast<int>(i) * advance, y, word.substr(i, 1), kGreen, 2);
}

// An arrow filling its box, pointing left or right: a head as tall as the
// box and a shaft to the far end.
void drawArrow(Canvas& c, const k729::Box& box, bool right) {
    const double x0 = box.x, x1 = box.x + box.w, y0 = box.y, y1 = box.y + box.h;
    const double mid = (y0 + y1) / 2.0, head = box.h + 1.0;
    if (right) {
        c.fillPolygon({{x1, mid}, {x1 - head, y0}, {x1 - head, y1}}, kGreen);
        c.fillPolygon({{x0, mid - 2}, {x1 - head, mid - 2}, {x1 - head, mid + 2}, {x0, mid + 2}},
                      kGreen);
    } else {
        c.fillPolygon({{x0, mid}, {x0 + head, y0}, {x0 + head, y1}}, kGreen);
        c.fillPolygon({{x0 + head, mid - 2}, {x1, mid - 2}, {x1, mid + 2}, {x0 + head, mid + 2}},
                      kGreen);
    }
}

Canvas background() {
    Canvas c(kBackground.size.w, kBackground.size.h, kFace);
    c.frameRect(0, 0, c.width(), c.height(), 2, kFrame);

    // The heading window; its notch points down at the rose's middle column.
    const k729::Box& w = kHeadingWindow;
    c.frameRect(w.x, w.y, w.w, w.h, 1, kGreen);
    const double notch = kRoseCentre.x;
    c.fillPolygon(
        {{notch - 6, w.y + w.h - 1.0}, {notch + 6, w.y + w.h - 1.0}, {notch, w.y + w.h + 5.0}},
        kGreen);

    drawLabel(c, kCrsLabel.x - 1, kCrsLabel.y - 1, "CRS", 11);
    drawLabel(c, kHdgLabel.x + 1, kHdgLabel.y - 1, "HDG", 12);
    drawArrow(c, kCrsLeftArrow, false);
    drawArrow(c, kCrsRightArrow, true);
    drawArrow(c, kHdgLeftArrow, false);
    drawArrow(c, kHdgRightArrow, true);

    // The lubber mark under the rose: a small upward wedge on a stem.
    const k729::Box& m = kLubberMark;
    const double mx = m.x + m.w / 2.0;
    c.fillPolygon({{double(m.x), m.y + 6.0}, {mx, double(m.y)}, {double(m.x + m.w), m.y + 6.0}},
                  kGreen);
    c.fillRect(m.x + 2, m.y + 6, 2, m.h - 6, kGreen);
    return c;
}

// The rose: a tick every 5 degrees, long ones every 10, and the cardinal
// letters and numbers every 30 degrees, their tops outward.
Canvas rose() {
    Canvas c(kRose.size.w, kRose.size.h);
    const double cx = kRose.size.w / 2.0, cy = kRose.size.h / 2.0, rim = cx - 0.5;
    for (int degrees = 0; degrees < 360; degrees += 5) {
        const bool longTick = degrees % 10 == 0;
        k729::art::radialBar(c, cx, cy, rim - (longTick ? 9.0 : 5.0), rim, degrees, 2.0, kGreen);
    }
    constexpr std::string_view kMarks[] = {"N", "3",  "6",  "E", "12", "15",
                                           "S", "21", "24", "W", "30", "33"};
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < 12; ++i) {
        const std::string_view mark = kMarks[i];
        const int scale = 2;
        Canvas word(k729::art::textWidth(mark, scale), k729::art::kGlyphHeight * scale);
        k729::art::drawText(word, 0, 0, mark, kGreen, scale);
        const double degrees = 30.0 * i, r = rim - 20.0;
        const double a = degrees * kPi / 180.0;
        k729::art::stamp(c, word, cx + r * std::sin(a), cy - r * std::cos(a), degrees);
    }
    return c;
}

// The disc every mask opens: an ellipse touching the disc's bounds.
bool inDisc(int x, int y, double shrink) {
    const double cx = (kDiscLeft + kDiscRight + 1) / 2.0, cy = (kDiscTop + kDiscBottom + 1) / 2.0;
    const double rx = (kDiscRight + 1 - kDiscLeft) / 2.0 - shrink;
    const double ry = (kDiscBottom + 1 - kDiscTop) / 2.0 - shrink;
    const double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
    return nx * nx + ny * ny < 1.0;
}

Canvas mask(bool ring) {
    Canvas c(kRoseMask.size.w, kRoseMask.size.h, kBlack);
    for (int y = kDiscTop; y <= kDiscBottom; ++y)
        for (int x = kDiscLeft; x <= kDiscRight; ++x) {
            if (!inDisc(x, y, 0.0)) continue;
            // The ring stops short of the heading window, which sits over the disc's top.
            const bool underWindow = y <= kHeadingWindow.y + kHeadingWindow.h + 1 &&
                                     x >= kHeadingWindow.x &&
                                     x < kHeadingWindow.x + kHeadingWindow.w;
            const bool onRing = ring && !underWindow && inDisc(x, y, 2.0) && !inDisc(x, y, 3.0);
            c.set(x, y, onRing ? kRingGrey : k729::art::kMaskWindow);
        }
    return c;
}

// The course pointer, pointing up: head and cross bar, tail, and the five
// deviation dots across the middle, two of them per 30.5 pixels of the bar's
// full travel.
Canvas coursePointer() {
    Canvas c(kCoursePointer.size.w, kCoursePointer.size.h);
    const double cx = kCoursePointer.size.w / 2.0, cy = kCoursePointer.size.h / 2.0;
    c.fillPolygon({{cx, 12.0}, {cx + 9, 28.0}, {cx - 9, 28.0}}, kYellow);
    c.fillRect(static_cast<int>(cx) - 2, 28, 4, 12, kYellow);
    c.fillRect(static_cast<int>(cx) - 8, 31, 16, 3, kYellow);
    c.fillRect(static_cast<int>(cx) - 2, 116, 4, 26, kYellow);
    const double step = -kDeviationScale * 127.0 / 2.0;
    for (int i = -2; i <= 2; ++i)
        c.fillRing(cx + i * step, cy, 0.0, 3.0, kWhite);
    return c;
}

// The bar lies between the pointer's shaft and tail.
Canvas deviationBar() {
    Canvas c(kDeviationBar.size.w, kDeviationBar.size.h);
    c.fillRect(kDeviationBar.size.w / 2 - 2, 42, 4, 72, kYellow);
    return c;
}

// A bearing pointer along its bitmap, head at the right, about its pivot row.
Canvas bearingPointer(Rgb colour, bool hub) {
    Canvas c(kGreenPointer.size.w, kGreenPointer.size.h);
    const double row = kBearingCentre.y, end = kGreenPointer.size.w;
    c.fillRect(2, kBearingCentre.y - 1, static_cast<int>(end) - 14, 2, colour);
    c.fillPolygon({{end, row}, {end - 14, row - 4}, {end - 14, row + 4}}, colour);
    // The tail: a short cross piece.
    c.fillRect(2, kBearingCentre.y - 4, 2, 8, colour);
    if (hub) c.fillRing(kBearingCentre.x, row, 0.0, 3.0, kHubGrey);
    return c;
}

// The marker: a bracket straddling the rose's rim, notched on the inside.
Canvas headingMarker() {
    Canvas c(kHeadingMarker.size.w, kHeadingMarker.size.h);
    const int row = kMarkerCentre.y;
    c.fillRect(86, row - 7, 10, 14, kMagenta);
    c.fillRect(86, row - 3, 4, 6, kBlack);
    return c;
}

std::vector<Bitmap> draw(std::string_view gaugeName) {
    if (gaugeName != kName) return {};
    return {
        {kBackground.id, background()},
        {kRose.id, rose()},
        {kRoseMask.id, mask(true)},
        {kCoursePointer.id, coursePointer()},
        {kPointerMask.id, mask(false)},
        {kDeviationBar.id, deviationBar()},
        {kBarMask.id, mask(false)},
        {kGreenPointer.id, bearingPointer(kGreen, true)},
        {kBluePointer.id, bearingPointer(kBlue, false)},
        {kHeadingMarker.id, headingMarker()},
    };
}

} // namespace

int main(int argc, char** argv) {
    return k729::art::artToolMain(argc, argv, draw);
}
