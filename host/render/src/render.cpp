#include "k729render/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "compose.h"
#include "k729/mouse.h"
#include "k729core/element_tree.h"
#include "k729core/files.h"
#include "k729core/text_encoding.h"
#include "k729render/fonts.h"
#include "k729render/png.h"
#include "k729render/text.h"
#include "turned.h"

namespace k729::render {
namespace {

// The values that reach drawing: anything unusable counts as rest.
double usable(double value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxValue ? value : 0.0;
}

// value * scale pixels, or none when that is unusable.
double offsetOf(double value, double scale) {
    const double offset = usable(value) * scale;
    return std::isfinite(offset) && std::fabs(offset) <= kMaxOffset ? offset : 0.0;
}

// Where a value lies between an axis's ends, 0 to 1, held beyond them.
double fraction(double value, double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max) || min == max) return 0.0;
    const double t = (usable(value) - min) / (max - min);
    return std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
}

bool inRange(Point p) {
    return std::abs(static_cast<std::int64_t>(p.x)) <= kMaxCoordinate &&
           std::abs(static_cast<std::int64_t>(p.y)) <= kMaxCoordinate;
}

// Cosine and sine of a turn; whole quarter turns are exact so that they
// can be sampled nearest-neighbour without a pixel moving.
struct Turn {
    double c, s;
    bool quarter;
};

Turn turnOf(double degrees) {
    const double r = std::fmod(degrees, 360.0);
    const double q = std::round(r / 90.0);
    if (std::fabs(r - q * 90.0) < 1e-9) {
        static constexpr Turn kQuarters[4] = {
            {1, 0, true}, {0, 1, true}, {-1, 0, true}, {0, -1, true}};
        return kQuarters[(static_cast<int>(q) % 4 + 4) % 4];
    }
    const double radians = r * std::numbers::pi / 180.0;
    return {std::cos(radians), std::sin(radians), false};
}

// The difference between two directions in degrees, normalised to (-180, 180].
double angleBetween(double from, double to) {
    double d = std::fmod(to - from, 360.0);
    if (d <= -180.0) d += 360.0;
    if (d > 180.0) d -= 360.0;
    return d;
}

// The needle's direction in screen degrees (y down, so positive turns
// clockwise) for a value, from its unsorted table.
double needleDirection(const Needle& needle, double value) {
    struct Sample {
        double value, angle;
    };
    std::vector<Sample> samples;
    if (needle.nonlinearity) {
        const std::uint32_t count = std::min(needle.pointCount, core::kMaxNeedlePoints);
        for (std::uint32_t i = 0; i < count; ++i) {
            const NonlinearityPoint& p = needle.nonlinearity[i];
            // Non-finite values would break the ordering.
            if (!std::isfinite(p.value)) continue;
            const double dx = static_cast<double>(p.x) - needle.base.position.x;
            const double dy = static_cast<double>(p.y) - needle.base.position.y;
            samples.push_back({p.value, std::atan2(dy, dx) * 180.0 / std::numbers::pi});
        }
    }
    if (samples.empty()) return 0.0;
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.value < b.value; });
    value = usable(value);
    if (value <= samples.front().value) return samples.front().angle;
    if (value >= samples.back().value) return samples.back().angle;
    auto upper = std::upper_bound(samples.begin(), samples.end(), value,
                                  [](double v, const Sample& s) { return v < s.value; });
    const Sample& b = *upper;
    const Sample& a = *(upper - 1);
    const double t = (value - a.value) / (b.value - a.value);
    return a.angle + t * angleBetween(a.angle, b.angle);
}

