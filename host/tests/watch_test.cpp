// A module that crashes, hangs or ends the process is reported, not fatal:
// gaugehost names the module, the step and what happened, in one line, and
// writes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "k729base/quoted.h"
#include "test_support.h"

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

} // namespace
} // namespace k729
