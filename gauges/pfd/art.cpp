// The primary flight display's bitmaps. The tapes, the drum and the pitch
// ladder are laid out from the same mapping the host uses to move them, so
// that the mark under each index reads exactly the value the element is given.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pfd_bitmaps.h"

#include "k729art/art.h"

namespace {

using k729::art::Bitmap;
using k729::art::Canvas;
using k729::art::kMaskWindow;
using k729::art::kTransparent;
using k729::art::Rgb;
using k729::BitmapSpec;
namespace pfd = k729::pfd;

constexpr Rgb kSky{24, 116, 214};
constexpr Rgb kGround{86, 110, 34};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGreen{72, 255, 72};
constexpr Rgb kYellow{255, 222, 0};
constexpr Rgb kRed{236, 28, 28};
constexpr Rgb kTapeFace{46, 50, 58};
constexpr Rgb kLabelBox{96, 100, 110};
constexpr Rgb kHatchDark{40, 34, 0};
// The dark behind the drum's digits; the readout beside it stands on black.
constexpr Rgb kBacking{8, 8, 10};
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

// Diagonal stripes, as the ends of a tape are marked.
void hatch(Canvas& c, int y, int h) {
    for (int row = std::max(y, 0); row < std::min(y + h, c.height()); ++row)
        for (int x = 0; x < c.width(); ++x)
            c.set(x, row, ((x + row) / 4) % 2 == 0 ? kYellow : kHatchDark);
}

// A label box centred on `row`, the pixel font's 7 rows inside it.
void boxedLabel(Canvas& c, int x, int w, int row, const std::string& text) {
    c.fillRect(x, row - 4, w, 9, kLabelBox);
    k729::art::drawText(c, x + (w - k729::art::textWidth(text) + 1) / 2, row - 3, text, kWhite);
}

// Labels every 20 knots on the left, ticks every 10 on the right edge facing
// the attitude; stripes past both ends of the range.
Canvas airspeedTape() {
    Canvas c = blank(pfd::kAirspeedTape, kTapeFace);
    const int w = c.width();
    hatch(c, 0, kAirspeed.rowOf(630.0));
    hatch(c, kAirspeed.rowOf(-5.0), c.height());
    for (int knots = 0; knots <= 620; knots += 10) {
        const int row = kAirspeed.rowOf(knots);
        c.fillRect(w - 5, row, 5, 1, kWhite);
        if (knots % 20 == 0) boxedLabel(c, 0, 19, row, threeDigits(knots));
    }
    return c;
}

// The window, a green scale line near its right edge and, at mid height, the
// index line across the ticks with its pointer.
Canvas airspeedMask() {
    Canvas c = blank(pfd::kAirspeedTapeMask, kMaskWindow);
    const int mid = kAirspeed.indexRow(), w = c.width();
    c.fillRect(27, 0, 1, c.height(), kGreen);
    c.fillRect(18, mid, 9, 1, kGreen);
    c.fillPolygon({{26.0, mid + 0.5}, {double(w), mid - 4.0}, {double(w), mid + 5.0}}, kGreen);
    return c;
}

// Ticks every 100 feet on the left edge facing the attitude, labels in
// hundreds every 500 feet. The labels name hundreds without a sign, as
// the tape's picture is given: 500 feet below zero reads 005.
Canvas altitudeTape() {
    Canvas c = blank(pfd::kAltitudeTape, kTapeFace);
    for (int feet = -1200; feet <= 41600; feet += 100) {
        const int row = kAltitude.rowOf(feet);
        c.fillRect(0, row, feet % 500 == 0 ? 5 : 3, 1, kWhite);
    }
    for (int feet = -500; feet <= 40500; feet += 500)
        boxedLabel(c, 3, c.width() - 3, kAltitude.rowOf(feet), threeDigits(std::abs(feet) / 100));
    return c;
}

// The frame of the altitude readout with a notch pointing at the tape; the
// readout inside stands on black, hiding the tape behind it. The altitude
// box (17x17 at (148, 87), over this mask at (143, 47)) draws the frame's top
// and bottom bars again, on rows 40 and 56 from column 5.
constexpr int kReadoutTop = 40, kReadoutBottom = 56, kReadoutLeft = 4;

Canvas altitudeMask() {
    Canvas c = blank(pfd::kAltitudeTapeMask, kMaskWindow);
    const int mid = kAltitude.indexRow(), w = c.width();
    c.fillRect(kReadoutLeft, kReadoutTop, w - kReadoutLeft, kReadoutBottom - kReadoutTop + 1,
               kYellow);
    c.fillRect(kReadoutLeft + 1, kReadoutTop + 1, w - kReadoutLeft - 1,
               kReadoutBottom - kReadoutTop - 1, kTransparent);
    c.fillPolygon(
        {{0.0, mid + 0.5}, {kReadoutLeft + 0.5, mid - 3.5}, {kReadoutLeft + 0.5, mid + 4.5}},
        kYellow);
    return c;
}

Canvas altitudeBox() {
    Canvas c = blank(pfd::kAltitudeBox);
    c.fillRect(0, 0, c.width(), 1, kYellow);
    c.fillRect(0, c.height() - 1, c.width(), 1, kYellow);
    return c;
}

// 00 (a hundred), 90 ... 10, 00 from the top, in the small digits so that
// the numbers 7.6 rows apart keep a gap between them.
Canvas drum() {
    Canvas c = blank(pfd::kDrum);
    for (int value = 0; value <= 100; value += 10) {
        char text[4];
        std::snprintf(text, sizeof text, "%02d", value % 100);
        const int x = (c.width() - k729::art::smallTextWidth(text)) / 2;
        k729::art::drawSmallText(c, x, kDrumScale.rowOf(value) - k729::art::kSmallGlyphHeight / 2,
                                 text, kGreen);
    }
    return c;
}

// The drum's window in a yellow frame open on the left, where it meets the
// readout's frame.
Canvas drumMask() {
    Canvas c = blank(pfd::kDrumMask, kYellow);
    c.fillRect(0, 1, c.width() - 1, c.height() - 2, kMaskWindow);
    return c;
}

// The attitude texture: its middle, (128, 128), lies on the sprite's centre
// at rest, and pitch moves it down 1.6 pixels a degree. Lines lie on either
// side of a row boundary 1.6 pixels a degree from the middle: above it in the
// sky, below it in the ground, so each reaches the aircraft symbol's bar at
// its pitch. The 256 rows hold the ladder to 60 degrees and a red chevron
// beyond each end, pointing back to the horizon.
constexpr int kTextureMiddle = 128;

int ladderRow(double pitch) {
    const int boundary =
        kTextureMiddle - static_cast<int>(std::lround(pitch * pfd::kPixelsPerPitchDegree));
    return pitch > 0 ? boundary - 1 : boundary;
}

Canvas attitude() {
    Canvas c = blank(pfd::kAttitude, kSky);
    const int m = kTextureMiddle;
    c.fillRect(0, m, c.width(), c.height() - m, kGround);
    c.fillRect(0, m - 1, c.width(), 2, kWhite);

    for (int pitch = 5; pitch <= 60; pitch += 5) {
        const bool major = pitch % 10 == 0;
        const int half = major ? 15 : 7;
        for (int sign : {1, -1}) {
            const int row = ladderRow(sign * pitch);
            c.fillRect(m - half, row, 2 * half, 1, kWhite);
            if (!major) continue;
            const std::string label = std::to_string(pitch);
            const int y = row - k729::art::kSmallGlyphHeight / 2;
            k729::art::drawSmallText(c, m - half - 3 - k729::art::smallTextWidth(label), y, label,
                                     kWhite);
            k729::art::drawSmallText(c, m + half + 3, y, label, kWhite);
        }
    }

    // Sky chevron from 64 to 79 degrees, apex down; the ground's is its mirror.
    const double apex = m - 64 * pfd::kPixelsPerPitchDegree, top = 2.0, arm = 7.0;
    c.fillPolygon({{m - 22.0, top},
                   {double(m), apex - arm},
                   {m + 22.0, top},
                   {m + 22.0, top + arm},
                   {double(m), apex},
                   {m - 22.0, top + arm}},
                  kRed);
    for (int y = 0; y < m - 1; ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.at(x, y) == kRed) c.set(x, c.height() - 1 - y, kRed);
    return c;
}

// The bank pointer's table: the pixels it points at for each bank, seen from
// its pivot. The scale's ticks stand on these directions.
struct BankMark {
    int x, y;
    double bank;
};
constexpr double kBankPivotX = 89.0, kBankPivotY = 98.0;
constexpr BankMark kBankMarks[] = {{88, 45, 0.0},   {98, 45, 10.0},  {109, 48, 20.0},
                                   {118, 51, 30.0}, {129, 60, 60.0}, {79, 45, -10.0},
                                   {68, 47, -20.0}, {58, 52, -30.0}, {47, 60, -60.0}};
// The scale's arc lies just beyond the pointer's tip (54 pixels out).
constexpr double kArcInner = 55.0, kArcOuter = 56.0;

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

double directionOf(const BankMark& mark) { // clockwise from straight up, degrees
    return std::atan2(mark.x - kBankPivotX, kBankPivotY - mark.y) / kRadiansPerDegree;
}

// The point `r` pixels out from the pivot in `degrees`, `across` pixels to
// the right of that ray.
std::pair<double, double> fromPivot(double degrees, double r, double across = 0.0) {
    const double a = degrees * kRadiansPerDegree;
    const double ux = std::sin(a), uy = -std::cos(a); // outward
    return {kBankPivotX + ux * r - uy * across, kBankPivotY + uy * r + ux * across};
}

// The window, straight across the top with dark patches in its upper
// corners and rounded below; the bank scale over its top; the aircraft
// symbol across its middle, edged in black so it stands out on the ground.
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
    constexpr int kTop = 6, kBottom = 18; // corner radii
    corner(win.x + kTop, win.y + kTop, kTop, win.x, win.y, kTop, kCornerPatch);
    corner(right - kTop, win.y + kTop, kTop, right - kTop, win.y, kTop, kCornerPatch);
    corner(win.x + kBottom, bottom - kBottom, kBottom, win.x, bottom - kBottom, kBottom,
           kTransparent);
    corner(right - kBottom, bottom - kBottom, kBottom, right - kBottom, bottom - kBottom, kBottom,
           kTransparent);

