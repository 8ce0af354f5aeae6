// Module code runs watched (k729core/module_watch.h): what every command
// that loads a module shares.
#include <ostream>

#include "commands.h"
#include "k729plan/exit_status.h"

namespace k729::commands {

// Registers --call-limit with MS as its type name, and states kDefaultCallLimitMs in its help
// text.
CLI::Option* addCallLimitOption(CLI::App& app) {
    return app.add_option("--call-limit")
        ->description("A call into a module that has not returned after MS milliseconds is "
                      "reported as hung (default " +
                      std::to_string(core::kDefaultCallLimitMs) + ")")
        ->type_name("MS");
}

ErrorOr<CommandWatch> readCallLimit(const CLI::Option& option, bool goOn) {
    CommandWatch watch;
    // wholeOption gets kCallLimitRange (10 to 3600000 ms) and the default; if it returns an error,
    // TRY returns that error from here.
    watch.callLimitMs = TRY(wholeOption(option, core::kCallLimitRange, core::kDefaultCallLimitMs));
    watch.goOn = goOn;
    return watch;
}

int runWatchedCommand(const std::string& command, CommandWatch watch, std::ostream& err,
                      const std::function<int(const CommandWatch&)>& work) {
    core::WatchOptions options;
    options.callLimitMs = watch.callLimitMs;
    options.goOn = watch.goOn;
    // Captures err and command by reference, which holds because runWatched is done before this
    // function returns.
    options.onFailure = [&](const core::ModuleFailure& failure) {
        err << "gaugehost " << command << ": " << failure.describe()
            << "; starting again, with that gauge a placeholder from "
            << (failure.frame ? "that frame" : "the start") << '\n';
    };
    const ErrorOr<int> status = core::runWatched(options, [&](const auto& failed) {
        // Each run stores the failures so far into this copy of watch, so the work sees them with
        // the limit and goOn.
        watch.failed = failed;
        return work(watch);
    });
    if (!status.isError()) return status.value();
    // A failure that ended the whole command prints its message and exits with kExitBadUsage.
    err << "gaugehost " << command << ": " << status.error().message << '\n';
    return plan::kExitBadUsage;
}

} // namespace k729::commands
