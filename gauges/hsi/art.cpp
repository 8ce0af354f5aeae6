// The horizontal situation indicator's bitmaps: green symbols on the dark
// screen of a glass display, drawn anti-aliased. The rose, course pointer and
// deviation bar are drawn about the middle of their 156-pixel textures, the
// point the host lays on their centres; the needles along their bitmaps'
// pivot rows, heads to the right; the three masks open the same disc.
#include <cmath>
#include <string_view>
#include <vector>

#include "hsi.h"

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
using namespace k729::hsi;

constexpr Rgb kScreenEdge{46, 50, 56};
constexpr Rgb kRingGrey{176, 182, 190};
constexpr Rgb kHubGrey{156, 162, 170};

// The dark edge round every symbol that moves over the rose.
constexpr double kEdge = 1.0;

// ---- the face ----

// The largest bold text whose ink fits the box, centred in it: the labels'
// boxes give their letters' height.
void label(Pen& pen, const k729::Box& box, std::string_view text) {
    Font font{Face::SansBold, 2.0 * box.h};
    for (;; font.em -= 0.25) {
        const auto ink = Pen::measure(font, text);
        if (ink.bottom - ink.top <= box.h && ink.right - ink.left <= box.w) break;
    }
    pen.textCentred(font, box.x + box.w / 2.0, box.y + box.h / 2.0, text, palette::kGreen);
}

// An arrow filling its box, pointing left or right: a head as long as the box
// is tall and a shaft to the far end.
void arrow(Pen& pen, const k729::Box& box, bool right) {
    const double left = box.x, rightEnd = box.x + box.w;
    pen.arrow(right ? left : rightEnd, right ? rightEnd : left, box.y, box.y + box.h, 2.0);
    pen.fill(palette::kGreen);
}

// Fixed index marks outside the disc every 45 degrees, as on the glass of an
// instrument, where the window and the lubber mark do not stand already.
void indexMarks(Pen& pen) {
    constexpr double kInner = 87.0, kOuter = 93.0, kHalfBase = 2.5;
    for (int degrees = 45; degrees < 360; degrees += 45) {
        if (degrees == 180) continue;
        Pen::Saved saved(pen);
        pen.translate(kRoseCentre.x, kRoseCentre.y);
        pen.rotate(degrees);
        pen.polygon({{0, -kInner}, {kHalfBase, -kOuter}, {-kHalfBase, -kOuter}});
        pen.fill(palette::kWhite);
    }
}

// The face: the display's screen, opaque (pure black would let the panel
// through), with a faint edge.
Canvas background() {
    Canvas c(kBackground.size.w, kBackground.size.h, palette::kScreen);
    Pen pen(c, palette::kScreen);
    pen.rect(0.5, 0.5, c.width() - 1.0, c.height() - 1.0);
    pen.stroke(kScreenEdge, 1.0);

    // The heading window, its outline on its edge pixels, and its notch
    // pointing down at the rose's rim. The heading's digits stand from the
    // window's top row down: its top edge leaves them a gap instead of
    // running along their tops.
    const k729::Box& w = kHeadingWindow;
    const double top = w.y + 0.5, left = w.x + 0.5, right = w.x + w.w - 0.5;
    const double bottomEdge = w.y + w.h - 0.5;
    pen.moveTo(kHeadingDigitsGap.from, top);
    pen.lineTo(left, top);
    pen.lineTo(left, bottomEdge);
    pen.lineTo(right, bottomEdge);
    pen.lineTo(right, top);
    pen.lineTo(kHeadingDigitsGap.to, top);
    pen.stroke(palette::kGreen, 1.0);
    const double bottom = w.y + w.h, notch = kRoseCentre.x, rim = kRoseCentre.y - kRoseRim;
    pen.polygon({{notch - 6.5, bottom - 5.0}, {notch + 6.5, bottom - 5.0}, {notch, rim - 0.5}});
    pen.fill(palette::kGreen);

    label(pen, kCrsLabel, "CRS");
    label(pen, kHdgLabel, "HDG");
    arrow(pen, kCrsLeftArrow, false);
    arrow(pen, kCrsRightArrow, true);
    arrow(pen, kHdgLeftArrow, false);
    arrow(pen, kHdgRightArrow, true);

    // The lubber mark under the rose: a wedge pointing up at the ring on a
    // stem.
    const k729::Box& m = kLubberMark;
    const double mx = m.x + m.w / 2.0, wedge = 6.0;
    pen.polygon({{double(m.x), m.y + wedge}, {mx, m.y + 0.5}, {double(m.x + m.w), m.y + wedge}});
    pen.rect(mx - 1.0, m.y + wedge, 2.0, m.h - wedge);
    pen.fill(palette::kGreen);

    indexMarks(pen);
    return c;
}

