// What `gaugehost view` draws with Dear ImGui each frame: the panel's
// picture in its scrolled and zoomed area, the controls beside it, the log
// below it, the key help and the question asked before leaving. view.cpp
// runs the frames; this draws them and keeps what the controls hold.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "k729core/host.h"
#include "k729panel/panel_file.h"
#include "k729panel/panel_view.h"
#include "k729panel/scenario.h"
#include "k729render/render.h"
#include "k729view/view_model.h"
#include "view_window.h"

namespace k729::commands {

// The zooms: 1 to kMaxZoom panel pixels a pixel, or the panel fitted to its area.
inline constexpr int kMaxZoom = 8;
inline constexpr int kFitZoom = 0;

// The keys, as the help pane and `view --help` list them.
inline constexpr const char* kViewKeys[][2] = {
    {"Space", "play or pause the scenario"},
    {"Left / Right", "one scenario frame back / on"},
    {"+ / -", "zoom in / out"},
    {"F12", "write the panel as drawn at the zoom to view-N.png (the next free N)"},
    {"F1", "show or hide the list of keys"},
    {"Esc", "cancel the value being typed; close the list of keys"},
    {"Ctrl+Q", "leave (asks first when edits or clicks made by hand are not saved)"},
};

// What the window shows, opened before it: the panel (or one module made a
// panel of its own), its scenario, and its gauges on one host. Gone in
// reverse order: the gauges (each killed and unloaded), the host last.
struct Bench {
    core::Host host;
    panel::Panel panel;
    std::string modules; // empty for a module shown alone
    std::unique_ptr<panel::Scenario> scenario;
    std::vector<panel::PlacedGauge> gauges;
};

// Where the parts of the window go at its size: the panel's area at the top
// left, the log below it, the controls in a column on the right.
struct Layout {
    int panelW = 1, panelH = 1;
    int controlsX = 0, controlsW = 0;
    int logY = 0, logH = 0;
    double shownScale = 1; // window pixels a panel pixel
    int pictureScale = 1;  // the whole zoom the picture is drawn at
};
Layout layoutOf(int windowW, int windowH, const panel::Panel& panel, int zoom);
// The window the panel asks for at a zoom, and the least it may shrink to.
std::pair<int, int> windowSizeFor(const panel::Panel& panel, int zoom);
std::pair<int, int> minimumWindowSize();
// The zoom one step in or out of `zoom` (Fit steps from where it shows).
int zoomStep(int zoom, double shownScale, int by);

enum class Leaving { No, Ask, Asking, Yes };

// What the controls keep between frames.
struct Controls {
    panel::PanelDrawOptions draw; // draw.scale: the picture's zoom, from the layout
    int zoom = 1;                 // 1 to kMaxZoom, or kFitZoom
    std::map<VarToken, std::array<char, 256>> entries; // typed entries being edited
    VarToken typing = 0;
    VarToken focus = 0; // the entry that takes the keyboard next frame (the test hook)
    std::string entryError;
    std::vector<std::string> messages;
    std::array<char, 64> filter{};
    bool help = false;
    Leaving leaving = Leaving::No;
    std::string answer; // the test hook's answer to the question before leaving
    std::size_t savedChanges = 0;
};

// The open window and what its frames keep from one to the next.
struct LiveView {
    LiveView(Bench& b, ViewWindow& w, view::ViewModel& m, const panel::PanelDrawOptions& draw,
             int zoom, std::ostream& o, std::ostream& e)
        : bench(b), window(w), model(m), out(o), err(e) {
        controls.draw = draw;
        controls.zoom = zoom;
    }

    Bench& bench;
    ViewWindow& window;
    view::ViewModel& model;
    std::ostream& out;
    std::ostream& err;
    Controls controls;
    panel::PanelCanvas canvas; // the panel's picture, drawn again where it changed
    bool pressedBefore = false;
    int status = 0;
};

// A line for the user: in the window's log and on standard error.
void tell(LiveView& v, const std::string& message);
// Whether edits or clicks made by hand are not saved yet.
bool unsaved(const LiveView& v);
// The user asked to leave: at once, or after asking when something is not saved.
void askToLeave(LiveView& v);

// The controls' windows (before the model's tick: their edits are this frame's).
void controlWindows(LiveView& v, const Layout& layout);
// The panel's picture in its area (after it is drawn); its place kept for the next input.
void panelWindow(LiveView& v, const Layout& layout);

// The files the buttons write into the current folder, each under a name
// not taken yet; each says what it wrote. False when nothing was written.
bool saveEdits(LiveView& v);
bool saveSetArguments(LiveView& v);
bool exportKeyLog(LiveView& v);

} // namespace k729::commands
