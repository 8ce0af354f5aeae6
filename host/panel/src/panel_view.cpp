/*
 * Opens the gauges a panel places, draws the panel and its gauges onto cairo surfaces, routes
 * clicks to the topmost gauge that has an area under the point, and builds thumbnails and contact
 * sheets of frames. openGauges opens each placement in panel order, and that index is the module's
 * slot. A load failure or an unbuilt module becomes a PlacedGauge without a session, which is
 * drawn as a placeholder. drawPanel paints everything on each call. PanelCanvas keeps its last
 * picture and redraws only the gauges whose shown bytes changed, plus those overlapping them, over
 * a background cached on the Panel. Gauges stack in vector order, and route searches them in
 * reverse to match.
 */
#include "k729panel/panel_view.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <variant>

#include "k729base/quoted.h"
#include "k729core/element_tree.h"
#include "k729core/files.h"
#include "k729core/text_encoding.h"
#include "k729render/areas.h"
#include "k729render/fonts.h"
#include "k729render/session_view.h"

namespace k729::panel {
namespace {

// The gauges' own night brightness, so the background and placeholders dim exactly as much as the
// elements do.
constexpr double kNightBrightness = render::DrawOptions{}.nightBrightness;

// Labels on placeholders and the contact sheet: the project's sans-serif.
void useLabelFont(cairo_t* cr, double size) {
    // Falls back to cairo's built-in sans-serif when the shared resolver or its Arial face cannot
    // be had.
    const ErrorOr<render::FontResolver*> fonts = render::FontResolver::shared();
    const ErrorOr<cairo_font_face_t*> face =
        fonts.isError() ? fonts.error() : fonts.value()->face("Arial", 400);
    if (!face.isError())
        cairo_set_font_face(cr, face.value());
    else
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// Each channel is scaled by brightness: #2b2f33 at 0.6 gives red 43/255*0.6, about 0.10.
void setColour(cairo_t* cr, render::Rgb c, double brightness = 1.0) {
    cairo_set_source_rgb(cr, c.r / 255.0 * brightness, c.g / 255.0 * brightness,
                         c.b / 255.0 * brightness);
}

// Cairo draws nothing more on a context once handed text that is not UTF-8:
// such a name (a file name, a gauge name in code page 1252) is shown as code
// page 1252. Asking the context's font keeps cairo's own rules.
std::string drawable(cairo_t* cr, const std::string& text) {
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    // Converting to glyphs checks the text as showing it would; the glyph array is freed whatever
    // the status.
    const cairo_status_t status =
        cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 0, 0, text.c_str(), -1, &glyphs,
                                         &count, nullptr, nullptr, nullptr);
    cairo_glyph_free(glyphs);
    return status == CAIRO_STATUS_SUCCESS ? text : core::cp1252ToUtf8(text);
}

// Centred on (cx, cy).
void centredText(cairo_t* cr, const std::string& text, double cx, double cy) {
    const std::string shown = drawable(cr, text);
    cairo_text_extents_t e;
    cairo_text_extents(cr, shown.c_str(), &e);
    // Subtracting the bearings centres the ink box on the point rather than the text origin.
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, shown.c_str());
}

// A failed gauge's place says so, in red under its name; the report and the
// error output say why.
void drawPlaceholder(cairo_t* cr, const PanelGauge& g, const Panel& panel, double brightness,
                     bool failed) {
    // The save and restore keep the clip, dash and font from reaching later gauges.
    cairo_save(cr);
    cairo_rectangle(cr, g.x, g.y, g.width, g.height);
    // The rectangle stays as the path to fill, and the clip keeps the stroke and label inside the
    // place.
    cairo_clip_preserve(cr);
    // A recess a little darker than the panel, its edge dashed: a place, not a picture.
    setColour(cr, panel.background, 0.6 * brightness);
    cairo_fill(cr);
    // The half-pixel inset puts the 1-pixel dashed line on whole pixels inside the box.
    cairo_rectangle(cr, g.x + 0.5, g.y + 0.5, g.width - 1, g.height - 1);
    const double dash[] = {3, 3};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 1);
    setColour(cr, {120, 124, 128}, brightness);
    cairo_stroke(cr);
    // The name without the QT_K729_/QT_ORV_ prefix fits the small boxes.
    std::string name = g.name;
    // Only the first matching prefix is removed. The longer prefixes come first, so "QT_K729_PFD"
    // becomes "PFD", not "K729_PFD".
    for (const char* prefix : {"QT_K729_", "QT_ORV_", "QT_"})
        if (name.rfind(prefix, 0) == 0) {
            name.erase(0, std::char_traits<char>::length(prefix));
            break;
        }
    // 30% of the height, kept between 6 and 12: a 20-pixel box gets 6, a 166-pixel one gets 12.
    const double size = std::clamp(g.height * 0.3, 6.0, 12.0);
    useLabelFont(cr, size);
    setColour(cr, {150, 154, 158}, brightness);
    const double middle = g.y + g.height / 2.0;
    // When failed, the name moves up and "failed" moves down by 0.6 size each, so the two lines
    // centre on the middle.
    centredText(cr, name, g.x + g.width / 2.0, failed ? middle - size * 0.6 : middle);
    if (failed) {
        setColour(cr, {230, 80, 70}, brightness);
        centredText(cr, "failed", g.x + g.width / 2.0, middle + size * 0.6);
    }
    cairo_restore(cr);
}

