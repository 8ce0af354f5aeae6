// `gaugehost run` in-process: what a short run writes (frames, contact sheet,
// an animated PNG that plays back the frames exactly, the JSON account), and
// that a bad panel, scenario or module writes nothing.
#include <gtest/gtest.h>

#include <cairo.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "animation.h"
#include "k729/aircraft.h"
#include "k729base/quoted.h"
#include "k729core/module_watch.h"
#include "k729panel/runner.h"
#include "support.h"
#include "test_support.h"

namespace k729::panel {
namespace {

namespace fs = std::filesystem;
using testing::Animation;
using testing::binFolder;
using testing::decodeRows;
using testing::filesIn;
using testing::readAnimation;
using testing::testFolder;

// The runs' folders go when the tests end (each test leaves its own for a look until then).
class RemoveTestFolders : public ::testing::Environment {
public:
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(testing::testFolderRoot(), ignored);
    }
};
const auto* const kRemoveTestFolders = ::testing::AddGlobalTestEnvironment(new RemoveTestFolders);

struct Result {
    int status;
    std::string out, err;
};

Result run(const std::string& panel, const std::string& scenario, const fs::path& out,
           std::uint32_t framesEvery = 1, int scale = 1) {
    RunOptions o;
    o.panelText = panel;
    o.panelSource = "t.panel";
    o.scenarioText = scenario;
    o.scenarioSource = "t.csv";
    o.picture.modules = binFolder();
    o.picture.out = out.string();
    o.picture.framesEvery = framesEvery;
    o.picture.draw.scale = scale;
    std::ostringstream outText, errText;
    const int status = runPanel(o, outText, errText);
    return {status, outText.str(), errText.str()};
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The RGB of a PNG frame file, as cairo reads it (opaque, so not premultiplied).
std::vector<std::uint8_t> rgbOf(const fs::path& png, int& width, int& height) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.string().c_str());
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << png;
    width = cairo_image_surface_get_width(s);
    height = cairo_image_surface_get_height(s);
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p =
                cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x;
            EXPECT_EQ(p[3], 255) << "frames are opaque";
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    cairo_surface_destroy(s);
    return rgb;
}

// Plays the animation and compares it, at each written frame's time, with that frame's file.
void expectAnimationPlaysTheFrames(const fs::path& folder, std::size_t written,
                                   std::uint32_t frameMs) {
    Animation a;
    readAnimation(bytesOf(folder / kAnimationFile), a);
    if (::testing::Test::HasFatalFailure()) return;
    std::uint32_t total = 0;
    for (const Animation::Frame& f : a.frames) {
        EXPECT_EQ(f.dispose, 0);
        EXPECT_EQ(f.blend, 0);
        total += f.delayMs;
    }
    EXPECT_EQ(total, written * frameMs) << "the animation lasts as long as the frames";

    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(a.width) * a.height * 3);
    std::size_t shown = 0;        // frames composed so far
    std::uint32_t shownUntil = 0; // when the last composed frame ends
    for (std::size_t j = 0; j < written; ++j) {
        const std::uint32_t t = static_cast<std::uint32_t>(j) * frameMs;
        while (shown < a.frames.size() && (shown == 0 || shownUntil <= t)) {
            const Animation::Frame& f = a.frames[shown++];
            const std::vector<std::uint8_t> rows = decodeRows(f);
            for (std::uint32_t y = 0; y < f.h; ++y)
                for (std::uint32_t x = 0; x < f.w; ++x)
                    std::memcpy(&canvas[((f.y + y) * a.width + f.x + x) * 3],
                                &rows[(y * f.w + x) * 3], 3);
            shownUntil += f.delayMs;
        }
        int w = 0, h = 0;
        const std::vector<std::uint8_t> expected = rgbOf(folder / frameFile(j), w, h);
        ASSERT_EQ(std::make_pair(w, h), std::make_pair(a.width, a.height));
        EXPECT_TRUE(canvas == expected) << "animation differs from " << frameFile(j);
    }
}

