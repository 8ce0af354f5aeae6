// The gaugehost program: its command line, its report and its exit status,
// run as a user runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "k729plan/steps.h"
#include "test_support.h"

namespace k729::commands {

// What a parsed command line gives a command, read as the command reads it
// but not run.
struct CommandOptionsRead {
    // Returns whatever the command's read_ gives, an ErrorOr holding its options or an error, so a
    // test can check what a parsed line means without running the command; StepsInCommandLineOrder
    // calls it right after CLI::App::parse.
    template <class Options> static ErrorOr<Options> of(const CommandOf<Options>& command) {
        return command.read_();
    }
};

namespace {

using namespace plan;

using test::runGaugehost;
using test::testModulePath;
using Json = nlohmann::ordered_json;

// Path of the fixture module that most report tests below probe; ReportsEveryKind expects seven
// elements from it and one named variable, FIXTURE_VALUE.
const std::string kKinds = testModulePath("HostFixtureKinds");

// A report is exactly one line: the first newline must be the last character. The ordered JSON
// type keeps the keys in the order printed, and a line that is not JSON makes parse throw, which
// fails the test.
Json reportOf(const test::ProgramResult& result) {
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line: " << result.out;
    return Json::parse(result.out);
}

// The whole report is compared byte for byte, so key order, number formatting and the padding
// matter: the string element's text is GEN2, then 199 spaces, then 0. The click at 1,0 lands on
// the corner of the area box [1,0,40,39] and yields key event 66364.
TEST(ProbeProgram, Gen2ReportAsDocumented) {
    test::ProgramResult result = runGaugehost(
        {"probe", test::gaugePath("QT_K729_Gen2Btn"), "--set", "575=1", "--click", "1,0"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, R"({"gauge":"QT_K729_Gen2Btn",)"
                          R"("module":{"id":19,"flags":0,"priority":0,"version":2048,"headers":1},)"
                          R"("header":{"version":800,"size":100},"tooltip":"Generator 2 Button",)"
                          R"("areas":[{"box":[1,0,40,39],"cursor":5,"flags":536870912}],)"
                          R"("elements":[{"kind":"StaticImage","bitmap":5120,"position":[0,0],)"
                          R"("drawFlags":131,"values":{}},)"
                          R"({"kind":"Icon","bitmap":4608,"position":[0,0],"drawFlags":135,)"
                          R"("values":{"value":1}},)"
                          R"({"kind":"StringElement","bitmap":-1,"position":[2,6],"drawFlags":135,)"
                          R"("values":{"value":0},"text":"GEN2)" +
                              std::string(199, ' ') +
                              R"(0"}],"keyEvents":[[66364,0]],"namedVariables":{},)"
                              R"("sound":{"terminateCalls":0},"frames":1})"
                              "\n");
}

// A variable's name on the command line is its token: the same report.
TEST(ProbeProgram, SetTakesAVariableByName) {
    // Both runs must print identical reports, so altitude must name token 74 and pitch token 78;
    // the name form adds nothing of its own to the output.
    const std::string display = test::gaugePath("QT_K729_PFD");
    const test::ProgramResult byNumber =
        runGaugehost({"probe", display, "--set", "74=3500", "--set", "78=5"});
    const test::ProgramResult byName =
        runGaugehost({"probe", display, "--set", "altitude=3500", "--set", "pitch=5"});
    EXPECT_EQ(byName.status, 0) << byName.err;
    EXPECT_EQ(byName.out, byNumber.out);
    // The altitude of 3500 shows as five digits, zero-padded, which proves the named assignment
    // reached the gauge.
    EXPECT_NE(byName.out.find(R"("text":"03500")"), std::string::npos) << byName.out;
}

