// A panel's background picture: read beside the panel file through the
// host's input checks, refused with the panel line when it is not a PNG of
// the panel's size, and drawn whole-pixel under the gauges, over the colour,
// dimmed at night with it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "k729core/host.h"
#include "k729panel/panel_view.h"
#include "k729panel/runner.h"
#include "k729render/png.h"
#include "support.h"

namespace k729::panel {
namespace {

namespace fs = std::filesystem;
using testing::testFolder;

// One picture pixel with straight, not premultiplied, alpha, as the fixture below lists them;
// pngOf premultiplies it before Cairo sees it.
struct Rgba {
    std::uint8_t r, g, b, a;
};

// The fixture: 4x3 pixels, straight alpha, over the panel colour #204060.
constexpr render::Rgb kColour{0x20, 0x40, 0x60};
// Matches the "panel 4 3" line every panel file in these tests starts with, so a picture of
// exactly this size is accepted.
constexpr int kWidth = 4, kHeight = 3;
// Mixes opaque pixels, fully transparent ones that let the colour through, a half-transparent
// white at (2, 1), and at (1, 1) an opaque pixel of exactly the panel colour, which the night test
// compares against its transparent neighbour at (0, 1).
constexpr Rgba kPicture[kHeight][kWidth] = {
    {{200, 10, 20, 255}, {0, 0, 0, 0}, {250, 250, 250, 255}, {1, 2, 3, 255}},
    {{0, 0, 0, 0}, {0x20, 0x40, 0x60, 255}, {255, 255, 255, 128}, {90, 180, 30, 255}},
    {{10, 12, 16, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, {255, 0, 255, 255}},
};

// Cairo's premultiplication and its "over" on an opaque pixel, rounded as it rounds.
std::uint8_t div255(unsigned v) {
    // Adding 128 and then folding the high byte back in gives v / 255 rounded to nearest without a
    // division: 255 * 128 = 32640 becomes 32768, then (32768 + 128) >> 8 = 128.
    v += 0x80;
    return static_cast<std::uint8_t>((v + (v >> 8)) >> 8);
}
// Each channel is the premultiplied picture value plus the underlying value scaled by the
// remaining alpha, each rounded on its own: white at alpha 128 over red 0x20 gives 128 + div255(32
// * 127) = 128 + 16 = 144.
render::Rgb over(Rgba p, render::Rgb under) {
    auto channel = [&](std::uint8_t c, std::uint8_t u) {
        return static_cast<std::uint8_t>(div255(unsigned{c} * p.a) +
                                         div255(unsigned{u} * (255u - p.a)));
    };
    return {channel(p.r, under.r), channel(p.g, under.g), channel(p.b, under.b)};
}

// Pictures larger than the fixture repeat it, so the 5x3 and 4x4 pictures for the size errors come
// from the same pixels.
std::string pngOf(const Rgba (&pixels)[kHeight][kWidth], int width = kWidth, int height = kHeight) {
    render::Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // Cairo needs a flush before its pixel data is written directly and mark_dirty afterwards;
    // without them cached drawing could hide these writes.
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The modulo tiles the fixture; for the default size it is just the pixel at (x, y).
            const Rgba p = pixels[y % kHeight][x % kWidth];
            // An ARGB32 pixel is one native-endian word: alpha in the top byte, then red, green
            // and blue already multiplied by alpha.
            const std::uint32_t v = std::uint32_t{p.a} << 24 |
                                    std::uint32_t{div255(p.r * p.a)} << 16 |
                                    std::uint32_t{div255(p.g * p.a)} << 8 | div255(p.b * p.a);
            std::memcpy(data + y * cairo_image_surface_get_stride(s.get()) + 4 * x, &v, 4);
        }
    cairo_surface_mark_dirty(s.get());
    ErrorOr<std::vector<std::uint8_t>> png = render::encodePng(s.get());
    EXPECT_FALSE(png.isError());
    return std::string(png.value().begin(), png.value().end());
}

// Only meaningful on opaque pixels, where premultiplied and straight colour agree; every drawn
// panel pixel here lies over an opaque colour.
render::Rgb colourAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* p =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + 4 * x;
    // The pixel word sits in memory with blue first on a little-endian host, hence bytes 2, 1, 0
    // for red, green, blue.
    return {p[2], p[1], p[0]}; // opaque: premultiplied is plain
}

// The panel file and its picture in a folder of their own.
std::string panelBeside(const fs::path& folder, const std::string& gauges = "") {
    testing::writeFile(folder / "pic.png", pngOf(kPicture));
    return testing::writeFile(folder / "p.panel", "panel 4 3\nbackground #204060\n"
                                                  "background pic.png\n" +
                                                      gauges);
}

// The surface is the panel's size times scale; drawing must report no problems for the comparisons
// to mean anything.
render::Surface draw(const Panel& panel, const std::vector<PlacedGauge>& gauges, int scale,
                     bool night) {
    render::Surface surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, panel.width * scale, panel.height * scale));
    std::vector<DrawProblem> problems;
    drawPanel(surface.get(), panel, gauges, {scale, night, false}, problems);
    EXPECT_TRUE(problems.empty());
    return surface;
}