// gaugehost started in a child process with its output thrown away; the
// caller waits for it.
pid_t startQuietly(const std::vector<std::string>& arguments) {
    const pid_t child = fork();
    if (child != 0) return child;
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const std::string program = binFolder() + "/gaugehost";
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

nlohmann::json reportOf(const fs::path& folder) {
    std::ifstream in(folder / kReportFile);
    return nlohmann::json::parse(in);
}

constexpr const char* kPanel = "panel 160 60\n"
                               "background #303438\n"
                               "gauge QT_K729_BattBtn.gau QT_K729_BattBtn 10 10 40 40\n"
                               "gauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 60 10 40 40\n"
                               "gauge QT_K729_NotBuilt.gau QT_K729_NotBuilt 110 10 40 40\n";

// One second at 10 frames a second: the battery at 0.2 s, a click on the
// gauge not built at 0.5 s, the generator through its keyframe at 0.8 s.
constexpr const char* kScenario = "fps,10\nduration,1\n"
                                  "discrete,575\n"
                                  "set,0,575,0\nset,0.8,575,1\n"
                                  "click,0.2,30,30\n"
                                  "click,0.5,130,30\n";

TEST(Run, WritesFramesContactSheetAnimationAndReport) {
    const fs::path out = testFolder() / "out";
    const Result r = run(kPanel, kScenario, out);
    ASSERT_EQ(r.status, plan::kExitOk) << r.err;

    std::set<std::string> expected = {kContactSheetFile, kAnimationFile, kReportFile};
    for (std::size_t i = 0; i < 11; ++i)
        expected.insert(frameFile(i));
    EXPECT_EQ(filesIn(out), expected);
    EXPECT_EQ(filesIn(out.parent_path()), std::set<std::string>{"out"}) << "no staging left";
    expectAnimationPlaysTheFrames(out, 11, 100);

    int w = 0, h = 0;
    rgbOf(out / frameFile(0), w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(160, 60));

    // The gauge not built is reported once, however many frames run.
    EXPECT_EQ(occurrences(r.err, "QT_K729_NotBuilt is not built yet"), 1u) << r.err;
    EXPECT_NE(r.out.find(frameFile(10)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("skipped: 0.5 s click at (130, 30)"), std::string::npos) << r.out;

    const nlohmann::json report = reportOf(out);
    EXPECT_EQ(report["frames"], 11);
    ASSERT_EQ(report["mouse"].size(), 2u);
    EXPECT_EQ(report["mouse"][0]["gauge"], "QT_K729_BattBtn");
    EXPECT_EQ(report["mouse"][0]["calls"], 1);
    EXPECT_EQ(report["mouse"][1]["skipped"], "QT_K729_NotBuilt is not built yet");
    ASSERT_EQ(report["commands"].size(), 1u);
    EXPECT_EQ(report["commands"][0]["event"], kBatteryToggle);
    EXPECT_EQ(report["commands"][0]["after"], 1.0);

    // The battery lamp is lit from the click's frame on; the generator's from its keyframe.
    auto greenAt = [&](std::size_t frame, int x, int y) {
        int fw = 0, fh = 0;
        const std::vector<std::uint8_t> rgb = rgbOf(out / frameFile(frame), fw, fh);
        const std::size_t at = (static_cast<std::size_t>(y) * fw + x) * 3;
        return rgb[at + 1] > rgb[at] + 60;
    };
    EXPECT_FALSE(greenAt(1, 30, 40));
    EXPECT_TRUE(greenAt(2, 30, 40));
    EXPECT_FALSE(greenAt(7, 80, 40));
    EXPECT_TRUE(greenAt(8, 80, 40));
}

// Many gauges not built yet: the first few named, the rest counted, in the
// warnings and in the summary alike.
TEST(Run, GaugesNotBuiltYetAreNamedFirstAndThenCounted) {
    std::string panel = "panel 160 60\n";
    for (int i = 0; i < 8; ++i)
        panel += "gauge none-" + std::to_string(i) + ".gau G" + std::to_string(i) + " " +
                 std::to_string(i) + " 0 1 1\n";
    const Result r = run(panel, "fps,10\nduration,0\n", testFolder() / "out");
    ASSERT_EQ(r.status, plan::kExitOk) << r.err;
    EXPECT_EQ(occurrences(r.err, " is not built yet"), kNotBuiltNamed) << r.err;
    EXPECT_NE(r.err.find("G4 is not built yet"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("G5 is"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("gaugehost run: warning: t.panel: and 3 more gauges not built yet; they "
                         "are skipped\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("gauges: 0 drawn, 8 not built yet (G0, G1, G2, G3, G4 and 3 more)\n"),
              std::string::npos)
        << r.out;
}

TEST(Run, WritesEveryNthFrameScaledAndClearsOlderFrames) {
    const fs::path out = testFolder() / "out";
    ASSERT_EQ(run(kPanel, kScenario, out).status, plan::kExitOk);
    const Result r = run(kPanel, kScenario, out, 4, 2);
    ASSERT_EQ(r.status, plan::kExitOk) << r.err;
    // Frames 0, 4 and 8 of 11, renumbered; the first run's others are gone.
    EXPECT_EQ(filesIn(out),
              (std::set<std::string>{frameFile(0), frameFile(1), frameFile(2), kContactSheetFile,
                                     kAnimationFile, kReportFile}));
    expectAnimationPlaysTheFrames(out, 3, 400);
    int w = 0, h = 0;
    rgbOf(out / frameFile(0), w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(320, 120));
    EXPECT_EQ(reportOf(out)["written"][2]["frame"], 8);
}

TEST(Run, AFaultRepeatedEveryFrameIsListedOnceWithItsCount) {
    const fs::path out = testFolder() / "out";
    const Result r = run("panel 20 20\ngauge " + binFolder() +
                             "/test-modules/HostFixtureFaulty.gau HostFixtureFaulty 0 0 10 10\n",
                         "fps,10\nduration,2\n", out);
    ASSERT_EQ(r.status, plan::kExitFoundProblems) << r.err;
    const std::string fault = "HostFixtureFaulty: element 1 (StringElement): text has no NUL "
                              "within its 512-byte buffer (21 times)";
    EXPECT_EQ(occurrences(r.err, "element 1 (StringElement)"), 1u) << r.err;
    EXPECT_NE(r.err.find(fault), std::string::npos) << r.err;
    const nlohmann::json faults = reportOf(out)["faults"];
    ASSERT_EQ(faults.size(), 4u) << faults.dump();
    EXPECT_EQ(faults[2], fault);
    EXPECT_EQ(faults[3], "host: host entry 47: unexpected call"); // once: shown as it is
}

struct BadRun {
    const char* name;
    std::string panel, scenario;
    std::string error; // a part of the message
};
void PrintTo(const BadRun& b, std::ostream* os) {
    *os << b.name;
}

// Module files that are not modules: made once for the table below.
fs::path badModules() {
    return testing::testFolderRoot() / "bad-modules";
}

class BadInput : public ::testing::TestWithParam<BadRun> {
public:
    static void SetUpTestSuite() {
        const fs::path folder = badModules();
        fs::create_directories(folder / "folder.gau");
        mkfifo((folder / "fifo.gau").c_str(), 0600);
        std::ifstream in(binFolder() + "/QT_K729_Gen2Btn.gau", std::ios::binary);
        std::string head(4096, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        testing::writeFile(folder / "cut.gau", head);
        fs::create_symlink("loop-b.gau", folder / "loop-a.gau");
        fs::create_symlink("loop-a.gau", folder / "loop-b.gau");
    }
};

std::string panelWith(const std::string& module) {
    return "panel 160 60\ngauge " + (badModules() / module).string() +
           " QT_K729_Gen2Btn 0 0 40 40\n";
}

TEST_P(BadInput, WritesNothing) {
    const fs::path folder = testFolder();
    const fs::path out = folder / "out";
    // An earlier run's pictures stay as they are.
    fs::create_directories(out);
    testing::writeFile(out / "frame-0000.png", "earlier");
    const Result r = run(GetParam().panel, GetParam().scenario, out);
    EXPECT_EQ(r.status, plan::kExitBadUsage);
    EXPECT_NE(r.err.find(GetParam().error), std::string::npos) << r.err.substr(0, 1000);
    EXPECT_LT(r.err.size(), 1000u) << "one short line, long names cut";
    EXPECT_EQ(filesIn(out), std::set<std::string>{"frame-0000.png"});
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"out"});
    EXPECT_TRUE(r.out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadInput,
    ::testing::Values(
        BadRun{"PanelLine", std::string(kPanel) + "gauge x.gau X 0 0 1\n", kScenario,
               "t.panel:6: expected \"gauge MODULE-FILE"},
        BadRun{"ScenarioLine", kPanel, std::string(kScenario) + "set,1,61\n",
               "t.csv:8: expected \"set,TIME,TOKEN,VALUE\""},
        BadRun{"ClickOutsideThePanel", kPanel, std::string(kScenario) + "click,1,160,10\n",
               "t.csv:8: (160, 10) lies outside the 160x60 panel t.panel"},
        BadRun{"MouseWorkBeyondTheLimit", kPanel,
               [] {
                   std::string text = kScenario;
                   for (int i = 0; i < 100; ++i)
                       text += "hold,0.3,30,30,10000\n";
                   return text;
               }(),
               "t.csv:107: the mouse actions up to here make 1000002 area calls, more than "
               "1000000"},
        BadRun{"GaugeNameDiffers",
               "panel 160 60\ngauge QT_K729_Gen2Btn.gau QT_K729_BattBtn 0 0 40 40\n", kScenario,
               "t.panel:2: \"" + binFolder() +
                   "/QT_K729_Gen2Btn.gau\" carries the gauge \"QT_K729_Gen2Btn\", not "
                   "\"QT_K729_BattBtn\""},
        BadRun{"GaugeSizeDiffers",
               "panel 160 80\ngauge QT_K729_WrngLt.gau QT_K729_WrngLt 0 0 70 60\n", kScenario,
               "t.panel:2: gauge QT_K729_WrngLt is 72x62, the panel gives it 70x60"},
        BadRun{"NotAModule", "panel 160 60\ngauge /etc/passwd X 0 0 10 10\n", kScenario,
               "t.panel:2: cannot load"},
        // Refused with the line and the reason, not waited on, not handed to the loader.
        BadRun{"ModuleIsAFifo", panelWith("fifo.gau"), kScenario, "not a file (a FIFO)"},
        BadRun{"ModuleIsAFolder", panelWith("folder.gau"), kScenario, "not a file (a folder)"},
        BadRun{"ModuleCutShort", panelWith("cut.gau"), kScenario,
               "t.panel:2: cannot load \"" + (badModules() / "cut.gau").string() +
                   "\": not a loadable module (malformed ELF file"},
        // Not built yet is only a name that names nothing: a name that cannot
        // be looked at is said as what it is, and refused as a bad module.
        BadRun{"ModuleIsALoopOfLinks", panelWith("loop-a.gau"), kScenario,
               "t.panel:2: cannot load \"" + (badModules() / "loop-a.gau").string() +
                   "\": too many levels of symbolic links"},
        // The name cut short: its start, and its end that names the file.
        BadRun{"ModuleNameTooLong", panelWith(std::string(300, 'n') + ".gau"), kScenario,
               "..." + std::string(kShownName / 2 - 4, 'n') + ".gau\": file name too long"},
        BadRun{"ModuleNameOfTenMegabytes", panelWith(std::string(10 << 20, 'n') + ".gau"),
               kScenario,
               "..." + std::string(kShownName / 2 - 4, 'n') + ".gau\": file name too long"},
        // run.json is UTF-8: a name in code page 1252 fails the run at its end,
        // all its frames drawn, and still nothing is written.
        BadRun{"GaugeNameNotUtf8", "panel 160 60\ngauge none.gau H\xF6he 0 0 10 10\n", kScenario,
               "invalid UTF-8 byte"}),
    [](const ::testing::TestParamInfo<BadRun>& info) { return std::string(info.param.name); });

// `./k729 demo` in small: the program with its built-in panel and flight.
TEST(Demo, FliesTheBuiltInFlightOnTheBuiltInPanel) {
    const fs::path folder = testFolder();
    const fs::path out = folder / "demo";
    const std::string command = "'" + binFolder() + "/gaugehost' demo --frames-every 60 --out '" +
                                out.string() + "' >'" + (folder / "out.txt").string() + "' 2>'" +
                                (folder / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream errFile(folder / "err.txt"), outFile(folder / "out.txt");
    const std::string err{std::istreambuf_iterator<char>(errFile), {}};
    const std::string said{std::istreambuf_iterator<char>(outFile), {}};
    ASSERT_EQ(status, 0) << err;
    EXPECT_NE(said.find("contact-sheet.png"), std::string::npos) << said;

    // 48 s at 10 fps, one frame in 60 written: frames 0, 60, ... 480.
    std::set<std::string> expected = {kContactSheetFile, kAnimationFile, kReportFile};
    for (std::size_t i = 0; i < 9; ++i)
        expected.insert(frameFile(i));
    EXPECT_EQ(filesIn(out), expected);

    // The crew's buttons worked: battery, starter (held), generator.
    const nlohmann::json report = reportOf(out);
    // A run of one event within a frame (the held starter) is one entry with its count.
    std::map<unsigned, int> events, entries;
    for (const nlohmann::json& c : report["commands"]) {
        events[c["event"].get<unsigned>()] += c.value("count", 1);
        ++entries[c["event"].get<unsigned>()];
    }
    EXPECT_EQ(events[kBatteryToggle], 1);
    EXPECT_EQ(events[kStarter2Toggle], 3);
    EXPECT_EQ(entries[kStarter2Toggle], 1);
    EXPECT_EQ(events[kGenerator2Toggle], 1);
    for (const nlohmann::json& m : report["mouse"])
        EXPECT_TRUE(m.contains("calls") || m.contains("skipped")) << m.dump();
    EXPECT_TRUE(report["faults"].empty()) << report["faults"].dump();

    // In the last frame the battery and generator 2 lamps are lit.
    int w = 0, h = 0;
    const std::vector<std::uint8_t> rgb = rgbOf(out / frameFile(8), w, h);
    for (int x : {746, 798}) {
        const std::size_t at = (static_cast<std::size_t>(330) * w + x) * 3;
        EXPECT_GT(rgb[at + 1], rgb[at] + 60) << "lamp at x " << x;
    }
    // The built-in picture lies under them: the screen between the display
    // and its strip, the panel's grey in its corner.
    auto colour = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 3;
        return std::array<int, 3>{rgb[at], rgb[at + 1], rgb[at + 2]};
    };
    EXPECT_EQ(colour(100, 228), (std::array<int, 3>{10, 12, 16}));
    EXPECT_EQ(colour(2, 2), (std::array<int, 3>{0x2b, 0x2f, 0x33}));
}

// The summary is written before the files move in: with standard output on
// a full device the run exits 2 and the folder keeps the earlier run's files.
TEST(Run, ASummaryThatCannotBeWrittenCommitsNothing) {
    const fs::path folder = testFolder();
    const fs::path out = folder / "out";
    ASSERT_EQ(run(kPanel, kScenario, out).status, plan::kExitOk);
    const std::set<std::string> earlier = filesIn(out);
    const std::vector<std::uint8_t> report = bytesOf(out / kReportFile);
    const std::string command =
        "'" + binFolder() + "/gaugehost' run '" + testing::writeFile(folder / "t.panel", kPanel) +
        "' '" + testing::writeFile(folder / "t.csv", kScenario) + "' --frames-every 4 --out '" +
        out.string() + "' >/dev/full 2>'" + (folder / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), plan::kExitBadUsage);
    std::ifstream in(folder / "err.txt");
    const std::string err{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(err.ends_with("\ngaugehost run: cannot write to standard output\n")) << err;
    EXPECT_EQ(occurrences(err, "cannot write"), 1u) << err;
    EXPECT_EQ(filesIn(out), earlier) << "the earlier frames stay";
    EXPECT_EQ(bytesOf(out / kReportFile), report);
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"out", "t.panel", "t.csv", "err.txt"}))
        << "no staging left";
}

// The animation goes to its file as the frames come, so a run's peak memory
// does not grow with the frames it stores. Here every frame stores the whole
// panel, a picture of noise (the lamps in two opposite corners change every
// frame): a run that held its frames would grow by at least what the file
// grows. Both runs keep every encoder of the frame files busy, so the frames
// waiting for them are the same few in each.
TEST(Run, PeakMemoryDoesNotGrowWithTheFramesStored) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back: its peak says nothing here";
#endif
    const fs::path folder = testFolder();
    constexpr int kWidth = 400, kHeight = 300;
    {
        cairo_surface_t* noise = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
        std::mt19937 random(729);
        unsigned char* pixels = cairo_image_surface_get_data(noise);
        for (int i = 0; i < cairo_image_surface_get_stride(noise) * kHeight; ++i)
            pixels[i] = static_cast<unsigned char>(random());
        cairo_surface_mark_dirty(noise);
        ASSERT_EQ(cairo_surface_write_to_png(noise, (folder / "noise.png").c_str()),
                  CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(noise);
    }
    const std::string panel = testing::writeFile(
        folder / "noise.panel", "panel 400 300\nbackground noise.png\n"
                                "gauge QT_K729_BattBtn.gau QT_K729_BattBtn 0 0 40 40\n"
                                "gauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 360 260 40 40\n");
    struct Measured {
        long peakKb;
        std::uintmax_t animationBytes;
    };
    auto measure = [&](std::size_t frames) -> Measured {
        std::string text = "fps,10\ndiscrete,364,575\ncolumns,364,575\n";
        for (std::size_t i = 0; i < frames; ++i)
            text += "at," + std::to_string(i / 10.0) + "," + std::to_string(i % 2) + "," +
                    std::to_string(i % 2) + "\n";
        const std::string scenario = testing::writeFile(folder / "noise.csv", text);
        const fs::path out = folder / "out";
        const pid_t child = startQuietly({"run", panel, scenario, "--out", out.string()});
        int status = 0;
        rusage usage{};
        EXPECT_EQ(wait4(child, &status, 0, &usage), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << frames << " frames";
        std::error_code ec;
        const Measured m{usage.ru_maxrss, fs::file_size(out / kAnimationFile, ec)};
        fs::remove_all(out, ec);
        return m;
    };
    const std::size_t busy = 2 * std::max(1u, std::thread::hardware_concurrency()) + 10;
    const Measured few = measure(busy), many = measure(busy + 60);
    const double stored = static_cast<double>(many.animationBytes - few.animationBytes);
    ASSERT_GT(stored, 60 * 300e3) << "each frame stores the whole noisy panel";
    const double grown = (many.peakKb - few.peakKb) * 1024.0;
    EXPECT_LT(grown, stored / 2) << "peak " << few.peakKb << " kB for " << busy << " frames, "
                                 << many.peakKb << " kB for " << busy + 60;
}

TEST(Run, BadOptionsWriteNothing) {
    const fs::path folder = testFolder();
    EXPECT_EQ(run(kPanel, kScenario, folder / "a", 0).status, plan::kExitBadUsage);
    EXPECT_EQ(run(kPanel, kScenario, folder / "b", 1, 0).status, plan::kExitBadUsage);
    EXPECT_EQ(run(kPanel, kScenario, folder / "c", 1, 60).status,
              plan::kExitBadUsage); // 9600 pixels
    testing::writeFile(folder / "file", "");
    const Result r = run(kPanel, kScenario, folder / "file");
    EXPECT_EQ(r.status, plan::kExitBadUsage);
    EXPECT_NE(r.err.find("is a file, not a folder"), std::string::npos) << r.err;
    fs::create_symlink("nowhere", folder / "dangling");
    const struct {
        std::string out, modules;
        std::string error;
    } cases[] = {
        {"", binFolder(), "--out \"\" does not name a folder"},
        {(folder / "dangling").string(), binFolder(), "is a symbolic link to"},
        {(folder / "d").string(), (folder / "none").string(), "/none\": no such folder"},
        {(folder / "d").string(), (folder / "file").string(), "/file\" is a file, not a folder"},
        {(folder / "d").string(), "", "--modules \"\" does not name a folder"},
        {(folder / std::string(300, 'd')).string(), binFolder(), ": file name too long"},
        {"/", binFolder(), "--out \"/\" does not name a folder"},
        {(folder / "file" / "d").string(), binFolder(),
         "cannot make " + (folder / "file").string() + ": Not a directory"},
    };
    for (const auto& c : cases) {
        RunOptions o;
        o.panelText = kPanel;
        o.scenarioText = kScenario;
        o.picture.out = c.out;
        o.picture.modules = c.modules;
        std::ostringstream out, err;
        EXPECT_EQ(runPanel(o, out, err), plan::kExitBadUsage) << c.error;
        EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
        EXPECT_EQ(err.str().find("filesystem"), std::string::npos) << err.str();
    }
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"file", "dangling"}));
}

