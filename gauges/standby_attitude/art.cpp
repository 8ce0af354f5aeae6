// The standby attitude indicator's bitmaps: a square instrument case with a
// rounded window, the pitch tape seen through it, the fixed bank scale and the
// aircraft symbol.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "standby.h"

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
using namespace k729::standby;
namespace palette = k729::art::palette;

constexpr Rgb kBlack{0, 0, 0};

// The case: matte dark metal, lit from the top left.
constexpr Rgb kCase{34, 36, 40};
constexpr Rgb kCaseLight{78, 82, 88};
constexpr Rgb kCaseShade{18, 19, 22};
constexpr Rgb kScrewHead{96, 100, 106};
constexpr Rgb kScrewSlot{26, 27, 30};
// The window's recessed lip and the face behind the tape.
constexpr Rgb kLip{12, 13, 15};
constexpr Rgb kLipLight{58, 61, 66};
constexpr Rgb kFace = kLip; // the tape covers it at every pitch and bank

// The tape: the display's sky over a brown ground, as a standby shows it.
constexpr Rgb kGround{124, 80, 38};

constexpr double kMiddle = kTapeCentre.x; // of the face, both ways: the tape turns here

// The window: a square 104 pixels wide with corners rounded so that it lies
// within 65 pixels of the middle, half the tape's width, so that the tape's
// edges never show at any bank.
constexpr double kWindowHalf = 52.0;
constexpr double kWindowCorner = 22.0;
static_assert((kWindowHalf - kWindowCorner) * std::numbers::sqrt2 + kWindowCorner <=
              kTape.size.w / 2.0);
constexpr double kCaseCorner = 6.0;
constexpr double kScrewInset = 7.5; // screw centres from the case's edges

void window(Pen& pen, double grow = 0.0) {
    const double half = kWindowHalf + grow;
    pen.roundedRect(kMiddle - half, kMiddle - half, 2 * half, 2 * half, kWindowCorner + grow);
}

// The case around its window. `face` fills the window: the dark face, or pure
// black to leave it open over the tape; outside the window the two pictures
// are the same pixels. The outer edges blend into the panel.
Canvas bezel(Rgb face) {
    Canvas c(kBackground.size.w, kBackground.size.h);
    const double w = c.width(), h = c.height();
    {
        Pen pen(c, palette::kPanel);
        pen.roundedRect(0.0, 0.0, w, h, kCaseCorner);
        pen.fill(kCaseShade);
        pen.roundedRect(0.0, 0.0, w - 1.0, h - 1.0, kCaseCorner);
        pen.fill(kCaseLight);
        pen.roundedRect(1.0, 1.0, w - 2.0, h - 2.0, kCaseCorner - 1.0);
        pen.fill(kCase);
        // The window's lip: lit along its lower right, where the light from the
        // top left falls into the recess, shaded along its upper left.
        window(pen, 3.0);
        pen.fill(kLipLight);
        {
            Pen::Saved saved(pen);
            pen.translate(-1.0, -1.0);
            window(pen, 3.0);
            pen.fill(kLip);
        }
        for (double x : {kScrewInset, w - kScrewInset})
            for (double y : {kScrewInset, h - kScrewInset}) {
                pen.circle(x, y, 3.6);
                pen.fill(kCaseShade);
                pen.circle(x - 0.3, y - 0.3, 3.0);
                pen.fill(kScrewHead);
                Pen::Saved saved(pen);
                pen.translate(x - 0.3, y - 0.3);
                pen.rotate((x < kMiddle) == (y < kMiddle) ? 45.0 : -45.0);
                pen.moveTo(-2.4, 0.0);
                pen.lineTo(2.4, 0.0);
                pen.stroke(kScrewSlot, 1.1);
            }
    }
    // The window: over the tape nothing can be blended, so it is cut whole
    // pixels at a time; the dark face fills it alike.
    Pen cut(c);
    window(cut);
    cut.fill(face);
    return c;
}

// The window: the whole face but its chamfered corners.
Canvas tapeMask() {
    Canvas c(kTapeMask.size.w, kTapeMask.size.h, kBlack);
    const int w = c.width(), h = c.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
            if (dx + dy >= kChamfer) c.set(x, y, k729::art::kMaskWindow);
        }
    return c;
}

// The aircraft symbol's wings reach this far either side of the middle; the
// tape's labels stand beyond them, so that the rung being flown keeps its
// number in sight.
constexpr double kWingTip = 33.0;
constexpr double kWingRoot = 12.0; // where each wing turns down, inside: the gap
constexpr double kLabelClear = 4.0;
constexpr int kLongBarHalf = 30;  // every 10 degrees
constexpr int kShortBarHalf = 10; // the odd fives, within +-40 only
constexpr int kShortBarLimit = 40;
constexpr Font kLabelFont{Face::CondensedBold, 9.5};