TEST(ProbeProgram, ReportsEveryKindWithExactNumbersAndUtf8Texts) {
    // Each --set prefix picks a kind: a bare number, int: for an integer given in hex, text: for a
    // UTF-8 string. The values include NaN, negative zero and minus infinity, so that their
    // printing can be checked.
    test::ProgramResult result =
        runGaugehost({"probe", kKinds, "--set", "100=nan", "--set", "101=-0", "--set", "102=0.1",
                      "--set", "103=-inf", "--set", "106=int:0xFFFFFFFF", "--set",
                      "109=text:\xE2\x82\xAC \xC2\xB0", "--frame"});
    ASSERT_EQ(result.status, 0) << result.err;
    Json report = reportOf(result);
    EXPECT_EQ(report["tooltip"], "Fixture \xC2\xB0 tip");
    const Json& elements = report["elements"];
    ASSERT_EQ(elements.size(), 7u);
    // A number that JSON cannot hold, here NaN, is written as a string rather than dropped or
    // turned into null.
    EXPECT_EQ(elements[1]["values"].dump(), R"({"value":"nan"})");
    EXPECT_EQ(elements[2]["values"].dump(), R"({"x":0.6,"y":"-inf"})");
    // The negative zero keeps its sign in the text, and both the module's degree sign and the euro
    // set on the command line come out as UTF-8 sequences.
    EXPECT_EQ(elements[3]["text"], "T=-0\xC2\xB0 \xE2\x82\xAC \xC2\xB0");
    EXPECT_EQ(elements[5]["values"].dump(), R"({"x":-1,"y":42})");
    EXPECT_EQ(elements[6]["values"].dump(), R"({"x":0,"y":0,"rot":0})");
    EXPECT_EQ(report["namedVariables"].dump(), R"({"FIXTURE_VALUE":8})");
    EXPECT_FALSE(report.contains("errors"));
}

// The implicit frame goes before the first click, hold or kill step. Here it runs after 100=1 and
// before the click, so element 1 shows 2 rather than the 10 that 100=5 gives when the frame comes
// last. The click at 0,0 yields event 1 once, and the hold at 12,12 with 2 repeats yields event 2
// twice.
TEST(ProbeProgram, ImplicitFrameComesBeforeTheFirstMouseOrKillStep) {
    // The frame runs before the click, so it sees the first value only.
    test::ProgramResult clicked = runGaugehost({"probe", kKinds, "--set", "100=1", "--click", "0,0",
                                                "--set", "100=5", "--hold", "12,12,2"});
    ASSERT_EQ(clicked.status, 0) << clicked.err;
    Json report = reportOf(clicked);
    EXPECT_EQ(report["frames"], 1);
    EXPECT_EQ(report["elements"][1]["values"]["value"], 2);
    EXPECT_EQ(report["keyEvents"].dump(), "[[1,0],[2,0],[2,0]]");

    // No mouse or kill step: the frame comes last.
    Json last = reportOf(runGaugehost({"probe", kKinds, "--set", "100=1", "--set", "100=5"}));
    EXPECT_EQ(last["elements"][1]["values"]["value"], 10);

    // An explicit frame replaces the implicit one.
    Json explicitFrames = reportOf(runGaugehost({"probe", kKinds, "--kill", "--frame", "--frame"}));
    // Two explicit --frame steps leave the count at two: no implicit frame is added, even though
    // the kill comes first.
    EXPECT_EQ(explicitFrames["frames"], 2);
}

TEST(ProbeProgram, KillsAndServices) {
    // Killed by the steps: the report shows the named variable gone.
    Json killed = reportOf(runGaugehost({"probe", kKinds, "--kill"}));
    // One frame, because the implicit frame runs before the kill step; the terminate count of 1
    // comes from that single kill.
    EXPECT_EQ(killed["frames"], 1);
    EXPECT_EQ(killed["namedVariables"].dump(), "{}");
    EXPECT_EQ(killed["sound"]["terminateCalls"], 1);

    // Pre-kill sent as a service code counts as the kill; other codes do
    // nothing, a second initialisation included.
    Json serviced = reportOf(
        runGaugehost({"probe", kKinds, "--service", "4", "--service", "0x63", "--service", "12"}));
    // Only service code 4 acts as a kill, hence one terminate call; 0x63 and 12 add none and
    // record no error.
    EXPECT_EQ(serviced["sound"]["terminateCalls"], 1);
    EXPECT_FALSE(serviced.contains("errors"));
}