// A file of the run that cannot take its place: the folder is left exactly
// as it was, not half replaced.
TEST(Run, ATargetThatIsNotAFileLeavesTheFolderAsItWas) {
    const fs::path out = testFolder() / "out";
    fs::create_directories(out / kReportFile);
    testing::writeFile(out / kContactSheetFile, "old sheet");
    testing::writeFile(out / frameFile(0), "old frame");
    const Result r = run(kPanel, kScenario, out);
    EXPECT_EQ(r.status, plan::kExitBadUsage);
    EXPECT_NE(r.err.find("run.json there is a folder, not a regular file"), std::string::npos)
        << r.err;
    EXPECT_EQ(filesIn(out), (std::set<std::string>{kReportFile, kContactSheetFile, frameFile(0)}));
    EXPECT_EQ(bytesOf(out / kContactSheetFile).size(), 9u);
    EXPECT_EQ(bytesOf(out / frameFile(0)).size(), 9u);
    EXPECT_EQ(filesIn(out.parent_path()), std::set<std::string>{"out"}) << "no staging left";
}

// Only frames an earlier run recorded in its run.json are removed: files a
// user put there, and names a run.json could smuggle in, stay.
TEST(Run, RemovesOnlyTheFramesAnEarlierRunRecorded) {
    const fs::path folder = testFolder();
    const fs::path out = folder / "out";
    ASSERT_EQ(run(kPanel, kScenario, out).status, plan::kExitOk);
    testing::writeFile(out / "frame-final.png", "mine");
    testing::writeFile(out / "frame-9999.png", "mine too");
    testing::writeFile(folder / "frame-0000.png", "outside");
    nlohmann::json report = reportOf(out);
    report["written"].push_back({{"file", "../frame-0000.png"}});
    report["written"].push_back({{"file", "frame-final.png"}});
    testing::writeFile(out / kReportFile, report.dump());
    ASSERT_EQ(run(kPanel, kScenario, out, 4).status, plan::kExitOk);
    EXPECT_EQ(filesIn(out), (std::set<std::string>{
                                frameFile(0), frameFile(1), frameFile(2), "frame-final.png",
                                "frame-9999.png", kContactSheetFile, kAnimationFile, kReportFile}));
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"out", "frame-0000.png"}));
}

