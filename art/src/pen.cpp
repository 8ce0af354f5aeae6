// The pen: cairo draws each shape's coverage into an 8-bit alpha surface the
// size of the canvas, and only the pixels within the shape's bounds are
// blended and cleared again.
#include "k729art/pen.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "k729art/cairo_ptr.h"

namespace k729::art {
namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Dial degrees (clockwise from up) to cairo's angle (clockwise from +x).
double cairoAngle(double degrees) {
    // Dial 0 (straight up) becomes -90 degrees, since cairo measures from +x and turns clockwise
    // with y pointing down; for example dial 90 (right) gives 0 radians and dial 180 (down) gives
    // +pi/2.
    return (degrees - 90.0) * kRadiansPerDegree;
}

const char* fileOf(Face face) {
    switch (face) {
    case Face::Sans:
        return "DejaVuSans.ttf";
    case Face::SansBold:
        return "DejaVuSans-Bold.ttf";
    case Face::Condensed:
        return "DejaVuSansCondensed.ttf";
    case Face::CondensedBold:
        return "DejaVuSansCondensed-Bold.ttf";
    case Face::Mono:
        return "DejaVuSansMono.ttf";
    case Face::MonoBold:
        return "DejaVuSansMono-Bold.ttf";
    }
    // Reached only for a value outside the enum's listed faces.
    return "DejaVuSans.ttf";
}

// Loaded once per tool run and kept to its end: cairo holds the faces.
cairo_font_face_t* fontFace(Face face) {
    // The library and the map are static, so each face is opened once and lives to the end of the
    // run. A missing font ends the tool with exit status 1 instead of drawing with some other
    // face.
    static FT_Library library = nullptr;
    static std::map<Face, cairo_font_face_t*> faces;
    if (auto it = faces.find(face); it != faces.end()) return it->second;
    if (!library && FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "art: cannot start FreeType\n");
        std::exit(1);
    }
    const std::string path = std::string(K729_ART_FONT_DIR) + "/" + fileOf(face);
    FT_Face ft = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &ft) != 0) {
        std::fprintf(stderr,
                     "art: cannot open the font %s (Debian: fonts-dejavu-core, "
                     "fonts-dejavu-extra)\n",
                     path.c_str());
        std::exit(1);
    }
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(ft, 0);
    faces.emplace(face, cairoFace);
    return cairoFace;
}

void setFont(cairo_t* cr, const Font& font) {
    cairo_set_font_face(cr, fontFace(font.face));
    cairo_set_font_size(cr, font.em);
    // Grey antialiasing keeps the coverage a single alpha channel, which is all the A8 surface
    // holds. Full hinting keeps small glyphs crisp. Unhinted metrics leave the advances unrounded,
    // so `measure` and the drawn text agree.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// A linear step from `from` toward `to` in sixteenths, rounded and clamped to a byte. For example,
// from 10 to 255 at 8 steps gives 10 + 245 * 0.5 = 132.5, which rounds to 133.
std::uint8_t channel(int from, int to, int steps) {
    const double v = from + (to - from) * static_cast<double>(steps) / kCoverageSteps;
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

// The A8 surface holds only coverage. `saved` is the matrix stack that Saved pushes and pops.
// x0..y1 are set by `bound` before each paint and read by `blend`.
struct Pen::Cairo {
    Surface surface;
    Context cr; // draws on the surface: declared after it, gone before it
    std::vector<cairo_matrix_t> saved;
    // The device pixels the shape being painted may touch.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    // Bounds given in user space (as cairo's extents are), to device pixels.
    void bound(double ux0, double uy0, double ux1, double uy1, int w, int h) {
        // All four corners are transformed because a rotation can turn the box. The result is
        // padded by a pixel and clamped to the canvas. For example, the box (10.2, 5.7)-(20.5,
        // 8.1) under no transform gives x 9..22 and y 4..10.
        double xs[4] = {ux0, ux1, ux0, ux1}, ys[4] = {uy0, uy0, uy1, uy1};
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
        for (int i = 0; i < 4; ++i) {
            cairo_user_to_device(cr.get(), &xs[i], &ys[i]);
            lo[0] = std::min(lo[0], xs[i]), hi[0] = std::max(hi[0], xs[i]);
            lo[1] = std::min(lo[1], ys[i]), hi[1] = std::max(hi[1], ys[i]);
        }
        auto clampTo = [](double v, int size) {
            return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(size)));
        };
        x0 = clampTo(std::floor(lo[0]) - 1, w), x1 = clampTo(std::ceil(hi[0]) + 1, w);
        y0 = clampTo(std::floor(lo[1]) - 1, h), y1 = clampTo(std::ceil(hi[1]) + 1, h);
    }
};

