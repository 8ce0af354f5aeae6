// A module that crashes, hangs or ends the process is reported, not fatal:
// gaugehost names the module, the step and what happened, in one line, and
// writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "k729/service.h"
#include "k729base/quoted.h"
#include "k729core/files.h"
#include "k729core/module_watch.h"
#include "test_support.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace k729 {
namespace {

using test::runGaugehost;
using test::testModulePath;

// How a crash ends the watched process.
#if defined(_WIN32)
constexpr char kCrashed[] = "ended by exception 0xC0000005 (access violation)";
// The system loader catches what a library's initialisation raises.
constexpr char kCrashedLoading[] = "not a loadable module (Windows error 998)";
#else
constexpr char kCrashed[] = "killed by SIGSEGV (segmentation fault)";
constexpr char kCrashedLoading[] = "loading it: killed by SIGSEGV (segmentation fault)";
#endif

struct FailureCase {
    const char* name;
    const char* module;
    std::vector<std::string> arguments; // after the command and the module
    std::string said;                   // after "MODULE: "
    bool afterReport = false;           // in the closing kill, which comes after the report
};

// Misbehaving's variable 900: 1 crashes its callback, 2 loops, 3 exits;
// 100 + a service code crashes at that service's next call, 200 in the
// deinit routine, 201 as the module is unloaded.
const std::string kCallback = "element 1 (Icon), its callback: ";
// clang-format off
const FailureCase kFailures[] = {
    {"crash in a callback",           "Misbehaving",        {"--set", "900=1", "--frame"},                         kCallback + kCrashed},
    {"endless callback",              "Misbehaving",        {"--set", "900=2", "--frame", "--call-limit", "200"},  kCallback + "did not return within 200 ms"},
    {"exit in a callback",            "Misbehaving",        {"--set", "900=3", "--frame"},                         kCallback + "ended the process with exit status 0"},
    {"crash in a mouse function",     "Misbehaving",        {"--click", "1,1"},                                    std::string("the function of mouse list entry 1: ") + kCrashed},
    {"crash as it loads",             "MisbehavingAtLoad",  {},                                                    kCrashedLoading},
    {"mouse list outside the module", "MisbehavingRecords", {},                                                    std::string("reading its mouse list: ") + kCrashed},
    {"crash in its init routine",     "MisbehavingAtInit",  {},                                                    std::string("its init routine: ") + kCrashed},
    {"crash at the next update",      "Misbehaving",        {"--set", "900=106", "--frame", "--frame"},            std::string("service code 6 (pre-update): ") + kCrashed},
    {"crash at the next draw",        "Misbehaving",        {"--set", "900=110", "--frame", "--frame"},            std::string("service code 10 (pre-draw): ") + kCrashed},
    {"crash as it is killed",         "Misbehaving",        {"--set", "900=112", "--frame"},                       std::string("service code 12 (pre-kill): ") + kCrashed, true},
    {"crash in its deinit routine",   "Misbehaving",        {"--set", "900=200", "--frame"},                       std::string("its deinit routine: ") + kCrashed, true},
#if !defined(_WIN32) // the system loader catches what a library's detaching raises
    {"crash as it is unloaded",       "Misbehaving",        {"--set", "900=201", "--frame"},                       std::string("unloading it: ") + kCrashed, true},
#endif
};
// clang-format on

TEST(ModuleFailures, ProbeNamesModuleStepAndWhat) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        const std::string module = testModulePath(c.module);
        std::vector<std::string> arguments = {"probe", module};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const test::ProgramResult result = runGaugehost(arguments);
        EXPECT_EQ(result.status, 2);
        if (c.afterReport)
            EXPECT_EQ(result.out.rfind("{\"gauge\":\"Misbehaving\",", 0), 0u) << result.out;
        else
            EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "gaugehost probe: " + quotedName(module) + ": " + c.said + "\n");
    }
}

TEST(ModuleFailures, ABehavingCallAndALimitOutOfRange) {
    const std::string module = testModulePath("Misbehaving");
    const test::ProgramResult fine = runGaugehost({"probe", module, "--set", "900=0", "--frame"});
    EXPECT_EQ(fine.status, 0) << fine.err;
    const test::ProgramResult tooShort = runGaugehost({"probe", module, "--call-limit", "5"});
    EXPECT_EQ(tooShort.status, 2);
    EXPECT_EQ(tooShort.err,
              "gaugehost probe: --call-limit 5: expected a whole number from 10 to 3600000\n");
}

TEST(ModuleFailures, AHangIsCutAtItsLimit) {
    const auto start = std::chrono::steady_clock::now();
    const test::ProgramResult result =
        runGaugehost({"probe", testModulePath("Misbehaving"), "--set", "900=2", "--frame",
                      "--call-limit", "300"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, 2);
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(5)) << "the default limit is 2 s; 300 ms was asked";
}