TEST(ProbeProgram, SoundLibraryPresentAbsentOrWithoutTerminate) {
    struct Case {
        const char* mode;
        int afterKill;
    };
    // afterKill is the number of terminate calls each kill causes in that mode. Two --kill steps
    // therefore give 2 when the library is present and 0 when it is absent or has no terminate
    // entry, for both gauges.
    const Case cases[] = {{"present", 1}, {"absent", 0}, {"no-terminate", 0}};
    for (const std::string& gauge : {kKinds, test::gaugePath("QT_K729_Gen2Btn")}) {
        for (const Case& c : cases) {
            test::ProgramResult killed =
                runGaugehost({"probe", gauge, "--sound", c.mode, "--kill", "--kill"});
            ASSERT_EQ(killed.status, 0) << killed.err;
            EXPECT_EQ(reportOf(killed)["sound"]["terminateCalls"], 2 * c.afterKill)
                << gauge << " " << c.mode;
            // Without a kill step the count is read before the closing kill.
            test::ProgramResult notKilled = runGaugehost({"probe", gauge, "--sound", c.mode});
            EXPECT_EQ(reportOf(notKilled)["sound"]["terminateCalls"], 0) << c.mode;
        }
    }
    // The default is present.
    EXPECT_EQ(reportOf(runGaugehost({"probe", kKinds, "--kill"}))["sound"]["terminateCalls"], 1);
}

// A 4-byte text buffer makes the faulty fixture overrun it. The report is still printed, with its
// faults listed in the order they occurred, and the exit status is 1 rather than 2.
TEST(ProbeProgram, ModuleFaultsAreListedWithStatusOne) {
    test::ProgramResult result =
        runGaugehost({"probe", testModulePath("HostFixtureFaulty"), "--text-buffer", "4"});
    EXPECT_EQ(result.status, 1);
    Json report = reportOf(result);
    EXPECT_EQ(report["errors"].dump(),
              R"(["element 0 (StringElement): text written outside its 4-byte buffer",)"
              R"("element 0 (StringElement): text has no NUL within its 4-byte buffer",)"
              R"("element 1 (StringElement): text has no NUL within its 4-byte buffer",)"
              R"("host entry 47: unexpected call"])");
    // The element's text is the four bytes the module left in the buffer, shown although no NUL
    // ends them.
    EXPECT_EQ(report["elements"][0]["text"], "xxxx");

    // The cycle fixture must yield exactly one error, again with status 1.
    test::ProgramResult cycle = runGaugehost({"probe", testModulePath("HostFixtureCycle")});
    EXPECT_EQ(cycle.status, 1);
    EXPECT_EQ(reportOf(cycle)["errors"].size(), 1u);
}

TEST(ProbeProgram, BadArgumentsAndModulesGiveOneLineAndStatusTwo) {
    // Each case is a usage or module problem: an unknown command or option, a malformed step
    // value, an out-of-range integer (2147483648 is one past INT32_MAX), a text buffer of 1048577
    // bytes (2^20 + 1), or a path that is missing, a folder, a non-module file, or a module cut to
    // 4096 bytes.
    std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"probe"},
        {"probe", kKinds, "--bogus"},
        {"probe", kKinds, "extra"},
        {"probe", kKinds, "--set"},
        {"probe", kKinds, "--set", "575"},
        {"probe", kKinds, "--set", "575=abc"},
        {"probe", kKinds, "--set", "575=int:2147483648"},
        {"probe", kKinds, "--set", "575=text:\xE2\x9C\x93"},
        {"probe", kKinds, "--click", "1"},
        {"probe", kKinds, "--click", "1,2,3"},
        {"probe", kKinds, "--hold", "1,2"},
        {"probe", kKinds, "--hold", "1,2,0"},
        {"probe", kKinds, "--frame=abc"},
        {"probe", kKinds, "--hold", "12,12,100000", "--hold", "12,12,1"},
        {"probe", kKinds, "--kill=1"},
        {"probe", kKinds, "--help=x"},
        {"probe", kKinds, "--service", "-1"},
        {"probe", kKinds, "--text-buffer", "1048577"},
        {"probe", kKinds, "--text-buffer", "1", "--text-buffer", "2"},
        {"probe", kKinds, "--sound", "loud"},
        {"probe", kKinds, "--set", "Pitch=1"}, // names are lower case
        {"probe", kKinds, "--set", "0=1"},     // token 0 is no variable, as in scenarios
        {"frobnicate", kKinds},                // no such command
        {"probe", test::binFolder() + "/no-such-module.gau"},
        {"probe", test::temporaryFile("notes.gau", "not a module")},
        {"probe", test::soundLibraryPath()},
        {"probe", testModulePath("MalformedNoImportTable")},
        {"probe", testModulePath("MalformedBadId")},
        {"probe", test::binFolder()},
        {"probe", ""},
        // The system loader is never handed a module cut short (it would crash).
        {"probe", test::truncatedCopy("cut.gau", test::gaugePath("QT_K729_Gen2Btn"), 4096)},
    };
