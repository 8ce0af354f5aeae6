// Anti-aliased drawing onto a Canvas: paths and text rasterised by cairo as
// coverage, then blended into the canvas's pixels in kCoverageSteps steps, so
// that a picture keeps few colours and fits its 256-entry table.
//
// What a partly covered pixel blends from:
//  - a drawn pixel: its own colour;
//  - a transparent pixel (pure black): the pen's backing, the colour the
//    picture is seen against (the screen behind the display, the panel round
//    a button). Without a backing (kTransparent) nothing can be blended: the
//    pixel takes the ink when at least half covered, else stays transparent;
//  - a mask's window (1, 1, 1): likewise not blended, as the picture seen
//    through it moves.
// A blend never lands on pure black or on the window's colour: those keep
// their meanings for the pixels drawn so on purpose.
//
// Angles are degrees clockwise from straight up, as on a dial; positions are
// canvas pixels, (0, 0) the top-left corner of the top-left pixel (so a pixel's
// centre is at +0.5).
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "k729art/art.h"

namespace k729::art {

inline constexpr int kCoverageSteps = 16;
// What a blend that would land on pure black or the window's colour becomes.
inline constexpr Rgb kNearBlack{2, 2, 2};

// The faces the art is lettered in: DejaVu Sans, at build time from the
// machine's fonts (Debian's fonts-dejavu-core and fonts-dejavu-extra).
enum class Face { Sans, SansBold, Condensed, CondensedBold, Mono, MonoBold };

struct Font {
    Face face;
    double em; // pixels
};

enum class Align { Left, Centre, Right };

// The ink of a text set at the origin: its box relative to the pen position
// on the baseline, and the advance.
struct TextExtents {
    double left, top, right, bottom, advance;
};

class Pen {
public:
    explicit Pen(Canvas& canvas, Rgb backing = kTransparent);
    ~Pen();
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

    // The transform, as cairo's: each call acts on what is drawn after it,
    // before the transforms given earlier.
    void translate(double x, double y);
    void rotate(double degrees); // clockwise on the screen
    // Restores the transform when it goes out of scope.
    class Saved {
    public:
        explicit Saved(Pen& pen);
        ~Saved();
        Saved(const Saved&) = delete;
        Saved& operator=(const Saved&) = delete;

    private:
        Pen& pen_;
    };

    // The path, built up until it is painted.
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void closePath();
    void rect(double x, double y, double w, double h);
    void polygon(const std::vector<std::pair<double, double>>& points);
    void circle(double cx, double cy, double r);
    void ellipse(double cx, double cy, double rx, double ry);
    // A rectangle whose corners are quarter circles of radius r (at most half
    // its shorter side).
    void roundedRect(double x, double y, double w, double h, double r);
    // A flat arrow lying between rows `top` and `bottom`, from its tail at x
    // `tail` to its tip at x `tip` (left or right): a head as long as the
    // arrow is tall and a shaft `shaftHalf` either side of the middle row.
    void arrow(double tail, double tip, double top, double bottom, double shaftHalf);
    // An arc about (cx, cy) from one direction to the other, clockwise.
    void arc(double cx, double cy, double r, double fromDegrees, double toDegrees);

    // Painting uses the path up, each over what the canvas holds.
    void fill(Rgb colour);
    void stroke(Rgb colour, double width); // round joins and caps
    // The symbols that must stand out on any picture: the path stroked
    // `outline` wide in `edge` (so half of it lies outside the shape), then
    // filled with `colour`.
    void fillOutlined(Rgb colour, Rgb edge, double outline);
    // A line `width` wide with an `outline` of `edge` round it.
    void strokeOutlined(Rgb colour, double width, Rgb edge, double outline);

    // Text on a baseline at y; `align` places x at its left, middle or right
    // (by advance). Hinted, so that small text stays crisp. Returns where the
    // next text would start.
    double text(const Font& font, double x, double y, std::string_view text, Rgb colour,
                Align align = Align::Left);
    // Text with the middle of its ink on (x, y).
    void textCentred(const Font& font, double x, double y, std::string_view text, Rgb colour);
    // Text with an `outline` wide edge round its glyphs, for labels over
    // pictures that move.
    void textOutlined(const Font& font, double x, double y, std::string_view text, Rgb colour,
                      Rgb edge, double outline, Align align = Align::Left);
    static TextExtents measure(const Font& font, std::string_view text);

private:
    struct Cairo;
    // Blends the coverage within the painted shape's bounds, then clears it.
    void blend(Rgb colour);

    Canvas& canvas_;
    Rgb backing_;
    std::unique_ptr<Cairo> cairo_;
};

} // namespace k729::art