std::string resolveModule(const std::string& folder, const std::string& file) {
    const std::filesystem::path path(file);
    // An absolute file, or an empty folder, keeps the name as given; otherwise the name is joined
    // onto the folder.
    if (path.is_absolute() || folder.empty()) return path.string();
    return (std::filesystem::path(folder) / path).string();
}

} // namespace

std::string modulePath(const std::string& modules, const PanelGauge& place) {
    return resolveModule(modules, place.module);
}

ErrorOr<PlacedGauge> openGauge(core::Host& host, const Panel& panel, const PanelGauge& place,
                               const std::string& modules, std::vector<std::string>& warnings,
                               int slot) {
    // No session yet: returned this way, the gauge is drawn as a placeholder.
    PlacedGauge g{place, nullptr, {}, {}};
    const std::string path = resolveModule(modules, place.module);
    auto where = [&](const std::string& what) {
        return Error{located(panel.source, place.line, what)};
    };
    // Only a module that is not there is not built yet: a name that cannot
    // be looked at (a loop of links, too long) is refused now, anything else
    // in its place (a folder, a FIFO) when it is opened.
    ErrorOr<bool> exists = core::entryExists(path);
    // The errors of both start with the path.
    if (exists.isError()) return where("cannot load " + exists.error().message);
    // A missing module is a warning, not an error; the gauge stays a sessionless placeholder.
    if (!exists.value()) {
        warnings.push_back(
            located(panel.source, place.line,
                    place.name + " is not built yet (no " + quotedName(path) + "); it is skipped"));
        return g;
    }
    core::SessionOptions options;
    options.slot = slot;
    ErrorOr<std::unique_ptr<core::GaugeSession>> session =
        core::GaugeSession::open(host, path, options);
    // The session's errors start with the path.
    if (session.isError()) return where("cannot load " + session.error().message);
    g.session = session.release();
    static std::atomic<std::uint64_t> openings{0};
    // A process-wide count that only rises, so shownBy sees a reopened module as changed even when
    // its elements match the old ones.
    g.opening = ++openings;
    const std::optional<std::string> name = g.session->gaugeName();
    // A module reporting no name differs from any placement name and is refused, quoted as "".
    if (name != place.name)
        return where(quotedName(path) + " carries the gauge \"" + name.value_or("") + "\", not \"" +
                     place.name + "\"");
    ErrorOr<render::PictureMap> bitmaps = render::readModuleBitmaps(path);
    if (bitmaps.isError()) return where("cannot read the bitmaps: " + bitmaps.error().message);
    g.bitmaps = bitmaps.release();
    // The size is compared only when a root picture size is found; without one, the gauge is taken
    // as placed.
    if (std::optional<Extent> size =
            render::rootPictureSize(core::rootElement(g.session->header()), g.bitmaps);
        size && (size->w != place.width || size->h != place.height))
        return where("gauge " + place.name + " is " + std::to_string(size->w) + "x" +
                     std::to_string(size->h) + ", the panel gives it " +
                     std::to_string(place.width) + "x" + std::to_string(place.height));
    return g;
}