// A run.json that is not one this program wrote, or names what is no frame
// of a run: nothing of the folder is removed on its word.
TEST(Run, AnEarlierRunJsonThatIsNotARunsRemovesNothing) {
    const struct {
        const char* what;
        std::string report;
        bool removed; // frame-0005.png, which the run does not write
    } cases[] = {
        {"a run's", R"({"written": [{"file": "frame-0005.png"}]})", true},
        {"not JSON", "frames: frame-0005.png", false},
        {"not an object", R"([{"file": "frame-0005.png"}])", false},
        {"no list of files", R"({"frames": [{"file": "frame-0005.png"}]})", false},
        {"the list not a list", R"({"written": {"file": "frame-0005.png"}})", false},
        {"entries not objects", R"({"written": ["frame-0005.png", 5]})", false},
        {"a file not a name", R"({"written": [{"file": 5}, {"frame": 5}]})", false},
        {"names of no frame",
         R"({"written": [{"file": "frame-5.png"}, {"file": "frame-00x5.png"},
            {"file": "Frame-0005.png"}, {"file": "frame-0005.PNG"},
            {"file": "frame-0005.png.old"}, {"file": "picture-0005.png"}]})",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = testFolder() / "out";
        fs::create_directories(out);
        testing::writeFile(out / kReportFile, c.report);
        testing::writeFile(out / "frame-0005.png", "kept?");
        ASSERT_EQ(run(kPanel, kScenario, out, 4).status, plan::kExitOk);
        EXPECT_EQ(fs::exists(out / "frame-0005.png"), !c.removed);
        EXPECT_TRUE(fs::exists(out / frameFile(2)));
    }
}