#if !defined(_WIN32)
    cases.push_back({"probe", test::temporaryFifo("probe.fifo")}); // refused, not waited on
#endif
    // Each case must exit with 2, print nothing to standard output, and write exactly one line to
    // standard error that starts with gaugehost.
    for (const std::vector<std::string>& arguments : cases) {
        // The arguments joined with spaces, used only to name the case in failure messages.
        std::string shown;
        for (const std::string& argument : arguments)
            shown += argument + " ";
        test::ProgramResult result = runGaugehost(arguments);
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_FALSE(result.err.empty()) << shown;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << shown << "\n" << result.err;
        // rfind from position 0 returns 0 only when the message begins with gaugehost, which makes
        // it a starts-with check.
        EXPECT_EQ(result.err.rfind("gaugehost", 0), 0u) << shown << "\n" << result.err;
    }
}

#if !defined(_WIN32)
// A report that cannot be written is a failure with a message, not a success.
TEST(ProbeProgram, AFailedWriteToStandardOutputIsReported) {
    // The error file starts empty; the shell's 2> redirection truncates it again on each run, so
    // each command's message is read alone.
    const std::string err = test::temporaryFile("full.err", "");
    const std::string module = " '" + test::gaugePath("QT_K729_Gen2Btn") + "'";
    for (const std::string& command : {"probe" + module, "inspect" + module, std::string("--help"),
                                       std::string("probe --help")}) {
        // The paths are quoted for the shell, and writes to /dev/full always fail. Even help
        // output must therefore end in status 2 and this message.
        const std::string line =
            "'" + test::programPath() + "' " + command + " >/dev/full 2>'" + err + "'";
        const int status = std::system(line.c_str());
        // WIFEXITED rules out death by a signal before the exit status is read.
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), 2) << command;
        std::ifstream in(err);
        const std::string said{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(said, "gaugehost: cannot write to standard output\n") << command;
    }
}
#endif

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// Memory running out is said in words, naming the command, with status 2
// (AddressSanitizer cannot start within such a limit).
TEST(ProbeProgram, RunningOutOfMemoryIsSaidInWords) {
    // A module file far larger than the memory allowed: reading it runs out.
    const std::string big = test::temporaryFile("big.gau", "\x7F"
                                                           "ELF");
    // The literal is split so the \x7F escape does not swallow the E and F that follow. The file
    // is resized to 200 << 20 = 209715200 bytes, which is more than the 150000 KiB, about 146 MiB,
    // that ulimit -v then allows.
    std::filesystem::resize_file(big, 200 << 20);
    const std::string err = test::temporaryFile("memory.err", "");
    // For both probe and inspect, a failed allocation must exit with 2 and name the command in a
    // single line.
    for (const std::string command : {"probe", "inspect"}) {
        const std::string line = "ulimit -v 150000 && '" + test::programPath() + "' " + command +
                                 " '" + big + "' >/dev/null 2>'" + err + "'";
        const int status = std::system(line.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), 2) << command;
        EXPECT_EQ(test::contents(err), "gaugehost " + command + ": out of memory\n");
    }
}
#endif

// Top-level help and probe help both exit with 0 and mention probe; the probe help also lists
// --text-buffer.
TEST(ProbeProgram, HelpOnEveryCommand) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"probe", "--help"}}) {
        test::ProgramResult result = runGaugehost(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("probe"), std::string::npos);
    }
    EXPECT_NE(runGaugehost({"probe", "--help"}).out.find("--text-buffer"), std::string::npos);
}

