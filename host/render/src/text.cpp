/*
 * Lays out one line of CP1252 text as cairo glyph runs, then paints it or measures its ink.
 * setText converts each byte to Unicode and takes glyphs from the named font, sized to the box
 * height. It switches to a fallback font for characters the face lacks, and groups neighbouring
 * glyphs of one font into runs. paintText draws those runs at an offset, and inkOf returns the ink
 * rectangles in the same coordinates. A first glyph's left overhang is found by rasterising it,
 * and is cached per scaled font under one mutex.
 */
#include "k729render/text.h"

#include <cairo-ft.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "k729core/text_encoding.h"
#include "k729render/fonts.h"
#include "k729render/picture.h"
#include "k729render/render.h"

namespace k729::render {
namespace {

// The face's glyph for a character, 0 when it has none.
unsigned glyphIndex(cairo_scaled_font_t* font, char32_t c) {
    // A failed lock gives 0, like a missing glyph, so setText then tries the fallback font.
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
    // A non-finite advance counts as zero, so the pen position stays finite.
    return std::isfinite(extents.x_advance) ? extents.x_advance : 0.0;
}

// The whole pixels by which a glyph drawn at an origin on a pixel boundary
// inks left of it, as the rasteriser draws it (hinting may move a serif
// beyond the outline's own bounds); 0 for none. Found once per glyph of a
// sized font, and kept with that font.
int overhang(cairo_scaled_font_t* font, unsigned index, double baseline) {
    using Known = std::map<unsigned, int>;
    // The key's address names the cache in each font's user data.
    static const cairo_user_data_key_t kKnown{};
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto* known = static_cast<Known*>(cairo_scaled_font_get_user_data(font, &kKnown));
    if (!known) {
        known = new Known;
        // The font owns the cache and frees it with itself. If attaching it fails, the cache is
        // deleted here and the overhang is reported as 0.
        if (cairo_scaled_font_set_user_data(font, &kKnown, known, [](void* data) {
                delete static_cast<Known*>(data);
            }) != CAIRO_STATUS_SUCCESS) {
            delete known;
            return 0;
        }
    }
    if (auto it = known->find(index); it != known->end()) return it->second;
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(font, &extents);
    constexpr int kMargin = 8;
    // The side is twice the font height plus both margins, clamped to 16..kMaxPictureSide. For
    // example, a height of 12.3 gives ceil(24.6) + 16 = 41.
    const int side = static_cast<int>(
        std::clamp(std::ceil(extents.height * 2) + 2 * kMargin, 16.0, double{kMaxPictureSide}));
    const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, side, side));
    {
        const Context cr(cairo_create(surface.get()));
        cairo_set_scaled_font(cr.get(), font);
        // The origin lies on whole pixels, so the columns to its left are exactly the overhang.
        cairo_glyph_t glyph{index, kMargin, kMargin + baseline};
        cairo_show_glyphs(cr.get(), &glyph, 1);
    }
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    // Scans only the columns left of the leftmost ink found so far. The result is how far the ink
    // reaches left of kMargin, capped at kMargin, and 0 when there is no such ink.
    int left = kMargin;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < left; ++x)
            if (data[static_cast<std::ptrdiff_t>(y) * stride + x]) left = x;
    return (*known)[index] = kMargin - left;
}

} // namespace

double emForBox(int boxHeight) {
    return std::clamp(boxHeight * kEmPerBoxHeight, 1.0, double{kMaxPictureSide});
}

ErrorOr<SetText> setText(FontResolver& fonts, std::string_view fontName, std::uint32_t weight,
                         Extent box, std::string_view text) {
    SetText set;
    set.em = emForBox(box.h);
    // The name is cut at its first NUL before it is converted from CP1252.
    const std::string name = core::cp1252ToUtf8(fontName.substr(0, fontName.find('\0')));
    cairo_scaled_font_t* face = TRY(fonts.sized(name, weight, set.em));
    cairo_scaled_font_t* fallback = nullptr;

    cairo_font_extents_t extents;
    cairo_scaled_font_extents(face, &extents);
    // Flooring keeps the baseline on a whole pixel, as overhang assumes.
    set.baseline = std::floor(extents.ascent);

    double x = 0;
    text = text.substr(0, text.find('\0'));
    for (char byte : text) {
        // Checked before each glyph is added, so a glyph that starts inside the box but crosses
        // its edge is still kept.
        if (x > box.w) break;
        const char32_t c = core::cp1252ToUnicode(static_cast<unsigned char>(byte));
        cairo_scaled_font_t* font = face;
        unsigned index = glyphIndex(face, c);
        if (index == 0) {
            // The fallback is resolved lazily, at most once per call.
            if (!fallback) fallback = TRY(fonts.fallback(set.em));
            font = fallback;
            index = glyphIndex(fallback, c);
        }
        // Each change of font starts a new run: face, fallback, face gives three runs.
        if (set.runs.empty() || set.runs.back().font != font) set.runs.push_back({font, {}});
        set.runs.back().glyphs.push_back({index, x, set.baseline});
        x += advanceOf(font, index);
    }
    // A first glyph whose hinted ink reaches left of its origin (a serif)
    // moves right by whole pixels, so that the box never cuts it.
    if (!set.runs.empty() && !set.runs[0].glyphs.empty()) {
        // Only the first glyph is measured, but every glyph shifts so that spacing is kept.
        const int shift = overhang(set.runs[0].font, set.runs[0].glyphs[0].index, set.baseline);
        for (SetText::Run& run : set.runs)
            for (cairo_glyph_t& glyph : run.glyphs)
                glyph.x += shift;
    }
    return set;
}

void paintText(cairo_t* cr, const SetText& text, double x, double y) {
    // Save and restore keep the translation and the font out of the caller's context.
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
            // The rectangle is the glyph's bearing plus its extent, taken relative to paintText's
            // origin.
            ink.push_back({glyph.x + e.x_bearing, glyph.y + e.y_bearing,
                           glyph.x + e.x_bearing + e.width, glyph.y + e.y_bearing + e.height});
        }
    return ink;
}

} // namespace k729::render
