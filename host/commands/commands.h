// The gaugehost commands. Each has one options struct, one parser that reads
// it from the command line, and one function that runs it; main.cpp
// registers them all and runs the one the command line names. What they
// share lives in the libraries below (k729plan, k729panel, k729render).
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "k729/rgb.h"
#include "k729base/error.h"
#include "k729plan/steps.h"

namespace k729::panel {
struct RunOptions;
} // namespace k729::panel

namespace k729::commands {

// Exit statuses.
inline constexpr int kOk = 0;
inline constexpr int kFoundProblems = 1; // done, but the output lists problems
inline constexpr int kBadUsage = 2;      // bad argument, file or module

class Command {
public:
    virtual ~Command() = default;
    // Whether the command line named this command.
    virtual bool selected() const = 0;
    // Reads the options and runs; reports go to `out`, one-line failures to
    // `err`. Returns the exit status.
    virtual int run(std::ostream& out, std::ostream& err) const = 0;
};

// A subcommand with its options struct: `read` turns what CLI11 kept into the
// options once the command line has been parsed, `runner` runs them.
template <class Options> class CommandOf final : public Command {
public:
    using Reader = std::function<ErrorOr<Options>()>;
    using Runner = int (*)(const Options&, std::ostream&, std::ostream&);

    CommandOf(CLI::App* app, Reader read, Runner runner)
        : app_(app), read_(std::move(read)), runner_(runner) {}

    bool selected() const override { return app_->parsed(); }
    ErrorOr<Options> options() const { return read_(); }
    int run(std::ostream& out, std::ostream& err) const override {
        ErrorOr<Options> options = read_();
        if (options.isError()) {
            err << "gaugehost " << app_->get_name() << ": " << options.error().message << '\n';
            return kBadUsage;
        }
        return runner_(options.value(), out, err);
    }

private:
    CLI::App* app_;
    Reader read_;
    Runner runner_;
};

// `probe MODULE [steps...]`: one JSON report of the module after the steps.
struct ProbeOptions {
    std::string module;
    plan::SessionPlan plan;
};
std::unique_ptr<CommandOf<ProbeOptions>> probeCommand(CLI::App& parent);
int runProbe(const ProbeOptions& options, std::ostream& out, std::ostream& err);

// `render MODULE [steps...] --out FILE.png`: the gauge's picture after the steps.
struct RenderOptions {
    std::string module, out;
    int scale = 1;
    bool night = false, areas = false;
    // What shows where the gauge is transparent, or none.
    std::optional<Rgb> background;
    plan::SessionPlan plan;
};
std::unique_ptr<CommandOf<RenderOptions>> renderCommand(CLI::App& parent);
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err);

// `inspect MODULE [--json]`: the module's records and bitmaps.
struct InspectOptions {
    std::string module;
    bool json = false;
};
std::unique_ptr<CommandOf<InspectOptions>> inspectCommand(CLI::App& parent);
int runInspect(const InspectOptions& options, std::ostream& out, std::ostream& err);

// What `run` and `demo` share: where the modules are, the folder written and
// how the frames are drawn.
struct PanelPictureOptions {
    std::string out;
    std::string modules; // default: the folder of gaugehost
    int scale = 1;
    bool night = false, areas = false;
    std::uint32_t framesEvery = 1;
};
// Registers those options with `app` and returns their parser (an error
// names the option). Without a default folder, --out is required.
std::function<ErrorOr<PanelPictureOptions>()> addPanelPictureOptions(CLI::App& app,
                                                                     const char* defaultOut);
// The runner's options for them; the command names itself in messages.
panel::RunOptions panelRunOptions(const std::string& command, const PanelPictureOptions& picture);

// `run PANEL SCENARIO --out DIR`: a panel driven through a scenario.
struct RunOptions {
    std::string panel, scenario;
    PanelPictureOptions picture;
};
std::unique_ptr<CommandOf<RunOptions>> runCommand(CLI::App& parent);
int runRun(const RunOptions& options, std::ostream& out, std::ostream& err);

// `demo [--out DIR]`: the built-in panel through the built-in flight.
struct DemoOptions {
    PanelPictureOptions picture;
};
std::unique_ptr<CommandOf<DemoOptions>> demoCommand(CLI::App& parent);
int runDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);

// `view PANEL [SCENARIO]` or `view MODULE`: the live bench's window.
struct ViewOptions {
    std::string target, scenario; // a panel file or one module file; the scenario optional
    std::string modules;
    int scale = 1;
    double fps = 30.0;
    bool night = false, areas = false;
    std::uint32_t frames = 0; // 0: until the window closes
    bool reportFrameTime = false;
    std::string script; // the test hook's input, frame by frame
};
std::unique_ptr<CommandOf<ViewOptions>> viewCommand(CLI::App& parent);
int runView(const ViewOptions& options, std::ostream& out, std::ostream& err);

} // namespace k729::commands
