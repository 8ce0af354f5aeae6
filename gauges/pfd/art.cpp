// The primary flight display's bitmaps. The tapes, the drum and the pitch
// ladder are laid out from the same mapping the host uses to move them, so
// that the mark under each index reads exactly the value the element is given.
//
// Everything is drawn anti-aliased against the colour it is seen on: the
// screen (palette::kScreen, painted behind the display) for the art that
// stands on it, the tape's face for the labels. Over a mask's window nothing
// can be blended, as the picture behind it moves, so the symbols there carry
// a dark outline that reads on sky, ground and tape alike.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pfd.h"
#include "pfd_lettering.h"

#include "k729art/art.h"
#include "k729art/palette.h"
#include "k729art/pen.h"

namespace {

using k729::BitmapSpec;
using k729::art::Align;
using k729::art::Bitmap;
using k729::art::Canvas;
using k729::art::kMaskWindow;
using k729::art::kTransparent;
using k729::art::Pen;
using k729::art::Rgb;
namespace palette = k729::art::palette;
namespace pfd = k729::pfd;

constexpr Rgb kTapeFace{44, 48, 58};
constexpr Rgb kHatchDark{34, 30, 12};
// The attitude window's upper corners: drawn over the picture like any symbol,
// so they hide the sky there, and black enough to pass for the screen.
constexpr Rgb kCornerPatch{1, 0, 4};

Canvas blank(const BitmapSpec& bitmap, Rgb colour = kTransparent) {
    return Canvas(bitmap.size.w, bitmap.size.h, colour);
}

std::string threeDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", value);
    return text;
}

// The picture row a moving image shows on its window's middle row for a
// value: the host slides the picture by round(t * travel), t running from 0
// at the top value to 1 at the bottom one.
struct Scale {
    double top, bottom;  // the values at either end of the travel
    int picture, window; // heights
    int indexRow() const { return window / 2; }
    int rowOf(double value) const {
        const double t = (value - top) / (bottom - top);
        return indexRow() + static_cast<int>(std::round(t * (picture - window)));
    }
};

constexpr Scale kAirspeed{pfd::kAirspeedTop, pfd::kAirspeedBottom, pfd::kAirspeedTape.size.h,
                          pfd::kAirspeedTapeMask.size.h};
constexpr Scale kAltitude{pfd::kAltitudeTop, pfd::kAltitudeBottom, pfd::kAltitudeTape.size.h,
                          pfd::kAltitudeTapeMask.size.h};
constexpr Scale kDrumScale{pfd::kDrumTop, pfd::kDrumBottom, pfd::kDrum.size.h,
                           pfd::kDrumMask.size.h};

// --- The tapes --------------------------------------------------------------

// Diagonal yellow stripes over rows [from, to), as the ends of a tape are marked.
void hatch(Canvas& c, int from, int to) {
    from = std::max(from, 0), to = std::min(to, c.height());
    if (from >= to) return;
    c.fillRect(0, from, c.width(), to - from, kHatchDark);
    Pen pen(c);
    constexpr double kPeriod = 8.0, kStripe = 4.5;
    const double w = c.width();
    for (double y = from - w - kPeriod; y < to + kPeriod; y += kPeriod)
        pen.polygon({{0.0, y}, {0.0, y + kStripe}, {w, y + w + kStripe}, {w, y + w}});
    // Clipped to the band: a stripe must not run into the face beyond it.
    Canvas band = c;
    pen.fill(palette::kYellow);
    for (int y = 0; y < c.height(); ++y)
        if (y < from || y >= to)
            for (int x = 0; x < c.width(); ++x)
                c.set(x, y, band.at(x, y));
}

// Labels every 20 knots on the left, ticks every 10 on the right edge facing
// the attitude (the labelled ones longer); stripes past both ends of the range.
constexpr double kAirspeedLabelWidth = 19.0;

Canvas airspeedTape() {
    Canvas c = blank(pfd::kAirspeedTape, kTapeFace);
    const int w = c.width();
    hatch(c, 0, kAirspeed.rowOf(630.0));
    hatch(c, kAirspeed.rowOf(-5.0), c.height());
    Pen pen(c);
    for (int knots = 0; knots <= 620; knots += 10) {
        const int row = kAirspeed.rowOf(knots);
        const bool labelled = knots % 20 == 0;
        const int tick = labelled ? 5 : 3;
        c.fillRect(w - tick, row, tick, 1, palette::kWhite);
        if (labelled) pfd::drawTapeLabel(pen, 0.0, kAirspeedLabelWidth, row, threeDigits(knots));
    }
    return c;
}

