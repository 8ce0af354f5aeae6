// `gaugehost run PANEL SCENARIO --out DIR`: every gauge of a panel driven
// through a scenario and drawn frame by frame (k729panel/runner.h).
#include <ostream>

#include "commands.h"
#include "k729panel/panel_file.h"
#include "k729panel/runner.h"

namespace k729::commands {

// The footer states what panel::runPanel does; this command only reads the two files and hands
// their text over.
std::unique_ptr<CommandOf<RunOptions>> runCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand("run", "Drive every gauge of a panel through a scenario "
                                                 "and write the frames as pictures");
    app->footer("Writes frame-NNNN.png, contact-sheet.png, panel.apng and run.json into DIR, "
                "all at once at the end; on a bad panel, scenario or module nothing is "
                "written. Of older files only the frames the earlier run.json lists are "
                "removed.\nExit status: 0, 1 if gauges or the host reported faults, 2 for a "
                "bad argument, file or module.");
    CLI::Option* panel = app->add_option("PANEL", "Panel file: where each gauge sits")->required();
    CLI::Option* scenario =
        app->add_option("SCENARIO", "Scenario file (CSV): values over time, clicks")->required();
    auto picture = addPanelPictureOptions(*app, nullptr);
    CLI::Option* callLimit = addCallLimitOption(*app);
    auto read = [=]() -> ErrorOr<RunOptions> {
        panel::PanelPictureOptions p = TRY(picture());
        // Unlike probe and render, run reads its call limit with true as the second argument.
        CommandWatch watch = TRY(readCallLimit(*callLimit, true));
        return RunOptions{panel->as<std::string>(), scenario->as<std::string>(), std::move(p),
                          std::move(watch)};
    };
    return std::make_unique<CommandOf<RunOptions>>(app, read, runRun);
}

int runRun(const RunOptions& options, std::ostream& out, std::ostream& err) {
    // The panel and scenario fields are filled after panelRunOptions returns, on top of the
    // settings it builds from the picture and watch options.
    panel::RunOptions o = panelRunOptions("run", options.picture, options.watch);
    o.panelSource = options.panel;
    o.scenarioSource = options.scenario;
    // Each pair ties a path field to the text field it fills, so one body reads the panel and then
    // the scenario; the first file that cannot be read ends the command with exit 2 before
    // runPanel starts, and the scenario is not read when the panel fails.
    for (auto [source, text] :
         {std::pair{&o.panelSource, &o.panelText}, std::pair{&o.scenarioSource, &o.scenarioText}}) {
        ErrorOr<std::string> read = panel::readTextFile(*source);
        if (read.isError()) {
            err << "gaugehost run: " << read.error().message << '\n';
            return plan::kExitBadUsage;
        }
        *text = read.release();
    }
    // runPanel gets the texts already read, and its return value is the command's exit status.
    return panel::runPanel(o, out, err);
}

} // namespace k729::commands