    double from = 0, to = 0;
    for (const BankMark& mark : kBankMarks) {
        const double d = directionOf(mark);
        from = std::min(from, d), to = std::max(to, d);
        if (mark.bank == 0.0) continue;
        // A line between the pixels under its ends stays one pixel thick.
        const double length = std::fabs(mark.bank) >= 30.0 ? 7.0 : 4.0;
        const auto [x0, y0] = fromPivot(d, kArcOuter);
        const auto [x1, y1] = fromPivot(d, kArcOuter + length);
        c.line(static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
               static_cast<int>(std::floor(x1)), static_cast<int>(std::floor(y1)), kWhite);
    }
    c.fillRing(kBankPivotX, kBankPivotY, kArcInner, kArcOuter, from, to, kWhite);
    // The fixed index: a yellow triangle on the zero direction, pointing in
    // at the pointer's tip.
    const double zero = directionOf(kBankMarks[0]);
    c.fillPolygon(
        {fromPivot(zero, kArcInner), fromPivot(zero, 63.0, 4.5), fromPivot(zero, 63.0, -4.5)},
        kYellow);

    // The symbol, mirrored about the sprite's centre column boundary.
    const int cx = pfd::kAttitudeCentre.x, cy = pfd::kAttitudeCentre.y;
    auto bothSides = [&](int x, int y, int w, int h, Rgb colour) {
        c.fillRect(x, y, w, h, colour);
        c.fillRect(2 * cx - x - w, y, w, h, colour);
    };
    for (int pass = 0; pass < 2; ++pass) {
        const int e = pass == 0 ? 1 : 0; // black edge first, green over it
        const Rgb ink = pass == 0 ? kTransparent : kGreen;
        bothSides(cx - 34 - e, cy - 1 - e, 22 + 2 * e, 2 + 2 * e, ink); // wing
        bothSides(cx - 14 - e, cy - 1 - e, 2 + 2 * e, 6 + 2 * e, ink);  // its leg
        bothSides(cx - 1 - e, cy - 1 - e, 1 + e, 2 + 2 * e, ink);       // the centre square
    }
    return c;
}