ErrorOr<std::vector<PlacedGauge>> openGauges(core::Host& host, const Panel& panel,
                                             const std::string& modules,
                                             std::vector<std::string>& warnings,
                                             const std::vector<core::ModuleFailure>& failed,
                                             OnLoadError onError) {
    std::vector<PlacedGauge> gauges;
    std::size_t notBuilt = 0;
    // The index is the slot. A failure recorded with no frame is a load failure, so that gauge
    // stays a placeholder carrying the failure text without being opened again.
    for (std::size_t i = 0; i < panel.gauges.size(); ++i) {
        const int slot = static_cast<int>(i);
        const auto failure = std::find_if(failed.begin(), failed.end(), [&](const auto& f) {
            return f.slot == slot && !f.frame;
        });
        if (failure != failed.end()) {
            gauges.push_back({panel.gauges[i], nullptr, {}, failureText(*failure)});
            continue;
        }
        std::vector<std::string> said;
        ErrorOr<PlacedGauge> opened = openGauge(host, panel, panel.gauges[i], modules, said, slot);
        // In placeholder mode an error becomes a warning and a failed place; otherwise the first
        // error ends the whole load.
        if (opened.isError() && onError == OnLoadError::Placeholder) {
            warnings.push_back(opened.error().message);
            gauges.push_back({panel.gauges[i], nullptr, {}, opened.error().message});
            continue;
        }
        if (opened.isError()) return opened.error();
        gauges.push_back(opened.release());
        // Only the first kNotBuiltNamed unbuilt gauges keep their warning. Later ones are only
        // counted in the summary line below.
        if (!gauges.back().session && ++notBuilt > kNotBuiltNamed) continue;
        warnings.insert(warnings.end(), said.begin(), said.end());
    }
    if (notBuilt > kNotBuiltNamed)
        warnings.push_back(panel.source + ": and " + std::to_string(notBuilt - kNotBuiltNamed) +
                           " more gauges not built yet; they are skipped");
    core::watchHost();
    return gauges;
}

void dropFailed(std::vector<PlacedGauge>& gauges, const std::vector<core::ModuleFailure>& failed,
                std::uint32_t frame) {
    for (const core::ModuleFailure& f : failed) {
        // Only failures at this frame with a slot inside the vector apply; load failures carry no
        // frame and never match.
        if (f.frame != frame || f.slot < 0 || static_cast<std::size_t>(f.slot) >= gauges.size())
            continue;
        PlacedGauge& g = gauges[static_cast<std::size_t>(f.slot)];
        if (g.session) g.session->abandon();
        // From this frame on the gauge has no session, so it draws as a failed placeholder and
        // takes no clicks.
        g.session.reset();
        g.failure = failureText(f);
    }
}

std::string failureText(const core::ModuleFailure& failure) {
    return "failed: " + failure.describe();
}

