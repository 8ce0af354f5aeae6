// The standby attitude indicator's bitmaps: a square bezel with a round
// opening, the pitch tape seen through it, the fixed bank scale and the
// aircraft symbol.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "standby.h"

#include "k729art/art.h"

namespace {

using k729::art::Bitmap;
using k729::art::Canvas;
using k729::art::Rgb;
using namespace k729::standby;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBody{44, 46, 50};
constexpr Rgb kBodyLight{74, 76, 82};
constexpr Rgb kRing{104, 106, 112};
constexpr Rgb kRingShade{28, 28, 32};
constexpr Rgb kFaceDark{22, 22, 24};
constexpr Rgb kScrew{120, 122, 128};
constexpr Rgb kSky{46, 118, 204};
constexpr Rgb kGround{138, 86, 38};
constexpr Rgb kWhite{240, 240, 240};
constexpr Rgb kSymbolYellow{255, 176, 0};
constexpr Rgb kOutline{24, 24, 24};

constexpr double kMiddle = 60.0;  // of the face, both ways
constexpr double kOpening = 52.0; // the bezel's round opening
constexpr int kCorner = 7;        // the bezel's own chamfer

// The bezel: a square plate with cut corners, a raised ring around the
// opening and four screws. The opening shows `face` (pure black: open).
Canvas bezel(Rgb face) {
    Canvas c(kBackground.size.w, kBackground.size.h);
    const double w = c.width(), h = c.height(), k = kCorner;
    c.fillPolygon({{k, 0}, {w - k, 0}, {w, k}, {w, h - k}, {w - k, h}, {k, h}, {0, h - k}, {0, k}},
                  kBody);
    c.fillRect(kCorner, 2, c.width() - 2 * kCorner, 1, kBodyLight);
    c.fillRing(kMiddle, kMiddle, kOpening, kOpening + 4.0, kRing);
    c.fillRing(kMiddle, kMiddle, kOpening + 4.0, kOpening + 5.0, kRingShade);
    c.fillRing(kMiddle, kMiddle, 0.0, kOpening, face);
    for (double x : {11.0, 109.0})
        for (double y : {11.0, 109.0}) {
            c.fillRing(x, y, 0.0, 3.5, kScrew);
            c.fillRect(static_cast<int>(x) - 2, static_cast<int>(y), 4, 1, kRingShade);
        }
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

// The tape at 2 pixels a degree: sky above the horizon row, ground below,
// long bars every 10 degrees to +-90, short bars at the odd fives within
// +-40, labelled on both sides of the horizon.
Canvas tape() {
    Canvas c(kTape.size.w, kTape.size.h, kSky);
    c.fillRect(0, kHorizonRow + 1, c.width(), c.height() - kHorizonRow - 1, kGround);
    c.fillRect(0, kHorizonRow, c.width(), 1, kWhite);
    const int mid = c.width() / 2;
    for (int degrees = -90; degrees <= 90; degrees += 5) {
        if (degrees == 0) continue;
        const int row = kHorizonRow - kPixelsPerDegree * degrees;
        const bool longBar = degrees % 10 == 0;
        if (!longBar && std::abs(degrees) > 40) continue;
        const int half = longBar ? 18 : 8;
        c.fillRect(mid - half, row, 2 * half, 1, kWhite);
        const int shown = std::abs(degrees);
        if (!longBar || !(shown <= 40 || shown == 60 || shown == 90)) continue;
        const std::string label = std::to_string(shown);
        const int width = k729::art::textWidth(label);
        k729::art::drawText(c, mid - half - 3 - width, row - 3, label, kWhite);
        k729::art::drawText(c, mid + half + 3, row - 3, label, kWhite);
    }
    return c;
}

// The bank scale about the face's middle: ticks at 10, 20, 30, 45 and 60
// degrees either side and an index triangle at the top.
Canvas bankScale() {
    Canvas c(kBankScale.size.w, kBankScale.size.h);
    const double cx = kMiddle - kBankScalePosition.x, cy = kMiddle - kBankScalePosition.y;
    const double outer = cy - 1.0;
    for (int side : {-1, 1})
        for (int degrees : {10, 20, 30, 45, 60}) {
            const bool longTick = degrees == 30 || degrees == 60;
            k729::art::radialBar(c, cx, cy, outer - (longTick ? 8.0 : 5.0), outer, side * degrees,
                                 2.0, kWhite);
        }
    c.fillPolygon({{cx - 4.5, 1.0}, {cx + 4.5, 1.0}, {cx, 8.0}}, kWhite);
    return c;
}

// The aircraft: two wing bars whose top edge is the horizon's row at rest,
// each bent down at its inner end, and a centre dot, outlined dark.
Canvas symbol() {
    Canvas c(kSymbol.size.w, kSymbol.size.h);
    const int mid = static_cast<int>(kMiddle) - kSymbolPosition.x;
    auto bar = [&](int x, int y, int w, int h) {
        c.fillRect(x - 1, y - 1, w + 2, h + 2, kOutline);
        c.fillRect(x, y, w, h, kSymbolYellow);
    };
    for (int side : {-1, 1}) {
        const int inner = mid + side * 10, outer = mid + side * 32;
        const int left = std::min(inner, outer);
        bar(left, 1, 22, 3);
        bar(side < 0 ? inner - 3 : inner, 1, 3, 8);
        c.fillRect(left, 1, 22, 3, kSymbolYellow);
    }
    bar(mid - 2, 1, 4, 4);
    return c;
}

std::vector<Bitmap> draw(std::string_view gaugeName) {
    if (gaugeName != kName) return {};
    return {
        {kBackground.id, bezel(kFaceDark)},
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
