#include "k729render/text.h"

#include <cairo-ft.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "k729host/text_encoding.h"
#include "k729render/fonts.h"
#include "k729render/picture.h"

namespace k729::render {
namespace {

// The face's glyph for a character, 0 when it has none.
unsigned glyphIndex(cairo_scaled_font_t* font, char32_t c) {
    FT_Face face = cairo_ft_scaled_font_lock_face(font);
    if (!face) return 0;
    const unsigned index = FT_Get_Char_Index(face, c);
    cairo_ft_scaled_font_unlock_face(font);
    return index;
}

double advanceOf(cairo_scaled_font_t* font, unsigned index) {
    cairo_glyph_t glyph{index, 0, 0};
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, &glyph, 1, &extents);
    return std::isfinite(extents.x_advance) ? extents.x_advance : 0.0;
}

} // namespace

double emForBox(int boxHeight) {
    return std::clamp(boxHeight * kEmPerBoxHeight, 1.0, double{kMaxPictureSide});
}

host::ErrorOr<SetText> setText(FontResolver& fonts, std::string_view fontName, std::uint32_t weight,
                               Extent box, std::string_view text) {
    SetText set;
    set.em = emForBox(box.h);
    const std::string name = host::cp1252ToUtf8(fontName.substr(0, fontName.find('\0')));
    std::string why;
    cairo_scaled_font_t* face = fonts.sized(name, weight, set.em, &why);
    if (!face) return host::Error{why};
    cairo_scaled_font_t* fallback = nullptr;

    cairo_font_extents_t extents;
    cairo_scaled_font_extents(face, &extents);
    set.baseline = std::floor(extents.ascent);

    double x = 0;
    text = text.substr(0, text.find('\0'));
    for (char byte : text) {
        if (x > box.w) break;
        const char32_t c = host::cp1252ToUnicode(static_cast<unsigned char>(byte));
        cairo_scaled_font_t* font = face;
        unsigned index = glyphIndex(face, c);
        if (index == 0) {
            if (!fallback && !(fallback = fonts.fallback(set.em, &why))) return host::Error{why};
            font = fallback;
            index = glyphIndex(fallback, c);
        }
        if (set.runs.empty() || set.runs.back().font != font) set.runs.push_back({font, {}});
        set.runs.back().glyphs.push_back({index, x, set.baseline});
        x += advanceOf(font, index);
    }
    return set;
}

void paintText(cairo_t* cr, const SetText& text, double x, double y) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    for (const SetText::Run& run : text.runs) {
        cairo_set_scaled_font(cr, run.font);
        cairo_show_glyphs(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
    }
    cairo_restore(cr);
}

std::vector<Ink> inkOf(const SetText& text) {
    std::vector<Ink> ink;
    for (const SetText::Run& run : text.runs)
        for (const cairo_glyph_t& glyph : run.glyphs) {
            cairo_glyph_t one{glyph.index, 0, 0};
            cairo_text_extents_t e;
            cairo_scaled_font_glyph_extents(run.font, &one, 1, &e);
            if (e.width <= 0 || e.height <= 0) continue; // a space
            ink.push_back({glyph.x + e.x_bearing, glyph.y + e.y_bearing,
                           glyph.x + e.x_bearing + e.width, glyph.y + e.y_bearing + e.height});
        }
    return ink;
}

} // namespace k729::render
