// The render and inspect commands, run as a user runs them: their pictures,
// their listings, their exit statuses and what they leave on disk.
#include <cairo.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.h"

namespace k729::commands {
namespace {

namespace fs = std::filesystem;
using test::contents;
using test::filesIn;
using test::gaugePath;
using test::runGaugehost;
using test::testModulePath;
using Json = nlohmann::ordered_json;

// kFixture is a test module that lacks some bitmaps; kGen2 is a built gauge whose background is 40
// by 40, the size the picture tests expect.
const std::string kFixture = testModulePath("ViewFixture");
const std::string kGen2 = gaugePath("QT_K729_Gen2Btn");

// A fresh empty folder for one test's files.
fs::path scratch(const std::string& name) {
    // The process id in the path keeps concurrent runs of the test program apart, and removing the
    // folder first clears what an earlier run of the same test left.
    const fs::path folder =
        fs::temp_directory_path() / ("k729-view-tests-" + std::to_string(::getpid())) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A decoded PNG as cairo hands it over, for comparing pixels.
struct Png {
    int width = 0, height = 0;
    // Each word holds alpha in its top byte, then red, green and blue: 0xFF123456 is opaque with
    // red 0x12, green 0x34 and blue 0x56.
    std::vector<std::uint32_t> pixels; // premultiplied ARGB, as cairo keeps them

    // Row-major lookup with no bounds check; callers keep x below width and y below height.
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A file cairo cannot read yields a 0 by 0 picture with no pixels, so size checks fail with a
// number to show.
Png readPng(const fs::path& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    Png png;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        png.width = cairo_image_surface_get_width(s);
        png.height = cairo_image_surface_get_height(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x) {
                std::uint32_t v;
                // Rows start a stride apart, which can exceed four bytes a pixel times the width;
                // memcpy reads each word without needing alignment.
                std::memcpy(&v, data + y * cairo_image_surface_get_stride(s) + 4 * x, 4);
                png.pixels.push_back(v);
            }
    }
    // Destroyed on both paths, since cairo hands back an error surface rather than null when
    // reading fails.
    cairo_surface_destroy(s);
    return png;
}

// Opaque magenta in that layout: alpha, red and blue full, green zero.
constexpr std::uint32_t kMagenta = 0xFFFF00FF;

// True only when the text's one newline is its last character: "a" plus a newline passes, "a"
// alone and two lines do not.
bool oneLine(const std::string& text) {
    return !text.empty() && text.find('\n') == text.size() - 1;
}

// A command line refused: exit 2, one line naming the fault, nothing written
// to standard output.
struct RefusedCase {
    // Names the case in failure messages.
    const char* what;
    std::vector<std::string> arguments;
    std::string message; // part of the one-line error
};

void expectRefused(const RefusedCase& c) {
    const test::ProgramResult result = runGaugehost(c.arguments);
    EXPECT_EQ(result.status, 2) << c.what << ": " << result.err;
    EXPECT_TRUE(oneLine(result.err)) << c.what << ": " << result.err;
    // The message need only appear somewhere within the line.
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
    // A refusal prints nothing to standard output, not even part of a listing.
    EXPECT_EQ(result.out, "") << c.what;
}

// On every error nothing is written: not the picture, not a temporary file,
// and a picture already there stays as it was.
TEST(RenderProgram, ErrorsWriteNothingAndExitTwo) {
    // Besides the old picture, the folder holds a subfolder, a pipe and a dangling link, each an
    // output target the command must refuse.
    const fs::path folder = scratch("errors");
    const std::string kept = (folder / "kept.png").string();
    // The kept file holds text rather than a picture, so any replacement would show in its
    // contents.
    std::ofstream(kept) << "the old picture";
    fs::create_directory(folder / "a-folder");
    using Case = RefusedCase;
    const std::string missing = (folder / "no-such-folder" / "out.png").string();
    // What is not a regular file is never replaced, nor read as a module.
    const std::string fifo = (folder / "fifo.png").string();
    // A named pipe the command must refuse as an output; the test stops if one cannot be made.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A relative link target, resolved against the folder, that does not exist.
    fs::create_symlink("no-such-folder/out.png", folder / "dangling.png");
    const std::string dangling = (folder / "dangling.png").string();
    // Usage, module and output faults alike end with exit 2; holds of 100000 and 1 area calls make
    // 100001, one over the limit.
    const Case cases[] = {
        {"no --out", {"render", kGen2}, "--out"},
        {"scale 0",
         {"render", kGen2, "--out", kept, "--scale", "0"},
         "--scale 0: expected a whole number from 1 to 64"},
        {"scale too large",
         {"render", kGen2, "--out", kept, "--scale", "65"},
         "--scale 65: expected a whole number from 1 to 64"},
        {"flag with a value",
         {"render", kGen2, "--out", kept, "--night=0"},
         "--night takes no value"},
        {"holds beyond the limit",
         {"render", kGen2, "--out", kept, "--hold", "5,5,100000", "--hold", "5,5,1"},
         "--hold 5,5,1: the holds make 100001 area calls in all, more than 100000"},
        {"scale not a number", {"render", kGen2, "--out", kept, "--scale", "2x"}, "--scale 2x"},
        {"background without #",
         {"render", kGen2, "--out", kept, "--background", "123456"},
         "--background 123456: expected a colour #RRGGBB"},
        {"background not hex",
         {"render", kGen2, "--out", kept, "--background", "#12345g"},
         "--background #12345g: expected a colour #RRGGBB"},
        {"negative scale", {"render", kGen2, "--out", kept, "--scale=-1"}, "--scale -1"},
        {"bad step", {"render", kGen2, "--out", kept, "--set", "575"}, "--set 575"},
        {"bad click", {"render", kGen2, "--out", kept, "--click", "1"}, "--click 1"},
        {"no module", {"render", (folder / "none.gau").string(), "--out", kept}, "none.gau"},
        {"not a module", {"render", kept, "--out", (folder / "x.png").string()}, "kept.png"},
        {"folder missing", {"render", kGen2, "--out", missing}, "cannot write"},
        {"out is a folder",
         {"render", kGen2, "--out", (folder / "a-folder").string()},
         "cannot write"},
        {"out names no file", {"render", kGen2, "--out", (folder / "").string()}, "names no file"},
        {"out is a FIFO", {"render", kGen2, "--out", fifo}, "it is a FIFO, not a regular file"},
        {"out is a dangling link", {"render", kGen2, "--out", dangling}, "which does not exist"},
        {"module is a FIFO",
         {"render", test::temporaryFifo("module.fifo"), "--out", kept},
         "not a file (a FIFO)"},
        {"module is a folder",
         {"render", (folder / "a-folder").string(), "--out", kept},
         "not a file (a folder)"},
        {"module cut short",
         {"render", test::truncatedCopy("cut.gau", kGen2, 4096), "--out", kept},
         "not a loadable module (malformed ELF file"},
    };
    // After each case the folder is exactly as set up: no new picture, no temporary, the pipe
    // still a pipe, the subfolder still empty, the old file unchanged.
    for (const Case& c : cases) {
        expectRefused(c);
        EXPECT_EQ(filesIn(folder),
                  (std::set<std::string>{"kept.png", "a-folder", "fifo.png", "dangling.png"}))
            << c.what;
        EXPECT_TRUE(fs::is_fifo(fifo)) << c.what;
        EXPECT_TRUE(fs::is_empty(folder / "a-folder")) << c.what;
        EXPECT_EQ(contents(kept), "the old picture") << c.what;
    }
}

TEST(RenderProgram, PictureHasTheBackgroundSizeTimesTheScaleAndReplacesTheOldOne) {
    const fs::path folder = scratch("sizes");
    const fs::path out = folder / "gen2.png";
    std::ofstream(out) << "an older picture";
    // Scale 1 replaces the text file and scale 3 then replaces that picture, both at the same
    // path.
    for (int scale : {1, 3}) {
        const test::ProgramResult result =
            runGaugehost({"render", kGen2, "--set", "575=1", "--out", out.string(), "--scale",
                          std::to_string(scale)});
        ASSERT_EQ(result.status, 0) << result.err;
        // A clean render is silent on both streams.
        EXPECT_EQ(result.out + result.err, "");
        const Png png = readPng(out);
        // The 40 by 40 background at scales 1 and 3 gives 40 and 120 pixels a side.
        EXPECT_EQ(png.width, 40 * scale);
        EXPECT_EQ(png.height, 40 * scale);
        EXPECT_EQ(filesIn(folder), std::set<std::string>{"gen2.png"}) << "no temporary left";
    }
}

// Standard output on a full device: the listing is checked before the
// picture is replaced, so a listing lost leaves the older picture (exit 2),
// and a render that prints nothing writes its picture.
TEST(RenderProgram, AListingThatCannotBeWrittenReplacesNothing) {
    const fs::path folder = scratch("full");
    const fs::path out = folder / "gen2.png", err = scratch("full-err") / "err.txt";
    // Each case: the extra options, the exit status and error text expected, and whether the
    // picture is replaced.
    const struct {
        const char* what;
        std::string options;
        int status;
        const char* said;
        bool replaced;
    } cases[] = {
        {"areas listed", "--areas", 2, "gaugehost render: cannot write to standard output\n",
         false},
        {"nothing listed", "", 0, "", true},
    };
    for (const auto& c : cases) {
        std::ofstream(out) << "the old picture";
        // Standard output goes to /dev/full, where every write fails, and the error stream to a
        // file for comparison.
        const std::string line = "'" + test::programPath() + "' render '" + kGen2 + "' --out '" +
                                 out.string() + "' " + c.options + " >/dev/full 2>'" +
                                 err.string() + "'";
        // std::system returns a wait status, which WIFEXITED and WEXITSTATUS decode into the exit
        // code.
        const int status = std::system(line.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.what;
        EXPECT_EQ(contents(err), c.said) << c.what;
        // A replaced file decodes as the 40-pixel picture; a kept one still holds its text.
        if (c.replaced)
            EXPECT_EQ(readPng(out).width, 40) << c.what;
        else
            EXPECT_EQ(contents(out), "the old picture") << c.what;
        // Only the picture is in the folder, so the write left no staging file behind.
        EXPECT_EQ(filesIn(folder), std::set<std::string>{"gen2.png"}) << c.what << ": no staging";
    }
}

// The background shows where the gauge is transparent, and only there.
TEST(RenderProgram, BackgroundFillsTheTransparentPixels) {
    const fs::path folder = scratch("background");
    const fs::path plain = folder / "plain.png", on = folder / "on.png";
    // The same render with and without a background, compared pixel by pixel below.
    ASSERT_EQ(runGaugehost({"render", kGen2, "--out", plain.string()}).status, 0);
    const test::ProgramResult result =
        runGaugehost({"render", kGen2, "--out", on.string(), "--background", "#123456"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Png without = readPng(plain), with = readPng(on);
    ASSERT_EQ(without.pixels.size(), with.pixels.size());
    int filled = 0;
    for (std::size_t i = 0; i < with.pixels.size(); ++i) {
        // Opaque pixels must be untouched and fully transparent ones must become the opaque
        // background; partly transparent pixels are left unchecked.
        if ((without.pixels[i] >> 24) == 0xFF) {
            EXPECT_EQ(with.pixels[i], without.pixels[i]) << i;
        } else if ((without.pixels[i] >> 24) == 0) {
            // 0xFF123456 is #123456 at full alpha in the premultiplied layout.
            EXPECT_EQ(with.pixels[i], 0xFF123456u) << i;
            ++filled;
        }
    }
    EXPECT_GT(filled, 100) << "the button's face has transparent black above its lamp";
}

// Steps run as probe runs them: a click the host answers changes nothing on
// its own, a set variable lights the lamp, a hidden-flag-free label shows.
TEST(RenderProgram, StepsDecideWhatIsDrawn) {
    const fs::path folder = scratch("steps");
    // Each render must exit 0; the lambda returns the decoded picture for comparison.
    auto render = [&](const std::string& name, std::vector<std::string> steps) {
        std::vector<std::string> arguments = {"render", kGen2, "--out", (folder / name).string()};
        arguments.insert(arguments.end(), steps.begin(), steps.end());
        const test::ProgramResult result = runGaugehost(arguments);
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        return readPng(folder / name);
    };
    const Png dark = render("dark.png", {});
    const Png clicked = render("clicked.png", {"--click", "5,30"});
    const Png lit = render("lit.png", {"--set", "575=1"});
    // The lamp is lit in the first frame and dark in the second, and the picture equals the dark
    // one: only the state after the last step is drawn.
    const Png litThenDark =
        render("again.png", {"--set", "575=1", "--frame", "--set", "575=0", "--frame"});
    // 1600 pixels is the 40 by 40 gauge at scale 1.
    ASSERT_EQ(dark.pixels.size(), 1600u);
    EXPECT_EQ(clicked.pixels, dark.pixels);
    EXPECT_NE(lit.pixels, dark.pixels);
    EXPECT_EQ(litThenDark.pixels, dark.pixels);
    // The lamp window (under the label) is green when lit, grey when dark.
    const std::uint32_t litPixel = lit.at(20, 32), darkPixel = dark.at(20, 32);
    // Bits 8 to 15 hold green and 16 to 23 red, so the lit lamp pixel must be greener than it is
    // red.
    EXPECT_GT((litPixel >> 8) & 0xFF, (litPixel >> 16) & 0xFF) << std::hex << litPixel;
    // A dark pixel has red and green within 8 of each other, as a grey such as 0xFF808080 does
    // with both at 0x80.
    EXPECT_LT(std::abs(static_cast<int>((darkPixel >> 8) & 0xFF) -
                       static_cast<int>((darkPixel >> 16) & 0xFF)),
              8)
        << std::hex << darkPixel;
}

// A bitmap the module lacks: the picture is written without it, each one is
// named on the error output, and the status is 1.
TEST(RenderProgram, MissingBitmapsAreReportedButThePictureIsWritten) {
    const fs::path out = scratch("missing") / "fixture.png";
    const test::ProgramResult result =
        runGaugehost({"render", kFixture, "--out", out.string(), "--set", "205=1"});
    // Missing bitmaps alone set status 1; standard output stays empty without --areas.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // Each missing bitmap gets its own line naming the element's index and kind.
    for (const char* line : {"gaugehost render: element 1 (Icon): bitmap 111 is missing; image 0 "
                             "shows instead\n",
                             "gaugehost render: element 2 (MovingImage): bitmap 121 is missing\n",
                             "gaugehost render: element 5 (Slider): bitmap 150 is missing\n"})
        EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
    // The picture is still written despite exit 1.
    const Png png = readPng(out);
    // The fixture's background bitmap is 24 by 16.
    EXPECT_EQ(png.width, 24);
    EXPECT_EQ(png.height, 16);
    // The background bitmap's colour at the corner, and the icon's first image drawn over it at
    // (1, 1).
    EXPECT_EQ(png.at(0, 0), 0xFF2850A0u) << "the background";
    EXPECT_EQ(png.at(1, 1), 0xFF00C800u) << "the icon's image 0";
}

// Each area's outline runs along the inside of its box, scaled; the pixels
// just outside it are the gauge's. The listing names the tooltip and areas.
TEST(RenderProgram, AreasAreOutlinedAndListed) {
    const fs::path folder = scratch("areas");
    // A render without --areas gives the pixels the outline must leave alone.
    const test::ProgramResult plain = runGaugehost(
        {"render", kFixture, "--out", (folder / "plain.png").string(), "--scale", "3"});
    const test::ProgramResult areas = runGaugehost(
        {"render", kFixture, "--out", (folder / "areas.png").string(), "--scale", "3", "--areas"});
    EXPECT_EQ(areas.status, 1) << "the fixture lacks bitmaps";
    // Boxes are listed in gauge units; the areas keep their mouse-list indices 2 and 3, and
    // 0x20200000 is the 538968064 the JSON listing shows.
    EXPECT_EQ(areas.out, "tooltip: View fixture\n"
                         "area 2: box (2, 3, 8, 5), cursor 2, flags 0x20200000\n"
                         "area 3: box (12, 3, 8, 5), cursor 1, flags 0x20200000\n");
    EXPECT_EQ(plain.out, "") << "the listing comes with --areas only";
    const Png without = readPng(folder / "plain.png"), with = readPng(folder / "areas.png");
    // 24 gauge pixels at scale 3.
    ASSERT_EQ(with.width, 72);
    ASSERT_EQ(without.width, 72);
    // Area 2 spans device pixels 6..29 across and 9..23 down; area 3 36..59.
    struct Edge {
        int x, y;
        bool outline;
    };
    // Box (2, 3, 8, 5) at scale 3 starts at device (6, 9) and runs 24 by 15, ending at 29 and 23,
    // and area 3's x of 12 gives 36 to 59; each outline pixel has a neighbour just outside that
    // must match the plain render, (20, 16) lies inside area 2 away from its edges, and (35, 12)
    // in the gap between the areas.
    const Edge edges[] = {
        {6, 20, true},   {5, 20, false}, {29, 15, true},  {30, 15, false}, {15, 9, true},
        {15, 8, false},  {15, 23, true}, {15, 24, false}, {36, 12, true},  {59, 12, true},
        {60, 12, false}, {45, 23, true}, {45, 24, false}, {20, 16, false}, {35, 12, false},
    };
    for (const Edge& e : edges) {
        if (e.outline) {
            EXPECT_EQ(with.at(e.x, e.y), kMagenta) << e.x << "," << e.y;
        } else {
            EXPECT_EQ(with.at(e.x, e.y), without.at(e.x, e.y)) << e.x << "," << e.y;
            // Comparing with the plain render alone would pass if the gauge itself were magenta
            // there.
            EXPECT_NE(with.at(e.x, e.y), kMagenta) << e.x << "," << e.y;
        }
    }
    // The cursor code: "2" in a 3 x 5 font on a dark backing inside the corner.
    EXPECT_EQ(with.at(8, 11), kMagenta) << "top bar of the 2";
    EXPECT_NE(with.at(8, 12), kMagenta) << "the 2's open left side";
}

TEST(InspectProgram, ListsTheRecordsOfABuiltGauge) {
    // A built gauge with all its bitmaps: exit 0 and nothing on the error stream.
    const test::ProgramResult result = runGaugehost({"inspect", kGen2});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Each block is searched as a substring, so other lines may lie between blocks, while the
    // indentation inside a block must match exactly.
    for (const char* line :
         {"gauge: \"QT_K729_Gen2Btn\"\n",
          "module: id 19, version 0x800, flags 0x0, priority 0, init yes, deinit yes, gauges 1\n",
          "header: version 0x320, size 100, host flags 0x0, root cell yes, mouse list yes, "
          "service handler yes\n",
          "elements, in drawing order (3):\n",
          "  0  StaticImage at (0, 0), centre (0, 0), draw flags 0x83\n"
          "      bitmap 5120 (picture)\n",
          "    Icon at (0, 0), centre (0, 0), draw flags 0x83\n"
          "        bitmaps 4608 (image 0), 4609 (image 1)\n"
          "        source 575, switch mode 3, images 2, callback yes\n",
          "StringElement at (2, 6), centre (0, 0), draw flags 0x83\n"
          "          no bitmap\n"
          "          sources 0, 0, 0; box 40x19; callback yes\n"
          "          colours fore 0xFFFFFF, back 0xC08000, hilite 0xC08000; font \"Times New "
          "Roman\", weight 600, charset 1; options 0x4240\n",
          "mouse list (5 entries):\n"
          "  0  parent         box (0, 0, 0, 0), cursor -1, help 0, flags 0x0, event 0, target "
          "no, data no\n"
          "  1  tooltip        box (0, 0, 0, 0), cursor -1, help 0, flags 0x0, event 0, text "
          "\"Generator 2 Button\", data yes\n"
          "  2  child          box (1, 0, 40, 39), cursor 5, help 0, flags 0x20000000, event 0, "
          "function yes, data no\n"
          "  3  end of parent  box (0, 0, 0, 0), cursor -1, help 0, flags 0x0, event 0, target "
          "no, data no\n"
          "  4  end of list    box (0, 0, 0, 0), cursor -1, help 0, flags 0x0, event 0, target "
          "no, data no\n"
          "tooltip: \"Generator 2 Button\"\n"
          "bitmap resources (3):\n"
          "  4608  40x40, 8 bits per pixel, 256 colours, 2664 bytes, language 1033\n"
          "  4609  40x40, 8 bits per pixel, 256 colours, 2664 bytes, language 1033\n"
          "  5120  40x40, 8 bits per pixel, 256 colours, 2664 bytes, language 1033\n"
          "missing bitmaps: none\n"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\nin:\n" << result.out;
    // rfind from position 0 can match only at the start, so this checks that the output opens with
    // the file line.
    EXPECT_EQ(result.out.rfind("file: " + kGen2 + " (ELF ", 0), 0u) << result.out;
}

// The display's four icons declare two images but only ever show the first,
// and the module carries only that one: inspect names exactly those four.
TEST(InspectProgram, DisplayLacksOnlyTheSecondImagesOfItsIcons) {
    const test::ProgramResult result = runGaugehost({"inspect", gaugePath("QT_K729_PFD")});
    EXPECT_EQ(result.status, 1) << result.err;
    for (const char* line : {"elements, in drawing order (31):\n",
                             "source 80, callback yes, 9 nonlinearity points\n"
                             "            (88, 45) at 0\n"
                             "            (98, 45) at 10\n"
                             "            (109, 48) at 20\n"
                             "            (118, 51) at 30\n"
                             "            (129, 60) at 60\n"
                             "            (79, 45) at -10\n",
                             "bitmap resources (18):\n",
                             "missing bitmaps (4):\n"
                             "  9217  image 1 of element 5 (Icon)\n"
                             "  10241  image 1 of element 7 (Icon)\n"
                             "  5121  image 1 of element 9 (Icon)\n"
                             "  12289  image 1 of element 11 (Icon)\n",
                             "tooltip: \"Multi function display\"\n"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\nin:\n" << result.out;
}

TEST(InspectProgram, JsonCarriesEveryKindsFieldsAndTheMissingBitmaps) {
    const test::ProgramResult result = runGaugehost({"inspect", "--json", kFixture});
    EXPECT_EQ(result.status, 1) << "bitmaps are missing";
    EXPECT_EQ(result.err, "");
    // The JSON is printed compact, on one line.
    ASSERT_TRUE(oneLine(result.out)) << result.out;
    const Json j = Json::parse(result.out);
    EXPECT_EQ(j["gauge"], "ViewFixture");
    EXPECT_EQ(j["loaded"], true);
    EXPECT_EQ(j["resources"], true);
    const Json& e = j["elements"];
    // The fixture has one element of each of the seven kinds, in drawing order.
    ASSERT_EQ(e.size(), 7u);
    std::vector<std::string> kinds;
    for (const Json& element : e)
        kinds.push_back(element["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"StaticImage", "Icon", "MovingImage", "Needle",
                                               "Sprite", "Slider", "StringElement"}));
    // Each bitmap entry carries its id, its role and whether the module holds it.
    EXPECT_EQ(e[1]["bitmaps"].dump(), R"([{"id":110,"role":"image 0","present":true},)"
                                      R"({"id":111,"role":"image 1","present":false}])");
    EXPECT_EQ(e[2]["minY"], -1.5);
    EXPECT_EQ(e[2]["sourceY"], 204);
    EXPECT_EQ(e[3]["centre"].dump(), "[0,1]");
    EXPECT_EQ(e[3]["nonlinearity"].dump(), R"([{"x":20,"y":8,"value":0},{"x":14,"y":2,"value":1},)"
                                           R"({"x":8,"y":8,"value":2.5}])");
    EXPECT_EQ(e[3]["callback"], false);
    EXPECT_EQ(e[4]["bitmaps"].dump(), R"([{"id":140,"role":"texture","present":true},)"
                                      R"({"id":141,"role":"mask","present":true}])");
    EXPECT_EQ(e[4]["scaleRot"], 90);
    EXPECT_EQ(e[4]["textureScale"].dump(), "[1,1]");
    EXPECT_EQ(e[5]["scaleX"], 0.5);
    EXPECT_EQ(e[6]["bitmaps"].dump(), "[]");
    EXPECT_EQ(e[6]["font"], "Courier New");
    EXPECT_EQ(e[6]["box"].dump(), "[10,6]");
    EXPECT_EQ(e[6]["depth"], 6);
    EXPECT_EQ(e[6]["parent"], 5);
    // The same three missing bitmaps as the text listing, each with its element and role.
    EXPECT_EQ(j["missingBitmaps"].dump(),
              R"([{"bitmap":111,"element":1,"kind":"Icon","role":"image 1"},)"
              R"({"bitmap":121,"element":2,"kind":"MovingImage","role":"mask"},)"
              R"({"bitmap":150,"element":5,"kind":"Slider","role":"picture"}])");
    EXPECT_EQ(j["mouseList"].size(), 6u);
    // Entry 3 is the second area of the render listing; its flags 538968064 are the 0x20200000
    // printed there.
    EXPECT_EQ(j["mouseList"][3].dump(),
              R"({"index":3,"kind":"child","box":[12,3,8,5],"cursor":1,"helpId":0,)"
              R"("flags":538968064,"eventId":0,"function":true,"data":false})");
    EXPECT_EQ(j["tooltip"], "View fixture");
    ASSERT_EQ(j["bitmaps"].size(), 6u);
    // Bitmap 100 is the 24 by 16 background the fixture renders at.
    EXPECT_EQ(j["bitmaps"][0].dump(), R"({"id":100,"width":24,"height":16,"bitsPerPixel":8,)"
                                      R"("colours":2,"bytes":432,"language":1033})");
    // No errors, yet status 1: missing bitmaps alone are enough.
    EXPECT_EQ(j["errors"].dump(), "[]");
}

TEST(InspectProgram, TextFlagsMissingBitmapsWhereTheyAreNamedAndInASummary) {
    const test::ProgramResult result = runGaugehost({"inspect", kFixture});
    EXPECT_EQ(result.status, 1);
    // An element's bitmap line ends in MISSING when one of its bitmaps is absent, and the summary
    // repeats them.
    for (const char* line :
         {"bitmaps 110 (image 0), 111 (image 1) MISSING\n",
          "bitmaps 120 (picture), 121 (mask) MISSING\n", "bitmap 150 (picture) MISSING\n",
          "missing bitmaps (3):\n"
          "  111  image 1 of element 1 (Icon)\n"
          "  121  mask of element 2 (MovingImage)\n"
          "  150  picture of element 5 (Slider)\n"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\nin:\n" << result.out;
}

// A module without a resource section carries no bitmaps: every one is missing.
TEST(InspectProgram, ModuleWithoutResourcesMissesEveryBitmap) {
    const test::ProgramResult result =
        runGaugehost({"inspect", "--json", testModulePath("HostFixtureKinds")});
    EXPECT_EQ(result.status, 1);
    const Json j = Json::parse(result.out);
    EXPECT_EQ(j["resources"], false);
    std::vector<std::int64_t> missing;
    for (const Json& m : j["missingBitmaps"])
        missing.push_back(m["bitmap"]);
    // The list is not reduced to distinct ids: 14 and 15 each appear twice.
    EXPECT_EQ(missing, (std::vector<std::int64_t>{10, 11, 12, 13, 14, 14, 15, 15, 16}));
}

// Faults in what the module hands the host are listed, and the walk stops at
// a tree that does not end.
TEST(InspectProgram, FaultyRecordsAreListedAsErrorsWithStatusOne) {
    const struct {
        const char* module;
        std::size_t elements;
        const char* error;
    } cases[] = {
        {"HostFixtureCycle", 3,
         "element tree has a cycle: the child list of element 2 leads back to an element above "
         "it"},
        {"HostFixtureDeep", 33, "element tree deeper than 32 levels"},
        {"HostFixtureFaulty", 2, "host entry 47: unexpected call"},
    };
    for (const auto& c : cases) {
        const test::ProgramResult result =
            runGaugehost({"inspect", "--json", testModulePath(c.module)});
        // Faulty records make status 1, not 2, and the JSON is still printed.
        EXPECT_EQ(result.status, 1) << c.module;
        const Json j = Json::parse(result.out);
        EXPECT_EQ(j["elements"].size(), c.elements) << c.module;
        // Exactly one error, the one named.
        EXPECT_EQ(j["errors"], Json::array({c.error})) << c.module;
    }
}

TEST(InspectProgram, BadFilesAndModulesGiveOneLineAndStatusTwo) {
    const fs::path folder = scratch("inspect");
    std::ofstream(folder / "text.gau") << "not a module";
    // Split so the hex escape takes only 7F; in one literal the E would join the escape. The file
    // is just the four-byte ELF magic.
    std::ofstream(folder / "short.gau") << "\x7F"
                                           "ELF";
    fs::create_directory(folder / "folder.gau");
    const std::pair<std::string, const char*> cases[] = {
        {(folder / "none.gau").string(), "cannot open the file (No such file"},
        {(folder / "folder.gau").string(), "not a file (a folder)"},
        {test::temporaryFifo("inspect.fifo"), "not a file (a FIFO)"},
        {test::truncatedCopy("cut.gau", kGen2, 4096), "malformed ELF file"},
        {(folder / "text.gau").string(), "not a module file"},
        {(folder / "short.gau").string(), "malformed ELF file"},
        {testModulePath("MalformedBadId"), "Linkage has id"},
    };
    // Every bad file ends with exit 2, nothing on standard output and one line naming the cause.
    for (const auto& [path, message] : cases) {
        const test::ProgramResult result = runGaugehost({"inspect", path});
        EXPECT_EQ(result.status, 2) << path;
        EXPECT_EQ(result.out, "") << path;
        EXPECT_TRUE(oneLine(result.err)) << path << ": " << result.err;
        EXPECT_NE(result.err.find(message), std::string::npos) << path << ": " << result.err;
    }
}

// A bitmap the renderer cannot draw, judged alike by both: render draws the
// rest of the picture and names it (status 1), inspect lists it as a fault.
TEST(InspectProgram, AgreesWithRenderOnABitmapThatCannotBeDrawn) {
    const fs::path folder = scratch("bad-bitmap");
    const std::string gen2 = contents(kGen2);
    // The first bitmap: a 40-byte header, one plane, 8 bits per pixel.
    std::size_t header = 0;
    // Searches for a 40-byte bitmap info header: its size field 40 little-endian, then at offset
    // 12 one plane and 8 bits per pixel as two 16-bit fields; the bound keeps both comparisons
    // inside the file.
    for (; header + 16 <= gen2.size(); ++header)
        if (gen2.compare(header, 4, std::string("\x28\0\0\0", 4)) == 0 &&
            gen2.compare(header + 12, 4, std::string("\x01\0\x08\0", 4)) == 0)
            break;
    // The loop ends with header + 16 past the end only when no header was found.
    ASSERT_LT(header + 16, gen2.size());
    // Offsets within the header: 0 its size, 14 bits per pixel, 16 compression, 32 the count of
    // colours used; each change makes that bitmap undrawable.
    const struct {
        std::size_t at;
        std::string bytes; // written there
        const char* problem;
    } cases[] = {
        {0, "\x0C", "bitmap header size 12 is not supported"},
        {14, "\x04", "bitmap has 4 bits per pixel; only 8-bit bitmaps are supported"},
        {16, "\x01", "bitmap compression 1 is not supported"},
        // A colour table of one entry: the pixels' indices lie beyond it.
        {32, std::string("\x01\0\0\0", 4), "-entry colour table"},
    };
    for (const auto& c : cases) {
        std::string bytes = gen2;
        // The same length is replaced in place, so the rest of the module keeps its offsets.
        bytes.replace(header + c.at, c.bytes.size(), c.bytes);
        const fs::path module = folder / "bad-bitmap.gau";
        // Binary mode writes the bytes as they are.
        std::ofstream(module, std::ios::binary) << bytes;

        const fs::path picture = folder / "x.png";
        // Removed first so the width check reads this run's picture, not the last case's.
        fs::remove(picture);
        const test::ProgramResult render =
            runGaugehost({"render", module.string(), "--out", picture.string()});
        EXPECT_EQ(render.status, 1) << render.err;
        EXPECT_EQ(readPng(picture).width, 40) << "the rest is drawn";
        // The words "cannot be drawn" must follow the bitmap's mention.
        const std::size_t named = render.err.find(": bitmap ");
        ASSERT_NE(named, std::string::npos) << render.err;
        EXPECT_NE(render.err.find(" cannot be drawn: ", named), std::string::npos) << render.err;
        EXPECT_NE(render.err.find(c.problem), std::string::npos) << render.err;

        const test::ProgramResult inspect = runGaugehost({"inspect", "--json", module.string()});
        // inspect reports the same bitmap as one error, with status 1.
        EXPECT_EQ(inspect.status, 1) << inspect.err;
        const Json j = Json::parse(inspect.out);
        ASSERT_EQ(j["errors"].size(), 1u) << j["errors"].dump();
        const std::string error = j["errors"][0].get<std::string>();
        EXPECT_NE(error.find(" cannot be drawn: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
        // The same words as render's, after the bitmap's id.
        EXPECT_NE(render.err.find(error.substr(error.find("bitmap "))), std::string::npos)
            << render.err << "\n"
            << error;
        // The text form counts the same fault in its errors section.
        const test::ProgramResult text = runGaugehost({"inspect", module.string()});
        EXPECT_EQ(text.status, 1);
        EXPECT_NE(text.out.find("errors (1):"), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("  cannot be drawn: "), std::string::npos) << text.out;
    }
}

// `view` checks everything it is given before it opens its window: each of
// these stops with one line and status 2, with or without a display.
TEST(ViewProgram, BadInputGivesOneLineAndStatusTwo) {
    const fs::path folder = scratch("view-errors");
    const std::string panel = (folder / "one.panel").string();
    // A one-gauge panel: its size, then one gauge line naming the module file and the gauge.
    std::ofstream(panel) << "panel 40 40\ngauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 0 0 40 40\n";
    const std::string modules = fs::path(kGen2).parent_path().string();
    const std::string badScenario = (folder / "bad.csv").string();
    std::ofstream(badScenario) << "fps,0\n";
    const std::string goodScenario = (folder / "good.csv").string();
    std::ofstream(goodScenario) << "fps,10\n";
    const std::string badScript = (folder / "bad.script").string();
    std::ofstream(badScript) << "wait 1\nclick 5\n";
    const std::string misplaced = (folder / "misplaced.panel").string();
    // The gauge line names a different gauge from the module file's own name.
    std::ofstream(misplaced)
        << "panel 40 40\ngauge QT_K729_Gen2Btn.gau QT_K729_BattBtn 0 0 40 40\n";
    const std::string textModule = (folder / "bad.gau").string();
    std::ofstream(textModule) << "a text, not a module\n";
    const std::string fifoModule = (folder / "x.gau").string();
    ASSERT_EQ(mkfifo(fifoModule.c_str(), 0600), 0);
    const std::string outside = (folder / "outside.csv").string();
    std::ofstream(outside) << "fps,10\nclick,1,50,10\n";
    // The output folder for the run cases.
    const std::string out = (folder / "out").string();
    using Case = RefusedCase;
    // view's scale runs 1 to 8, unlike render's 1 to 64.
    const Case cases[] = {
        {"no panel", {"view"}, "PANEL"},
        {"scale 0",
         {"view", panel, "--scale", "0"},
         "--scale 0: expected a whole number from 1 to 8"},
        {"scale 9", {"view", panel, "--scale", "9"}, "--scale 9"},
        {"fps 0", {"view", panel, "--fps", "0"}, "--fps 0: expected a number above 0"},
        {"fps nan", {"view", panel, "--fps", "nan"}, "--fps nan"},
        {"fps 241", {"view", panel, "--fps", "241"}, "--fps 241"},
        {"frames 0", {"view", panel, "--frames", "0"}, "--frames 0"},
        {"flag with a value", {"view", panel, "--night=1"}, "--night takes no value"},
        {"panel missing", {"view", (folder / "none.panel").string()}, "none.panel"},
        {"panel is a folder", {"view", folder.string()}, "a folder"},
        {"scenario bad", {"view", panel, badScenario, "--modules", modules}, "bad.csv:1"},
        {"script bad",
         {"view", panel, "--modules", modules, "--script", badScript},
         "bad.script:2"},
        // A file named as a module is refused as one, with the reason, and
        // checked for what it is before it is opened.
        {"a text named .gau", {"view", textModule}, "bad.gau\": not a module file"},
        {"a FIFO named .gau", {"view", fifoModule}, "x.gau\": not a file (a FIFO)"},
        // Refused as run refuses them, in the same words.
        {"clicks outside the panel",
         {"view", panel, outside, "--modules", modules},
         "outside.csv:2: (50, 10) lies outside the 40x40 panel"},
        {"run's clicks outside the panel",
         {"run", panel, outside, "--out", out, "--modules", modules},
         "gaugehost run: " + outside + ":2: (50, 10) lies outside the 40x40 panel"},
        {"run's modules missing",
         {"run", panel, goodScenario, "--out", out, "--modules", (folder / "none").string()},
         "/none\": no such folder"},
        {"module cut short",
         {"view", test::truncatedCopy("view-cut.gau", kGen2, 4096)},
         "not a loadable module"},
        // The folder of the modules is checked as run checks it, and run and
        // demo refuse no name as they refuse no name for --out.
        {"modules named empty",
         {"view", panel, "--modules", ""},
         "--modules \"\" does not name a folder"},
        {"modules missing",
         {"view", panel, "--modules", (folder / "none").string()},
         "/none\": no such folder"},
        {"modules a file",
         {"view", panel, "--modules", panel},
         "one.panel\" is a file, not a folder"},
        {"run's modules named empty",
         {"run", panel, goodScenario, "--out", (folder / "out").string(), "--modules", ""},
         "gaugehost run: --modules \"\" does not name a folder"},
        {"demo's modules named empty",
         {"demo", "--out", (folder / "out").string(), "--modules", ""},
         "gaugehost demo: --modules \"\" does not name a folder"},
    };
    for (const Case& c : cases) {
        expectRefused(c);
    }
    // A module that does not load is a placeholder with its error, as after
    // a reload: the view goes on to its window (here, none to open).
    const test::ProgramResult placeholder =
        runGaugehost({"view", misplaced, "--modules", modules, "--frames", "1"});
    // The error names the panel file and the gauge's line, 2.
    EXPECT_NE(placeholder.err.find("misplaced.panel:2"), std::string::npos) << placeholder.err;
    EXPECT_TRUE(placeholder.status == 0 || placeholder.err.find("no display") != std::string::npos)
        << placeholder.err;
}

// A script that drives the window is read whole before the window opens: a
// line that is not one of its commands, or not in the command's form, is
// named with its line number and the form expected.
TEST(ViewProgram, ABadScriptLineIsNamedWithTheFormExpected) {
    const fs::path folder = scratch("view-script");
    const std::string panel = (folder / "one.panel").string();
    std::ofstream(panel) << "panel 40 40\ngauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 0 0 40 40\n";
    const std::string modules = fs::path(kGen2).parent_path().string();
    struct Case {
        const char* line;
        std::string message;
    };
    // Each bad line with the start of the message naming the form expected.
    const Case cases[] = {
        {"wait x", "wait N: a count up to "},
        {"wait 99999999999", "wait N: a count up to "},
        {"seek -1", "seek N: a count up to "},
        {"resize 10", "resize X Y: two whole numbers"},
        {"focus", "neither a token number nor the name of a variable"},
        {"print 0", "token 0 names no variable"},
        {"shot", "shot FILE.png"},
        {"window-shot", "window-shot FILE.png"},
        {"key f13", "key NAME: escape, f12, space"},
        {"zoom 0", "zoom N|fit: N from 1 to 8"},
        {"zoom 9", "zoom N|fit: N from 1 to 8"},
        {"zoom wide", "zoom N|fit: N from 1 to 8"},
        {"overwrite a.gau", "overwrite FROM TO: two files"},
        {"set 61", "expected TOKEN=VALUE"},
        {"set 0=1", "token 0 names no variable"},
        {"fly", "unknown script command \"fly\""},
    };
    // The same script file is rewritten for each case.
    const std::string script = (folder / "bad.script").string();
    for (const Case& c : cases) {
        // Comments and blank lines count as lines.
        std::ofstream(script) << "# the user's session\n\nwait 1\n" << c.line << "\nquit\n";
        // The expected message joins the script's name, the line number and the form.
        expectRefused({c.line,
                       {"view", panel, "--modules", modules, "--script", script},
                       "bad.script:4: " + c.message});
    }
}

} // namespace
} // namespace k729::commands
