// `gaugehost probe MODULE [steps...]`: loads one module, runs the steps in
// command-line order and prints one JSON report of what it did.
#include <ostream>

#include "commands.h"
#include "k729core/sound.h"
#include "k729plan/planned_session.h"
#include "k729plan/report.h"

namespace k729::commands {

// Registers the subcommand and pairs its read lambda, which turns the parsed arguments into
// ProbeOptions, with runProbe as the command's action.
std::unique_ptr<CommandOf<ProbeOptions>> probeCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "probe", "Load one module, run the steps in the order given and print a JSON report");
    CLI::Option* module =
        app->add_option("MODULE")->description("Path of the module file (.gau)")->required();
    auto steps = std::make_shared<plan::StepOptions>(*app);
    CLI::Option* callLimit = addCallLimitOption(*app);
    app->footer(std::string(plan::StepOptions::kImplicitFrameNote) +
                " Unless the steps killed the module, it is killed after the report.\n"
                "Exit status: 0, 1 if the report lists errors, 2 for a bad argument or module.");
    // The lambda captures the option handles and the shared StepOptions by value, so they outlive
    // this function; the steps are read before the call limit, so when both are bad the step's
    // error is the one returned.
    auto read = [module, steps, callLimit]() -> ErrorOr<ProbeOptions> {
        plan::SessionPlan plan = TRY(steps->read());
        CommandWatch watch = TRY(readCallLimit(*callLimit, false));
        return ProbeOptions{module->as<std::string>(), std::move(plan), std::move(watch)};
    };
    return std::make_unique<CommandOf<ProbeOptions>>(app, read, runProbe);
}

int runProbe(const ProbeOptions& options, std::ostream& out, std::ostream& err) {
    ErrorOr<std::unique_ptr<plan::PlannedSession>> opened =
        plan::PlannedSession::open(options.module, options.plan);
    if (opened.isError()) {
        err << "gaugehost probe: " << opened.error().message << '\n';
        return plan::kExitBadUsage;
    }
    plan::PlannedSession& run = *opened.value();
    // Held in one local so the same list decides both the report's contents and the exit status.
    const std::vector<std::string> errors = run.errors();
    out << plan::report(run.session(), run.host(), core::terminateCalls(), errors).dump() << '\n';
    // The report is flushed before the closing kill, so it is already out when close's problems
    // reach the error stream.
    out.flush();
    int status = errors.empty() ? plan::kExitOk : plan::kExitFoundProblems;
    // What goes wrong in the closing kill can only go to the error stream.
    for (const std::string& problem : run.close()) {
        err << "gaugehost probe: after the report: " << problem << '\n';
        // A problem in the closing kill turns a clean report's exit 0 into 1.
        status = plan::kExitFoundProblems;
    }
    return status;
}

} // namespace k729::commands
