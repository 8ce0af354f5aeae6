// panel-art: the K729 panel's background picture, drawn from the panel file
// so that it follows the layout. The panel's colour everywhere; one dark
// screen behind the display and its strip, covering both gauges' rectangles
// (their pure black is transparent and shows it); round each instrument a
// raised bezel with a hole per gauge. Inside every other gauge's rectangle
// the picture is exactly the panel's colour, which the instruments' art
// blends its edges into.
//
//   panel-art PANEL-FILE OUT.png         draws the picture
//   panel-art --check PANEL-FILE PNG     exit 1 when PNG is not what it draws now
//
// `./k729 panel-art` draws panels/k729-background.png from panels/k729.panel.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "k729art/palette.h"
#include "k729core/files.h"
#include "k729panel/panel_file.h"
#include "k729render/png.h"

namespace {

using namespace k729;

constexpr char kRegenerate[] = "./k729 panel-art";

// The instruments as a pilot sees them: the gauges that share one bezel.
struct Unit {
    const char* what;
    std::array<const char*, 3> gauges; // null past the last
    bool screen;                       // one dark screen behind all of them
};

constexpr Unit kUnits[] = {
    {"display", {"QT_K729_PFD", "QT_K729_ND_Data"}, true},
    {"overspeed placard", {"QT_K729_OvSpdLbl"}, false},
    {"HSI", {"QT_ORV_HSI"}, false},
    {"course selector", {"QT_ORV_CrsSel"}, false},
    {"standby attitude", {"QT_K729_SbyAttitude"}, false},
    {"lights", {"QT_K729_WrngLt", "QT_K729_CautLt"}, false},
    {"stall warning", {"QT_K729_StallWrng"}, false},
    {"buttons", {"QT_K729_BattBtn", "QT_K729_Gen2Btn", "QT_K729_Start2_Btn"}, false},
};

// The bezel: kBezel pixels of frame outside the holes, its outer corners
// rounded; a bevel of kBevel pixels down into each hole, a dark lip at its
// edge; a soft shadow below. Light comes from above.
constexpr double kBezel = 6;
constexpr double kCorner = 4;
constexpr double kBevel = 2;
constexpr int kShadowSteps = 3;       // rings of the shadow, one pixel each
constexpr double kShadowAlpha = 0.09; // per ring: darkest at the bezel's edge
constexpr double kShadowDrop = 1;     // the shadow falls this far down
// Panel kept between two bezels, so that each stands alone (their shadows may meet).
constexpr double kClearance = 4;

struct Colour {
    double r, g, b;
};
constexpr Colour rgb(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}
constexpr Colour kBodyTop = rgb(62, 67, 73);     // the frame catches the light above
constexpr Colour kBodyBottom = rgb(27, 29, 33);  // and is in shade below
constexpr double kRimLight = 0.16;               // white on the top edge of the frame
constexpr double kRimDark = 0.45;                // black round the frame's outer edge
constexpr Colour kBevelTop = rgb(16, 17, 20);    // the hole's upper wall, in shade
constexpr Colour kBevelBottom = rgb(70, 75, 81); // its lower wall, lit
constexpr Colour kLip = rgb(6, 7, 9);            // the gap round the instrument

struct Rect {
    double x, y, w, h;
    Rect grown(double by) const { return {x - by, y - by, w + 2 * by, h + 2 * by}; }
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    bool meets(const Rect& o) const {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
};

Rect around(const std::vector<Rect>& rects) {
    Rect r = rects.front();
    for (const Rect& o : rects) {
        const double right = std::max(r.right(), o.right()),
                     bottom = std::max(r.bottom(), o.bottom());
        r.x = std::min(r.x, o.x);
        r.y = std::min(r.y, o.y);
        r.w = right - r.x;
        r.h = bottom - r.y;
    }
    return r;
}

struct PlacedUnit {
    const Unit* unit;
    std::vector<Rect> holes; // the screen, or each gauge's rectangle
    Rect outer;              // the bezel's outside
};

// Every gauge of the panel in exactly one unit, and room for every bezel.
ErrorOr<std::vector<PlacedUnit>> placeUnits(const panel::Panel& panel) {
    std::vector<PlacedUnit> placed;
    std::vector<std::string> assigned;
    for (const Unit& unit : kUnits) {
        std::vector<Rect> rects;
        for (const char* name : unit.gauges) {
            if (!name) break;
            auto g = std::find_if(panel.gauges.begin(), panel.gauges.end(),
                                  [&](const panel::PanelGauge& p) { return p.name == name; });
            if (g == panel.gauges.end())
                return Error{panel.source + ": no gauge " + name + " for the " + unit.what};
            rects.push_back({double(g->x), double(g->y), double(g->width), double(g->height)});
            assigned.push_back(name);
        }
        PlacedUnit p{&unit, unit.screen ? std::vector{around(rects)} : rects, {}};
        p.outer = around(p.holes).grown(kBezel);
        placed.push_back(p);
    }
    for (const panel::PanelGauge& g : panel.gauges)
        if (std::find(assigned.begin(), assigned.end(), g.name) == assigned.end())
            return Error{panel::located(panel.source, g.line,
                                        "gauge " + g.name +
                                            " is in no bezel: add it to kUnits in panels/art.cpp")};
    const Rect whole{0, 0, double(panel.width), double(panel.height)};
    const double reach = kShadowSteps + kShadowDrop;
    for (const PlacedUnit& p : placed) {
        const Rect r = p.outer.grown(reach);
        if (r.x < 0 || r.y < 0 || r.right() > whole.w || r.bottom() > whole.h)
            return Error{panel.source + ": the bezel of the " + p.unit->what +
                         " reaches beyond the panel; move it further in"};
        for (const PlacedUnit& o : placed)
            if (&o != &p && p.outer.grown(kClearance).meets(o.outer))
                return Error{panel.source + ": the bezels of the " + p.unit->what + " and the " +
                             o.unit->what + " touch; move them apart"};
    }
    return placed;
}

void roundedRect(cairo_t* cr, const Rect& r, double radius) {
    radius = std::min({radius, r.w / 2, r.h / 2});
    constexpr double kQuarter = 1.5707963267948966;
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.right() - radius, r.y + radius, radius, -kQuarter, 0);
    cairo_arc(cr, r.right() - radius, r.bottom() - radius, radius, 0, kQuarter);
    cairo_arc(cr, r.x + radius, r.bottom() - radius, radius, kQuarter, 2 * kQuarter);
    cairo_arc(cr, r.x + radius, r.y + radius, radius, 2 * kQuarter, 3 * kQuarter);
    cairo_close_path(cr);
}

void setColour(cairo_t* cr, Colour c, double alpha = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void verticalGradient(cairo_t* cr, const Rect& r, Colour top, Colour bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, r.y, 0, r.bottom());
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void drawBezel(cairo_t* cr, const PlacedUnit& p) {
    const Rect& outer = p.outer;
    // The shadow: rings fading outwards, a little lower than the bezel.
    for (int i = kShadowSteps; i >= 1; --i) {
        Rect ring = outer.grown(i);
        ring.y += kShadowDrop;
        roundedRect(cr, ring, kCorner + i);
        cairo_set_source_rgba(cr, 0, 0, 0, kShadowAlpha);
        cairo_fill(cr);
    }
    // The frame, lit from above, with a dark outer edge and a bright top rim.
    roundedRect(cr, outer, kCorner);
    verticalGradient(cr, outer, kBodyTop, kBodyBottom);
    cairo_fill(cr);
    roundedRect(cr, outer.grown(-0.5), kCorner - 0.5);
    cairo_set_source_rgba(cr, 0, 0, 0, kRimDark);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_pattern_t* rim = cairo_pattern_create_linear(0, outer.y, 0, outer.y + 2 * kCorner);
    cairo_pattern_add_color_stop_rgba(rim, 0, 1, 1, 1, kRimLight);
    cairo_pattern_add_color_stop_rgba(rim, 1, 1, 1, 1, 0);
    roundedRect(cr, outer.grown(-1.5), kCorner - 1.5);
    cairo_set_source(cr, rim);
    cairo_pattern_destroy(rim);
    cairo_stroke(cr);
    // Each hole: its walls (dark above, lit below), then the lip round the instrument.
    for (const Rect& hole : p.holes) {
        const Rect wall = hole.grown(kBevel + 1);
        cairo_rectangle(cr, wall.x, wall.y, wall.w, wall.h);
        verticalGradient(cr, wall, kBevelTop, kBevelBottom);
        cairo_fill(cr);
        const Rect lip = hole.grown(1);
        cairo_rectangle(cr, lip.x, lip.y, lip.w, lip.h);
        setColour(cr, kLip);
        cairo_fill(cr);
    }
}

// Exactly one colour over whole pixels: no edge blends into what is round it.
void fillExactly(cairo_t* cr, const Rect& r, Rgb colour) {
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_set_source_rgb(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
    cairo_fill(cr);
    cairo_restore(cr);
}

ErrorOr<render::Surface> drawBackground(const panel::Panel& panel) {
    // The instruments' art blends its edges into the panel's colour: the two
    // must be one.
    if (panel.background != art::palette::kPanel)
        return Error{panel.source + ": the panel's colour is not the one the instruments' art "
                                    "is drawn against (palette::kPanel in art/include/k729art/"
                                    "palette.h)"};
    const std::vector<PlacedUnit> units = TRY(placeUnits(panel));
    render::Surface surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, panel.width, panel.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return Error{"cannot make a " + std::to_string(panel.width) + "x" +
                     std::to_string(panel.height) + " picture"};
    cairo_status_t status;
    {
        const render::Context context(cairo_create(surface.get()));
        cairo_t* cr = context.get();
        fillExactly(cr, {0, 0, double(panel.width), double(panel.height)}, panel.background);
        for (const PlacedUnit& p : units)
            drawBezel(cr, p);
        for (const PlacedUnit& p : units)
            for (const Rect& hole : p.holes)
                fillExactly(cr, hole, p.unit->screen ? art::palette::kScreen : panel.background);
        status = cairo_status(cr);
    }
    if (status != CAIRO_STATUS_SUCCESS) return Error{cairo_status_to_string(status)};
    cairo_surface_flush(surface.get());
    return surface;
}

// The picture's pixels as 0xRRGGBB, whatever the surface's format.
std::vector<std::uint32_t> colours(cairo_surface_t* s) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t p;
            std::memcpy(&p, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, sizeof p);
            out.push_back(p & 0xFFFFFF);
        }
    return out;
}

int check(const std::string& panelPath, const std::string& pngPath, cairo_surface_t* drawn) {
    ErrorOr<std::string> bytes = core::readInputFile(pngPath, panel::kMaxPictureBytes);
    if (bytes.isError()) {
        std::cerr << "panel-art: " << bytes.error().message << "\n  draw it: " << kRegenerate
                  << '\n';
        return 1;
    }
    const std::string& png = bytes.value();
    ErrorOr<render::Surface> committed = render::decodePng(
        {reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}, panel::kMaxPanelSide);
    if (committed.isError()) {
        std::cerr << "panel-art: " << pngPath << ": " << committed.error().message << '\n';
        return 1;
    }
    cairo_surface_t* old = committed.value().get();
    const int w = cairo_image_surface_get_width(drawn), h = cairo_image_surface_get_height(drawn);
    std::string why;
    if (cairo_image_surface_get_width(old) != w || cairo_image_surface_get_height(old) != h) {
        why = "it is " + std::to_string(cairo_image_surface_get_width(old)) + "x" +
              std::to_string(cairo_image_surface_get_height(old)) + ", the panel " +
              std::to_string(w) + "x" + std::to_string(h);
    } else {
        const std::vector<std::uint32_t> a = colours(old), b = colours(drawn);
        std::size_t differ = 0, first = 0;
        for (std::size_t i = a.size(); i-- > 0;)
            if (a[i] != b[i]) ++differ, first = i;
        if (differ)
            why = std::to_string(differ) + " pixels differ, the first at (" +
                  std::to_string(first % static_cast<std::size_t>(w)) + ", " +
                  std::to_string(first / static_cast<std::size_t>(w)) + ")";
    }
    if (why.empty()) return 0;
    std::cerr << "panel-art: " << pngPath << " is not what " << panelPath << " draws now: " << why
              << "\n  draw it anew: " << kRegenerate << '\n';
    return 1;
}

int usage() {
    std::cerr << "usage: panel-art PANEL-FILE OUT.png\n"
                 "       panel-art --check PANEL-FILE PNG\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const bool checking = !args.empty() && args[0] == "--check";
    if (args.size() != (checking ? 3u : 2u)) return usage();
    const std::string panelPath(args[checking ? 1 : 0]), pngPath(args[checking ? 2 : 1]);

    ErrorOr<std::string> text = panel::readTextFile(panelPath);
    ErrorOr<panel::Panel> panel = text.isError() ? ErrorOr<panel::Panel>(text.error())
                                                 : panel::parsePanel(text.value(), panelPath);
    if (panel.isError()) {
        std::cerr << "panel-art: " << panel.error().message << '\n';
        return 2;
    }
    ErrorOr<render::Surface> drawn = drawBackground(panel.value());
    if (drawn.isError()) {
        std::cerr << "panel-art: " << drawn.error().message << '\n';
        return 2;
    }
    if (checking) return check(panelPath, pngPath, drawn.value().get());

    ErrorOr<std::vector<std::uint8_t>> png = render::encodePng(drawn.value().get());
    ErrorOr<void> written =
        png.isError()
            ? ErrorOr<void>(png.error())
            : core::writeOutputFile(
                  pngPath, {reinterpret_cast<const char*>(png.value().data()), png.value().size()});
    if (written.isError()) {
        std::cerr << "panel-art: " << written.error().message << '\n';
        return 2;
    }
    std::cout << "panel-art: drew " << pngPath << " from " << panelPath << '\n';
    return 0;
}