namespace {

// The panel's colour and its picture over it, both dimmed at night: the
// whole of the target, whatever it held.
void paintBackground(cairo_t* cr, const Panel& panel, int scale, bool night) {
    cairo_save(cr);
    // The colour covers the whole target, unscaled. Scaling comes next, so each picture pixel then
    // covers a scale-by-scale block.
    setColour(cr, panel.background);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    if (panel.picture.surface) {
        // Whole pixels, as the gauges are scaled.
        cairo_set_source_surface(cr, panel.picture.surface.get(), 0, 0);
        // Nearest-pixel sampling keeps each panel pixel a solid block instead of a blur.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
    }
    if (night) {
        // Colour and picture dimmed as one, the way an element is dimmed.
        cairo_set_source_rgba(cr, 0, 0, 0, 1.0 - kNightBrightness);
        cairo_paint(cr);
    }
    cairo_restore(cr);
}

} // namespace

// The cache key: width, height, scale, night, colour and picture. Any difference repaints the kept
// surface.
struct Panel::PaintedBackground {
    // What it was painted for: another size, lighting or panel paints anew.
    int width = 0, height = 0, scale = 0;
    bool night = false;
    render::Rgb colour;
    // Compared by address only, to notice a new picture; it is never drawn from.
    const cairo_surface_t* picture = nullptr;
    render::Surface surface;
};