// ---- the rose and its masks ----

// The rose: a tick every 5 degrees, long ones every 10, and the cardinal
// letters and the numbers every 30 degrees, their tops to the rim.
Canvas rose() {
    Canvas c(kRose.size.w, kRose.size.h);
    Pen pen(c, palette::kScreen);
    pen.translate(kRose.size.w / 2.0, kRose.size.h / 2.0);
    for (int degrees = 0; degrees < 360; degrees += 5) {
        const bool tens = degrees % 10 == 0;
        const double inner = tens ? kLongTickInner : kShortTickInner, width = tens ? 1.6 : 1.2;
        Pen::Saved saved(pen);
        pen.rotate(degrees);
        pen.rect(-width / 2.0, -kRoseRim, width, kRoseRim - inner);
        pen.fill(palette::kGreen);
    }
    constexpr std::string_view kMarks[] = {"N", "3",  "6",  "E", "12", "15",
                                           "S", "21", "24", "W", "30", "33"};
    const Font letters{Face::SansBold, 15.0}, numbers{Face::SansBold, 13.0};
    constexpr double kMarkRadius = 57.5; // the marks' middles, clear inside the long ticks
    for (int i = 0; i < 12; ++i) {
        Pen::Saved saved(pen);
        pen.rotate(30.0 * i);
        pen.textCentred(i % 3 == 0 ? letters : numbers, 0.0, -kMarkRadius, kMarks[i],
                        palette::kGreen);
    }
    return c;
}

// The disc every mask opens: an ellipse touching the disc's bounds.
bool inDisc(int x, int y) {
    const double cx = (kDiscLeft + kDiscRight + 1) / 2.0, cy = (kDiscTop + kDiscBottom + 1) / 2.0;
    const double rx = (kDiscRight + 1 - kDiscLeft) / 2.0;
    const double ry = (kDiscBottom + 1 - kDiscTop) / 2.0;
    const double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
    return nx * nx + ny * ny < 1.0;
}

// The ring, a circle about the rose's middle just outside its rim, open at the
// top, where it would run into the heading window's lower edge and its notch
// stands instead. Drawn on the screen's colour,
// which is what lies either side of it (the rose ends inside it), and laid
// into the mask as symbols.
void ring(Canvas& mask) {
    Canvas drawn(mask.width(), mask.height(), palette::kScreen);
    Pen pen(drawn);
    constexpr double kGap = 12.0; // degrees either side of the top
    pen.arc(kRoseCentre.x, kRoseCentre.y, kRingRadius, kGap, 360.0 - kGap);
    pen.stroke(kRingGrey, 1.4);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (drawn.at(x, y) != palette::kScreen && inDisc(x, y)) mask.set(x, y, drawn.at(x, y));
}

Canvas mask(bool withRing) {
    Canvas c(kRoseMask.size.w, kRoseMask.size.h, k729::art::kTransparent);
    for (int y = kDiscTop; y <= kDiscBottom; ++y)
        for (int x = kDiscLeft; x <= kDiscRight; ++x)
            if (inDisc(x, y)) c.set(x, y, k729::art::kMaskWindow);
    if (withRing) ring(c);
    return c;
}

// ---- the symbols over the rose ----

// The course pointer, pointing up: head and cross bar, tail, and the five
// deviation dots across the middle, two of them per 30.5 pixels of the bar's
// full travel. The gap between shaft and tail is the deviation bar's.
constexpr double kPointerTip = 66.0;    // short of the long ticks
constexpr double kTailEnd = 60.0;       // shorter: the head is the end that reaches furthest
constexpr double kBarHalfLength = 40.0; // the deviation bar's, from the middle
constexpr double kBarGap = 3.0;         // between the bar's ends and the shaft and tail