// The window over the tape's width; beside it, on the screen, a green scale
// line and, at mid height, the green pointer whose index line runs across
// the ticks to the row that shows the speed.
Canvas airspeedMask() {
    Canvas c = blank(pfd::kAirspeedTapeMask);
    const int tape = pfd::kAirspeedTape.size.w, mid = kAirspeed.indexRow(), w = c.width();
    c.fillRect(0, 0, tape, c.height(), kMaskWindow);
    Pen pen(c, palette::kScreen);
    pen.rect(tape + 1.0, 0.0, 1.0, c.height());
    pen.fill(palette::kGreen);
    // The index line: the middle row, from the labels across the ticks,
    // edged above and below over the tape.
    pen.rect(kAirspeedLabelWidth, mid, tape + 1.0 - kAirspeedLabelWidth, 1.0);
    pen.fillOutlined(palette::kGreen, palette::kOutline, 1.0);
    pen.polygon({{tape - 1.0, mid + 0.5}, {double(w), mid - 4.5}, {double(w), mid + 5.5}});
    pen.fillOutlined(palette::kGreen, palette::kOutline, 1.0);
    return c;
}

// Ticks every 100 feet on the left edge facing the attitude (every 500
// longer), labels in hundreds every 500 feet. The labels name hundreds
// without a sign, as the tape's picture is given: 500 feet below zero reads 005.
Canvas altitudeTape() {
    Canvas c = blank(pfd::kAltitudeTape, kTapeFace);
    for (int feet = -1200; feet <= 41600; feet += 100) {
        const int row = kAltitude.rowOf(feet);
        c.fillRect(0, row, feet % 500 == 0 ? 5 : 3, 1, palette::kWhite);
    }
    Pen pen(c);
    for (int feet = -500; feet <= 40500; feet += 500)
        pfd::drawTapeLabel(pen, 4.0, c.width() - 4.0, kAltitude.rowOf(feet),
                           threeDigits(std::abs(feet) / 100));
    return c;
}

// The frame of the altitude readout, open on the right where the drum
// continues the number, with a notch pointing at the tape; the readout inside
// stands on the screen, hiding the tape behind it. The altitude box, over this
// mask, draws the frame's top and bottom bars again: the frame runs along the
// box's top and bottom rows, its left edge a column left of the box's.
constexpr int kReadoutTop = pfd::kAltitudeBoxPosition.y - pfd::kAltitudeTapePosition.y;
constexpr int kReadoutBottom = kReadoutTop + pfd::kAltitudeBox.size.h - 1;
constexpr int kReadoutLeft = pfd::kAltitudeBoxPosition.x - pfd::kAltitudeTapePosition.x - 1;

Canvas altitudeMask() {
    Canvas c = blank(pfd::kAltitudeTapeMask);
    const int tape = pfd::kAltitudeTape.size.w, mid = kAltitude.indexRow(), w = c.width();
    c.fillRect(0, 0, tape, c.height(), kMaskWindow);
    c.fillRect(kReadoutLeft, kReadoutTop, w - kReadoutLeft, kReadoutBottom - kReadoutTop + 1,
               kTransparent);
    Pen pen(c, palette::kScreen);
    // The frame's edge first, dark over the tape; then the yellow frame.
    const double left = kReadoutLeft, top = kReadoutTop, bottom = kReadoutBottom + 1.0;
    pen.rect(left - 1.0, top - 1.0, w - left + 1.0, bottom - top + 2.0);
    pen.polygon({{left, mid - 4.5}, {0.0, mid + 0.5}, {left, mid + 5.5}});
    pen.fill(palette::kOutline);
    pen.rect(left, top, w - left, bottom - top);
    pen.fill(palette::kYellow);
    pen.polygon({{left + 0.5, mid - 3.0}, {1.0, mid + 0.5}, {left + 0.5, mid + 4.0}});
    pen.fill(palette::kYellow);
    pen.rect(left + 1.0, top + 1.0, w - left - 1.0, bottom - top - 2.0);
    pen.fill(kTransparent);
    return c;
}

Canvas altitudeBox() {
    Canvas c = blank(pfd::kAltitudeBox);
    c.fillRect(0, 0, c.width(), 1, palette::kYellow);
    c.fillRect(0, c.height() - 1, c.width(), 1, palette::kYellow);
    return c;
}