// A yellow outlined triangle pointing right (outward) in columns 58 to 63,
// its tip 54 pixels from the pivot at (10, 6) and its rows symmetric about
// the pivot's row boundary, so it lies on the needle's axis.
Canvas bankPointer() {
    Canvas c = blank(pfd::kBankPointer);
    constexpr const char* kTriangle[] = {"#.....", "##....", "#.##..", "#...##",
                                         "#...##", "#.##..", "##....", "#....."};
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 6; ++col)
            if (kTriangle[row][col] == '#') c.set(58 + col, 2 + row, kYellow);
    return c;
}

// Four rings, 17 and 34 pixels either side of a centre line (the middle
// column of 75).
Canvas horizontalDotScale() {
    Canvas c = blank(pfd::kHorizontalDotScale);
    const int mid = c.width() / 2;
    c.fillRect(mid, 0, 1, c.height(), kGreen);
    for (int offset : {-34, -17, 17, 34})
        c.fillRing(mid + offset + 0.5, c.height() / 2.0, 2.0, 3.3, -180.0, 180.0, kGreen);
    return c;
}

Canvas transposed(const Canvas& picture) {
    Canvas c(picture.height(), picture.width());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            c.set(y, x, picture.at(x, y));
    return c;
}

Canvas diamond(const BitmapSpec& bitmap) {
    Canvas c = blank(bitmap);
    const double w = c.width(), h = c.height();
    c.fillPolygon({{0.0, h / 2}, {w / 2, 0.0}, {w, h / 2}, {w / 2, h}}, kGreen);
    return c;
}

std::vector<Bitmap> draw(std::string_view gaugeName) {
    if (gaugeName != "QT_K729_PFD") return {};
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
        {pfd::kDrumBacking.id, blank(pfd::kDrumBacking, kBacking)},
        {pfd::kVerticalDotScale.id, transposed(dots)},
        {pfd::kVerticalDiamond.id, diamond(pfd::kVerticalDiamond)},
        {pfd::kVerticalBar.id, blank(pfd::kVerticalBar, kGreen)},
        {pfd::kHorizontalBar.id, blank(pfd::kHorizontalBar, kGreen)},
    };
}

} // namespace

int main(int argc, char** argv) {
    return k729::art::artToolMain(argc, argv, draw);
}
