// The annunciator lights' bitmaps: each a framed plate carrying its word,
// tilted a little as the plates sit on the panel, on pure black (transparent)
// and blended at its edges into the panel round it. The background is the
// unlit plate, so the gauge shows it even when the lamp image is hidden.
#include <algorithm>
#include <string_view>
#include <vector>

#include "lights.h"

#include "k729/gauge.h"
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
using k729::lights::LightSpec;
using k729::lights::Plate;
namespace palette = k729::art::palette;

// Degrees, clockwise. The plates must fit their bitmaps after the turn: at 2
// degrees a plate needs about h/28 more pixels of width and w/28 of height.
constexpr double kTilt = 2.0;

constexpr Rgb mix(Rgb from, Rgb to, double t) {
    auto channel = [t](int a, int b) { return static_cast<std::uint8_t>(a + (b - a) * t + 0.5); };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b)};
}

struct Frame {
    Rgb light, body, shade; // lit from the top left
};

// The lens is brightest in the middle, where the lamp behind it sits: bands
// of colour from `edge` at its sides to `middle` over its inner part.
struct PlateLook {
    Frame frame;
    Rgb edge, middle;
    Rgb word;
    int bands; // 1: an even lens
};
constexpr double kGlowStep = 0.035; // of the lens's shorter side

struct PlateShape {
    double width, height; // of the frame's outside, before the tilt
    double frame;         // width of the frame round the lens
    double corner;        // radius of the frame's outer corners
    Font font;
    std::vector<std::string_view> lines;
    double lineGap = 0.0;
    bool bevel = false;
    bool screws = false;
};

// The lens's glow, darker towards its edges: rounded rectangles, each a few
// pixels in from the last and a step brighter, the last over its middle. A
// step blends in as many colours as it is wide, so small steps keep the
// palette small as well as the glow smooth.
void glow(Pen& pen, double x, double y, double w, double h, double r, const PlateLook& look) {
    const double step = std::min(w, h) * kGlowStep;
    for (int i = 1; i < look.bands; ++i) {
        const double t = static_cast<double>(i) / (look.bands - 1), in = i * step;
        pen.roundedRect(x + in, y + in, w - 2 * in, h - 2 * in, r + in);
        pen.fill(mix(look.edge, look.middle, t));
    }
}

// The plate about the canvas's middle, turned by the tilt.
Canvas plate(const LightSpec& light, const PlateShape& shape, const PlateLook& look) {
    const k729::Extent size = light.lamp.size;
    Canvas c(size.w, size.h);
    Pen pen(c, palette::kPanel);
    pen.translate(size.w / 2.0, size.h / 2.0);
    pen.rotate(kTilt);
    const double w = shape.width, h = shape.height, f = shape.frame, r = shape.corner;
    const double x = -w / 2.0, y = -h / 2.0;

    // The frame. A wide one is raised: a light line along its top and left
    // edges, a shaded one along its bottom and right, each a pixel in from
    // the edge. Every edge blends in up to 15 colours, and the palette holds
    // 256, so the narrow frames stay flat.
    pen.roundedRect(x, y, w, h, r);
    pen.fill(look.frame.body);
    if (shape.bevel) {
        const double in = 1.5;
        pen.moveTo(x + in, -y - r);
        pen.lineTo(x + in, y + r);
        pen.moveTo(x + r, y + in);
        pen.lineTo(-x - r, y + in);
        pen.stroke(look.frame.light, 1.0);
        pen.moveTo(-x - in, y + r);
        pen.lineTo(-x - in, -y - r);
        pen.moveTo(x + r, -y - in);
        pen.lineTo(-x - r, -y - in);
        pen.stroke(look.frame.shade, 1.0);
    }
    if (shape.screws) {
        const double inset = f / 2.0, radius = f / 4.0;
        for (double sx : {x + inset, -x - inset})
            for (double sy : {y + inset, -y - inset}) {
                pen.circle(sx, sy, radius);
                pen.fill(look.frame.light);
                pen.moveTo(sx - radius * 0.6, sy - radius * 0.6);
                pen.lineTo(sx + radius * 0.6, sy + radius * 0.6);
                pen.stroke(look.frame.shade, 1.2);
            }
    }

    // The lens sits in the frame: a shaded step along its top and left,
    // where the frame is more than a line.
    const double lw = w - 2 * f, lh = h - 2 * f, lr = r > f ? r - f : 1.0;
    if (f > 1.0) {
        pen.roundedRect(x + f - 1.0, y + f - 1.0, lw, lh, lr);
        pen.fill(look.frame.shade);
    }
    pen.roundedRect(x + f, y + f, lw, lh, lr);
    pen.fill(look.edge);
    glow(pen, x + f, y + f, lw, lh, lr, look);

    // The words, centred on the lens as a block.
    const double lineHeight = -Pen::measure(shape.font, "E").top;
    const double block = lineHeight * shape.lines.size() + shape.lineGap * (shape.lines.size() - 1);
    double baseline = -block / 2.0 + lineHeight;
    for (std::string_view line : shape.lines) {
        // As outlines, not hinted glyphs: hinting would set each glyph on a
        // whole pixel row and step the tilted words.
        pen.textOutlined(shape.font, 0.0, baseline, line, look.word, look.word, 0.0,
                         k729::art::Align::Centre);
        baseline += lineHeight + shape.lineGap;
    }
    return c;
}