// The tape at 2 pixels a degree: sky above the horizon row, ground below,
// long bars every 10 degrees to +-90, short bars at the odd fives within
// +-40, labelled on both sides beyond the aircraft's wings.
Canvas tape() {
    Canvas c(kTape.size.w, kTape.size.h, palette::kSky);
    c.fillRect(0, kHorizonRow + 1, c.width(), c.height() - kHorizonRow - 1, kGround);
    c.fillRect(0, kHorizonRow, c.width(), 1, palette::kWhite);
    const int mid = c.width() / 2; // the tape's middle lies on the face's
    Pen pen(c);
    for (int degrees = -90; degrees <= 90; degrees += 5) {
        if (degrees == 0) continue;
        const int row = kHorizonRow - kPixelsPerDegree * degrees;
        const bool longBar = degrees % 10 == 0;
        if (!longBar && std::abs(degrees) > kShortBarLimit) continue;
        const int half = longBar ? kLongBarHalf : kShortBarHalf;
        c.fillRect(mid - half, row, 2 * half, 1, palette::kWhite);
        const int shown = std::abs(degrees);
        if (!longBar || !(shown <= 40 || shown == 60 || shown == 90)) continue;
        const std::string label = std::to_string(shown);
        const auto ink = Pen::measure(kLabelFont, label);
        // Whole-pixel baselines keep the hinted digits crisp; the digits'
        // middle on the bar's row.
        const double baseline = std::round(row + 0.5 - (ink.top + ink.bottom) / 2.0);
        const double clear = kWingTip + kLabelClear;
        pen.textOutlined(kLabelFont, std::round(mid - clear - ink.right), baseline, label,
                         palette::kWhite, palette::kOutline, 1.0);
        pen.textOutlined(kLabelFont, std::round(mid + clear - ink.left), baseline, label,
                         palette::kWhite, palette::kOutline, 1.0);
    }
    return c;
}

// The bank scale about the face's middle: ticks at 10, 20, 30 and 45 degrees
// either side, long at 30, and the zero index, a triangle pointing at the
// middle. Drawn over the moving tape: white with a dark outline, no blend at
// its outer edge. Its picture ends 23 pixels above the middle, where a 60
// degree tick would stand on the 10 degree labels in level flight, so the
// scale stops at 45; that tick is kept short to clear the 20 labels.
constexpr double kTickInner = 45.0; // from the face's middle
constexpr double kShortTick = 4.5;
constexpr double kLongTick = 8.0;
constexpr double kTick45 = 3.5;

Canvas bankScale() {
    Canvas c(kBankScale.size.w, kBankScale.size.h);
    Pen pen(c);
    pen.translate(kMiddle - kBankScalePosition.x, kMiddle - kBankScalePosition.y);
    for (int side : {-1, 1})
        for (int degrees : {10, 20, 30, 45}) {
            const double length = degrees == 30 ? kLongTick : degrees == 45 ? kTick45 : kShortTick;
            Pen::Saved saved(pen);
            pen.rotate(side * degrees);
            pen.moveTo(0.0, -kTickInner);
            pen.lineTo(0.0, -kTickInner - length);
            pen.strokeOutlined(palette::kWhite, 2.0, palette::kOutline, 1.0);
        }
    pen.polygon({{-5.0, -49.0}, {5.0, -49.0}, {0.0, -kTickInner + 1.0}});
    pen.fillOutlined(palette::kWhite, palette::kOutline, 1.0);
    return c;
}

// The aircraft: two wings whose top edge is the horizon's row at rest, each
// turned down at its inner end, and a centre square, yellow outlined dark.
// Its top row is the face's middle row, so the outline runs round the rest.
Canvas symbol() {
    Canvas c(kSymbol.size.w, kSymbol.size.h);
    Pen pen(c);
    pen.translate(kMiddle - kSymbolPosition.x, 0.0);
    constexpr double bar = 3.0, leg = 3.0, drop = 8.0;
    for (int side : {-1, 1}) {
        const double tip = side * kWingTip, root = side * kWingRoot,
                     rootOut = side * (kWingRoot + leg);
        pen.polygon(
            {{tip, 0.0}, {root, 0.0}, {root, drop}, {rootOut, drop}, {rootOut, bar}, {tip, bar}});
        pen.fillOutlined(palette::kYellow, palette::kOutline, 1.0);
    }
    pen.rect(-2.0, 0.0, 4.0, 4.0);
    pen.fillOutlined(palette::kYellow, palette::kOutline, 1.0);
    return c;
}

std::vector<Bitmap> draw(std::string_view gaugeName) {
    if (gaugeName != kName) return {};
    return {
        {kBackground.id, bezel(kFace)},
        {kOverlay.id, bezel(kBlack)},
        {kBankScale.id, bankScale()},
        {kBankScale.id + 1, bankScale()},
        {kSymbol.id, symbol()},
        {kSymbol.id + 1, symbol()},
        {kTape.id, tape()},
        {kTapeMask.id, tapeMask()},
    };
}

} // namespace

int main(int argc, char** argv) {
    return k729::art::artToolMain(argc, argv, draw);
}
