// The gaugehost commands. Each has one options struct, one parser that reads
// it from the command line, and one function that runs it; main.cpp
// registers them all and runs the one the command line names. What they
// share lives in the libraries below (k729plan, k729panel, k729render).
// `render`, `run`, `demo` and `view` draw, which only the native build does.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "k729/rgb.h"
#include "k729base/error.h"
#include "k729base/whole_range.h"
#include "k729core/module_watch.h"
#include "k729plan/exit_status.h"
#include "k729plan/steps.h"
#include "k729plan/values.h"

#if K729_HOST_DRAWS
#include "k729panel/runner.h"
#endif
#if K729_HOST_VIEW
#include "k729panel/panel_view.h"
#endif

namespace k729::commands {

class Command {
public:
    virtual ~Command() = default;
    // Whether the command line named this command.
    virtual bool selected() const = 0;
    // Reads the options and runs; reports go to `out`, one-line failures to
    // `err`. Returns the exit status (k729plan/exit_status.h).
    virtual int run(std::ostream& out, std::ostream& err) const = 0;
};

// How a command that runs module code is watched (k729core/module_watch.h).
struct CommandWatch {
    std::uint32_t callLimitMs = core::kDefaultCallLimitMs;
    // A panel's command goes on without a gauge that failed.
    bool goOn = false;
    // The panel's gauges that failed so far, for the work run again.
    std::vector<core::ModuleFailure> failed;
};

// --call-limit MS, which every command that runs module code takes.
CLI::Option* addCallLimitOption(CLI::App& app);
ErrorOr<CommandWatch> readCallLimit(const CLI::Option& option, bool goOn);

// Runs the work in a watched child process. A failure that ends the work is
// one line on `err` and exit status 2; a panel's gauge that fails is told on
// `err`, and the work runs again without it.
int runWatchedCommand(const std::string& command, CommandWatch watch, std::ostream& err,
                      const std::function<int(const CommandWatch&)>& work);

// A subcommand with its options struct: `read` turns what CLI11 kept into the
// options once the command line has been parsed, `runner` runs them; if the
// options have a `watch`, in a watched child.
template <class Options> class CommandOf final : public Command {
public:
    using Reader = std::function<ErrorOr<Options>()>;
    using Runner = int (*)(const Options&, std::ostream&, std::ostream&);

    CommandOf(CLI::App* app, Reader read, Runner runner)
        : app_(app), read_(std::move(read)), runner_(runner) {}

    bool selected() const override { return app_->parsed(); }
    int run(std::ostream& out, std::ostream& err) const override {
        ErrorOr<Options> options = read_();
        if (options.isError()) {
            err << "gaugehost " << app_->get_name() << ": " << options.error().message << '\n';
            return plan::kExitBadUsage;
        }
        Options& o = options.value();
        if constexpr (requires { o.watch; }) {
            return runWatchedCommand(app_->get_name(), o.watch, err, [&](const CommandWatch& w) {
                o.watch = w;
                return runner_(o, out, err);
            });
        } else {
            return runner_(o, out, err);
        }
    }

private:
    // The tests read the options a command line gives without running them.
    friend struct CommandOptionsRead;

    CLI::App* app_;
    Reader read_;
    Runner runner_;
};

// A whole-number option once the command line has been parsed: the number
// given, when it lies in `range`, or `fallback` when none was given.
inline ErrorOr<std::uint32_t> wholeOption(const CLI::Option& option, WholeRange range,
                                          std::uint32_t fallback) {
    if (option.count() == 0) return fallback;
    return plan::parseWithin("--" + option.get_lnames().front(), option.as<std::string>(), range);
}

// `probe MODULE [steps...]`: one JSON report of the module after the steps.
struct ProbeOptions {
    std::string module;
    plan::SessionPlan plan;
    CommandWatch watch;
};
std::unique_ptr<CommandOf<ProbeOptions>> probeCommand(CLI::App& parent);
int runProbe(const ProbeOptions& options, std::ostream& out, std::ostream& err);

// `inspect MODULE [--json]`: the module's records and bitmaps.
struct InspectOptions {
    std::string module;
    bool json = false;
    CommandWatch watch;
};
std::unique_ptr<CommandOf<InspectOptions>> inspectCommand(CLI::App& parent);
int runInspect(const InspectOptions& options, std::ostream& out, std::ostream& err);

#if K729_HOST_DRAWS

// `render MODULE [steps...] --out FILE.png`: the gauge's picture after the steps.
struct RenderOptions {
    std::string module, out;
    int scale = 1;
    bool night = false, areas = false;
    // What shows where the gauge is transparent, or none.
    std::optional<Rgb> background;
    plan::SessionPlan plan;
    CommandWatch watch;
};
std::unique_ptr<CommandOf<RenderOptions>> renderCommand(CLI::App& parent);
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err);

// Registers the options `run` and `demo` share with `app` and returns their
// parser (an error names the option). Without a default folder, --out is
// required.
std::function<ErrorOr<panel::PanelPictureOptions>()> addPanelPictureOptions(CLI::App& app,
                                                                            const char* defaultOut);
// The runner's options for them; the command names itself in messages.
panel::RunOptions panelRunOptions(const std::string& command,
                                  const panel::PanelPictureOptions& picture,
                                  const CommandWatch& watch);

// `run PANEL SCENARIO --out DIR`: a panel driven through a scenario.
struct RunOptions {
    std::string panel, scenario;
    panel::PanelPictureOptions picture;
    CommandWatch watch;
};
std::unique_ptr<CommandOf<RunOptions>> runCommand(CLI::App& parent);
int runRun(const RunOptions& options, std::ostream& out, std::ostream& err);

// `demo [--out DIR]`: the built-in panel through the built-in flight.
struct DemoOptions {
    panel::PanelPictureOptions picture;
    CommandWatch watch;
};
std::unique_ptr<CommandOf<DemoOptions>> demoCommand(CLI::App& parent);
int runDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);

#endif

#if K729_HOST_VIEW

// `view PANEL [SCENARIO]` or `view MODULE`: the live bench's window.
struct ViewOptions {
    std::string target, scenario; // a panel file or one module file; the scenario optional
    std::string modules;
    panel::PanelDrawOptions draw; // as the window starts
    int zoom = 1;                 // 1 to 8, or 0: fitted to the window
    bool play = false;
    double fps = 30.0;
    std::uint32_t frames = 0; // 0: until the window closes
    bool reportFrameTime = false;
    std::string script; // the test hook's input, frame by frame
    CommandWatch watch;
};
std::unique_ptr<CommandOf<ViewOptions>> viewCommand(CLI::App& parent);
int runView(const ViewOptions& options, std::ostream& out, std::ostream& err);

#endif

} // namespace k729::commands