// At scale 2 each picture pixel covers a 2x2 block, so output (x, y) must equal kPicture[y / 2][x
// / 2] exactly, with no blending across pixel edges.
TEST(PanelPicture, IsDrawnOverTheColourInWholePixels) {
    ErrorOr<Panel> panel = readPanel(panelBeside(testFolder()));
    ASSERT_FALSE(panel.isError()) << panel.error().message;
    const render::Surface frame = draw(panel.value(), {}, 2, false);
    for (int y = 0; y < 2 * kHeight; ++y)
        for (int x = 0; x < 2 * kWidth; ++x)
            EXPECT_EQ(colourAt(frame.get(), x, y), over(kPicture[y / 2][x / 2], kColour))
                << x << ", " << y;
}

TEST(PanelPicture, LiesUnderTheGauges) {
    const fs::path folder = testFolder();
    // The gauge covers columns 2 and 3 on all three rows, leaving columns 0 and 1 showing the
    // picture.
    ErrorOr<Panel> panel = readPanel(panelBeside(folder, "gauge none.gau X 2 0 2 3\n"));
    ASSERT_FALSE(panel.isError()) << panel.error().message;
    core::Host host;
    std::vector<std::string> warnings;
    ErrorOr<std::vector<PlacedGauge>> gauges =
        openGauges(host, panel.value(), folder.string(), warnings);
    ASSERT_FALSE(gauges.isError()) << gauges.error().message;
    const render::Surface frame = draw(panel.value(), gauges.value(), 1, false);
    // Left of the gauge the picture; under it the placeholder's recess.
    EXPECT_EQ(colourAt(frame.get(), 0, 0), over(kPicture[0][0], kColour));
    // kPicture[1][3] is opaque green, so only a different colour there shows that something was
    // drawn over the picture.
    EXPECT_NE(colourAt(frame.get(), 3, 1), over(kPicture[1][3], kColour));
}

// At night the picture is dimmed as the colour is, as one: a picture pixel
// of the panel's colour dims to exactly what the colour alone dims to.
TEST(PanelPicture, IsDimmedAtNightWithTheColour) {
    ErrorOr<Panel> panel = readPanel(panelBeside(testFolder()));
    ASSERT_FALSE(panel.isError()) << panel.error().message;
    const render::Surface day = draw(panel.value(), {}, 1, false);
    const render::Surface night = draw(panel.value(), {}, 1, true);
    // Each night channel must be within 1 of the day value times 0.35, allowing for rounding.
    constexpr double kBrightness = 0.35;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const render::Rgb d = colourAt(day.get(), x, y), n = colourAt(night.get(), x, y);
            EXPECT_NEAR(n.r, d.r * kBrightness, 1) << x << ", " << y;
            EXPECT_NEAR(n.g, d.g * kBrightness, 1) << x << ", " << y;
            EXPECT_NEAR(n.b, d.b * kBrightness, 1) << x << ", " << y;
        }
    // (0, 1) is transparent and shows the bare colour; (1, 1) is an opaque pixel of that colour.
    // Equal results show that picture and colour are dimmed together.
    EXPECT_EQ(colourAt(night.get(), 1, 1), colourAt(night.get(), 0, 1));
}

