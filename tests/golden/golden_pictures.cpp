// The golden pictures: every case of cases.txt rendered by gaugehost and
// compared with its PNG in tests/golden/, pixel for pixel. The fonts and
// their rasteriser come with the Debian release the project builds on, so
// the same sources draw the same pixels: any difference is a change. On a
// mismatch the rendering and a difference picture are left in the build
// folder.
//
//   golden_pictures            the comparison (GoogleTest, one test per case)
//   golden_pictures --update   renders every case into tests/golden/
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "k729render/render.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// One case from cases.txt. The line field holds its line number in that file, kept for PrintTo's
// messages.
struct GoldenCase {
    std::string name, gauge;
    std::vector<std::string> arguments;
    int line = 0;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to print a parameter, so a
// failing case shows its name and its cases.txt line.
void PrintTo(const GoldenCase& c, std::ostream* out) {
    *out << c.name << " (cases.txt line " << c.line << ")";
}

// Strips spaces, tabs and carriage returns at both ends, and an all-blank text gives "". Example:
// "  ab \r" has its first kept character at 2 and its last at 3, so substr(2, 2) gives "ab".
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Each line reads name | gauge | arguments, with the fields trimmed and the arguments split on
// whitespace. Blank lines and # lines are skipped but still counted, so line matches the file.
// Example: "a | QT_K729_PFD | --set 61=200" gives the arguments {"--set", "61=200"}. A file that
// cannot be opened yields no cases.
std::vector<GoldenCase> readCases() {
    std::ifstream file(K729_GOLDEN_CASES);
    std::vector<GoldenCase> cases;
    std::string text;
    for (int line = 1; std::getline(file, text); ++line) {
        text = trim(text);
        if (text.empty() || text[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream parts(text);
        for (std::string field; std::getline(parts, field, '|');)
            fields.push_back(trim(field));
        GoldenCase c;
        c.line = line;
        c.name = fields.at(0);
        // A line with a name alone leaves gauge empty and has no arguments.
        if (fields.size() > 1) c.gauge = fields[1];
        if (fields.size() > 2) {
            std::istringstream words(fields[2]);
            for (std::string word; words >> word;)
                c.arguments.push_back(word);
        }
        cases.push_back(c);
    }
    return cases;
}

// The arguments of `gaugehost render` for a case, writing to `out`.
std::vector<std::string> renderArguments(const GoldenCase& c, const fs::path& out) {
    // The case's own arguments follow --out, appended in cases.txt order.
    std::vector<std::string> arguments = {"render", k729::test::gaugePath(c.gauge), "--out",
                                          out.string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    return arguments;
}

using k729::render::Context;
using k729::render::Surface;

// cairo reports a missing or unreadable file as an error status on the surface it returns, not as
// a null pointer. The status is therefore checked, and a null Surface is returned on error.
Surface readPng(const fs::path& path) {
    Surface s(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    // Whatever the file held, compare as 32-bit ARGB.
    if (cairo_image_surface_get_format(s.get()) != CAIRO_FORMAT_ARGB32) {
        // Painting onto a fresh ARGB32 surface converts, for example, an RGB24 file. The braces
        // release the context before the surface is moved into s.
        Surface argb(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                                cairo_image_surface_get_width(s.get()),
                                                cairo_image_surface_get_height(s.get())));
        {
            const Context cr(cairo_create(argb.get()));
            cairo_set_source_surface(cr.get(), s.get(), 0, 0);
            cairo_paint(cr.get());
        }
        s = std::move(argb);
    }
    // Flushes pending drawing so that pixel's direct reads of the data see the finished picture.
    cairo_surface_flush(s.get());
    return s;
}

// Reads the pixel at y rows of stride bytes plus 4 bytes per column. Rows are addressed by stride,
// which may exceed 4 times the width, and memcpy makes no assumption about alignment.
std::uint32_t pixel(cairo_surface_t* s, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v,
                cairo_image_surface_get_data(s) +
                    static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s) + 4 * x,
                4);
    return v;
}

// Gives the largest absolute difference over the four 8-bit channels, alpha included. Example:
// 0xFF102030 against 0xFF10203A differs only in the lowest byte, by 10.
int channelDifference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                       static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// differing counts the pixels with any difference; largest and its position give the worst pixel.
struct Comparison {
    std::size_t differing = 0;
    int largest = 0, largestX = 0, largestY = 0;
};

// Compares two pictures of one size; writes the difference picture (red
// where a pixel differs, the golden picture faded to grey elsewhere) when
// any pixel differs.
Comparison compare(cairo_surface_t* golden, cairo_surface_t* actual, const fs::path& diffPath) {
    // The size is taken from golden. The caller must already have checked that actual has the same
    // size, since its pixels are read at the same coordinates.
    const int w = cairo_image_surface_get_width(golden), h = cairo_image_surface_get_height(golden);
    Comparison c;
    Surface diff(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    unsigned char* data = cairo_image_surface_get_data(diff.get());
    const int stride = cairo_image_surface_get_stride(diff.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t g = pixel(golden, x, y), a = pixel(actual, x, y);
            const int d = channelDifference(g, a);
            // The strict > keeps the first pixel, in row order, that has the largest difference.
            if (d > c.largest) c.largest = d, c.largestX = x, c.largestY = y;
            std::uint32_t shown;
            if (d > 0) {
                ++c.differing;
                shown = 0xFFFF0000u;
            } else {
                // A quarter of the mean of red, green and blue, plus 64, keeps unchanged pixels
                // between 64 and 127, dim beside the red. Example: white sums to 765, and 765 / 12
                // = 63 gives grey 127.
                const std::uint32_t grey =
                    64 + (((g >> 16) & 0xFF) + ((g >> 8) & 0xFF) + (g & 0xFF)) / 12;
                shown = 0xFF000000u | grey << 16 | grey << 8 | grey;
            }
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, &shown, 4);
        }
    // The pixels were written straight into the data, so cairo is told of the change before it
    // encodes the surface.
    cairo_surface_mark_dirty(diff.get());
    // An empty diffPath writes nothing; the comparison test passes {} for this reason.
    if (c.differing > 0 && !diffPath.empty())
        cairo_surface_write_to_png(diff.get(), diffPath.c_str());
    return c;
}

class GoldenPicture : public testing::TestWithParam<GoldenCase> {};

// The rendered and difference pictures of an earlier run are removed first, so a stale file is
// never taken for this run's output.
TEST_P(GoldenPicture, MatchesItsGolden) {
    const GoldenCase& c = GetParam();
    const fs::path out = fs::path(K729_GOLDEN_OUT);
    fs::create_directories(out);
    const fs::path actualPath = out / (c.name + ".png"), diffPath = out / (c.name + ".diff.png");
    fs::remove(actualPath);
    fs::remove(diffPath);
    const fs::path goldenPath = fs::path(K729_GOLDEN_DIR) / (c.name + ".png");
    const std::string regenerate = "if the change is intended, regenerate the golden pictures "
                                   "with ./k729 golden and look at them before committing";

    const k729::test::ProgramResult result =
        k729::test::runGaugehost(renderArguments(c, actualPath));
    // ASSERT, since a failed render leaves no picture to compare. Output on standard error fails
    // the case below but still lets the comparison run.
    ASSERT_EQ(result.status, 0) << "gaugehost render failed:\n" << result.err;
    EXPECT_EQ(result.err, "");

    Surface golden = readPng(goldenPath);
    ASSERT_TRUE(golden) << "no golden picture " << goldenPath << "; " << regenerate;
    Surface actual = readPng(actualPath);
    ASSERT_TRUE(actual) << "gaugehost wrote no readable picture " << actualPath;
    const int gw = cairo_image_surface_get_width(golden.get());
    const int gh = cairo_image_surface_get_height(golden.get());
    const int aw = cairo_image_surface_get_width(actual.get());
    const int ah = cairo_image_surface_get_height(actual.get());
    // Sizes are checked before compare, which reads the actual picture at the golden's
    // coordinates.
    ASSERT_TRUE(gw == aw && gh == ah)
        << c.name << ": the picture is " << aw << "x" << ah << ", its golden " << gw << "x" << gh
        << " (" << actualPath << "); " << regenerate;

    const Comparison comparison = compare(golden.get(), actual.get(), diffPath);
    EXPECT_EQ(comparison.differing, 0u)
        << c.name << ": " << comparison.differing << " of " << gw * gh
        << " pixels differ from the golden picture; the largest difference is "
        << comparison.largest << " at (" << comparison.largestX << ", " << comparison.largestY
        << ").\n  rendered:   " << actualPath.string() << "\n  difference: " << diffPath.string()
        << " (red: differing pixels)\n  golden:     " << goldenPath.string() << "\n"
        << regenerate;
}

// GoogleTest allows only letters, digits and underscores in a parameter's name. Example: "pfd
// turn-30" becomes "pfd_turn_30", so names that differ only in other characters would collide.
std::string caseName(const testing::TestParamInfo<GoldenCase>& info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(),
        [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Instruments, GoldenPicture, testing::ValuesIn(readCases()), caseName);

// The comparison against changes a pilot would notice and a loose tolerance
// would not: the display in a turn, then one annunciation more, or the speed
// tape 4 knots off.
TEST(GoldenComparison, SeesOneAnnunciationAndAFourKnotTapeShift) {
    // A subfolder of its own, kept apart from the cases' renders.
    const fs::path out = fs::path(K729_GOLDEN_OUT) / "comparison";
    fs::create_directories(out);
    const std::string base = "--set 78=5 --set 80=20 --set 61=200 --set 74=5000";
    // Every render starts from base and appends its one change, so that change is the only
    // difference between two pictures.
    auto render = [&](const std::string& name, const std::string& extra) {
        std::istringstream words(base + " " + extra);
        GoldenCase c{name, "QT_K729_PFD", {}, 0};
        for (std::string word; words >> word;)
            c.arguments.push_back(word);
        const fs::path path = out / (name + ".png");
        const k729::test::ProgramResult result = k729::test::runGaugehost(renderArguments(c, path));
        EXPECT_EQ(result.status, 0) << result.err;
        return readPng(path);
    };
    Surface reference = render("reference", "");
    ASSERT_TRUE(reference);
    const struct {
        const char* name;
        const char* change;
    } changes[] = {
        {"alt-annunciation", "--set 108=1"},
        {"speed-tape-4-knots-off", "--set 61=204"},
    };
    for (const auto& change : changes) {
        Surface changed = render(change.name, change.change);
        ASSERT_TRUE(changed) << change.name;
        // {} is passed as the path, so no difference picture is written.
        EXPECT_GT(compare(reference.get(), changed.get(), {}).differing, 0u) << change.name;
    }
    // The same state drawn twice must match; otherwise the differences found above could come from
    // the renderer rather than from the changes.
    Surface again = render("reference-again", "");
    ASSERT_TRUE(again);
    EXPECT_EQ(compare(reference.get(), again.get(), {}).differing, 0u)
        << "the same state draws the same pixels";
}

// Whether two pictures have the same size and the same pixels.
bool samePixels(cairo_surface_t* a, cairo_surface_t* b) {
    // Unlike compare, this checks the sizes itself and stops at the first differing pixel.
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b))
        return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixel(a, x, y) != pixel(b, x, y)) return false;
    return true;
}