// Every click is accounted for: carried out, or skipped with the reason, and
// a key event the command model does not know is listed as such.
TEST(Run, EveryMouseActionIsCarriedOutOrSkippedWithTheReason) {
    const fs::path out = testFolder() / "out";
    RunOptions o;
    o.panelText = "panel 160 60\n"
                  "gauge QT_K729_BattBtn.gau QT_K729_BattBtn 10 10 40 40\n"
                  "gauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 60 10 40 40\n"
                  "gauge " +
                  binFolder() +
                  "/test-modules/HostFixtureKinds.gau HostFixtureKinds 110 10 40 40\n";
    o.panelSource = "t.panel";
    o.scenarioText = "fps,10\nduration,1\n"
                     "click,0.1,112,12\n" // the fixture's area that sends event 1
                     "click,0.2,145,45\n" // the fixture, where it has no area
                     "click,0.3,80,30\n"  // the generator's button, failed as it loaded
                     "click,0.4,155,55\n" // beside every gauge
                     "click,0.5,30,30\n"; // the battery's button
    o.scenarioSource = "t.csv";
    o.picture.modules = binFolder();
    o.picture.out = out.string();
    o.progress = false;
    core::ModuleFailure failure;
    failure.slot = 1;
    failure.module = "QT_K729_Gen2Btn.gau";
    failure.step = "its install";
    failure.what = "killed by SIGSEGV (segmentation fault)";
    o.failed = {failure};
    std::ostringstream said, errors;
    ASSERT_EQ(runPanel(o, said, errors), plan::kExitFoundProblems) << errors.str();

    const nlohmann::json mouse = reportOf(out)["mouse"];
    ASSERT_EQ(mouse.size(), 5u) << mouse.dump();
    EXPECT_EQ(mouse[0]["gauge"], "HostFixtureKinds");
    EXPECT_EQ(mouse[0]["at"], nlohmann::json::array({2, 2}));
    EXPECT_EQ(mouse[1]["skipped"], "HostFixtureKinds has no click area there");
    EXPECT_EQ(mouse[2]["skipped"], "QT_K729_Gen2Btn has failed");
    EXPECT_EQ(mouse[2]["gauge"], "QT_K729_Gen2Btn");
    EXPECT_EQ(mouse[3]["skipped"], "no gauge there");
    EXPECT_FALSE(mouse[3].contains("gauge"));
    EXPECT_EQ(mouse[4]["gauge"], "QT_K729_BattBtn");

    const nlohmann::json commands = reportOf(out)["commands"];
    ASSERT_EQ(commands.size(), 2u) << commands.dump();
    EXPECT_EQ(commands[0]["event"], 1);
    EXPECT_EQ(commands[0]["unknown"], true);
    EXPECT_FALSE(commands[0].contains("token"));
    EXPECT_EQ(commands[1]["event"], kBatteryToggle);

    const std::string summary = said.str();
    for (const char* line : {"  mouse: 2 carried out, 3 skipped\n",
                             "    skipped: 0.2 s click at (145, 45) (t.csv:4): HostFixtureKinds "
                             "has no click area there\n",
                             "    skipped: 0.4 s click at (155, 55) (t.csv:6): no gauge there\n",
                             "  commands: 1 carried out, 1 key events the model does not know\n"})
        EXPECT_NE(summary.find(line), std::string::npos) << line << "\nin\n" << summary;
}