// 00 (a hundred), 90 ... 10, 00 from the top, each on the row that shows its
// value; beyond both ends the numbers the drum rolls on to, as far as the
// picture holds them.
Canvas drum() {
    Canvas c = blank(pfd::kDrum);
    Pen pen(c, palette::kScreen);
    for (int value = -10; value <= 110; value += 10) {
        char text[4];
        std::snprintf(text, sizeof text, "%02d", (value + 100) % 100);
        pfd::drawDrumNumber(pen, kDrumScale.rowOf(value), text);
    }
    return c;
}

// The drum's window in a yellow frame open on the left, where it meets the
// readout's frame.
Canvas drumMask() {
    Canvas c = blank(pfd::kDrumMask, palette::kYellow);
    c.fillRect(0, 1, c.width() - 1, c.height() - 2, kMaskWindow);
    return c;
}

// --- The attitude -----------------------------------------------------------

// The attitude texture: its middle, (128, 128), lies on the sprite's centre
// at rest, and pitch moves it down 1.6 pixels a degree. Lines lie on either
// side of a row boundary 1.6 pixels a degree from the middle: above it in the
// sky, below it in the ground, so each reaches the aircraft symbol's bar at
// its pitch. The 256 rows hold the ladder to 60 degrees and a red chevron
// beyond each end, pointing back to the horizon. A long rung every 10
// degrees, a short one between; labels every 20, as the ladder is given: a
// label every 10 would always have one label 25 to 35 degrees above the
// aircraft, at the top of the window where the bank scale's arc crosses it.
constexpr int kTextureMiddle = pfd::kAttitude.size.h / 2;
constexpr int kLabelEvery = 20;

// The aircraft symbol's wings, in columns from the sprite's centre: the
// labels of the rung on them stand beyond their tips, clear of the outline.
constexpr int kWingInner = 7, kWingTip = 21;
constexpr int kMajorRungHalf = 20, kMinorRungHalf = 9;
constexpr int kLadderLabelGap = kWingTip + 2;

int ladderRow(double pitch) {
    const int boundary =
        kTextureMiddle - static_cast<int>(std::lround(pitch * pfd::kPixelsPerPitchDegree));
    return pitch > 0 ? boundary - 1 : boundary;
}

Canvas attitude() {
    Canvas c = blank(pfd::kAttitude, palette::kSky);
    const int m = kTextureMiddle;
    c.fillRect(0, m, c.width(), c.height() - m, palette::kGround);
    c.fillRect(0, m - 1, c.width(), 2, palette::kWhite);
    Pen pen(c);

    for (int pitch = 5; pitch <= 60; pitch += 5) {
        const bool major = pitch % 10 == 0;
        const int half = major ? kMajorRungHalf : kMinorRungHalf;
        for (int sign : {1, -1}) {
            const int row = ladderRow(sign * pitch);
            c.fillRect(m - half, row, 2 * half, 1, palette::kWhite);
            if (pitch % kLabelEvery != 0) continue;
            const std::string label = std::to_string(pitch);
            pfd::drawLadderLabel(pen, m - kLadderLabelGap, row, label, Align::Right);
            pfd::drawLadderLabel(pen, m + kLadderLabelGap, row, label, Align::Left);
        }
    }

    // Sky chevron from 64 to 79 degrees, apex down; the ground's is its mirror.
    const double apex = m - 64 * pfd::kPixelsPerPitchDegree, top = 2.0, arm = 7.0;
    for (int sign : {1, -1}) {
        auto at = [&](double x, double y) { return std::pair{x, sign > 0 ? y : c.height() - y}; };
        pen.polygon({at(m - 22.0, top), at(m, apex - arm), at(m + 22.0, top),
                     at(m + 22.0, top + arm), at(m, apex), at(m - 22.0, top + arm)});
        pen.fillOutlined(palette::kRed, palette::kWhite, 0.6);
    }
    return c;
}

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr double kPivotX = pfd::kBankPivot.x, kPivotY = pfd::kBankPivot.y;

// The direction of a table entry seen from the pivot, clockwise from up.
double directionOf(const k729::NonlinearityPoint& mark) {
    return std::atan2(mark.x - kPivotX, kPivotY - mark.y) / kRadiansPerDegree;
}

// The point `r` pixels out from the pivot in `degrees`, `across` pixels to
// the right of that ray.
std::pair<double, double> fromPivot(double degrees, double r, double across = 0.0) {
    const double a = degrees * kRadiansPerDegree;
    const double ux = std::sin(a), uy = -std::cos(a); // outward
    return {kPivotX + ux * r - uy * across, kPivotY + uy * r + ux * across};
}