// Each error names the panel line and says what is wrong with the picture.
TEST(PanelPicture, ThatCannotBeUsedIsAnErrorNamingTheLine) {
    const fs::path folder = testFolder();
    const std::string good = pngOf(kPicture);
    testing::writeFile(folder / "text.png", "panel 4 3\n");
    // Dropping the last 20 bytes leaves a PNG signature that cannot be decoded.
    testing::writeFile(folder / "cut.png", good.substr(0, good.size() - 20));
    testing::writeFile(folder / "wide.png", pngOf(kPicture, 5, 3));
    testing::writeFile(folder / "tall.png", pngOf(kPicture, 4, 4));
    fs::create_directory(folder / "folder.png");
    ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    {
        std::ofstream big(folder / "big.png", std::ios::binary);
        big << good;
        // Seeking past the limit and writing one byte makes a file of kMaxPictureBytes + 1 bytes
        // without writing them all.
        big.seekp(kMaxPictureBytes);
        big << "\n";
    }
    const std::string dir = folder.string() + "/";
    // The first four fail while reading and name the resolved path; the last four fail after
    // reading and name the picture as the panel line wrote it. The cut.png message stops at "("
    // because the decoder's own detail follows.
    const std::pair<std::string, std::string> cases[] = {
        {"none.png", "cannot read the background picture: \"" + dir +
                         "none.png\": cannot open the file (No such file or directory)"},
        {"folder.png",
         "cannot read the background picture: \"" + dir + "folder.png\": not a file (a folder)"},
        {"fifo.png",
         "cannot read the background picture: \"" + dir + "fifo.png\": not a file (a FIFO)"},
        {"big.png", "cannot read the background picture: \"" + dir + "big.png\": larger than " +
                        std::to_string(kMaxPictureBytes) + " bytes"},
        {"text.png", "background picture \"text.png\": not a PNG file"},
        {"cut.png", "background picture \"cut.png\": the PNG file is damaged ("},
        {"wide.png", "background picture \"wide.png\" is 5x3 pixels; the panel is 4x3"},
        {"tall.png", "background picture \"tall.png\" is 4x4 pixels; the panel is 4x3"},
    };
    for (const auto& [file, why] : cases) {
        const std::string path =
            testing::writeFile(folder / "p.panel", "panel 4 3\n\nbackground " + file + "\n");
        ErrorOr<Panel> panel = readPanel(path);
        ASSERT_TRUE(panel.isError()) << file;
        // An rfind from position 0 succeeds only at 0, so this checks that the message begins with
        // the expected text.
        EXPECT_EQ(panel.error().message.rfind(path + ":3: " + why, 0), 0u) << panel.error().message;
    }
}

// A picture named from the root is read from there, not beside the panel.
TEST(PanelPicture, ANameFromTheRootIsReadFromThere) {
    const fs::path folder = testFolder();
    fs::create_directories(folder / "pictures");
    testing::writeFile(folder / "pictures" / "pic.png", pngOf(kPicture));
    fs::create_directories(folder / "panels");
    const std::string path = testing::writeFile(
        folder / "panels" / "p.panel",
        "panel 4 3\nbackground " + (folder / "pictures" / "pic.png").string() + "\n");
    ErrorOr<Panel> panel = readPanel(path);
    ASSERT_FALSE(panel.isError()) << panel.error().message;
    const render::Surface surface = draw(panel.value(), {}, 1, false);
    // With no colour line, grey 32, 32, 32 is expected underneath; the pixel checked is opaque, so
    // it mainly proves that the picture came from the absolute path.
    EXPECT_EQ(colourAt(surface.get(), 3, 2), over(kPicture[2][3], {32, 32, 32}));

    testing::writeFile(folder / "panels" / "q.panel",
                       "panel 4 3\nbackground /nonexistent/pic.png\n");
    ErrorOr<Panel> missing = readPanel((folder / "panels" / "q.panel").string());
    ASSERT_TRUE(missing.isError());
    EXPECT_NE(missing.error().message.find(":2: cannot read the background picture: "
                                           "\"/nonexistent/pic.png\": cannot open the file"),
              std::string::npos)
        << missing.error().message;
}

// `run` reads the picture beside the panel file, wherever the program runs.
TEST(PanelPicture, RunDrawsThePictureBesideThePanelFile) {
    const fs::path folder = testFolder();
    RunOptions o;
    o.panelSource = panelBeside(folder);
    std::ifstream in(o.panelSource);
    o.panelText.assign(std::istreambuf_iterator<char>(in), {});
    o.scenarioText = "fps,10\nduration,0.1\n";
    o.scenarioSource = "t.csv";
    o.picture.out = (folder / "out").string();
    o.picture.modules = folder.string();
    o.progress = false;
    std::ostringstream out, err;
    // The scenario runs 0.1 s at 10 fps; the panel text is the file's own, and its source name
    // tells where to look for the picture.
    ASSERT_EQ(runPanel(o, out, err), plan::kExitOk) << err.str();
    std::ifstream written(folder / "out" / frameFile(0), std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(written), {}};
    ErrorOr<render::Surface> frame = render::decodePng(
        {reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}, kMaxPanelSide);
    ASSERT_FALSE(frame.isError()) << frame.error().message;
    // (0, 0) is opaque and (2, 1) half-transparent, so blending must survive being written to PNG
    // and read back.
    EXPECT_EQ(colourAt(frame.value().get(), 0, 0), over(kPicture[0][0], kColour));
    EXPECT_EQ(colourAt(frame.value().get(), 2, 1), over(kPicture[1][2], kColour));

    // A panel given as text from elsewhere reads the picture beside its source name.
    o.panelSource = "elsewhere/p.panel";
    std::ostringstream out2, err2;
    EXPECT_EQ(runPanel(o, out2, err2), plan::kExitBadUsage);
    EXPECT_NE(err2.str().find("elsewhere/p.panel:3: cannot read the background picture: "
                              "\"elsewhere/pic.png\": cannot open the file"),
              std::string::npos)
        << err2.str();
}

} // namespace
} // namespace k729::panel
