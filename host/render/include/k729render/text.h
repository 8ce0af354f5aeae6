// How the bench sets a text element's text: one rule for every element, so
// that a designer can tell from the element's record where each glyph lands.
//
//  - Size: the font's em is kEmPerBoxHeight times the box's height, in
//    pixels, not rounded: a 12-pixel box takes 7.08, 14 takes 8.26, 16 takes
//    9.44 (so that Courier's digits advance 5.67 pixels, three to 17), 24
//    takes 14.16.
//  - Place: from the box's top-left corner, as Windows draws a text unless
//    told otherwise: the first character's origin on the box's left edge
//    (moved right by whole pixels if its ink would reach left of it), the
//    baseline the font's ascent, rounded down to whole pixels, below the
//    box's top.
//  - Face: the one that stands in for the element's font name and weight
//    (fonts.h); a character that face lacks comes from the
//    fallback face at the same em. Code page 1252 bytes are characters (0xB0
//    is the degree sign). Advances are not rounded; no kerning.
//  - The text is clipped to its box. A black back colour is no box at all:
//    the glyphs are anti-aliased over whatever lies below; any other back
//    colour fills the box first.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "k729/element.h"
#include "k729base/error.h"

namespace k729::render {

class FontResolver;

inline constexpr double kEmPerBoxHeight = 0.59;

// The em in pixels for a box of that height (at least 1).
double emForBox(int boxHeight);

// A text set in its box: glyph runs, each of one face, with positions
// relative to the box's top-left corner. Glyphs whose origin lies beyond the
// box's right edge are left out: they cannot show.
struct SetText {
    struct Run {
        cairo_scaled_font_t* font; // owned by the FontResolver
        std::vector<cairo_glyph_t> glyphs;
    };
    std::vector<Run> runs;
    double em = 0;
    double baseline = 0;
};

// Sets `text` (code page 1252, up to its first NUL) in a box of `box` pixels
// in the face for `fontName` (code page 1252) at `weight`.
ErrorOr<SetText> setText(FontResolver& fonts, std::string_view fontName, std::uint32_t weight,
                         Extent box, std::string_view text);

// Draws the set text with its box's top-left corner at (x, y) of the
// context, in the context's source; no clip of its own.
void paintText(cairo_t* cr, const SetText& text, double x, double y);

// The ink of each glyph, relative to the box's top-left corner: the area its
// outline covers, in pixels (fractional).
struct Ink {
    double left, top, right, bottom;
};
std::vector<Ink> inkOf(const SetText& text);

} // namespace k729::render