// The progress: a bar redrawn in place on a terminal when its percentage
// changes, ending on a new line; a line every tenth of the frames otherwise;
// none when it is not wanted.
TEST(Run, ProgressIsABarOnATerminalAndLinesElsewhere) {
    const std::string scenario = "fps,10\nduration,20\n"; // 201 frames
    auto progressOf = [&](bool terminal, bool progress) {
        RunOptions o;
        o.panelText = kPanel;
        o.panelSource = "t.panel";
        o.scenarioText = scenario;
        o.scenarioSource = "t.csv";
        o.picture.modules = binFolder();
        o.picture.out = (testFolder() / "out").string();
        o.picture.framesEvery = 50;
        o.terminal = terminal;
        o.progress = progress;
        std::ostringstream said, errors;
        EXPECT_EQ(runPanel(o, said, errors), plan::kExitOk) << errors.str();
        std::string shown;
        std::istringstream lines(errors.str());
        for (std::string line; std::getline(lines, line);)
            if (line.find("warning:") == std::string::npos) shown += line + "\n";
        return shown;
    };

    const std::string bar = progressOf(true, true);
    EXPECT_EQ(occurrences(bar, "\n"), 1u) << bar;
    EXPECT_EQ(bar.substr(bar.rfind('\r')),
              "\rgaugehost run: [" + std::string(30, '#') + "] 100%  frame 201/201  20 s\n");
    EXPECT_NE(bar.find("\rgaugehost run: [" + std::string(15, '#') + std::string(15, '.') +
                       "] 51%  frame 103/201  10.2 s"),
              std::string::npos)
        << bar;
    EXPECT_EQ(occurrences(bar, "\r"), 101u) << "once for each percent";

    const std::string lines = progressOf(false, true);
    EXPECT_EQ(occurrences(lines, "\r"), 0u);
    EXPECT_EQ(occurrences(lines, "\n"), 11u) << lines;
    EXPECT_NE(lines.find("gaugehost run: 0% (1/201 frames, 0 s)\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("gaugehost run: 10% (21/201 frames, 2 s)\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("gaugehost run: 100% (201/201 frames, 20 s)\n"), std::string::npos)
        << lines;

    EXPECT_EQ(progressOf(true, false), "");
    EXPECT_EQ(progressOf(false, false), "");
}

// A run tried again after a module failed says again only what the first
// try had not reached: the warnings of the frames before the failure were
// said by then.
TEST(Run, ATryAfterAFailureDoesNotRepeatTheWarningsBeforeIt) {
    const fs::path folder = testFolder();
    RunOptions o;
    // The fixture draws pictures its module lacks: a warning for each.
    o.panelText = "panel 100 50\n"
                  "gauge " +
                  binFolder() +
                  "/test-modules/HostFixtureKinds.gau HostFixtureKinds 0 0 40 40\n"
                  "gauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 50 0 40 40\n";
    o.panelSource = "t.panel";
    o.scenarioText = "fps,10\nduration,1\n";
    o.scenarioSource = "t.csv";
    o.picture.modules = binFolder();
    o.progress = false;
    const std::string missing =
        "gaugehost run: warning: HostFixtureKinds: element 0 (StaticImage): bitmap 10 is missing\n";
    auto errorsOf = [&](const std::vector<core::ModuleFailure>& failed, const char* out) {
        o.failed = failed;
        o.picture.out = (folder / out).string();
        std::ostringstream said, errors;
        EXPECT_EQ(runPanel(o, said, errors),
                  failed.empty() ? plan::kExitOk : plan::kExitFoundProblems)
            << errors.str();
        return errors.str();
    };
    EXPECT_EQ(occurrences(errorsOf({}, "first"), missing), 1u);
    core::ModuleFailure failure;
    failure.slot = 1;
    failure.module = "QT_K729_Gen2Btn.gau";
    failure.step = "its frame";
    failure.what = "killed by SIGSEGV (segmentation fault)";
    for (const auto& [frame, said] : {std::pair{5u, 0u}, {0u, 1u}}) {
        failure.frame = frame;
        EXPECT_EQ(occurrences(errorsOf({failure}, "again"), missing), said)
            << "failed in " << frame;
    }
}

// `--out frames/`: the folder, its staging beside it.
TEST(Run, AnOutputFolderNamedWithATrailingSlashIsThatFolder) {
    const fs::path folder = testFolder();
    ASSERT_EQ(run(kPanel, kScenario, (folder / "frames").string() + "/", 4).status, plan::kExitOk);
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"frames"});
    EXPECT_EQ(filesIn(folder / "frames").size(), 3u + 3u);
}