Pen::Pen(Canvas& canvas, Rgb backing)
    : canvas_(canvas), backing_(backing), cairo_(std::make_unique<Cairo>()) {
    // The surface is at least 1x1 even for an empty canvas. `bound` then clamps to zero width, so
    // `blend` touches nothing.
    cairo_->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(canvas.width(), 1),
                                                     std::max(canvas.height(), 1)));
    cairo_->cr.reset(cairo_create(cairo_->surface.get()));
    // An opaque source makes the surface's alpha equal the coverage.
    cairo_set_source_rgba(cairo_->cr.get(), 0, 0, 0, 1);
    cairo_set_line_join(cairo_->cr.get(), CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cairo_->cr.get(), CAIRO_LINE_CAP_ROUND);
}

Pen::~Pen() = default;

void Pen::translate(double x, double y) {
    cairo_translate(cairo_->cr.get(), x, y);
}

void Pen::rotate(double degrees) {
    cairo_rotate(cairo_->cr.get(), degrees * kRadiansPerDegree);
}

// Only the matrix is saved, not the path. Nested Saved objects restore in reverse order because
// their scopes end that way.
Pen::Saved::Saved(Pen& pen) : pen_(pen) {
    cairo_matrix_t m;
    cairo_get_matrix(pen.cairo_->cr.get(), &m);
    pen.cairo_->saved.push_back(m);
}

Pen::Saved::~Saved() {
    cairo_set_matrix(pen_.cairo_->cr.get(), &pen_.cairo_->saved.back());
    pen_.cairo_->saved.pop_back();
}

void Pen::moveTo(double x, double y) {
    cairo_move_to(cairo_->cr.get(), x, y);
}

void Pen::lineTo(double x, double y) {
    cairo_line_to(cairo_->cr.get(), x, y);
}

void Pen::closePath() {
    cairo_close_path(cairo_->cr.get());
}

void Pen::rect(double x, double y, double w, double h) {
    cairo_rectangle(cairo_->cr.get(), x, y, w, h);
}

void Pen::polygon(const std::vector<std::pair<double, double>>& points) {
    // An empty list adds nothing. Otherwise the points form one closed sub-path.
    if (points.empty()) return;
    cairo_move_to(cairo_->cr.get(), points[0].first, points[0].second);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cairo_->cr.get(), points[i].first, points[i].second);
    cairo_close_path(cairo_->cr.get());
}

void Pen::arrow(double tail, double tip, double top, double bottom, double shaftHalf) {
    // The head is as long as the arrow is tall, and `base` is the head's back on the tail's side.
    // For example, tail 0, tip 20, top 0, bottom 8 gives mid 4, head 8 and base 12: a shaft from x
    // 0 to 12 and a head (12,0)-(20,4)-(12,8).
    const double mid = (top + bottom) / 2.0, head = bottom - top;
    const double base = tip > tail ? tip - head : tip + head;
    polygon({{tail, mid - shaftHalf},
             {base, mid - shaftHalf},
             {base, top},
             {tip, mid},
             {base, bottom},
             {base, mid + shaftHalf},
             {tail, mid + shaftHalf}});
}

void Pen::circle(double cx, double cy, double r) {
    // A new sub-path keeps the circle from joining the current point with a line.
    cairo_new_sub_path(cairo_->cr.get());
    cairo_arc(cairo_->cr.get(), cx, cy, r, 0, 2 * 3.14159265358979323846);
    cairo_close_path(cairo_->cr.get());
}