// The scale's arc lies just beyond the pointer's tip (54 pixels out), its
// ticks beyond the arc.
constexpr double kArcRadius = 55.5, kArcWidth = 1.0;
constexpr double kShortTick = 61.0, kLongTick = 64.5, kTickWidth = 1.2;
constexpr double kOutline = 0.8;

// The aircraft symbol: two L-shaped wings and a centre square, green edged
// in the outline colour, on whole pixels (nothing over the window blends).
void aircraftSymbol(Canvas& c) {
    const int cx = pfd::kAttitudeCentre.x, cy = pfd::kAttitudeCentre.y;
    struct Part {
        int x, y, w, h;
    };
    const Part parts[] = {
        {cx - 2, cy - 2, 4, 4},                              // the centre square
        {cx - kWingTip, cy - 1, kWingTip - kWingInner, 2},   // left wing
        {cx - kWingInner - 2, cy - 1, 2, 7},                 // its leg
        {cx + kWingInner, cy - 1, kWingTip - kWingInner, 2}, // right wing
        {cx + kWingInner, cy - 1, 2, 7},                     // its leg
    };
    for (const Part& p : parts)
        c.fillRect(p.x - 1, p.y - 1, p.w + 2, p.h + 2, palette::kOutline);
    for (const Part& p : parts)
        c.fillRect(p.x, p.y, p.w, p.h, palette::kGreen);
}

// The window, straight across the top with dark patches in its upper
// corners and rounded below; the bank scale over its top; the aircraft
// symbol across its middle.
Canvas attitudeMask() {
    Canvas c = blank(pfd::kAttitudeMask);
    const auto win = pfd::kAttitudeWindow;
    c.fillRect(win.x, win.y, win.w, win.h, kMaskWindow);
    auto corner = [&](double cx, double cy, double r, int x0, int y0, int size, Rgb colour) {
        for (int y = y0; y < y0 + size; ++y)
            for (int x = x0; x < x0 + size; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                if (dx * dx + dy * dy > r * r) c.set(x, y, colour);
            }
    };
    const int right = win.x + win.w, bottom = win.y + win.h;
    constexpr int kBottom = 18; // the lower corners' radius
    // The upper corners, down to the bank scale's arc: the ladder and its
    // labels pass behind the arc instead of running into its ticks.
    for (int y = win.y; y < kPivotY; ++y)
        for (int x = win.x; x < right; ++x)
            if (std::hypot(x + 0.5 - kPivotX, y + 0.5 - kPivotY) > kArcRadius)
                c.set(x, y, kCornerPatch);
    corner(win.x + kBottom, bottom - kBottom, kBottom, win.x, bottom - kBottom, kBottom,
           kTransparent);
    corner(right - kBottom, bottom - kBottom, kBottom, right - kBottom, bottom - kBottom, kBottom,
           kTransparent);

    Pen pen(c, palette::kScreen);
    double from = 0, to = 0;
    for (const auto& mark : pfd::kBankScale)
        from = std::min(from, directionOf(mark)), to = std::max(to, directionOf(mark));
    auto ticks = [&] {
        for (const auto& mark : pfd::kBankScale) {
            if (mark.value == 0.0) continue;
            const double d = directionOf(mark);
            const auto [x0, y0] = fromPivot(d, kArcRadius);
            const auto [x1, y1] =
                fromPivot(d, std::fabs(mark.value) >= 30.0 ? kLongTick : kShortTick);
            pen.moveTo(x0, y0);
            pen.lineTo(x1, y1);
        }
    };
    // One dark edge round the arc and its ticks, then the white over it.
    pen.arc(kPivotX, kPivotY, kArcRadius, from, to);
    ticks();
    pen.stroke(palette::kOutline, kTickWidth + 2 * kOutline);
    pen.arc(kPivotX, kPivotY, kArcRadius, from, to);
    pen.stroke(palette::kWhite, kArcWidth);
    ticks();
    pen.stroke(palette::kWhite, kTickWidth);

    // The fixed index: a yellow triangle on the zero direction beyond the
    // arc, pointing in at the pointer's tip.
    const double zero = directionOf(pfd::kBankScale[0]);
    pen.polygon({fromPivot(zero, kArcRadius + 2.0), fromPivot(zero, kLongTick, 4.5),
                 fromPivot(zero, kLongTick, -4.5)});
    pen.fillOutlined(palette::kYellow, palette::kOutline, kOutline);

    aircraftSymbol(c);
    return c;
}