#if defined(_WIN32)
// The Windows build cannot draw: each command that would answers alike,
// whatever it is given, and nothing reaches standard output.
TEST(ProbeProgram, DrawingCommandsSayOnlyTheNativeBuildHasThem) {
    const struct {
        const char* command;
        const char* needs;
    } cases[] = {{"render", "cairo"}, {"run", "cairo"}, {"demo", "cairo"}, {"view", "SDL2"}};
    for (const auto& c : cases) {
        // The second argument list adds a module, an output file and a scale of 0. The exact same
        // refusal must come back either way, so none of those arguments is examined.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{c.command},
              std::vector<std::string>{c.command, "x.gau", "--out", "x.png", "--scale", "0"}}) {
            const test::ProgramResult result = runGaugehost(arguments);
            EXPECT_EQ(result.status, 2) << c.command;
            EXPECT_EQ(result.out, "") << c.command;
            EXPECT_EQ(result.err, std::string("gaugehost ") + c.command +
                                      ": only in the native build (it needs " + c.needs + ")\n");
        }
    }
}
#endif

// The command line in-process: the steps keep their order across options.
TEST(ProbeCommandLine, StepsInCommandLineOrder) {
    CLI::App app;
    // Off, so only dash-prefixed options are read, the same on every platform.
    app.allow_windows_style_options(false);
    // Registers probe on the app; the returned command is only read after parse and is never run.
    const std::unique_ptr<CommandOf<ProbeOptions>> command = probeCommand(app);
    std::vector<const char*> argv = {
        "gaugehost", "probe",  "m.gau",          "--set",  "1=2",   "--frame", "--set",     "1=3",
        "--click",   "4,5",    "--kill",         "--hold", "6,7,8", "--frame", "--service", "0x10",
        "--sound",   "absent", "--text-buffer=0"};
    app.parse(static_cast<int>(argv.size()), argv.data());
    ErrorOr<ProbeOptions> options = CommandOptionsRead::of(*command);
    ASSERT_FALSE(options.isError()) << options.error().message;
    EXPECT_EQ(options.value().module, "m.gau");
    EXPECT_EQ(options.value().plan.sound, core::SoundMode::Absent);
    EXPECT_EQ(options.value().plan.textBufferBytes, 0u);
    // The steps kept their command-line order. --sound and --text-buffer set plan fields rather
    // than adding steps, and the explicit --frame prevents an implicit one, so there are eight
    // steps in all.
    const std::vector<Step>& steps = options.value().plan.steps;
    std::vector<std::size_t> order;
    for (const Step& step : steps)
        order.push_back(step.index());
    // SetStep 0, FrameStep 1, ClickStep 2, HoldStep 3, KillStep 4, ServiceStep 5
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 0, 2, 4, 3, 1, 5}));
    // Step 2 is the second --set (1=3), step 3 the click at 4,5, and step 5 the hold 6,7,8 with 8
    // repeats. Step 7 shows the service code given in hex: 0x10 reads as 16.
    EXPECT_EQ(std::get<SetStep>(steps[2]).assignment.value.number, 3.0);
    EXPECT_EQ(std::get<ClickStep>(steps[3]).point.y, 5);
    EXPECT_EQ(std::get<HoldStep>(steps[5]).hold.repeats, 8u);
    EXPECT_EQ(std::get<ServiceStep>(steps[7]).code, 16u);
}

TEST(ProbeCommandLine, ImplicitFramePlacement) {
    // Reduces each step to its variant index, so the comparisons check only kinds and order, not
    // payloads.
    auto kinds = [](const std::vector<Step>& steps) {
        std::vector<std::size_t> out;
        for (const Step& step : steps)
            out.push_back(step.index());
        return out;
    };
    // Default-constructed steps are enough here, since withImplicitFrame is checked only on step
    // kinds.
    const Step set = SetStep{}, frame = FrameStep{}, click = ClickStep{}, hold = HoldStep{},
               kill = KillStep{}, service = ServiceStep{};
    // An empty list gets a lone frame, and a list without a mouse or kill step gets its frame at
    // the end.
    EXPECT_EQ(kinds(withImplicitFrame({})), kinds({frame}));
    EXPECT_EQ(kinds(withImplicitFrame({set, service})), kinds({set, service, frame}));
    // The frame goes before the first hold, click or kill, not before each of them.
    EXPECT_EQ(kinds(withImplicitFrame({set, hold, click})), kinds({set, frame, hold, click}));
    EXPECT_EQ(kinds(withImplicitFrame({service, kill, set})), kinds({service, frame, kill, set}));
    // A list that already holds a frame is left as it is, even when a kill comes before that
    // frame.
    EXPECT_EQ(kinds(withImplicitFrame({kill, frame})), kinds({kill, frame}));
}

} // namespace
} // namespace k729::commands