void Pen::ellipse(double cx, double cy, double rx, double ry) {
    // Zero, negative or NaN radii add nothing.
    if (!(rx > 0.0 && ry > 0.0)) return;
    // The path is kept in device space, so the scale acts on this arc alone.
    cairo_t* cr = cairo_->cr.get();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_new_sub_path(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0.0, 0.0, 1.0, 0, 2 * 3.14159265358979323846);
    cairo_close_path(cr);
    // Restoring the matrix undoes the translate and scale for later calls, while the arc already
    // added keeps its elliptical shape.
    cairo_set_matrix(cr, &m);
}

void Pen::roundedRect(double x, double y, double w, double h, double r) {
    if (!(w > 0.0 && h > 0.0)) return;
    // For example, r 10 on a 12 by 30 rectangle becomes 6. A non-positive r becomes 0, leaving
    // square corners.
    r = r > 0.0 ? std::min(r, std::min(w, h) / 2.0) : 0.0;
    cairo_t* cr = cairo_->cr.get();
    cairo_new_sub_path(cr);
    // The corners are visited clockwise from the top-right, each a quarter turn of the dial. The
    // straight sides come from the lines cairo draws between arcs and from the closing edge.
    cairo_arc(cr, x + w - r, y + r, r, cairoAngle(0.0), cairoAngle(90.0));
    cairo_arc(cr, x + w - r, y + h - r, r, cairoAngle(90.0), cairoAngle(180.0));
    cairo_arc(cr, x + r, y + h - r, r, cairoAngle(180.0), cairoAngle(270.0));
    cairo_arc(cr, x + r, y + r, r, cairoAngle(270.0), cairoAngle(360.0));
    cairo_close_path(cr);
}

void Pen::arc(double cx, double cy, double r, double fromDegrees, double toDegrees) {
    cairo_new_sub_path(cairo_->cr.get());
    // cairo_arc raises the end angle by whole turns until it is not below the start. So from 300
    // to 60 runs clockwise through the top.
    cairo_arc(cairo_->cr.get(), cx, cy, r, cairoAngle(fromDegrees), cairoAngle(toDegrees));
}

void Pen::fill(Rgb colour) {
    cairo_t* cr = cairo_->cr.get();
    double x0, y0, x1, y1;
    // The extents are taken before painting, because cairo_fill consumes the path.
    cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
    cairo_->bound(x0, y0, x1, y1, canvas_.width(), canvas_.height());
    cairo_fill(cr);
    blend(colour);
}

void Pen::stroke(Rgb colour, double width) {
    cairo_t* cr = cairo_->cr.get();
    cairo_set_line_width(cr, width);
    double x0, y0, x1, y1;
    // The extents depend on the width set just above, so that width has to come first.
    cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
    cairo_->bound(x0, y0, x1, y1, canvas_.width(), canvas_.height());
    cairo_stroke(cr);
    blend(colour);
}

void Pen::fillOutlined(Rgb colour, Rgb edge, double outline) {
    // The path is copied because the stroke consumes it. It is appended again for the fill, which
    // then covers the inner half of the edge stroke.
    cairo_path_t* path = cairo_copy_path(cairo_->cr.get());
    stroke(edge, 2 * outline);
    cairo_append_path(cairo_->cr.get(), path);
    cairo_path_destroy(path);
    fill(colour);
}

void Pen::strokeOutlined(Rgb colour, double width, Rgb edge, double outline) {
    cairo_path_t* path = cairo_copy_path(cairo_->cr.get());
    // The wider edge goes down first, and the line is laid over it, leaving `outline` of edge on
    // each side.
    stroke(edge, width + 2 * outline);
    cairo_append_path(cairo_->cr.get(), path);
    cairo_path_destroy(path);
    stroke(colour, width);
}

TextExtents Pen::measure(const Font& font, std::string_view text) {
    // A private 1x1 surface lets this be static and callable without a Pen. It uses the same font
    // options as drawing, so the extents match what is drawn.
    const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    const Context cr(cairo_create(surface.get()));
    setFont(cr.get(), font);
    const std::string s(text);
    cairo_text_extents_t e;
    cairo_text_extents(cr.get(), s.c_str(), &e);
    return {e.x_bearing, e.y_bearing, e.x_bearing + e.width, e.y_bearing + e.height, e.x_advance};
}