namespace {

// The panel's background as painted on a `width` x `height` picture at
// `scale`, kept with the panel for the last size and lighting asked for: its
// colour and picture never change, and zooming the picture every frame costs
// more than all else drawn. Null when it is too large to keep.
cairo_surface_t* paintedBackground(const Panel& panel, int width, int height, int scale,
                                   bool night) {
    // Created on first use and shared by copyBackground and PanelCanvas, so asking for two sizes
    // in turn repaints on every call.
    if (!panel.painted) panel.painted = std::make_shared<Panel::PaintedBackground>();
    Panel::PaintedBackground& kept = *panel.painted;
    if (!kept.surface || kept.width != width || kept.height != height || kept.scale != scale ||
        kept.night != night || !(kept.colour == panel.background) ||
        kept.picture != panel.picture.surface.get()) {
        kept.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        const render::Context context(cairo_create(kept.surface.get()));
        paintBackground(context.get(), panel, scale, night);
        kept.width = width, kept.height = height, kept.scale = scale, kept.night = night;
        kept.colour = panel.background;
        kept.picture = panel.picture.surface.get();
    }
    // A surface that could not be made, for example one too large, is dropped. The caller then
    // gets null and paints directly, and the next call tries again.
    if (cairo_surface_status(kept.surface.get()) != CAIRO_STATUS_SUCCESS) kept.surface.reset();
    return kept.surface.get();
}

// The target's background: the kept one copied onto a picture of pixels,
// else painted.
void copyBackground(cairo_t* cr, const Panel& panel, int scale, bool night) {
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_surface_t* background =
        cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE
            ? paintedBackground(panel, cairo_image_surface_get_width(target),
                                cairo_image_surface_get_height(target), scale, night)
            : nullptr;
    if (!background) {
        paintBackground(cr, panel, scale, night);
        return;
    }
    cairo_save(cr);
    // SOURCE replaces every pixel, alpha included, instead of blending over what the target held.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, background, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

// One gauge at its place with its last frame, or its placeholder; `cr` is
// scaled to panel pixels.
void drawOne(cairo_surface_t* target, cairo_t* cr, const Panel& panel, const PlacedGauge& g,
             const PanelDrawOptions& options, std::vector<DrawProblem>& problems) {
    // Clamped as drawPanel clamps, so gauge offsets and the context's scale agree.
    const int scale = std::clamp(options.scale, 1, render::kMaxScale);
    if (!g.session) {
        drawPlaceholder(cr, g.place, panel, options.night ? kNightBrightness : 1.0,
                        !g.failure.empty());
        return;
    }
    g.session->markReading();
    render::DrawOptions draw;
    draw.scale = scale;
    draw.night = options.night;
    draw.size = {g.place.width, g.place.height};
    // Drawn onto the unscaled target at offsets already multiplied by scale; cr is used only for
    // placeholders. Problems are tagged with the gauge's name.
    render::DrawReport report = render::drawGauge(target, g.session->elements(), g.bitmaps,
                                                  g.place.x * scale, g.place.y * scale, draw);
    for (std::string& what : report.problems)
        problems.push_back({g.place.name, std::move(what)});
}

// A gauge's click areas, clipped to its place, as an area may reach beyond
// its background.
void drawAreasOf(cairo_surface_t* target, const PlacedGauge& g, int scale) {
    if (!g.session) return;
    g.session->markReading();
    // The place in picture pixels, which clips any area that reaches beyond the gauge.
    const Box place{g.place.x * scale, g.place.y * scale, g.place.width * scale,
                    g.place.height * scale};
    render::drawAreas(target, g.session->areas(), place.x, place.y, scale, place);
}

} // namespace

void drawPanel(cairo_surface_t* target, const Panel& panel, const std::vector<PlacedGauge>& gauges,
               const PanelDrawOptions& options, std::vector<DrawProblem>& problems) {
    const int scale = std::clamp(options.scale, 1, render::kMaxScale);
    { // the panel and its gauges, then the areas over them
        // The context ends with this block, before the areas are drawn straight onto the target.
        const render::Context context(cairo_create(target));
        cairo_t* cr = context.get();
        copyBackground(cr, panel, scale, options.night);
        // Scaled only after the background, which is copied in picture pixels.
        cairo_scale(cr, scale, scale);
        for (const PlacedGauge& g : gauges)
            drawOne(target, cr, panel, g, options, problems);
    }
    // After all gauges, so that none covers another's areas.
    if (options.areas)
        for (const PlacedGauge& g : gauges)
            drawAreasOf(target, g, scale);
    core::watchHost();
}

namespace {

// What a gauge shows, as bytes to compare from frame to frame: its module's
// opening, its failure and, for a built one, each element's record (a
// needle's table with it) and result.
std::vector<unsigned char> shownBy(const PlacedGauge& g) {
    std::vector<unsigned char> out;
    // Raw bytes of each value, so any change in a field or pointer counts as a change.
    auto put = [&](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    // Length-prefixed, so "ab" followed by "c" differs from "a" followed by "bc".
    auto putText = [&](const std::string& text) {
        const std::size_t size = text.size();
        put(&size, sizeof size);
        put(text.data(), size);
    };
    // The opening comes first, so a reopened module always differs.
    put(&g.opening, sizeof g.opening);
    putText(g.failure);
    // A placeholder compares only its opening and failure text.
    if (!g.session) return out;
    g.session->markReading();
    for (const core::ElementState& item : g.session->elements()) {
        const Element* e = item.element;
        // The element's address is recorded too, so a different element with equal fields still
        // counts.
        put(&e, sizeof e);
        if (e) {
            switch (e->kind) {
            case ElementKind::StaticImage:
                put(e, sizeof(StaticImage));
                break;
            case ElementKind::Needle: {
                const Needle& needle = as<Needle>(*e);
                put(e, sizeof(Needle));
                // The table is capped at kMaxNeedlePoints entries, whatever pointCount says.
                if (needle.nonlinearity)
                    put(needle.nonlinearity,
                        sizeof(NonlinearityPoint) *
                            std::min(needle.pointCount, core::kMaxNeedlePoints));
                break;
            }
            case ElementKind::StringElement:
                put(e, sizeof(StringElement));
                break;
            case ElementKind::Slider:
                put(e, sizeof(Slider));
                break;
            case ElementKind::Icon:
                put(e, sizeof(Icon));
                break;
            case ElementKind::MovingImage:
                put(e, sizeof(MovingImage));
                break;
            case ElementKind::Sprite:
                put(e, sizeof(Sprite));
                break;
            default:
                // Kinds not listed contribute only the common Element fields.
                put(e, sizeof(Element));
                break;
            }
        }
        // The variant's index is recorded, so a change of result kind counts even when no fields
        // follow it.
        const std::size_t kind = item.result.index();
        put(&kind, sizeof kind);
        std::visit(
            [&](const auto& r) {
                using R = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<R, core::ValueResult>) {
                    put(&r.value, sizeof r.value);
                } else if constexpr (std::is_same_v<R, core::TextResult>) {
                    put(&r.value, sizeof r.value);
                    putText(r.text);
                } else if constexpr (std::is_same_v<R, core::OffsetResult>) {
                    put(&r.x, sizeof r.x);
                    put(&r.y, sizeof r.y);
                } else if constexpr (std::is_same_v<R, core::SpriteResult>) {
                    put(&r.x, sizeof r.x);
                    put(&r.y, sizeof r.y);
                    put(&r.rot, sizeof r.rot);
                }
            },
            item.result);
    }
    return out;
}

bool overlap(const PanelGauge& a, const PanelGauge& b) {
    // Strict comparisons: places that only touch do not overlap. With x 0, width 10 and x 10, the
    // test 10 < 10 fails.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// A gauge's place on the picture, within it; w or h 0 when outside.
Box placeOn(const PanelGauge& g, int scale, int width, int height) {
    // Computed in 64 bits, then clamped into the picture with the end never before the start. For
    // x 900, width 100, scale 2 on a 1880-wide picture: 1800 to 1880, width 80.
    const std::int64_t x0 = std::clamp<std::int64_t>(std::int64_t{g.x} * scale, 0, width);
    const std::int64_t y0 = std::clamp<std::int64_t>(std::int64_t{g.y} * scale, 0, height);
    const std::int64_t x1 =
        std::clamp<std::int64_t>((std::int64_t{g.x} + g.width) * scale, x0, width);
    const std::int64_t y1 =
        std::clamp<std::int64_t>((std::int64_t{g.y} + g.height) * scale, y0, height);
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
            static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
}

// The rectangle copied from one surface to another of the same size and format.
void copyBox(cairo_surface_t* from, cairo_surface_t* to, const Box& box) {
    // Both surfaces share stride and ARGB32 layout, so one offset serves both: 4 bytes a pixel.
    // Flushing before and marking dirty after keep cairo in step with the raw writes.
    if (box.w <= 0 || box.h <= 0) return;
    cairo_surface_flush(from);
    cairo_surface_flush(to);
    const int stride = cairo_image_surface_get_stride(to);
    const unsigned char* source = cairo_image_surface_get_data(from);
    unsigned char* target = cairo_image_surface_get_data(to);
    for (int y = box.y; y < box.y + box.h; ++y) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * stride + 4 * box.x;
        std::memcpy(target + at, source + at, 4 * static_cast<std::size_t>(box.w));
    }
    cairo_surface_mark_dirty_rectangle(to, box.x, box.y, box.w, box.h);
}

} // namespace

struct PanelCanvas::State {
    render::Surface picture;
    // What the picture was drawn for; another panel, size or option draws anew.
    const Panel* panel = nullptr;
    int width = 0, height = 0, scale = 0;
    bool night = false, areas = false, whole = true;
    // Each gauge's shownBy bytes from the last draw, by index.
    std::vector<std::vector<unsigned char>> shown; // by gauge, when last drawn
    // The picture rectangles the last draw rewrote, for a caller to copy out.
    std::vector<Box> changed;
};

PanelCanvas::PanelCanvas() : state_(std::make_unique<State>()) {}
PanelCanvas::~PanelCanvas() = default;

cairo_surface_t* PanelCanvas::picture() const {
    return state_->picture.get();
}

const std::vector<Box>& PanelCanvas::changed() const {
    return state_->changed;
}

void PanelCanvas::invalidate() {
    // The next draw repaints the whole picture and every gauge.
    state_->whole = true;
}

cairo_surface_t* PanelCanvas::draw(const Panel& panel, const std::vector<PlacedGauge>& gauges,
                                   const PanelDrawOptions& options,
                                   std::vector<DrawProblem>& problems) {
    State& s = *state_;
    const int scale = std::clamp(options.scale, 1, render::kMaxScale);
    const int width = panel.width * scale, height = panel.height * scale;
    // The panel is compared by address; a different Panel object means a new picture.
    if (!s.picture || s.width != width || s.height != height || s.scale != scale ||
        s.night != options.night || s.panel != &panel) {
        s.picture.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        s.panel = &panel;
        s.width = width, s.height = height, s.scale = scale, s.night = options.night;
        s.whole = true;
    }
    // Areas lie over gauges that may not change, so turning them on or off needs a whole redraw.
    if (s.areas != options.areas) s.whole = true;
    s.areas = options.areas;
    cairo_surface_t* background = paintedBackground(panel, width, height, scale, options.night);
    if (!background || cairo_surface_status(s.picture.get()) != CAIRO_STATUS_SUCCESS) {
        // Too large to keep a second picture: drawn as drawPanel draws.
        drawPanel(s.picture.get(), panel, gauges, options, problems);
        // The whole picture counts as changed.
        s.changed = {{0, 0, width, height}};
        return s.picture.get();
    }
    // A changed gauge count resets every record and redraws everything.
    if (s.shown.size() != gauges.size()) {
        s.shown.assign(gauges.size(), {});
        s.whole = true;
    }

    // The gauges whose pictures changed, then every gauge overlapping one
    // drawn again, until none more does: each is drawn from the background up.
    std::vector<bool> redraw(gauges.size(), s.whole);
    // Computed for every gauge even on a whole redraw, so the records stay current.
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        std::vector<unsigned char> shown = shownBy(gauges[i]);
        if (shown != s.shown[i]) {
            redraw[i] = true;
            s.shown[i] = std::move(shown);
        }
    }
    // Repeats until no gauge is added. If A changed and overlaps B, and B overlaps C, all three
    // are redrawn, because resetting B's box to background erases C's part of it.
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < gauges.size(); ++i)
            for (std::size_t j = 0; j < gauges.size() && redraw[i]; ++j)
                if (!redraw[j] && overlap(gauges[i].place, gauges[j].place)) {
                    redraw[j] = true;
                    grew = true;
                }
    }

    s.changed.clear();
    // A whole redraw copies the entire background; otherwise only the boxes of gauges being
    // redrawn are copied.
    if (s.whole) {
        copyBox(background, s.picture.get(), {0, 0, width, height});
        s.changed.push_back({0, 0, width, height});
    } else {
        for (std::size_t i = 0; i < gauges.size(); ++i)
            if (redraw[i]) {
                const Box box = placeOn(gauges[i].place, scale, width, height);
                copyBox(background, s.picture.get(), box);
                // A box entirely outside the picture has no area and is not reported.
                if (box.w > 0 && box.h > 0) s.changed.push_back(box);
            }
    }
    s.whole = false;
    {
        const render::Context context(cairo_create(s.picture.get()));
        cairo_scale(context.get(), scale, scale);
        // In vector order, so overlapping gauges stack as drawPanel stacks them.
        for (std::size_t i = 0; i < gauges.size(); ++i)
            if (redraw[i])
                drawOne(s.picture.get(), context.get(), panel, gauges[i], options, problems);
    }
    if (options.areas)
        for (std::size_t i = 0; i < gauges.size(); ++i)
            if (redraw[i]) drawAreasOf(s.picture.get(), gauges[i], scale);
    core::watchHost();
    return s.picture.get();
}