Canvas coursePointer() {
    Canvas c(kCoursePointer.size.w, kCoursePointer.size.h);
    Pen pen(c, palette::kScreen);
    pen.translate(c.width() / 2.0, c.height() / 2.0);
    constexpr double kHeadLength = 15.0, kHeadHalf = 7.5, kShaftHalf = 2.0;
    // The cross bar, across the shaft a little below the head.
    constexpr double kCrossBarAt = kPointerTip - kHeadLength - 7.0, kCrossBarHalf = 8.0;
    constexpr double kBarTop = -kCrossBarAt - 1.5, kBarBottom = -kCrossBarAt + 1.5;
    const double gap = kBarHalfLength + kBarGap;
    const double base = -kPointerTip + kHeadLength;
    pen.polygon({{0.0, -kPointerTip},
                 {kHeadHalf, base},
                 {kShaftHalf, base},
                 {kShaftHalf, kBarTop},
                 {kCrossBarHalf, kBarTop},
                 {kCrossBarHalf, kBarBottom},
                 {kShaftHalf, kBarBottom},
                 {kShaftHalf, -gap},
                 {-kShaftHalf, -gap},
                 {-kShaftHalf, kBarBottom},
                 {-kCrossBarHalf, kBarBottom},
                 {-kCrossBarHalf, kBarTop},
                 {-kShaftHalf, kBarTop},
                 {-kShaftHalf, base},
                 {-kHeadHalf, base}});
    pen.rect(-kShaftHalf, gap, 2.0 * kShaftHalf, kTailEnd - gap);
    pen.fillOutlined(palette::kYellow, palette::kOutline, kEdge);
    const double step = -kDeviationScale * 127.0 / 2.0;
    for (int i = -2; i <= 2; ++i)
        pen.circle(i * step, 0.0, 2.6);
    pen.fillOutlined(palette::kWhite, palette::kOutline, kEdge);
    return c;
}

// The bar fills the gap between the pointer's shaft and tail.
Canvas deviationBar() {
    Canvas c(kDeviationBar.size.w, kDeviationBar.size.h);
    Pen pen(c, palette::kScreen);
    constexpr double kHalfWidth = 2.0;
    pen.rect(c.width() / 2.0 - kHalfWidth, c.height() / 2.0 - kBarHalfLength, 2.0 * kHalfWidth,
             2.0 * kBarHalfLength);
    pen.fillOutlined(palette::kYellow, palette::kOutline, kEdge);
    return c;
}

// A bearing pointer across the rose, head at the right: a shaft through the
// pivot from its tail to a filled head that stops short of the ticks, the
// tail shorter. The pivot row leaves three pixels below it, which bounds the
// head.
Canvas bearingPointer(Rgb colour, bool hub) {
    Canvas c(kGreenPointer.size.w, kGreenPointer.size.h);
    Pen pen(c, palette::kScreen);
    pen.translate(kBearingCentre.x, kBearingCentre.y);
    constexpr double kReach = 65.0, kTail = 59.0, kHeadLength = 13.0, kHeadHalf = 2.3,
                     kShaftHalf = 1.0;
    pen.polygon({{-kTail, -kShaftHalf},
                 {kReach - kHeadLength, -kShaftHalf},
                 {kReach - kHeadLength, -kHeadHalf},
                 {kReach, 0.0},
                 {kReach - kHeadLength, kHeadHalf},
                 {kReach - kHeadLength, kShaftHalf},
                 {-kTail, kShaftHalf}});
    pen.fillOutlined(colour, palette::kOutline, 0.7);
    if (hub) {
        pen.circle(0.0, 0.0, 2.3);
        pen.fillOutlined(kHubGrey, palette::kOutline, 0.7);
    }
    return c;
}

// The heading marker: a block standing on the ring at the selected heading,
// notched on its inner side so that the heading's tick shows between its two
// teeth. Even at the top of the rose it stays below the heading readout's
// digits, 92 pixels out at most.
Canvas headingMarker() {
    Canvas c(kHeadingMarker.size.w, kHeadingMarker.size.h);
    Pen pen(c, palette::kScreen);
    pen.translate(0.0, kMarkerCentre.y);
    constexpr double kInner = 86.0, kOuter = 96.0, kHalf = 7.5, kNotchDepth = 4.0, kNotchHalf = 2.5;
    pen.polygon({{kInner, -kHalf},
                 {kOuter, -kHalf},
                 {kOuter, kHalf},
                 {kInner, kHalf},
                 {kInner, kNotchHalf},
                 {kInner + kNotchDepth, kNotchHalf},
                 {kInner + kNotchDepth, -kNotchHalf},
                 {kInner, -kNotchHalf}});
    pen.fillOutlined(palette::kMagenta, palette::kOutline, kEdge);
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
        {kGreenPointer.id, bearingPointer(palette::kGreen, true)},
        {kBluePointer.id, bearingPointer(palette::kCyan, false)},
        {kHeadingMarker.id, headingMarker()},
    };
}

} // namespace

int main(int argc, char** argv) {
    return k729::art::artToolMain(argc, argv, draw);
}
