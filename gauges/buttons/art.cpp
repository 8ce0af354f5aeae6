// The push-buttons' bitmaps. Pure black is transparent: the host shows the
// panel through it, and draws the generator and battery labels over the top
// of the square face, so that part stays black. Edges blend into the panel.
#include <algorithm>

#include "buttons.h"

#include "k729/gauge.h"
#include "k729art/art.h"
#include "k729art/palette.h"
#include "k729art/pen.h"

namespace {

using k729::art::Bitmap;
using k729::art::Canvas;
using k729::art::Pen;
using k729::art::Rgb;
using k729::buttons::ButtonSpec;
using k729::buttons::Face;
namespace palette = k729::art::palette;

constexpr Rgb mix(Rgb from, Rgb to, double t) {
    auto channel = [t](int a, int b) { return static_cast<std::uint8_t>(a + (b - a) * t + 0.5); };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b)};
}

// A lamp's lens: its colour at the rim, over most of it and in its hot
// middle, and a glint where the light catches the glass.
struct Lens {
    Rgb rim, body, middle, glint;
};

// Lit, the lens is the panel's one green; dark, grey glass (square) or the
// same green unlit (round), so that a glance tells them apart.
constexpr Lens kSquareDark{{54, 56, 60}, {92, 94, 98}, {104, 106, 110}, {132, 134, 138}};
constexpr Lens kSquareLit{mix(palette::kGreen, Rgb{10, 40, 0}, 0.45), palette::kGreen,
                          mix(palette::kGreen, palette::kWhite, 0.35),
                          mix(palette::kGreen, palette::kWhite, 0.7)};
constexpr Lens kRoundLit{mix(palette::kGreen, Rgb{10, 40, 0}, 0.35), palette::kGreen,
                         mix(palette::kGreen, palette::kWhite, 0.55),
                         mix(palette::kGreen, palette::kWhite, 0.85)};
constexpr Lens kRoundDark{
    mix(palette::kGreen, Rgb{6, 10, 4}, 0.85), mix(palette::kGreen, Rgb{6, 10, 4}, 0.72),
    mix(palette::kGreen, Rgb{6, 10, 4}, 0.66), mix(palette::kGreen, palette::kWhite, 0.2)};

// The square face: the label box (host-drawn) over a lamp window, with the
// button's dark blue side showing along its right and bottom edges.
constexpr double kSide = 3.0; // width of the blue side
constexpr double kWindowLeft = 2.0;
constexpr Rgb kSideLit{0, 46, 120};
constexpr Rgb kSideShade{0, 24, 74};

Canvas squareFace(const ButtonSpec& button, const Lens& lens) {
    const k729::Extent size = button.lamp.size;
    const double w = size.w, h = size.h;
    // The first row under the host's label box.
    const double labelBottom = button.label.position.y + button.label.box.h;
    Canvas face(size.w, size.h);
    Pen pen(face, palette::kPanel);
    // The side: the button's body seen below and right of its top, a darker
    // line along its outer edge.
    pen.polygon({{w, labelBottom},
                 {w, h},
                 {kWindowLeft, h},
                 {kWindowLeft, h - kSide},
                 {w - kSide, h - kSide},
                 {w - kSide, labelBottom}});
    pen.fill(kSideLit);
    pen.rect(w - 1.0, labelBottom + 1.0, 1.0, h - labelBottom - 1.0);
    pen.rect(kWindowLeft + 1.0, h - 1.0, w - kWindowLeft - 2.0, 1.0);
    pen.fill(kSideShade);

    // The lamp window between the label and the side: a lens in a thin dark
    // rim, lit evenly but for its middle and a glint along its top.
    const double x = kWindowLeft, y = labelBottom, ww = w - kSide - x, wh = h - kSide - y;
    pen.roundedRect(x, y, ww, wh, 2.0);
    pen.fill(lens.rim);
    pen.roundedRect(x + 1.0, y + 1.0, ww - 2.0, wh - 2.0, 1.5);
    pen.fill(lens.body);
    pen.ellipse(x + ww / 2.0, y + wh / 2.0, ww * 0.32, wh * 0.26);
    pen.fill(lens.middle);
    pen.moveTo(x + 4.0, y + 2.5);
    pen.lineTo(x + ww - 4.0, y + 2.5);
    pen.stroke(lens.glint, 1.0);
    return face;
}

// The starter: a round knurled grey bezel, lit from the top left, round a
// domed lens.
constexpr Rgb kBezelLight{176, 180, 186};
constexpr Rgb kBezel{112, 116, 122};
constexpr Rgb kBezelShade{44, 46, 50};
constexpr Rgb kLensSeat{20, 22, 24};
constexpr double kBezelRadius = 14.0;
constexpr double kLensRadius = 8.5;

Canvas roundButton(const ButtonSpec& button, const Lens& lens) {
    const k729::Extent size = button.lamp.size;
    Canvas face(size.w, size.h);
    Pen pen(face, palette::kPanel);
    const double cx = size.w / 2.0, cy = size.h / 2.0;
    // Bezel: shaded below right, lit above left, each a ring a pixel or more
    // from the next so that no pixel blends twice.
    pen.circle(cx, cy, kBezelRadius);
    pen.fill(kBezelShade);
    pen.circle(cx - 0.7, cy - 0.7, kBezelRadius - 1.2);
    pen.fill(kBezelLight);
    pen.circle(cx, cy, kBezelRadius - 2.4);
    pen.fill(kBezel);
    pen.circle(cx, cy, kLensRadius + 1.5);
    pen.fill(kLensSeat);
    // The lens: rim, body and hot middle, and a glint above left.
    pen.circle(cx, cy, kLensRadius);
    pen.fill(lens.rim);
    pen.circle(cx, cy, kLensRadius - 1.5);
    pen.fill(lens.body);
    pen.circle(cx, cy, kLensRadius * 0.45);
    pen.fill(lens.middle);
    pen.circle(cx - 3.0, cy - 3.2, 1.3);
    pen.fill(lens.glint);
    return face;
}

std::vector<Bitmap> draw(std::string_view gaugeName) {
    const ButtonSpec* button = k729::findByName(k729::buttons::kButtons, gaugeName);
    if (!button) return {};
    std::vector<Bitmap> bitmaps;
    if (button->face == Face::Square) {
        bitmaps.push_back({button->background.id, squareFace(*button, kSquareDark)});
        bitmaps.push_back({button->lamp.id, squareFace(*button, kSquareDark)});
        bitmaps.push_back({button->lamp.id + 1, squareFace(*button, kSquareLit)});
    } else {
        // The lamp images cover the whole button; nothing shows beneath.
        const k729::Extent size = button->background.size;
        bitmaps.push_back({button->background.id, Canvas(size.w, size.h)});
        bitmaps.push_back({button->lamp.id, roundButton(*button, kRoundLit)});
        bitmaps.push_back({button->lamp.id + 1, roundButton(*button, kRoundDark)});
    }
    return bitmaps;
}

} // namespace

int main(int argc, char** argv) {
    return k729::art::artToolMain(argc, argv, draw);
}