struct PatternDestroy {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDestroy>;

cairo_surface_t* newImage(cairo_format_t format, int w, int h) {
    return cairo_image_surface_create(format, w, h);
}

// Writes ARGB32 pixels (premultiplied) into a fresh surface.
template <class PixelOf> Surface makeSurface(cairo_format_t format, int w, int h, PixelOf pixelOf) {
    Surface surface(newImage(format, w, h));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < h; ++y) {
        unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            if (format == CAIRO_FORMAT_A8) {
                row[x] = static_cast<unsigned char>(pixelOf(x, y));
            } else {
                const std::uint32_t v = pixelOf(x, y);
                std::memcpy(row + 4 * x, &v, 4);
            }
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

std::uint32_t opaque(Rgb c) {
    return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

Rgb fromColourRef(std::uint32_t colour) {
    return Rgb{static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>(colour >> 8),
               static_cast<std::uint8_t>(colour >> 16)};
}

// The element's result as its kind has it; one at rest (zeros, no text) when
// the result is of another type.
template <class Result> const Result& resultOf(const DrawItem& item) {
    static const Result kAtRest{};
    const Result* result = std::get_if<Result>(&item.result);
    return result ? *result : kAtRest;
}

bool isArgbImage(cairo_surface_t* s) {
    return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
}

// The byte of an A8 window at the layer's (x, y), the window's corner at `at`.
const unsigned char* windowAt(cairo_surface_t* window, Point at, int x, int y) {
    return cairo_image_surface_get_data(window) +
           static_cast<std::ptrdiff_t>(y - at.y) * cairo_image_surface_get_stride(window) +
           (x - at.x);
}

// Draws elements in chain order onto the gauge's own pixels. When the gauge
// is zoomed, texts are drawn at the zoom's resolution on the zoomed picture,
// and the pictures drawn before each text are zoomed onto it first: the
// result is as if every element were drawn in order on one zoomed picture.
class Painter {
public:
    // `layer`: the gauge at its own size; `zoomed` (null when the scale is 1):
    // the picture at `scale` times it, its user space in gauge pixels.
    Painter(cairo_surface_t* layer, cairo_t* zoomed, int scale, const BitmapSource& bitmaps,
            const DrawOptions& options, DrawReport& report)
        : layer_(layer), cr_(cairo_create(layer)), zoomed_(zoomed), scale_(scale),
          bitmaps_(bitmaps), options_(options), report_(report) {}

    void draw(const DrawItem& item, std::size_t index);
    // Zooms what the layer holds onto the zoomed picture and clears it.
    void flush();

private:
    void problem(std::string what) {
        if (seen_.insert(what).second) report_.problems.push_back(std::move(what));
    }
    std::string name(std::size_t index, const Element& e) const {
        return "element " + std::to_string(index) + " (" + core::kindName(e.kind, "unknown kind") +
               ")";
    }

    // A bitmap by id, with `bitmapId` + offset kept within range.
    const Picture* find(const Element& e, std::int64_t offset) const {
        const std::int64_t id = std::int64_t{e.bitmapId} + offset;
        if (id < INT32_MIN || id > INT32_MAX) return nullptr;
        return bitmaps_.find(static_cast<std::int32_t>(id));
    }
    // "bitmap 12 is missing", or why the module's bitmap 12 cannot be drawn.
    std::string absent(const Element& e, std::int64_t offset, const char* what = "bitmap") const {
        const std::int64_t id = std::int64_t{e.bitmapId} + offset;
        const std::string* why = id < INT32_MIN || id > INT32_MAX
                                     ? nullptr
                                     : bitmaps_.whyUndrawable(static_cast<std::int32_t>(id));
        return std::string(what) + " " + std::to_string(id) +
               (why ? " cannot be drawn: " + *why : " is missing");
    }
    const Picture* require(const Element& e, std::int64_t offset, const std::string& who) {
        const Picture* picture = find(e, offset);
        if (!picture) problem(who + ": " + absent(e, offset));
        return picture;
    }

    cairo_surface_t* pictureSurface(const Picture& p);
    // The picture as a pattern that maps the layer's pixels to its own, for
    // `m` (picture to layer) as the turned user space of paintTransformed
    // would; null when `m` cannot be turned back.
    Pattern turnedPattern(const Picture& p, const cairo_matrix_t& m, bool quarter);

    // Marks the layer's pixels from (left, top) to (right, bottom) as drawn on.
    void touched(double left, double top, double right, double bottom);
    void paintAt(cairo_surface_t* surface, double x, double y);
    void paintTransformed(cairo_surface_t* surface, const cairo_matrix_t& m, bool exact);
    // A picture turned onto the layer by a matrix, picture to layer.
    struct Turned {
        const Picture& picture;
        cairo_matrix_t toLayer;
    };
    void masked(const Picture& mask, Point at, cairo_pattern_t* behind, const Turned* turned);
    void paintTurned(cairo_pattern_t* behind, const Picture& p, const cairo_matrix_t& m,
                     cairo_surface_t* window, Point at);
    // The pixels [x0, x1) of a row of the layer; none when x1 <= x0.
    struct Span {
        int x0 = 0, x1 = 0;
    };
    bool sampleTurned(cairo_pattern_t* behind, const std::vector<Span>& spans,
                      cairo_surface_t* window, Point at);

    void drawKind(cairo_t* cr, const DrawItem& item, const std::string& who);
    void dimDrawn(cairo_t* cr);
    void drawStatic(const Element& e, const std::string& who);
    void drawIcon(const Icon& icon, double value, const std::string& who);
    void drawSlider(const Slider& slider, const core::OffsetResult& offset, const std::string& who);
    void drawMovingImage(const MovingImage& image, const core::OffsetResult& value,
                         const std::string& who);
    void drawSprite(const Sprite& sprite, const core::SpriteResult& value, const std::string& who);
    void drawNeedle(const Needle& needle, double value, const std::string& who);
    void drawText(cairo_t* cr, const StringElement& text, const std::string& content,
                  const std::string& who);

    cairo_surface_t* layer_;
    Context cr_;
    Surface footprint_; // the layer's size, A8: where a turned picture may reach
    cairo_t* zoomed_;
    int scale_;
    // The layer's pixels drawn on since the last flush, [x0, x1) x [y0, y1);
    // beyond them it is clear. Kept only when zoomed.
    struct Dirty {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    } dirty_;
    bool zoomedWritten_ = false; // the zoomed picture holds what was left in it until then
    const BitmapSource& bitmaps_;
    const DrawOptions& options_;
    DrawReport& report_;
    std::set<std::string> seen_;
};

} // namespace

// A mask's parts: the window (an A8 coverage of its (1, 1, 1) pixels), the
// rectangle that holds them, and the symbols (every other colour but black)
// cut to the rectangle that holds them. Beyond those rectangles nothing
// shows or is drawn.
struct MaskPart {
    Surface surface; // null: no such pixels
    Point at;        // its top-left corner in the mask
};

struct Picture::Surfaces {
    Surface picture;
    bool inkFound = false;
    Box ink{0, 0, 0, 0}; // the rectangle holding its pixels that are not black
    bool maskMade = false;
    Surface window; // the whole mask's size
    MaskPart windowCut, symbol;
};
namespace {

Picture::Surfaces& surfacesOf(const Picture& p) {
    if (!p.surfaces) p.surfaces = std::make_shared<Picture::Surfaces>();
    return *p.surfaces;
}

cairo_surface_t* Painter::pictureSurface(const Picture& p) {
    Surface& s = surfacesOf(p).picture;
    if (!s)
        s = makeSurface(CAIRO_FORMAT_ARGB32, p.width, p.height, [&](int x, int y) {
            const Rgb c = p.at(x, y);
            return c == kTransparent ? 0u : opaque(c);
        });
    return s.get();
}

// The smallest rectangle holding the picture's pixels that `holds`; all 0
// when no pixel does.
template <class Holds> Box boundsOf(const Picture& p, Holds holds) {
    int left = p.width, top = p.height, right = -1, bottom = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (holds(p.at(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

// The smallest rectangle holding the mask's pixels that `holds`, made into
// a surface by `pixelOf` (relative to the mask); none when no pixel does.
template <class Holds, class PixelOf>
MaskPart maskPart(const Picture& mask, cairo_format_t format, Holds holds, PixelOf pixelOf) {
    const Box box = boundsOf(mask, holds);
    MaskPart part;
    if (box.w <= 0) return part;
    part.at = {box.x, box.y};
    part.surface = makeSurface(
        format, box.w, box.h, [&](int x, int y) { return pixelOf(mask.at(box.x + x, box.y + y)); });
    return part;
}

Picture::Surfaces& maskSurfaces(const Picture& mask) {
    Picture::Surfaces& s = surfacesOf(mask);
    if (!s.maskMade) {
        s.maskMade = true;
        auto window = [](Rgb c) { return c == kMaskWindow; };
        auto coverage = [&](Rgb c) { return window(c) ? 0xFFu : 0u; };
        s.window = makeSurface(CAIRO_FORMAT_A8, mask.width, mask.height,
                               [&](int x, int y) { return coverage(mask.at(x, y)); });
        s.windowCut = maskPart(mask, CAIRO_FORMAT_A8, window, coverage);
        auto symbol = [](Rgb c) { return c != kTransparent && c != kMaskWindow; };
        s.symbol = maskPart(mask, CAIRO_FORMAT_ARGB32, symbol,
                            [&](Rgb c) { return symbol(c) ? opaque(c) : 0u; });
    }
    return s;
}

// The rectangle holding the picture's pixels that are not black (nothing
// else of it ever shows); none when all are.
Box inkOf(const Picture& p) {
    Picture::Surfaces& s = surfacesOf(p);
    if (!s.inkFound) {
        s.inkFound = true;
        s.ink = boundsOf(p, [](Rgb c) { return c != kTransparent; });
    }
    return s.ink;
}

// The leftmost and rightmost x of a convex polygon between two rows; none
// when it does not reach them.
std::optional<std::pair<double, double>>
spanBetween(std::span<const std::pair<double, double>> polygon, double low, double high) {
    double left = INFINITY, right = -INFINITY;
    auto take = [&](double x) { left = std::min(left, x), right = std::max(right, x); };
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const auto [x0, y0] = polygon[i];
        const auto [x1, y1] = polygon[(i + 1) % polygon.size()];
        if (y0 >= low && y0 <= high) take(x0);
        // Where the edge crosses either row.
        for (double row : {low, high})
            if ((y0 < row && y1 > row) || (y0 > row && y1 < row))
                take(x0 + (x1 - x0) * (row - y0) / (y1 - y0));
    }
    if (left > right) return std::nullopt;
    return std::pair{left, right};
}

// Paints `behind`, the picture `p` turned onto the layer by `m`, through the
// window (an A8 coverage of the mask at `at` that covers the whole layer;
// null: none), but only where the picture's pixels that are not black land,
// give or take a few pixels: elsewhere each sample is of black pixels alone,
// transparent, and draws nothing.
//
// A bilinear turn is sampled by our own loop, exactly as cairo would sample
// it (turned.h), on those rows' spans alone. Otherwise cairo draws it through
// a mask of the spans that covers the whole layer, so that the area drawn,
// and with it the transform cairo hands pixman, is the one a paint of the
// picture alone would have.
void Painter::paintTurned(cairo_pattern_t* behind, const Picture& p, const cairo_matrix_t& m,
                          cairo_surface_t* window, Point at) {
    const Box ink = inkOf(p);
    if (ink.w <= 0 || ink.h <= 0) return;
    const int w = cairo_image_surface_get_width(layer_), h = cairo_image_surface_get_height(layer_);
    std::pair<double, double> corners[4] = {{ink.x, ink.y},
                                            {ink.x + ink.w, ink.y},
                                            {ink.x + ink.w, ink.y + ink.h},
                                            {ink.x, ink.y + ink.h}};
    bool finite = true;
    for (auto& [x, y] : corners) {
        cairo_matrix_transform_point(&m, &x, &y);
        finite = finite && std::isfinite(x) && std::isfinite(y);
    }
    // Far more than a sample's reach (its pixel and the next, positions
    // rounded to 1/65536 pixel).
    constexpr double kMargin = 3.0;
    std::vector<Span> spans(static_cast<std::size_t>(h));
    int top = h, bottom = 0, left = w, right = 0; // what the spans hold
    for (int y = 0; y < h; ++y) {
        // Corners out of all measure: the whole row, as a paint would.
        const auto reach = finite ? spanBetween(corners, y - kMargin, y + 1 + kMargin)
                                  : std::pair<double, double>{0.0, w};
        if (!reach) continue;
        const double end = w;
        const Span span{static_cast<int>(std::clamp(std::floor(reach->first - kMargin), 0.0, end)),
                        static_cast<int>(std::clamp(std::ceil(reach->second + kMargin), 0.0, end))};
        if (span.x1 <= span.x0) continue;
        spans[static_cast<std::size_t>(y)] = span;
        top = std::min(top, y), bottom = y + 1;
        left = std::min(left, span.x0), right = std::max(right, span.x1);
    }
    touched(left, top, right, bottom);
    if (sampleTurned(behind, spans, window, at)) return;

    if (!footprint_) footprint_.reset(newImage(CAIRO_FORMAT_A8, w, h));
    if (cairo_surface_status(footprint_.get()) != CAIRO_STATUS_SUCCESS) {
        problem(std::string("turned pictures: ") +
                cairo_status_to_string(cairo_surface_status(footprint_.get())));
        return;
    }
    cairo_surface_flush(footprint_.get());
    unsigned char* data = cairo_image_surface_get_data(footprint_.get());
    const int stride = cairo_image_surface_get_stride(footprint_.get());
    std::memset(data, 0, static_cast<std::size_t>(stride) * h);
    for (int y = 0; y < h; ++y) {
        const Span& span = spans[static_cast<std::size_t>(y)];
        if (span.x1 <= span.x0) continue;
        unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        if (window)
            std::memcpy(row + span.x0, windowAt(window, at, span.x0, y),
                        static_cast<std::size_t>(span.x1 - span.x0));
        else
            std::memset(row + span.x0, 0xFF, static_cast<std::size_t>(span.x1 - span.x0));
    }
    cairo_surface_mark_dirty(footprint_.get());
    cairo_set_source(cr_.get(), behind);
    cairo_mask_surface(cr_.get(), footprint_.get(), 0, 0);
}

// Samples `behind`, a bilinear turn of a picture, onto the spans of the
// surface being drawn on as cairo would (turned.h); false where cairo must
// draw it: another filter or target, or a turn the sampler leaves to cairo.
bool Painter::sampleTurned(cairo_pattern_t* behind, const std::vector<Span>& spans,
                           cairo_surface_t* window, Point at) {
    cairo_surface_t* picture = nullptr;
    if (cairo_status(cr_.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_pattern_get_filter(behind) != CAIRO_FILTER_BILINEAR ||
        cairo_pattern_get_extend(behind) != CAIRO_EXTEND_NONE ||
        cairo_pattern_get_surface(behind, &picture) != CAIRO_STATUS_SUCCESS ||
        !isArgbImage(picture))
        return false;
    // The layer, or the group an element dimmed at night is drawn in.
    cairo_surface_t* target = cairo_get_group_target(cr_.get());
    const int w = cairo_image_surface_get_width(layer_), h = cairo_image_surface_get_height(layer_);
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr_.get(), &ctm);
    if (!isArgbImage(target) || cairo_image_surface_get_width(target) != w ||
        cairo_image_surface_get_height(target) != h || offsetX != 0 || offsetY != 0 ||
        ctm.xx != 1 || ctm.yx != 0 || ctm.xy != 0 || ctm.yy != 1 || ctm.x0 != 0 || ctm.y0 != 0)
        return false;
    cairo_matrix_t toPicture;
    cairo_pattern_get_matrix(behind, &toPicture);
    const std::optional<detail::TurnedSampling> sampling =
        detail::turnedSampling(toPicture, cairo_image_surface_get_width(picture),
                               cairo_image_surface_get_height(picture), w, h);
    if (!sampling) return false;
    const Box& area = sampling->area;
    if (area.w <= 0 || area.h <= 0) return true; // cairo would draw nothing either
    cairo_surface_flush(picture);
    cairo_surface_flush(target);
    auto pixels = [](cairo_surface_t* s) {
        return detail::Pixels{cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                              cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)};
    };
    const detail::Pixels from = pixels(picture), onto = pixels(target);
    for (int y = area.y; y < area.y + area.h; ++y) {
        const Span& span = spans[static_cast<std::size_t>(y)];
        const int x0 = std::max(span.x0, area.x), x1 = std::min(span.x1, area.x + area.w);
        if (x1 <= x0) continue;
        detail::paintTurnedSpan(*sampling, from, onto, y, x0, x1,
                                window ? windowAt(window, at, x0, y) : nullptr);
    }
    cairo_surface_mark_dirty(target);
    return true;
}

Pattern Painter::turnedPattern(const Picture& p, const cairo_matrix_t& m, bool quarter) {
    cairo_matrix_t toPicture = m;
    if (cairo_matrix_invert(&toPicture) != CAIRO_STATUS_SUCCESS) return nullptr;
    Pattern pattern(cairo_pattern_create_for_surface(pictureSurface(p)));
    cairo_pattern_set_matrix(pattern.get(), &toPicture);
    cairo_pattern_set_filter(pattern.get(), quarter ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    return pattern;
}

void Painter::touched(double left, double top, double right, double bottom) {
    if (!zoomed_) return;
    const double w = cairo_image_surface_get_width(layer_);
    const double h = cairo_image_surface_get_height(layer_);
    // Whole pixels, and one more around for a sample's reach; NaN: all of it.
    auto bound = [](double v, double limit, double fallback) {
        return static_cast<int>(std::isnan(v) ? fallback : std::clamp(v, 0.0, limit));
    };
    const int x0 = bound(std::floor(left) - 1, w, 0), y0 = bound(std::floor(top) - 1, h, 0);
    const int x1 = bound(std::ceil(right) + 1, w, w), y1 = bound(std::ceil(bottom) + 1, h, h);
    if (x1 <= x0 || y1 <= y0) return;
    if (dirty_.x1 <= dirty_.x0) {
        dirty_ = {x0, y0, x1, y1};
        return;
    }
    dirty_ = {std::min(dirty_.x0, x0), std::min(dirty_.y0, y0), std::max(dirty_.x1, x1),
              std::max(dirty_.y1, y1)};
}

void Painter::paintAt(cairo_surface_t* surface, double x, double y) {
    touched(x, y, x + cairo_image_surface_get_width(surface),
            y + cairo_image_surface_get_height(surface));
    cairo_set_source_surface(cr_.get(), surface, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr_.get()), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_.get());
}

void Painter::paintTransformed(cairo_surface_t* surface, const cairo_matrix_t& m, bool exact) {
    double xs[4] = {0, 1, 0, 1}, ys[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        xs[i] *= cairo_image_surface_get_width(surface);
        ys[i] *= cairo_image_surface_get_height(surface);
        cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
    }
    touched(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
            *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4));
    cairo_save(cr_.get());
    cairo_transform(cr_.get(), &m);
    cairo_set_source_surface(cr_.get(), surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_.get()),
                             exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_paint(cr_.get());
    cairo_restore(cr_.get());
}

// Draws the `behind` pattern through the mask's window, then the mask's
// symbols over it: what the element's own group, masked by the window, gives
// (the window's coverage is all or nothing), without the group.
//
// Cairo hands pixman a turned or scaled pattern's transform adjusted to the
// middle of the area drawn, so where a pattern is `turned` rather than moved
// by whole pixels, the area must be the group's: the gauge's pixels the
// pattern reaches. Then the window goes whole (paintTurned), and only when
// it covers the gauge; otherwise the group is drawn as such.
void Painter::masked(const Picture& mask, Point at, cairo_pattern_t* behind, const Turned* turned) {
    const Picture::Surfaces& s = maskSurfaces(mask);
    cairo_t* cr = cr_.get();
    if (!turned) {
        if (s.windowCut.surface) {
            const double x = at.x + s.windowCut.at.x, y = at.y + s.windowCut.at.y;
            touched(x, y, x + cairo_image_surface_get_width(s.windowCut.surface.get()),
                    y + cairo_image_surface_get_height(s.windowCut.surface.get()));
            cairo_set_source(cr, behind);
            cairo_mask_surface(cr, s.windowCut.surface.get(), at.x + s.windowCut.at.x,
                               at.y + s.windowCut.at.y);
        }
    } else if (at.x <= 0 && at.y <= 0 &&
               at.x + mask.width >= cairo_image_surface_get_width(layer_) &&
               at.y + mask.height >= cairo_image_surface_get_height(layer_)) {
        if (s.windowCut.surface)
            paintTurned(behind, turned->picture, turned->toLayer, s.window.get(), at);
    } else {
        touched(at.x, at.y, at.x + mask.width, at.y + mask.height);
        cairo_push_group(cr);
        cairo_set_source(cr, behind);
        cairo_paint(cr);
        cairo_pop_group_to_source(cr);
        cairo_mask_surface(cr, s.window.get(), at.x, at.y);
    }
    if (s.symbol.surface)
        paintAt(s.symbol.surface.get(), at.x + s.symbol.at.x, at.y + s.symbol.at.y);
}

void Painter::draw(const DrawItem& item, std::size_t index) {
    const Element* e = item.element;
    if (!e) {
        problem("item " + std::to_string(index) + " has no element");
        return;
    }
    if (e->drawFlags & HiddenFlag) return;
    const std::string who = name(index, *e);
    if (!inRange(e->position) || !inRange(e->centre)) {
        problem(who + ": position or centre beyond the drawable range");
        return;
    }

    // A zoomed gauge's texts go straight onto the zoomed picture.
    const bool zoomedText = zoomed_ && e->kind == ElementKind::StringElement;
    if (zoomedText) flush();
    cairo_t* cr = zoomedText ? zoomed_ : cr_.get();
    const bool dim = options_.night && !(e->drawFlags & BrightFlag);
    if (dim) cairo_push_group(cr);

    drawKind(cr, item, who);
    if (dim) dimDrawn(cr);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        problem(who + ": " + cairo_status_to_string(cairo_status(cr)));
}

// The element drawn by its kind, with the value its callbacks gave.
void Painter::drawKind(cairo_t* cr, const DrawItem& item, const std::string& who) {
    const Element& e = *item.element;
    switch (e.kind) {
    case ElementKind::StaticImage:
        drawStatic(e, who);
        break;
    case ElementKind::Icon:
        drawIcon(as<Icon>(e), resultOf<core::ValueResult>(item).value, who);
        break;
    case ElementKind::Slider:
        drawSlider(as<Slider>(e), resultOf<core::OffsetResult>(item), who);
        break;
    case ElementKind::MovingImage:
        drawMovingImage(as<MovingImage>(e), resultOf<core::OffsetResult>(item), who);
        break;
    case ElementKind::Sprite:
        drawSprite(as<Sprite>(e), resultOf<core::SpriteResult>(item), who);
        break;
    case ElementKind::Needle:
        drawNeedle(as<Needle>(e), resultOf<core::ValueResult>(item).value, who);
        break;
    case ElementKind::StringElement:
        drawText(cr, as<StringElement>(e), resultOf<core::TextResult>(item).text, who);
        break;
    default:
        problem(who + ": kind " + std::to_string(static_cast<std::uint32_t>(e.kind)) +
                " is not drawable");
        break;
    }
}

// Scales the colours of what the element drew (its group), keeping its coverage.
void Painter::dimDrawn(cairo_t* cr) {
    double brightness = options_.nightBrightness;
    if (!std::isfinite(brightness)) brightness = DrawOptions{}.nightBrightness;
    brightness = std::clamp(brightness, 0.0, 1.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    cairo_set_source_rgba(cr, 0, 0, 0, 1.0 - brightness);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

void Painter::drawStatic(const Element& e, const std::string& who) {
    if (const Picture* p = require(e, 0, who))
        paintAt(pictureSurface(*p), e.position.x, e.position.y);
}

void Painter::drawSlider(const Slider& slider, const core::OffsetResult& offset,
                         const std::string& who) {
    const Element& e = slider.base;
    const Picture* p = require(e, 0, who);
    if (!p) return;
    // Whole pixels, so a slider never blurs or splits a pixel.
    const double dx = std::round(offsetOf(offset.x, slider.scaleX));
    const double dy = std::round(offsetOf(offset.y, slider.scaleY));
    paintAt(pictureSurface(*p), e.position.x + dx, e.position.y + dy);
}

// Each of the layer's pixels drawn on becomes a block of the zoom's size,
// OVER what the zoomed picture holds, as cairo zooms it (nearest pixel), and
// the layer is cleared again. The first time, the zoomed picture holds
// nothing yet: the whole layer is copied onto it, clear pixels and all.
void Painter::flush() {
    if (!zoomed_) return;
    const bool first = !std::exchange(zoomedWritten_, true);
    // Texts in a row need no flush between them: nothing is on the layer.
    if (!first && (dirty_.x1 <= dirty_.x0 || dirty_.y1 <= dirty_.y0)) return;
    const Dirty d = std::exchange(dirty_, Dirty{});
    cairo_surface_t* zoomed = cairo_get_target(zoomed_);
    if (!isArgbImage(zoomed)) return;
    cairo_surface_flush(zoomed);
    unsigned char* out = cairo_image_surface_get_data(zoomed);
    const int stride = cairo_image_surface_get_stride(zoomed);
    if (!isArgbImage(layer_)) {
        std::memset(out, 0,
                    static_cast<std::size_t>(stride) * cairo_image_surface_get_height(zoomed));
        cairo_surface_mark_dirty(zoomed);
        return;
    }
    cairo_surface_flush(layer_);
    unsigned char* layer = cairo_image_surface_get_data(layer_);
    const int layerStride = cairo_image_surface_get_stride(layer_);
    const int zoom = scale_; // a local: the stores below may alias a member
    if (first) {
        const int w = cairo_image_surface_get_width(layer_),
                  h = cairo_image_surface_get_height(layer_);
        // A zoomed row made once, then copied onto each of its block's rows.
        std::vector<std::uint32_t> zoomedRow(static_cast<std::size_t>(w) * zoom);
        for (int y = 0; y < h; ++y) {
            const unsigned char* from = layer + static_cast<std::ptrdiff_t>(y) * layerStride;
            std::uint32_t* block = zoomedRow.data();
            for (int x = 0; x < w; ++x, block += zoom) {
                std::uint32_t v;
                std::memcpy(&v, from + 4 * x, 4);
                std::fill_n(block, zoom, v);
            }
            for (int by = 0; by < zoom; ++by)
                std::memcpy(out + static_cast<std::ptrdiff_t>(y * zoom + by) * stride,
                            zoomedRow.data(), 4 * zoomedRow.size());
        }
        cairo_surface_mark_dirty(zoomed);
    } else {
        for (int y = d.y0; y < d.y1; ++y) {
            const unsigned char* from = layer + static_cast<std::ptrdiff_t>(y) * layerStride;
            for (int by = 0; by < zoom; ++by) {
                unsigned char* row = out + static_cast<std::ptrdiff_t>(y * zoom + by) * stride;
                for (int x = d.x0; x < d.x1; ++x) {
                    std::uint32_t v;
                    std::memcpy(&v, from + 4 * x, 4);
                    if (v == 0) continue;
                    unsigned char* block = row + 4 * static_cast<std::ptrdiff_t>(x) * zoom;
                    if (v >> 24 == 0xFF) {
                        for (int bx = 0; bx < zoom; ++bx)
                            std::memcpy(block + 4 * bx, &v, 4);
                        continue;
                    }
                    for (int bx = 0; bx < zoom; ++bx) {
                        std::uint32_t under;
                        std::memcpy(&under, block + 4 * bx, 4);
                        under = detail::over(v, under);
                        std::memcpy(block + 4 * bx, &under, 4);
                    }
                }
            }
        }
        cairo_surface_mark_dirty_rectangle(zoomed, d.x0 * zoom, d.y0 * zoom, (d.x1 - d.x0) * zoom,
                                           (d.y1 - d.y0) * zoom);
    }
    if (d.x1 <= d.x0 || d.y1 <= d.y0) return;
    for (int y = d.y0; y < d.y1; ++y)
        std::memset(layer + static_cast<std::ptrdiff_t>(y) * layerStride + 4 * d.x0, 0,
                    4 * static_cast<std::size_t>(d.x1 - d.x0));
    cairo_surface_mark_dirty_rectangle(layer_, d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
}

void Painter::drawIcon(const Icon& icon, double value, const std::string& who) {
    const Element& e = icon.base;
    const Picture* picture = nullptr;
    if (value == 1.0) {
        picture = find(e, 1);
        if (!picture && icon.imageCount >= 2)
            problem(who + ": " + absent(e, 1) + "; image 0 shows instead");
    }
    if (!picture) picture = require(e, 0, who);
    if (picture) paintAt(pictureSurface(*picture), e.position.x, e.position.y);
}

void Painter::drawMovingImage(const MovingImage& image, const core::OffsetResult& value,
                              const std::string& who) {
    const Element& e = image.base;
    const Picture* picture = require(e, 0, who);
    const Picture* mask = require(e, 1, who);
    if (!mask || !picture) return;
    // The picture slides under the window by up to its size less the mask's.
    const double tx = fraction(value.x, image.minX, image.maxX);
    const double ty = fraction(value.y, image.minY, image.maxY);
    const double x = e.position.x - std::round(tx * (picture->width - mask->width));
    const double y = e.position.y - std::round(ty * (picture->height - mask->height));
    const Pattern behind(cairo_pattern_create_for_surface(pictureSurface(*picture)));
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -x, -y);
    cairo_pattern_set_matrix(behind.get(), &m);
    cairo_pattern_set_filter(behind.get(), CAIRO_FILTER_NEAREST);
    masked(*mask, e.position, behind.get(), nullptr);
}

void Painter::drawSprite(const Sprite& sprite, const core::SpriteResult& value,
                         const std::string& who) {
    const Element& e = sprite.base;
    const Picture* texture = require(e, 0, who);
    if (!texture) return;
    const Picture* mask = find(e, 1);
    if (!mask)
        problem(who + ": " + absent(e, 1, "mask bitmap") + "; the texture is drawn unclipped");

    const double pivotX = static_cast<double>(e.position.x) + e.centre.x;
    const double pivotY = static_cast<double>(e.position.y) + e.centre.y;
    // Shift in the texture's own frame, relative to its middle.
    const double dx = offsetOf(value.x, sprite.scaleX) - texture->width / 2.0;
    const double dy = offsetOf(value.y, sprite.scaleY) - texture->height / 2.0;
    double degrees = usable(value.rot) * sprite.scaleRot;
    if (!std::isfinite(degrees) || std::fabs(degrees) > kMaxValue) degrees = 0.0;
    const Turn t = turnOf(degrees);
    // Counter-clockwise on a screen whose y axis points down.
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.c, -t.s, t.s, t.c, pivotX + t.c * dx + t.s * dy,
                      pivotY - t.s * dx + t.c * dy);
    if (!mask) {
        paintTransformed(pictureSurface(*texture), m, t.quarter);
        return;
    }
    const Pattern behind = turnedPattern(*texture, m, t.quarter);
    if (!behind) return;
    const Turned turned{*texture, m};
    masked(*mask, e.position, behind.get(), &turned);
}

void Painter::drawNeedle(const Needle& needle, double value, const std::string& who) {
    const Element& e = needle.base;
    const Picture* picture = require(e, 0, who);
    if (!picture) return;
    const Turn t = turnOf(needleDirection(needle, value));
    const double cx = e.centre.x, cy = e.centre.y;
    // Clockwise on screen: the picture's +x axis onto the direction.
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.c, t.s, -t.s, t.c, e.position.x - (t.c * cx - t.s * cy),
                      e.position.y - (t.s * cx + t.c * cy));
    const Pattern behind = turnedPattern(*picture, m, t.quarter);
    if (!behind) return;
    paintTurned(behind.get(), *picture, m, nullptr, {});
}

void Painter::drawText(cairo_t* cr, const StringElement& text, const std::string& content,
                       const std::string& who) {
    const Element& e = text.base;
    const int w = std::min(text.boxSize.w, kMaxPictureSide);
    const int h = std::min(text.boxSize.h, kMaxPictureSide);
    if (w <= 0 || h <= 0) return;

    ErrorOr<FontResolver*> fonts = options_.fonts ? options_.fonts : FontResolver::shared();
    if (fonts.isError()) {
        problem(who + ": " + fonts.error().message);
        return;
    }
    ErrorOr<SetText> set =
        setText(*fonts.value(), std::string_view(text.fontName, sizeof text.fontName),
                text.fontWeight, {w, h}, content);
    if (set.isError()) {
        problem(who + ": " + set.error().message);
        return;
    }
    const Rgb back = fromColourRef(text.backColour), fore = fromColourRef(text.foreColour);

    // A box of its own, so that the glyphs are clipped to it and, where the
    // box has a colour, drawn against it. Black is transparent: no box then.
    // On a zoomed picture the box has the zoomed picture's pixels.
    const int zoom = cr == zoomed_ ? scale_ : 1;
    Surface box(newImage(CAIRO_FORMAT_ARGB32, w * zoom, h * zoom));
    if (cairo_surface_status(box.get()) != CAIRO_STATUS_SUCCESS) {
        // An error surface has no pixels for the pass below.
        problem(who + ": " + cairo_status_to_string(cairo_surface_status(box.get())));
        return;
    }
    const Context context(cairo_create(box.get()));
    cairo_t* t = context.get();
    cairo_scale(t, zoom, zoom);
    const bool opaque = back != kTransparent;
    if (opaque) {
        cairo_set_source_rgb(t, back.r / 255.0, back.g / 255.0, back.b / 255.0);
        cairo_paint(t);
    }
    if (fore != kTransparent || opaque) {
        cairo_set_source_rgb(t, fore.r / 255.0, fore.g / 255.0, fore.b / 255.0);
        paintText(t, set.value(), 0, 0);
    }
    if (cairo_status(t) != CAIRO_STATUS_SUCCESS)
        problem(who + ": " + cairo_status_to_string(cairo_status(t)));

    if (opaque) {
        // Drawn like a picture: pure black in the box (black glyphs) is
        // transparent too.
        cairo_surface_flush(box.get());
        unsigned char* data = cairo_image_surface_get_data(box.get());
        const int stride = cairo_image_surface_get_stride(box.get());
        for (int y = 0; y < h * zoom; ++y)
            for (int x = 0; x < w * zoom; ++x) {
                unsigned char* px = data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x;
                std::uint32_t v;
                std::memcpy(&v, px, 4);
                if ((v & 0xFFFFFF) == 0) std::memset(px, 0, 4);
            }
        cairo_surface_mark_dirty(box.get());
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, box.get(), static_cast<double>(e.position.x) * zoom,
                             static_cast<double>(e.position.y) * zoom);
    cairo_paint(cr);
    cairo_restore(cr);
}

// The right and bottom edges of an element at rest, or none.
struct Reach {
    double right = 0, bottom = 0;
};

std::optional<Reach> reachOf(const DrawItem& item, const BitmapSource& bitmaps) {
    const Element* e = item.element;
    if (!e || !inRange(e->position) || !inRange(e->centre)) return std::nullopt;
    auto bitmap = [&](std::int64_t offset) -> const Picture* {
        const std::int64_t id = std::int64_t{e->bitmapId} + offset;
        if (id < INT32_MIN || id > INT32_MAX) return nullptr;
        return bitmaps.find(static_cast<std::int32_t>(id));
    };
    const double x = e->position.x, y = e->position.y;
    auto box = [&](double w, double h) { return Reach{x + w, y + h}; };
    auto around = [&](double cx, double cy, double r) { return Reach{cx + r, cy + r}; };
    switch (e->kind) {
    case ElementKind::StaticImage:
    case ElementKind::Slider:
        if (const Picture* p = bitmap(0)) return box(p->width, p->height);
        return std::nullopt;
    case ElementKind::MovingImage: // the mask is the window it shows in
        if (const Picture* p = bitmap(1)) return box(p->width, p->height);
        return std::nullopt;
    case ElementKind::Icon: {
        Reach r{x, y};
        for (int i = 0; i < 2; ++i)
            if (const Picture* p = bitmap(i)) {
                r.right = std::max(r.right, x + p->width);
                r.bottom = std::max(r.bottom, y + p->height);
            }
        return r;
    }
    case ElementKind::Sprite:
        if (const Picture* mask = bitmap(1)) return box(mask->width, mask->height);
        if (const Picture* p = bitmap(0))
            return around(x + e->centre.x, y + e->centre.y, std::hypot(p->width, p->height) / 2);
        return std::nullopt;
    case ElementKind::Needle:
        if (const Picture* p = bitmap(0)) {
            // The farthest corner from the pivot sweeps the circle.
            const double far = std::max(std::abs(e->centre.x), std::abs(p->width - e->centre.x));
            const double low = std::max(std::abs(e->centre.y), std::abs(p->height - e->centre.y));
            return around(x, y, std::hypot(far, low));
        }
        return std::nullopt;
    case ElementKind::StringElement: {
        const StringElement& text = as<StringElement>(*e);
        return box(std::max(text.boxSize.w, 0), std::max(text.boxSize.h, 0));
    }
    }
    return std::nullopt;
}

int side(double reach) {
    return static_cast<int>(std::clamp(std::ceil(reach), 0.0, double{kMaxPictureSide}));
}

// An ARGB32 picture on pixels kept from one gauge's drawing to the next, as
// they were left: a zoomed picture is written whole before it is read
// (Painter::flush), and allocating and clearing megabytes for each gauge
// costs more than drawing it. Very large ones are allocated as usual.
Surface scratchImage(int w, int h) {
    constexpr std::size_t kMaxKept = 64u << 20;
    thread_local std::vector<std::uint32_t> kept;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    const std::size_t bytes =
        stride > 0 && h > 0 ? static_cast<std::size_t>(stride) * static_cast<std::size_t>(h) : 0;
    if (bytes == 0 || bytes > kMaxKept) return Surface(newImage(CAIRO_FORMAT_ARGB32, w, h));
    if (kept.size() * 4 < bytes) kept.resize(bytes / 4);
    return Surface(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(kept.data()), CAIRO_FORMAT_ARGB32, w, h, stride));
}

Extent extentFor(std::span<const DrawItem> items, const BitmapSource& bitmaps,
                 const DrawOptions& options) {
    if (options.size.w > 0 && options.size.h > 0)
        return {std::min(options.size.w, kMaxPictureSide),
                std::min(options.size.h, kMaxPictureSide)};
    Extent extent = gaugeExtent(items, bitmaps);
    return {std::max(extent.w, 1), std::max(extent.h, 1)};
}

} // namespace

Extent gaugeExtent(std::span<const DrawItem> items, const BitmapSource& bitmaps) {
    Reach all;
    for (const DrawItem& item : items)
        if (std::optional<Reach> r = reachOf(item, bitmaps)) {
            all.right = std::max(all.right, r->right);
            all.bottom = std::max(all.bottom, r->bottom);
        }
    return {side(all.right), side(all.bottom)};
}

DrawReport drawGauge(cairo_surface_t* target, std::span<const DrawItem> items,
                     const BitmapSource& bitmaps, double x, double y, const DrawOptions& options) {
    DrawReport report;
    if (!target || cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
        report.problems.push_back("the target surface is not usable");
        return report;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        report.problems.push_back("the gauge's origin is not finite");
        return report;
    }
    const Extent extent = extentFor(items, bitmaps, options);

    // The pictures at the gauge's own size, then zoomed: each gauge pixel
    // becomes a block, whatever the drawing did inside it. Texts are drawn at
    // the zoom's resolution, as a host that shows its panel larger draws its
    // fonts larger.
    const int scale = std::clamp(options.scale, 1, kMaxScale);
    Surface gauge(newImage(CAIRO_FORMAT_ARGB32, extent.w, extent.h));
    Surface zoomed;
    Context zoomedCr;
    if (scale > 1) {
        zoomed = scratchImage(extent.w * scale, extent.h * scale);
        zoomedCr.reset(cairo_create(zoomed.get()));
        cairo_scale(zoomedCr.get(), scale, scale);
    }
    {
        Painter painter(gauge.get(), zoomedCr.get(), scale, bitmaps, options, report);
        for (std::size_t i = 0; i < items.size(); ++i)
            painter.draw(items[i], i);
        painter.flush();
    }
    zoomedCr.reset(); // the zoomed picture finished before it is drawn from

    const Context context(cairo_create(target));
    cairo_t* cr = context.get();
    cairo_translate(cr, x, y);
    cairo_rectangle(cr, 0, 0, static_cast<double>(extent.w) * scale,
                    static_cast<double>(extent.h) * scale);
    const Rgba& bg = options.background;
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    cairo_set_source_rgba(cr, unit(bg.r), unit(bg.g), unit(bg.b), unit(bg.a));
    cairo_fill_preserve(cr);
    if (zoomed) {
        cairo_set_source_surface(cr, zoomed.get(), 0, 0);
    } else {
        cairo_set_source_surface(cr, gauge.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    }
    cairo_fill(cr);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        report.problems.push_back(std::string("drawing onto the target: ") +
                                  cairo_status_to_string(cairo_status(cr)));
    return report;
}

Rendering renderGauge(std::span<const DrawItem> items, const BitmapSource& bitmaps,
                      const DrawOptions& options) {
    const Extent extent = extentFor(items, bitmaps, options);
    const int scale = std::clamp(options.scale, 1, kMaxScale);
    Rendering out;
    out.surface.reset(newImage(CAIRO_FORMAT_ARGB32, extent.w * scale, extent.h * scale));
    DrawOptions sized = options;
    sized.size = extent;
    out.report = drawGauge(out.surface.get(), items, bitmaps, 0, 0, sized);
    return out;
}

ErrorOr<void> writePng(cairo_surface_t* surface, const std::string& path) {
    const ErrorOr<std::vector<std::uint8_t>> png = encodePng(surface);
    if (png.isError()) return Error{"cannot write " + path + ": " + png.error().message};
    return core::writeOutputFile(
        path, {reinterpret_cast<const char*>(png.value().data()), png.value().size()});
}

} // namespace k729::render
