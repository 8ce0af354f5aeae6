// `gaugehost demo [--out DIR]`: the K729 panel flown through the demo flight,
// both built into the program, and drawn as `run` draws a panel.
#include <ostream>

#include "commands.h"
#include "k729panel/embedded.h"
#include "k729panel/runner.h"

namespace k729::commands {

namespace {
// The folder addPanelPictureOptions falls back on, so `demo` runs with no arguments at all; a
// given --out replaces it.
constexpr char kDefaultDemoOut[] = "out/demo";
}

std::unique_ptr<CommandOf<DemoOptions>> demoCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand("demo", "Fly the K729 panel through the built-in demo "
                                                  "flight and write the pictures (default "
                                                  "out/demo)");
    app->footer("The panel (panels/k729.panel, with its background picture) and the flight "
                "(scenarios/k729-demo.csv) are built in. Gauges whose modules are not built yet "
                "are drawn as placeholders.");
    auto picture = addPanelPictureOptions(*app, kDefaultDemoOut);
    CLI::Option* callLimit = addCallLimitOption(*app);
    // Runs only once CLI11 has parsed the command line, through the option pointers it captured.
    // goOn is true: a gauge of the built-in panel that fails is told and left out, and the flight
    // runs again without it.
    auto read = [=]() -> ErrorOr<DemoOptions> {
        panel::PanelPictureOptions p = TRY(picture());
        CommandWatch watch = TRY(readCallLimit(*callLimit, true));
        return DemoOptions{std::move(p), std::move(watch)};
    };
    return std::make_unique<CommandOf<DemoOptions>>(app, read, runDemo);
}

int runDemo(const DemoOptions& options, std::ostream& out, std::ostream& err) {
    // Starts from the options `run` builds from the same flags, then puts the built-in panel, the
    // files it needs and the built-in flight where `run` would put the files named on the command
    // line. Both commands then draw through the same runner.
    panel::RunOptions o = panelRunOptions("demo", options.picture, options.watch);
    o.panelText = panel::kEmbeddedPanel;
    o.panelSource = panel::kEmbeddedPanelName;
    o.panelFiles = panel::embeddedPanelFiles();
    o.scenarioText = panel::kEmbeddedDemoScenario;
    o.scenarioSource = panel::kEmbeddedDemoScenarioName;
    return panel::runPanel(o, out, err);
}

} // namespace k729::commands