// A yellow triangle with a dark edge pointing right (outward) in columns 58
// to 63, its tip 54 pixels from the pivot at (10, 6) and its rows mirrored
// about the pivot's row boundary, so it lies on the needle's axis.
Canvas bankPointer() {
    Canvas c = blank(pfd::kBankPointer);
    const double tip = c.width(), base = tip - 6.0, axis = pfd::kBankPointerCentre.y;
    {
        Pen pen(c); // seen over sky and ground: no blend at its outer edge
        // A blunt tip, so that its last column still shows; the edge 0.7 wide.
        constexpr double kHalfBase = 4.0, kHalfTip = 0.8, kEdge = 0.7;
        const double slope = (kHalfBase - kHalfTip) / (tip - base);
        const double inset = kEdge * std::hypot(1.0, slope);
        pen.polygon({{base, axis - kHalfBase},
                     {tip, axis - kHalfTip},
                     {tip, axis + kHalfTip},
                     {base, axis + kHalfBase}});
        pen.fill(palette::kOutline);
        const double x0 = base + kEdge, x1 = tip - kEdge;
        const double h0 = kHalfBase - inset - slope * kEdge, h1 = kHalfTip + slope * kEdge - inset;
        pen.polygon({{x0, axis - h0}, {x1, axis - h1}, {x1, axis + h1}, {x0, axis + h0}});
        pen.fill(palette::kYellow);
    }
    // The rows below the axis are the ones above it, mirrored.
    for (int y = static_cast<int>(axis); y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            c.set(x, y, c.at(x, 2 * static_cast<int>(axis) - 1 - y));
    return c;
}

// --- Dot scales, diamonds, command bars ------------------------------------

// Four rings, 17 and 34 pixels either side of a centre line (the middle
// column of 75), on the screen.
Canvas horizontalDotScale() {
    Canvas c = blank(pfd::kHorizontalDotScale);
    const int mid = c.width() / 2;
    Pen pen(c, palette::kScreen);
    pen.rect(mid, 0.0, 1.0, c.height());
    pen.fill(palette::kGreen);
    for (int offset : {-34, -17, 17, 34})
        pen.circle(mid + offset + 0.5, c.height() / 2.0, 2.7);
    pen.stroke(palette::kGreen, 1.3);
    return c;
}

Canvas transposed(const Canvas& picture) {
    Canvas c(picture.height(), picture.width());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            c.set(y, x, picture.at(x, y));
    return c;
}

// A green diamond with a dark edge, so that it stands out on the ring it
// passes over.
Canvas diamond(const BitmapSpec& bitmap) {
    Canvas c = blank(bitmap);
    const double w = c.width(), h = c.height();
    Pen pen(c, palette::kScreen);
    pen.polygon({{0.0, h / 2}, {w / 2, 0.0}, {w, h / 2}, {w / 2, h}});
    pen.fill(palette::kOutline);
    const double inset = 1.2, sx = inset * std::hypot(w, h) / h, sy = inset * std::hypot(w, h) / w;
    pen.polygon({{sx, h / 2}, {w / 2, sy}, {w - sx, h / 2}, {w / 2, h - sy}});
    pen.fill(palette::kGreen);
    return c;
}

std::vector<Bitmap> draw(std::string_view gaugeName) {
    if (gaugeName != pfd::kName) return {};
    const Canvas dots = horizontalDotScale();
    return {
        {pfd::kBackground.id, blank(pfd::kBackground)},
        {pfd::kBankPointer.id, bankPointer()},
        {pfd::kHorizontalDotScale.id, dots},
        {pfd::kHorizontalDiamond.id, diamond(pfd::kHorizontalDiamond)},
        {pfd::kAttitude.id, attitude()},
        {pfd::kAttitudeMask.id, attitudeMask()},
        {pfd::kAltitudeTape.id, altitudeTape()},
        {pfd::kAltitudeTapeMask.id, altitudeMask()},
        {pfd::kAirspeedTape.id, airspeedTape()},
        {pfd::kAirspeedTapeMask.id, airspeedMask()},
        {pfd::kDrum.id, drum()},
        {pfd::kDrumMask.id, drumMask()},
        {pfd::kAltitudeBox.id, altitudeBox()},
        {pfd::kDrumBacking.id, blank(pfd::kDrumBacking, palette::kScreen)},
        {pfd::kVerticalDotScale.id, transposed(dots)},
        {pfd::kVerticalDiamond.id, diamond(pfd::kVerticalDiamond)},
        {pfd::kVerticalBar.id, blank(pfd::kVerticalBar, palette::kGreen)},
        {pfd::kHorizontalBar.id, blank(pfd::kHorizontalBar, palette::kGreen)},
    };
}

} // namespace

int main(int argc, char** argv) {
    return k729::art::artToolMain(argc, argv, draw);
}