TEST(ModuleFailures, InspectAndRenderReportAndWriteNothing) {
    const std::string records = testModulePath("MisbehavingRecords");
    const test::ProgramResult inspected = runGaugehost({"inspect", records});
    EXPECT_EQ(inspected.status, 2);
    EXPECT_EQ(inspected.out, "");
    EXPECT_EQ(inspected.err, "gaugehost inspect: " + quotedName(records) +
                                 ": reading its mouse list: " + kCrashed + "\n");
#if !defined(_WIN32) // render is in the native build only
    const std::filesystem::path folder =
        std::filesystem::path(test::temporaryFile("watch", "")).parent_path() / "render-watched";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "keep") << "kept";
    const std::string module = testModulePath("Misbehaving");
    const std::pair<std::vector<std::string>, const char*> renders[] = {
        {{"--set", "900=1", "--frame"}, ": element 1 (Icon), its callback: "},
        {{"--set", "900=2", "--frame", "--call-limit", "100"},
         ": element 1 (Icon), its callback: "},
        // The picture is drawn by then, but the module failed: not written.
        {{"--set", "900=112", "--frame"}, ": service code 12 (pre-kill): "},
        {{"--set", "900=200", "--frame"}, ": its deinit routine: "},
    };
    for (const auto& [steps, said] : renders) {
        std::vector<std::string> arguments = {"render", module, "--out",
                                              (folder / "gauge.png").string()};
        arguments.insert(arguments.end(), steps.begin(), steps.end());
        const test::ProgramResult rendered = runGaugehost(arguments);
        EXPECT_EQ(rendered.status, 2) << rendered.err;
        EXPECT_NE(rendered.err.find(said), std::string::npos) << rendered.err;
        EXPECT_EQ(test::filesIn(folder), std::set<std::string>{"keep"}) << "nothing written";
    }
#endif
}

#if !defined(_WIN32)
// The watcher in this process: the work runs in a fork of this test, which
// marks what a command would, then ends itself and never returns into the
// test.
ErrorOr<int> watchedChild(const std::function<void()>& child, core::WatchOptions options = {}) {
    return core::runWatched(options, [&](const std::vector<core::ModuleFailure>&) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        child();
        _exit(0);
        return 0;
    });
}

// As a crash ends a process: a sanitizer's handler, which would report it
// and exit instead, is set aside.
void crash() {
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
}

// What the message says of where the child was and how it ended.
TEST(RunWatched, SaysWhereTheChildWasAndHowItEnded) {
    using core::Callback;
    using core::ModuleCall;
    using core::Step;
    const std::string module = quotedName("/m/g.gau") + ": ";
    const std::string segv = "killed by SIGSEGV (segmentation fault)";
    auto in = [](const std::function<void()>& marks) {
        return [marks] {
            core::watchModule("/m/g.gau", -1);
            marks();
        };
    };
    const struct {
        const char* name;
        std::function<void()> child;
        std::string said;
    } cases[] = {
        {"the bench's own code", crash, "the bench itself " + segv + " (in no module's code)"},
        {"reading its records", in(crash), module + "reading its records: " + segv},
        {"reading an element in a frame", in([] {
             core::watchFrame(7);
             core::markStep(Step::Walk, 3);
             crash();
         }),
         module + "reading the record of element 3: " + segv + " in frame 7"},
        {"no step", in([] {
             core::markStep(Step::None);
             raise(SIGABRT);
         }),
         module + "killed by SIGABRT (aborted)"},
        {"a signal of no name", in([] { raise(SIGRTMIN + 1); }),
         module + "reading its records: killed by signal " + std::to_string(SIGRTMIN + 1)},
        {"pre-install", in([] {
             const ModuleCall call(Step::Service, PreInstall);
             crash();
         }),
         module + "service code 2 (pre-install): " + segv},
        {"pre-initialise", in([] {
             const ModuleCall call(Step::Service, PreInitialise);
             crash();
         }),
         module + "service code 4 (pre-initialise): " + segv},
        {"a service code of no name", in([] {
             const ModuleCall call(Step::Service, 99);
             crash();
         }),
         module + "service code 99: " + segv},
        {"X callback", in([] {
             const ModuleCall call(3, 5, Callback::X);
             crash();
         }),
         module + "element 3 (MovingImage), its X callback: " + segv},
        {"Y callback", in([] {
             const ModuleCall call(3, 3, Callback::Y);
             crash();
         }),
         module + "element 3 (Slider), its Y callback: " + segv},
        {"rotation callback", in([] {
             const ModuleCall call(3, 6, Callback::Rotation);
             crash();
         }),
         module + "element 3 (Sprite), its rotation callback: " + segv},
        {"a callback of no kind", in([] {
             const ModuleCall call(3, 9, static_cast<Callback>(9));
             crash();
         }),
         module + "element 3 (unknown), a callback: " + segv},
        {"a call that returned", in([] {
             { const ModuleCall call(Step::Init); }
             crash();
         }),
         module + "reading its records: " + segv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ErrorOr<int> ended = watchedChild(c.child);
        ASSERT_TRUE(ended.isError());
        EXPECT_EQ(ended.error().message, c.said);
    }
    const ErrorOr<int> returned = watchedChild([] { _exit(5); });
    ASSERT_FALSE(returned.isError()) << returned.error().message;
    EXPECT_EQ(returned.value(), 5);
}

// What the child was writing when it failed is removed by the watcher: a
// staging file, and a staging folder with its files.
TEST(RunWatched, RemovesTheStagingsAFailedChildLeft) {
    const std::filesystem::path folder =
        std::filesystem::path(test::temporaryFile("x", "")).parent_path() / "watched-stagings";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / ".out.partial-1");
    for (int i = 0; i < 3; ++i)
        std::ofstream(folder / ".out.partial-1" / ("frame-" + std::to_string(i) + ".png")) << "f";
    std::ofstream(folder / ".out.png.partial-1") << "picture";
    std::ofstream(folder / "kept.png") << "kept";
    const std::string staged = (folder / ".out.partial-1").string(),
                      file = (folder / ".out.png.partial-1").string();
    const ErrorOr<int> ended = watchedChild([&] {
        const core::StagingGuard guardFolder(staged), guardFile(file);
        core::watchModule("/m/g.gau", -1);
        crash();
    });
    ASSERT_TRUE(ended.isError());
    EXPECT_EQ(test::filesIn(folder), std::set<std::string>{"kept.png"});
}