constexpr Frame kGreyFrame{{150, 154, 160}, {100, 104, 110}, {40, 42, 46}};
constexpr Rgb kUnlitPlate{72, 74, 78}; // dull glass
constexpr int kGlowBands = 6;

// The stall word is black on orange. Pure black would be transparent, so it
// is drawn in a near-black that the host paints as it is.
constexpr Rgb kNearBlack{8, 8, 8};

struct Looks {
    PlateShape shape;
    PlateLook unlit, lit;
};

Looks looksOf(Plate which) {
    switch (which) {
    case Plate::Stall:
        return {{.width = 200,
                 .height = 166,
                 .frame = 14,
                 .corner = 8,
                 .font = {Face::SansBold, 44},
                 .lines = {"STALL"},
                 .bevel = true,
                 .screws = true},
                {kGreyFrame, {124, 52, 6}, {124, 52, 6}, kNearBlack, 1},
                {kGreyFrame, {226, 100, 0}, {255, 150, 28}, kNearBlack, kGlowBands}};
    case Plate::Overspeed: {
        // Unlit, the plate barely shows; lit, frame and letters glow yellow.
        // Tiny: a one-pixel frame.
        const Rgb dark{32, 32, 30}, dull{82, 80, 66};
        const Frame yellow{palette::kYellow, palette::kYellow, palette::kYellow};
        return {{.width = 33,
                 .height = 27,
                 .frame = 1,
                 .corner = 2,
                 .font = {Face::CondensedBold, 9},
                 .lines = {"OVER", "SPEED"},
                 .lineGap = 3},
                {{dull, dull, dull}, dark, dark, {112, 108, 84}, 1},
                {yellow, dark, dark, palette::kYellow, 1}};
    }
    case Plate::Warning:
        return {{.width = 68,
                 .height = 56,
                 .frame = 3,
                 .corner = 4,
                 .font = {Face::CondensedBold, 17},
                 .lines = {"WRNG"}},
                {kGreyFrame, kUnlitPlate, kUnlitPlate, {132, 134, 140}, 1},
                {kGreyFrame, {178, 18, 12}, palette::kRed, palette::kWhite, kGlowBands}};
    case Plate::Caution:
        return {{.width = 68,
                 .height = 56,
                 .frame = 3,
                 .corner = 4,
                 .font = {Face::CondensedBold, 17},
                 .lines = {"CAUTN"}},
                {kGreyFrame, kUnlitPlate, kUnlitPlate, {184, 186, 192}, 1},
                {kGreyFrame,
                 {226, 166, 0},
                 mix(palette::kYellow, palette::kWhite, 0.3),
                 {46, 34, 0},
                 kGlowBands}};
    }
    return {};
}

std::vector<Bitmap> draw(std::string_view gaugeName) {
    const LightSpec* light = k729::findByName(k729::lights::kLights, gaugeName);
    if (!light) return {};
    const Looks looks = looksOf(light->plate);
    Canvas unlit = plate(*light, looks.shape, looks.unlit);
    Canvas background = unlit;
    if (light->plate == Plate::Caution) {
        // The caution light's background alone shows a panel screw past the
        // plate's top left corner, where the lamp images are transparent.
        background.fillRect(0, 0, 2, 2, Rgb{60, 60, 64});
        background.set(0, 0, Rgb{96, 96, 100});
    }
    return {{light->background.id, background},
            {light->lamp.id, unlit},
            {light->lamp.id + 1, plate(*light, looks.shape, looks.lit)}};
}

} // namespace

int main(int argc, char** argv) {
    return k729::art::artToolMain(argc, argv, draw);
}