// A run in a child process whose files may not grow past `limit` bytes, as
// a full disk stops them: what it said on its error output, and its status.
void runUnderALimit(const RunOptions& o, rlim_t limit) {
    std::ostringstream said, errors;
    const int status = [&] {
        const test::FileSizeLimit fileLimit(limit);
        return runPanel(o, said, errors);
    }();
    std::cerr << errors.str() << "said: " << said.str();
    std::exit(status);
}

// A file of the run that cannot be written, whichever it is: the run stops
// with the reason, and neither the output folder nor its staging is left.
// (The panel has no gauges: a module is copied to be loaded, and the copy
// would not fit either.)
TEST(RunDeathTest, AFileThatCannotBeWrittenStopsTheRunAndLeavesNothing) {
    const fs::path folder = testFolder();
    // A background of noise: a frame's file is some 30 kB, the contact
    // sheet, twelve of them, much more.
    cairo_surface_t* noise = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 100);
    std::mt19937 random(729);
    unsigned char* pixels = cairo_image_surface_get_data(noise);
    for (int i = 0; i < cairo_image_surface_get_stride(noise) * 100; ++i)
        pixels[i] = static_cast<unsigned char>(random());
    cairo_surface_mark_dirty(noise);
    ASSERT_EQ(cairo_surface_write_to_png(noise, (folder / "noise.png").c_str()),
              CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(noise);
    const struct {
        rlim_t limit;
        std::string file;
    } cases[] = {{15000, "frame-0000.png"}, {100000, kContactSheetFile}};
    for (const auto& c : cases) {
        RunOptions o;
        o.panelText = "panel 100 100\nbackground noise.png\n";
        o.panelSource = (folder / "noise.panel").string();
        o.scenarioText = "fps,10\nduration,1\n";
        o.scenarioSource = "t.csv";
        o.picture.modules = binFolder();
        o.picture.out = (folder / "out").string();
        o.progress = false;
        EXPECT_EXIT(runUnderALimit(o, c.limit), ::testing::ExitedWithCode(plan::kExitBadUsage),
                    "^gaugehost run: cannot write .*/" + c.file + ": File too large\nsaid: $")
            << c.file;
        EXPECT_EQ(filesIn(folder), std::set<std::string>{"noise.png"}) << c.file;
    }
}

// Interrupted, terminated or hung up, a run leaves no staging behind; one a
// killed run left is removed by the next, one of a running process is not.
// A gauge whose module failed in an earlier try (the watcher reran the
// work): the frames before its failure are drawn as they were, the rest show
// its placeholder, and the run lists the failure.
TEST(Run, AGaugeThatFailedIsAPlaceholderFromItsFrame) {
    const fs::path folder = testFolder();
    ASSERT_EQ(run(kPanel, kScenario, folder / "whole").status, plan::kExitOk);
    core::ModuleFailure failure;
    failure.slot = 1; // the generator's button
    failure.frame = 5;
    failure.module = "QT_K729_Gen2Btn.gau";
    failure.step = "element 1 (Icon), its callback";
    failure.what = "killed by SIGSEGV (segmentation fault)";
    RunOptions o;
    o.panelText = kPanel;
    o.panelSource = "t.panel";
    o.scenarioText = kScenario;
    o.scenarioSource = "t.csv";
    o.picture.modules = binFolder();
    o.picture.out = (folder / "failed").string();
    o.failed = {failure};
    std::ostringstream said, errors;
    ASSERT_EQ(runPanel(o, said, errors), plan::kExitFoundProblems) << errors.str();

    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(bytesOf(folder / "whole" / frameFile(i)) ==
                      bytesOf(folder / "failed" / frameFile(i)),
                  i < 5)
            << "frame " << i;
    const std::string fault = "QT_K729_Gen2Btn: failed: \"QT_K729_Gen2Btn.gau\": element 1 (Icon), "
                              "its callback: killed by SIGSEGV (segmentation fault) in frame 5";
    const nlohmann::json report = reportOf(folder / "failed");
    EXPECT_EQ(report["faults"], nlohmann::json::array({fault}));
    EXPECT_EQ(report["gauges"][1]["failed"], fault.substr(fault.find("failed: ")));
    EXPECT_NE(said.str().find("gauges: 1 drawn, 1 failed (QT_K729_Gen2Btn), 1 not built yet"),
              std::string::npos)
        << said.str();
    EXPECT_EQ(occurrences(errors.str(), "not built yet"), 0u) << "said by the first try";

    // Failed as it was opened: a placeholder from the first frame, not a gauge not built.
    failure.frame.reset();
    o.failed = {failure};
    o.picture.out = (folder / "at-load").string();
    said.str("");
    ASSERT_EQ(runPanel(o, said, errors), plan::kExitFoundProblems);
    for (std::size_t i : {5, 10})
        EXPECT_EQ(bytesOf(folder / "at-load" / frameFile(i)),
                  bytesOf(folder / "failed" / frameFile(i)));
}

