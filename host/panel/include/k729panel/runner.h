// `gaugehost run` and `gaugehost demo`: every gauge of a panel driven through
// a scenario by one host, drawn frame by frame, and written out as PNG
// frames, a contact sheet, an animated PNG and a JSON account of the run.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "k729core/module_watch.h"
#include "k729panel/panel_file.h"
#include "k729panel/panel_view.h"
#include "k729plan/exit_status.h"

namespace k729::panel {

// The longest side of a frame, scale included.
inline constexpr int kMaxFrameSide = 8192;
// --frames-every: every Nth frame written.
inline constexpr WholeRange kFramesEveryRange{1, 100000};

// What `run` and `demo` take alike on the command line: where the modules
// are, the folder written and how the frames are drawn.
struct PanelPictureOptions {
    std::string out;     // the output folder
    std::string modules; // the folder module files are relative to
    PanelDrawOptions draw;
    std::uint32_t framesEvery = 1; // write every Nth frame (the first is always written)
};

struct RunOptions {
    std::string command = "run"; // for messages: "gaugehost run: ..."
    std::string panelText, panelSource;
    PanelFiles panelFiles; // where the panel's picture is read; empty: beside panelSource
    std::string scenarioText, scenarioSource;
    PanelPictureOptions picture;
    bool terminal = false; // progress as a bar that redraws itself
    bool progress = true;  // progress at all
    // Gauges whose modules failed in an earlier try of this run: each is a
    // placeholder from the frame it failed in (k729core/module_watch.h).
    std::vector<core::ModuleFailure> failed;
};

// The files a run writes into its folder.
inline constexpr char kContactSheetFile[] = "contact-sheet.png";
inline constexpr char kAnimationFile[] = "panel.apng";
inline constexpr char kReportFile[] = "run.json";
std::string frameFile(std::size_t written); // "frame-0000.png"

// Reports where the pictures are on `out`, warnings and progress on `err`.
// Returns the exit status (k729plan/exit_status.h).
int runPanel(const RunOptions& options, std::ostream& out, std::ostream& err);

} // namespace k729::panel