// Renders every case and says what changed. A picture whose pixels did not
// change keeps its file: another PNG encoder's bytes are not a change.
int update() {
    const fs::path folder(K729_GOLDEN_DIR), scratch(K729_GOLDEN_OUT);
    fs::create_directories(scratch);
    // Holds the file name of every case's target, so that PNGs in the folder which no case names
    // can be reported.
    std::set<std::string> named;
    int failed = 0;
    for (const GoldenCase& c : readCases()) {
        const fs::path target = folder / (c.name + ".png");
        const fs::path fresh = scratch / (c.name + ".update.png");
        named.insert(target.filename().string());
        const k729::test::ProgramResult result =
            k729::test::runGaugehost(renderArguments(c, fresh));
        // A failed render counts as a failure and leaves the existing golden picture as it was.
        if (result.status != 0) {
            std::cerr << "golden: " << c.name << ": gaugehost render failed (status "
                      << result.status << "):\n"
                      << result.err;
            ++failed;
            continue;
        }
        const bool existed = fs::exists(target);
        // A target that exists but cannot be read gives a null before, so it is reported as
        // CHANGED and replaced.
        Surface before = existed ? readPng(target) : Surface();
        Surface after = readPng(fresh);
        const char* said = existed ? "CHANGED" : "new";
        if (before && after && samePixels(before.get(), after.get())) {
            said = "unchanged";
            fs::remove(fresh);
        } else {
            // Copied beside the target, then renamed over it: the build folder
            // may lie on another file system, and a stopped update leaves
            // every golden picture whole.
            const fs::path staged = folder / ("." + c.name + ".png.tmp");
            std::error_code error;
            fs::copy_file(fresh, staged, fs::copy_options::overwrite_existing, error);
            if (!error) fs::rename(staged, target, error);
            // Removes whatever a failed copy or rename left behind; after a successful rename,
            // staged no longer exists.
            fs::remove(staged);
            fs::remove(fresh);
            if (error) {
                std::cerr << "golden: " << target.string() << ": " << error.message() << '\n';
                ++failed;
                continue;
            }
        }
        std::cout << "golden: " << target.string() << " " << said << '\n';
    }
    // Stale pictures are only reported, never removed.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png" && !named.count(entry.path().filename().string()))
            std::cout << "golden: " << entry.path().string()
                      << " is no case's picture any more: remove it\n";
    // Nonzero when any case failed to render or to be written.
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // --update must be the only argument. It is handled before GoogleTest sees the arguments, so
    // no test runs.
    if (argc == 2 && std::string(argv[1]) == "--update") return update();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
