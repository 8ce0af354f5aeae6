// The panel as the host shows it: every gauge of a panel file drawn at its
// place, and mouse clicks routed from panel pixels to the gauge under them.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "k729core/module_watch.h"
#include "k729core/session.h"
#include "k729panel/panel_file.h"
#include "k729render/picture.h"
#include "k729render/render.h"

namespace k729::panel {

// One gauge of the panel: its place and, when its module is built, the
// module's session and bitmaps.
struct PlacedGauge {
    PanelGauge place;
    std::unique_ptr<core::GaugeSession> session; // null: not built, or failed
    render::PictureMap bitmaps;
    // Why its module is no longer called: it crashed, hung or ended the
    // process (k729core/module_watch.h). Empty while it has not failed.
    std::string failure;
    // Which opening of a module this is, unique in the process (0: none):
    // a gauge opened anew is drawn anew.
    std::uint64_t opening = 0;
};

// Gauges not built yet that the warnings name one by one; the rest are counted.
inline constexpr std::size_t kNotBuiltNamed = 5;

// Opens the session of every gauge whose module file exists (relative to
// `modules` unless absolute) and reads its bitmaps. A gauge whose module is
// not built yet (nothing has its name) gets no session and a warning: one
// each for the first kNotBuiltNamed, one line counting the rest; nor does
// one that `failed` lists as failing before the first frame, with its
// failure. A module that cannot be looked at, does not load, carries another
// gauge name or another size than the panel gives it is an error naming the
// panel line; with `onError` Placeholder, that gauge is a placeholder with
// the error as its failure instead, and the error is among the warnings.
enum class OnLoadError { Refuse, Placeholder };
ErrorOr<std::vector<PlacedGauge>> openGauges(core::Host& host, const Panel& panel,
                                             const std::string& modules,
                                             std::vector<std::string>& warnings,
                                             const std::vector<core::ModuleFailure>& failed = {},
                                             OnLoadError onError = OnLoadError::Refuse);
// One gauge of them, as openGauges opens it; `slot` is its index in the
// panel, for the watcher.
ErrorOr<PlacedGauge> openGauge(core::Host& host, const Panel& panel, const PanelGauge& place,
                               const std::string& modules, std::vector<std::string>& warnings,
                               int slot = -1);
// Stops calling the gauges that `failed` lists as failing in `frame` (the
// number of frames: after the last), which become placeholders with their
// failure. What that frame would have seen of them before they failed is
// dropped with them.
void dropFailed(std::vector<PlacedGauge>& gauges, const std::vector<core::ModuleFailure>& failed,
                std::uint32_t frame);
// The line a failed gauge gets in reports.
std::string failureText(const core::ModuleFailure& failure);
// The path of a gauge's module file.
std::string modulePath(const std::string& modules, const PanelGauge& place);

struct PanelDrawOptions {
    int scale = 1;      // whole-pixel zoom, 1 to render::kMaxScale
    bool night = false; // elements without BrightFlag, the panel and placeholders dimmed
    bool areas = false; // outline each gauge's click areas
};

// A problem met while drawing, once per gauge and text.
struct DrawProblem {
    std::string gauge;
    std::string what;
};

// Fills the panel's colour, paints its picture over it (both dimmed at
// night), then draws each gauge in order with its last
// frame (a gauge not built yet as a placeholder: an outlined box with its
// name). The surface is the panel's size times the scale.
void drawPanel(cairo_surface_t* target, const Panel& panel, const std::vector<PlacedGauge>& gauges,
               const PanelDrawOptions& options, std::vector<DrawProblem>& problems);

// The panel drawn frame after frame onto a picture it keeps, pixel for pixel
// as drawPanel draws it, with less work: the panel's colour and picture are
// drawn once per zoom and lighting and kept, and a gauge is drawn again
// only when what it shows changed since the last frame (its elements'
// records and results, its module, its failure), or when it overlaps a
// gauge drawn again. Only the canvas may draw on its picture.
class PanelCanvas {
public:
    PanelCanvas();
    ~PanelCanvas();
    PanelCanvas(const PanelCanvas&) = delete;
    PanelCanvas& operator=(const PanelCanvas&) = delete;

    // The panel as it stands, on the picture (made anew when the panel's
    // size or the scale changes). `problems`: those of the gauges drawn.
    cairo_surface_t* draw(const Panel& panel, const std::vector<PlacedGauge>& gauges,
                          const PanelDrawOptions& options, std::vector<DrawProblem>& problems);
    // The picture of the last draw; null before the first.
    cairo_surface_t* picture() const;
    // The parts of the picture the last draw changed, in its pixels.
    const std::vector<Box>& changed() const;
    // The next draw draws everything anew.
    void invalidate();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Where a click at a panel pixel lands: the topmost gauge that holds the
// point and has a click area there, and that area (found once: the click
// goes to it). `under` is the topmost gauge holding the point at all (built
// or not), for reports when nothing takes the click.
struct ClickTarget {
    const PlacedGauge* gauge = nullptr;
    const core::MouseArea* area = nullptr;
    std::int32_t x = 0, y = 0; // in the gauge's pixels
    const PlacedGauge* under = nullptr;
};
ClickTarget route(const std::vector<PlacedGauge>& gauges, std::int32_t x, std::int32_t y);

// A frame made smaller for the contact sheet, `width` pixels wide.
render::Surface thumbnail(cairo_surface_t* frame, int width);

// The contact sheet: the thumbnails in rows of `columns`, each labelled, under a title.
render::Surface contactSheet(const std::vector<render::Surface>& thumbnails,
                             const std::vector<std::string>& labels, const std::string& title,
                             int columns);

} // namespace k729::panel