// The program watches the modules: one that crashes or hangs mid-run is
// dropped from the frame it failed in, and the run goes on without it.
TEST(Run, AGaugeThatCrashesOrHangsMidRunIsDroppedAndTheRunGoesOn) {
    const fs::path folder = testFolder();
    const std::string module = binFolder() + "/test-modules/Misbehaving.gau";
    const std::string panel = testing::writeFile(
        folder / "p.panel", "panel 100 50\ngauge " + module +
                                " Misbehaving 0 0 40 40\n"
                                "gauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 50 0 40 40\n");
    struct {
        const char* misdeed;
        const char* what;
    } const cases[] = {{"1", "killed by SIGSEGV (segmentation fault)"},
                       {"2", "did not return within 100 ms"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string scenario = testing::writeFile(
            folder / "s.csv", std::string("fps,10\nduration,1\ndiscrete,900\ncolumns,900\n"
                                          "at,0,0\nat,0.5,") +
                                  c.misdeed + "\n");
        const fs::path out = folder / (std::string("out-") + c.misdeed);
        const std::string command = "'" + binFolder() + "/gaugehost' run '" + panel + "' '" +
                                    scenario + "' --modules '" + binFolder() +
                                    "' --call-limit 100 --out '" + out.string() +
                                    "' >/dev/null 2>'" + (folder / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), plan::kExitFoundProblems);
        std::ifstream in(folder / "err.txt");
        const std::string err{std::istreambuf_iterator<char>(in), {}};
        const std::string failure =
            quotedName(module) + ": element 1 (Icon), its callback: " + c.what + " in frame 5";
        EXPECT_NE(err.find("gaugehost run: " + failure +
                           "; starting again, with that gauge a placeholder from that frame\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(reportOf(out)["gauges"][0]["failed"], "failed: " + failure);
        EXPECT_EQ(filesIn(out).size(), 11u + 3u);
        for (const std::string& name : filesIn(folder))
            EXPECT_FALSE(name.starts_with(".")) << "a staging left: " << name;
    }
}

TEST(Run, StagingsGoWithASignalOrWithTheNextRun) {
    const fs::path folder = testFolder();
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const fs::path out = folder / ("demo-" + std::to_string(signal));
        const pid_t child = startQuietly({"demo", "--out", out.string()});
        // The work runs in a child of the program, whose id names the staging.
        const std::string prefix = "." + out.filename().string() + ".partial-";
        auto stagingNow = [&] {
            for (const std::string& name : filesIn(folder))
                if (name.starts_with(prefix)) return folder / name;
            return folder / prefix;
        };
        fs::path staging = stagingNow();
        // Wait until frames are being written into the staging.
        for (int i = 0; i < 3000 && filesIn(staging).size() < 2; ++i, staging = stagingNow())
            usleep(2000);
        EXPECT_GE(filesIn(staging).size(), 2u) << signal;
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_EQ(filesIn(folder).count(staging.filename().string()), 0u) << signal;
        EXPECT_FALSE(fs::exists(out)) << signal;
    }

    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string stale = ".out.partial-" + std::to_string(ended);
    const std::string living = ".out.partial-" + std::to_string(getppid());
    for (const std::string& name : {stale, living}) {
        fs::create_directories(folder / name);
        testing::writeFile(folder / name / frameFile(0), "staged");
    }
    ASSERT_EQ(run(kPanel, kScenario, folder / "out", 10).status, plan::kExitOk);
    EXPECT_FALSE(fs::exists(folder / stale));
    EXPECT_TRUE(fs::exists(folder / living / frameFile(0)));
}

// What a file holds is quoted in messages with its NUL and control bytes
// escaped, not sent to the terminal as they are.
TEST(Run, MessagesEscapeNulAndControlBytes) {
    const fs::path folder = testFolder();
    constexpr char kText[] = "panel 10 10\npa\0n\x1B[2Jel 1\n";
    const std::string panel =
        testing::writeFile(folder / "nul.panel", std::string(kText, sizeof kText - 1));
    const std::string scenario = testing::writeFile(folder / "s.csv", "fps,10\n");
    const std::string command = "'" + binFolder() + "/gaugehost' run '" + panel + "' '" + scenario +
                                "' --out '" + (folder / "out").string() + "' 2>'" +
                                (folder / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream in(folder / "err.txt", std::ios::binary);
    const std::string err{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(err, "gaugehost run: " + panel +
                       ":2: unknown statement \"pa\\x00n\\x1B[2Jel\" (expected panel, background "
                       "or gauge)\n");
}

} // namespace
} // namespace k729::panel