namespace {

// Alignment goes by advance, not ink. For example, Centre at x 100 with advance 30 starts the text
// at 85.
double alignedX(const TextExtents& e, double x, Align align) {
    switch (align) {
    case Align::Left:
        return x;
    case Align::Centre:
        return x - e.advance / 2.0;
    case Align::Right:
        return x - e.advance;
    }
    return x;
}

} // namespace

double Pen::text(const Font& font, double x, double y, std::string_view text, Rgb colour,
                 Align align) {
    const TextExtents e = measure(font, text);
    x = alignedX(e, x, align);
    cairo_t* cr = cairo_->cr.get();
    setFont(cr, font);
    // The bounds come from the measured ink box, since show_text leaves no path for cairo to
    // measure.
    cairo_->bound(x + e.left, y + e.top, x + e.right, y + e.bottom, canvas_.width(),
                  canvas_.height());
    const std::string s(text);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
    // This drops the current point that show_text moved, so the next path does not begin from it.
    cairo_new_path(cr);
    blend(colour);
    return x + e.advance;
}

void Pen::textCentred(const Font& font, double x, double y, std::string_view text, Rgb colour) {
    const TextExtents e = measure(font, text);
    // This puts the ink's middle on (x, y). For example, ink from 1 to 21 across and -14 to 0
    // down, centred on (50, 40), draws at (39, 47).
    this->text(font, x - (e.left + e.right) / 2.0, y - (e.top + e.bottom) / 2.0, text, colour);
}

void Pen::textOutlined(const Font& font, double x, double y, std::string_view text, Rgb colour,
                       Rgb edge, double outline, Align align) {
    const TextExtents e = measure(font, text);
    x = alignedX(e, x, align);
    cairo_t* cr = cairo_->cr.get();
    setFont(cr, font);
    const std::string s(text);
    cairo_move_to(cr, x, y);
    // The glyph outlines become a path, so they can be stroked for the edge and filled like any
    // shape.
    cairo_text_path(cr, s.c_str());
    fillOutlined(colour, edge, outline);
}

void Pen::blend(Rgb colour) {
    // Flushing before reading the raw bytes, and marking the surface dirty after clearing them,
    // keep cairo's view of the surface in step with these writes.
    cairo_surface_flush(cairo_->surface.get());
    unsigned char* data = cairo_image_surface_get_data(cairo_->surface.get());
    const int stride = cairo_image_surface_get_stride(cairo_->surface.get());
    // Pure black and the window colour cut pixels out whole: a blend toward
    // them would make colours of neither meaning.
    const bool cutting = colour == kTransparent || colour == kMaskWindow;
    for (int y = cairo_->y0; y < cairo_->y1; ++y)
        for (int x = cairo_->x0; x < cairo_->x1; ++x) {
            unsigned char& coverage = data[static_cast<std::ptrdiff_t>(y) * stride + x];
            // Coverage 0..255 maps to 0..16 steps with rounding. For example, 128 gives 2175 /
            // 255, which is 8.
            const int steps = (coverage * kCoverageSteps + 127) / 255;
            // Each pixel is cleared as it is read, so the surface is blank again for the next
            // shape. This relies on the shape's ink lying within the padded bounds.
            coverage = 0;
            if (steps == 0) continue;
            const Rgb old = canvas_.at(x, y);
            const bool unknown =
                old == kMaskWindow || (old == kTransparent && backing_ == kTransparent);
            if (cutting || unknown) {
                // The pixel takes the colour whole at half coverage or more, that is 8 of 16
                // steps.
                if (2 * steps >= kCoverageSteps) canvas_.set(x, y, colour);
                continue;
            }
            // A transparent pixel blends from the backing, because that is what shows through it.
            const Rgb from = old == kTransparent ? backing_ : old;
            Rgb mixed{channel(from.r, colour.r, steps), channel(from.g, colour.g, steps),
                      channel(from.b, colour.b, steps)};
            // A blend that lands exactly on black or on the window colour is moved to kNearBlack,
            // so that it keeps neither special meaning.
            if (mixed == kTransparent || mixed == kMaskWindow) mixed = kNearBlack;
            canvas_.set(x, y, mixed);
        }
    cairo_surface_mark_dirty(cairo_->surface.get());
}

} // namespace k729::art