// From the last gauge down, so the topmost gauge is tried first. under is the topmost gauge
// containing the point, even one without a session or area. A gauge with no area at the point lets
// the search fall through to the gauges below it.
ClickTarget route(const std::vector<PlacedGauge>& gauges, std::int32_t x, std::int32_t y) {
    ClickTarget target;
    for (auto g = gauges.rbegin(); g != gauges.rend(); ++g) {
        const PanelGauge& p = g->place;
        // 64-bit subtraction, so a far-off point cannot overflow before the bounds test.
        const std::int64_t gx = std::int64_t{x} - p.x, gy = std::int64_t{y} - p.y;
        if (gx < 0 || gy < 0 || gx >= p.width || gy >= p.height) continue;
        if (!target.under) target.under = &*g;
        if (!g->session) continue;
        const auto at = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
        if (const core::MouseArea* area = g->session->areaAt(at(gx), at(gy))) {
            target.gauge = &*g;
            target.area = area;
            target.x = at(gx);
            target.y = at(gy);
            return target;
        }
    }
    return target;
}

render::Surface thumbnail(cairo_surface_t* frame, int width) {
    const int fw = cairo_image_surface_get_width(frame), fh = cairo_image_surface_get_height(frame);
    // The width is kept between 1 and the frame's width, so a thumbnail is never enlarged.
    width = std::clamp(width, 1, std::max(fw, 1));
    const double k = static_cast<double>(width) / std::max(fw, 1);
    // The same ratio applies to height, with at least 1 pixel: a 940x400 frame at width 235 gives
    // k 0.25 and height 100.
    const int height = std::max(1, static_cast<int>(std::lround(fh * k)));
    render::Surface thumb(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    const render::Context cr(cairo_create(thumb.get()));
    cairo_scale(cr.get(), k, k);
    cairo_set_source_surface(cr.get(), frame, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
    cairo_paint(cr.get());
    return thumb;
}

render::Surface contactSheet(const std::vector<render::Surface>& thumbnails,
                             const std::vector<std::string>& labels, const std::string& title,
                             int columns) {
    constexpr int kMargin = 12, kLabel = 20, kTitle = 30;
    // Every cell is the size of the largest thumbnail, at least 1x1.
    int tw = 1, th = 1;
    for (const render::Surface& t : thumbnails) {
        tw = std::max(tw, cairo_image_surface_get_width(t.get()));
        th = std::max(th, cairo_image_surface_get_height(t.get()));
    }
    const int count = static_cast<int>(thumbnails.size());
    // Columns are kept between 1 and the count. For 5 thumbnails of 235x100 in 3 columns: 2 rows,
    // width 12+3*247=753, height 30+2*132+6=300.
    columns = std::clamp(columns, 1, std::max(count, 1));
    const int rows = std::max(1, (count + columns - 1) / columns);
    const int width = kMargin + columns * (tw + kMargin);
    const int height = kTitle + rows * (th + kLabel + kMargin) + kMargin / 2;
    render::Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    const render::Context context(cairo_create(sheet.get()));
    cairo_t* cr = context.get();
    cairo_set_source_rgb(cr, 0.08, 0.085, 0.09);
    cairo_paint(cr);
    useLabelFont(cr, 14);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    // The title's baseline sits at 20, inside the 30-pixel title band.
    cairo_move_to(cr, kMargin, 20);
    cairo_show_text(cr, drawable(cr, title).c_str());
    useLabelFont(cr, 12);
    for (int i = 0; i < count; ++i) {
        const double x = kMargin + (i % columns) * (tw + kMargin);
        const double y = kTitle + (i / columns) * (th + kLabel + kMargin);
        cairo_set_source_surface(cr, thumbnails[static_cast<std::size_t>(i)].get(), x, y);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
        // The label's baseline is 14 below the cell, inside the 20-pixel label band.
        cairo_move_to(cr, x, y + th + 14);
        // A thumbnail beyond the end of the labels is left unlabelled.
        if (static_cast<std::size_t>(i) < labels.size())
            cairo_show_text(cr, drawable(cr, labels[static_cast<std::size_t>(i)]).c_str());
    }
    return sheet;
}

} // namespace k729::panel