// A panel's work runs again past each new failure of one of its gauges,
// told of the failures so far; the same failure again, or one outside any
// gauge, ends it.
TEST(RunWatched, APanelGoesOnPastEachNewFailureOnly) {
    // Gauge 0 and gauge 1 fail in frame 4, each until the work is told of it.
    auto failing = [](std::vector<int> slots) {
        return [slots](const std::vector<core::ModuleFailure>& failed) {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            for (int slot : slots) {
                const bool told = std::any_of(failed.begin(), failed.end(),
                                              [&](const auto& f) { return f.slot == slot; });
                if (told && slot >= 0) continue;
                core::watchModule("/m/g" + std::to_string(slot) + ".gau", slot);
                core::watchFrame(4);
                const core::ModuleCall call(core::Step::Init);
                crash();
            }
            _exit(7);
            return 0;
        };
    };
    std::vector<core::ModuleFailure> told;
    core::WatchOptions options;
    options.goOn = true;
    options.onFailure = [&](const core::ModuleFailure& f) { told.push_back(f); };

    const ErrorOr<int> past = core::runWatched(options, failing({0, 1}));
    ASSERT_FALSE(past.isError()) << past.error().message;
    EXPECT_EQ(past.value(), 7);
    ASSERT_EQ(told.size(), 2u);
    for (int slot : {0, 1}) {
        EXPECT_EQ(told[slot].slot, slot);
        EXPECT_EQ(told[slot].frame, 4u);
        EXPECT_EQ(told[slot].step, "its init routine");
        EXPECT_EQ(told[slot].describe(), quotedName("/m/g" + std::to_string(slot) + ".gau") +
                                             ": its init routine: killed by SIGSEGV "
                                             "(segmentation fault) in frame 4");
    }

    // Gauge 0 fails again in a later frame (its module rebuilt, say): that is
    // progress, and the work goes on past it too.
    told.clear();
    const ErrorOr<int> later =
        core::runWatched(options, [&](const std::vector<core::ModuleFailure>& failed) {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            if (failed.size() == 2) _exit(7);
            core::watchModule("/m/g0.gau", 0);
            core::watchFrame(failed.empty() ? 4 : 6);
            crash();
            return 0;
        });
    ASSERT_FALSE(later.isError()) << later.error().message;
    EXPECT_EQ(later.value(), 7);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].frame, 6u);

    // Gauge 0 fails in the same way though it was told: no progress.
    told.clear();
    const ErrorOr<int> again = core::runWatched(
        options, [&](const std::vector<core::ModuleFailure>&) { return failing({0})({}); });
    ASSERT_TRUE(again.isError());
    EXPECT_EQ(again.error().message, quotedName("/m/g0.gau") +
                                         ": its init routine: killed by SIGSEGV (segmentation "
                                         "fault) in frame 4");
    EXPECT_EQ(told.size(), 1u);

    // A module outside the panel's gauges: nothing to go on without.
    told.clear();
    EXPECT_TRUE(core::runWatched(options, failing({-1})).isError());
    EXPECT_TRUE(told.empty());

    // Without going on, the first failure ends the work.
    told.clear();
    options.goOn = false;
    EXPECT_TRUE(core::runWatched(options, failing({0, 1})).isError());
    EXPECT_TRUE(told.empty());
}
#endif

} // namespace
} // namespace k729
