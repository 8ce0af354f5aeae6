// Panel files: what a good file gives, and for each kind of bad line the
// error that names it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "k729art/palette.h"
#include "k729panel/embedded.h"
#include "k729panel/panel_file.h"
#include "support.h"

namespace k729::panel {
namespace {

TEST(PanelFile, ReadsSizeColourAndGaugesInOrder) {
    const char* text = "# a comment\n"
                       "\n"
                       "panel 300 200\r\n"
                       "  background #0a1B2c  \n"
                       "\tgauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 10 20 40 40\n"
                       "gauge /abs/QT_ORV_CrsSel.gau QT_ORV_CrsSel 260 160 40 40\n"
                       "   # an indented comment\n";
    ErrorOr<Panel> panel = parsePanel(text, "p.panel");
    ASSERT_FALSE(panel.isError()) << panel.error().message;
    const Panel& p = panel.value();
    EXPECT_EQ(p.width, 300);
    EXPECT_EQ(p.height, 200);
    // Hex digits are read in either case: 0a, 1B and 2c give 10, 27 and 44.
    EXPECT_EQ(p.background, (render::Rgb{0x0A, 0x1B, 0x2C}));
    // The second gauge, 40x40 at 260, 160, ends at exactly 300 and 200, the panel's size.
    ASSERT_EQ(p.gauges.size(), 2u);
    EXPECT_EQ(p.gauges[0].module, "QT_K729_Gen2Btn.gau");
    EXPECT_EQ(p.gauges[0].name, "QT_K729_Gen2Btn");
    EXPECT_EQ(p.gauges[0].x, 10);
    EXPECT_EQ(p.gauges[0].y, 20);
    EXPECT_EQ(p.gauges[0].line, 5);
    // Touching the panel's right and bottom edges is inside.
    EXPECT_EQ(p.gauges[1].module, "/abs/QT_ORV_CrsSel.gau");
    EXPECT_EQ(p.gauges[1].line, 6);
}

TEST(PanelFile, CrLineEndsAndAByteOrderMark) {
    // As an old Mac editor saves it, with the mark some editors put first.
    ErrorOr<Panel> panel = parsePanel("\xEF\xBB\xBFpanel 300 200\r# gauges\r\r"
                                      "gauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 10 20 40 40\r",
                                      "p.panel");
    ASSERT_FALSE(panel.isError()) << panel.error().message;
    EXPECT_EQ(panel.value().width, 300);
    ASSERT_EQ(panel.value().gauges.size(), 1u);
    EXPECT_EQ(panel.value().gauges[0].line, 4);
}

// The last line needs no line end.
TEST(PanelFile, TheLastLineNeedsNoLineEnd) {
    // Every ending, none included, must give the same gauge. HEIGHT is checked because it is the
    // last word, where a stray CR would stick to the number.
    for (const char* end : {"", "\r", "\n", "\r\n"}) {
        ErrorOr<Panel> panel = parsePanel(
            std::string("panel 300 200\ngauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 10 20 40 40") +
                end,
            "p.panel");
        ASSERT_FALSE(panel.isError()) << panel.error().message;
        ASSERT_EQ(panel.value().gauges.size(), 1u) << "ending " << end;
        EXPECT_EQ(panel.value().gauges[0].height, 40) << "ending " << end;
    }
}

// A panel line alone makes a whole panel: the colour defaults to 32, 32, 32, with no picture and
// no gauges.
TEST(PanelFile, BackgroundIsOptional) {
    ErrorOr<Panel> panel = parsePanel("panel 10 10\n", "p");
    ASSERT_FALSE(panel.isError());
    EXPECT_EQ(panel.value().background, (render::Rgb{32, 32, 32}));
    EXPECT_TRUE(panel.value().picture.file.empty());
    EXPECT_TRUE(panel.value().gauges.empty());
}

// A colour and a picture, in either order; the text alone names the picture
// and reads nothing.
TEST(PanelFile, BackgroundColourAndPictureInEitherOrder) {
    // The colour and the picture are kept apart, and the picture remembers its own line. A
    // background may come before the panel line, and a picture given alone leaves the colour at
    // its default.
    const struct {
        const char* text;
        render::Rgb colour;
        const char* picture;
        int line;
    } cases[] = {
        {"panel 10 10\nbackground #0a1b2c\nbackground art/Panel.PNG\n",
         {10, 27, 44},
         "art/Panel.PNG",
         3},
        {"background /abs/p.png\npanel 10 10\nbackground #010203\n", {1, 2, 3}, "/abs/p.png", 1},
        {"panel 10 10\nbackground p.png\n", {32, 32, 32}, "p.png", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ErrorOr<Panel> panel = parsePanel(c.text, "p.panel");
        ASSERT_FALSE(panel.isError()) << panel.error().message;
        EXPECT_EQ(panel.value().background, c.colour);
        EXPECT_EQ(panel.value().picture.file, c.picture);
        EXPECT_EQ(panel.value().picture.line, c.line);
        EXPECT_FALSE(panel.value().picture.surface);
    }
}

// A std::string keeps the NUL bytes that a C string literal would stop at, which the UTF-16 rows
// below need.
struct BadPanel {
    std::string text;  // NUL bytes included
    const char* error; // the whole message
};
// Prints the raw text, so a failing row is named by the file it parsed.
void PrintTo(const BadPanel& b, std::ostream* os) {
    *os << '"' << b.text << '"';
}

class PanelFileErrors : public ::testing::TestWithParam<BadPanel> {};

// Line errors read "k.panel:LINE: ...". Errors about the file as a whole, such as a missing panel
// line or UTF-16 text, carry the name without a line.
TEST_P(PanelFileErrors, NameTheFileAndLine) {
    // The last two rows put the NULs after and before each character, so both byte orders are
    // caught.
    ErrorOr<Panel> panel = parsePanel(GetParam().text, "k.panel");
    ASSERT_TRUE(panel.isError());
    // Bounds are x plus width and y plus height against the panel: 5 + 6 = 11 and 9 + 2 = 11 both
    // pass 10. In the second of those rows the gauge comes before the panel line, so the check
    // needs the whole file read first.
    EXPECT_EQ(panel.error().message, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PanelFileErrors,
    ::testing::Values(
        BadPanel{"", "k.panel: no \"panel WIDTH HEIGHT\" line"},
        BadPanel{"# only\ngauge a.gau A 0 0 1 1\n", "k.panel: no \"panel WIDTH HEIGHT\" line"},
        BadPanel{"panel 10\n", "k.panel:1: expected \"panel WIDTH HEIGHT\""},
        BadPanel{"panel 10 0\n",
                 "k.panel:1: the panel's width and height must be whole numbers from 1 to 4096"},
        BadPanel{"panel 4097 10\n",
                 "k.panel:1: the panel's width and height must be whole numbers from 1 to 4096"},
        BadPanel{"panel 10 1e2\n",
                 "k.panel:1: the panel's width and height must be whole numbers from 1 to 4096"},
        BadPanel{"panel 0 10\n",
                 "k.panel:1: the panel's width and height must be whole numbers from 1 to 4096"},
        BadPanel{"panel 10 4097\n",
                 "k.panel:1: the panel's width and height must be whole numbers from 1 to 4096"},
        BadPanel{"panel ten 10\n",
                 "k.panel:1: the panel's width and height must be whole numbers from 1 to 4096"},
        BadPanel{"panel 10 10\n\npanel 20 20\n",
                 "k.panel:3: a second panel line (the first is line 1)"},
        BadPanel{"panel 10 10\nbackground 123456\n",
                 "k.panel:2: \"123456\" is neither a colour #RRGGBB nor a picture FILE.png"},
        BadPanel{"panel 10 10\nbackground panel.jpg\n",
                 "k.panel:2: \"panel.jpg\" is neither a colour #RRGGBB nor a picture FILE.png"},
        BadPanel{"panel 10 10\nbackground .png\n",
                 "k.panel:2: \".png\" is neither a colour #RRGGBB nor a picture FILE.png"},
        BadPanel{"panel 10 10\nbackground #12345g\n",
                 "k.panel:2: \"#12345g\" is not a colour #RRGGBB"},
        BadPanel{"panel 10 10\nbackground #12345\n",
                 "k.panel:2: \"#12345\" is not a colour #RRGGBB"},
        BadPanel{"panel 10 10\nbackground #1234567\n",
                 "k.panel:2: \"#1234567\" is not a colour #RRGGBB"},
        BadPanel{"panel 10 10\nbackground #-12345\n",
                 "k.panel:2: \"#-12345\" is not a colour #RRGGBB"},
        BadPanel{"panel 10 10\nbackground #123456 # grey\n",
                 "k.panel:2: expected \"background #RRGGBB\" or \"background FILE.png\"; "
                 "comments take whole lines (a line starting with #)"},
        BadPanel{"panel 10 10\ngauge a.gau A 0 0 1 1 # the display\n",
                 "k.panel:2: expected \"gauge MODULE-FILE GAUGE-NAME X Y WIDTH HEIGHT\"; "
                 "comments take whole lines (a line starting with #)"},
        BadPanel{"panel 10 10 #size\n",
                 "k.panel:1: expected \"panel WIDTH HEIGHT\"; comments take whole lines (a line "
                 "starting with #)"},
        // A character that looks like a blank is shown, and said to be none.
        BadPanel{"panel 10 10\ngauge\xC2\xA0"
                 "a.gau A 0 0 1 1\n",
                 "k.panel:2: unknown statement \"gauge\\xC2\\xA0a.gau\" (expected panel, "
                 "background or gauge); \\xC2\\xA0 is a no-break space, not a blank"},
        BadPanel{"panel 10 10\ngauge a.gau A 0 0 1\xE2\x80\x8B 1\n",
                 "k.panel:2: WIDTH \"1\\xE2\\x80\\x8B\" is not a whole number from 1 to "
                 "4096; \\xE2\\x80\\x8B is a zero-width space, which does not show"},
        BadPanel{"panel 10 10\nbackground my panel.png\n",
                 "k.panel:2: expected \"background #RRGGBB\" or \"background FILE.png\""},
        BadPanel{"panel 10 10\nbackground\n",
                 "k.panel:2: expected \"background #RRGGBB\" or \"background FILE.png\""},
        BadPanel{"panel 10 10\nbackground #000000\nbackground a.png\nbackground #000000\n",
                 "k.panel:4: a second background colour (the first is line 2)"},
        BadPanel{"panel 10 10\nbackground a.png\nbackground #000000\nbackground b.png\n",
                 "k.panel:4: a second background picture (the first is line 2)"},
        BadPanel{"panel 10 10\ngauge a.gau A 0 0 1\n",
                 "k.panel:2: expected \"gauge MODULE-FILE GAUGE-NAME X Y WIDTH HEIGHT\""},
        BadPanel{"panel 10 10\ngauge a.gau A -1 0 1 1\n",
                 "k.panel:2: X \"-1\" is not a whole number from 0 to 4096"},
        BadPanel{"panel 10 10\ngauge a.gau A 4097 0 1 1\n",
                 "k.panel:2: X \"4097\" is not a whole number from 0 to 4096"},
        BadPanel{"panel 10 10\ngauge a.gau A 0 y 1 1\n",
                 "k.panel:2: Y \"y\" is not a whole number from 0 to 4096"},
        BadPanel{"panel 10 10\ngauge a.gau A 0 0 0 1\n",
                 "k.panel:2: WIDTH \"0\" is not a whole number from 1 to 4096"},
        BadPanel{"panel 10 10\ngauge a.gau A 0 0 1 99999999999\n",
                 "k.panel:2: HEIGHT \"99999999999\" is not a whole number from 1 to 4096"},
        BadPanel{"panel 10 10\ngauge a.gau A 0 0 1 1\ngauge a.gau B 2 2 1 1\n",
                 "k.panel:3: module \"a.gau\" is placed twice (first on line 2); a module "
                 "carries one gauge"},
        BadPanel{"panel 10 10\ngauge a.gau A 0 0 1 1\ngauge b.gau A 2 2 1 1\n",
                 "k.panel:3: gauge A is placed twice (first on line 2)"},
        BadPanel{"panel 10 10\ngauge a.gau A 5 0 6 1\n",
                 "k.panel:2: gauge A (5, 0, 6x1) reaches beyond the 10x10 panel"},
        BadPanel{"gauge a.gau A 0 9 1 2\npanel 10 10\n",
                 "k.panel:1: gauge A (0, 9, 1x2) reaches beyond the 10x10 panel"},
        BadPanel{"panel 10 10\nguage a.gau A 0 0 1 1\n",
                 "k.panel:2: unknown statement \"guage\" (expected panel, background or gauge)"},
        BadPanel{"panel 10 10\n\x1B]0;x\x07 1\n",
                 "k.panel:2: unknown statement \"\\x1B]0;x\\x07\" (expected panel, background or "
                 "gauge)"},
        BadPanel{"\xFE\xFF",
                 "k.panel: the file looks like UTF-16 text; save it as UTF-8 (or ASCII)"},
        // Without its byte order mark, told by the NUL beside every character.
        BadPanel{std::string("p\0a\0n\0e\0l\0 \0"
                             "1\0",
                             14),
                 "k.panel: the file looks like UTF-16 text; save it as UTF-8 (or ASCII)"},
        BadPanel{std::string("\0#\0 \0p", 6),
                 "k.panel: the file looks like UTF-16 text; save it as UTF-8 (or ASCII)"}));

// Panels and scenarios are read through the same door: what is not a
// regular file is refused with what it is, without waiting on it, and no
// more than the cap is ever read.
TEST(PanelFile, ReadingWhatIsNotAPanelFileNamesItAndSaysWhy) {
    // The cases cover each way a path can fail to be a usable file. A FIFO with no writer and
    // /dev/zero are the ones where reading would block or never end.
    const std::filesystem::path folder = testing::testFolder();
    const std::string fifo = (folder / "k729.fifo").string();
    // mkfifo returns 0 on success; mode 0600 lets only this user read and write it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        std::ofstream big(folder / "big.panel", std::ios::binary);
        // Seeking to 16 MiB plus 10 and writing one byte makes a file of 16777227 bytes, just past
        // the 16777216-byte cap named below.
        big.seekp((16 << 20) + 10);
        big << "\n";
    }
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/k729.panel", "cannot open the file (No such file or directory)"},
        {folder.string(), "not a file (a folder)"},
        {fifo, "not a file (a FIFO)"},
        {"/dev/zero", "not a file (a character device)"},
        {(folder / "big.panel").string(), "larger than 16777216 bytes"},
    };
    for (const auto& [path, why] : cases) {
        ErrorOr<Panel> panel = readPanel(path);
        ASSERT_TRUE(panel.isError()) << path;
        // Every message is the path in double quotes, then a colon and the reason.
        EXPECT_EQ(panel.error().message, '"' + path + "\": " + why);
    }
}

// The panel the demo flies: all twelve instruments at their own sizes, none
// overlapping another, each module named after its gauge.
TEST(PanelFile, TheK729PanelPlacesAllTwelveInstruments) {
    // The built-in panel text is parsed under its built-in name.
    ErrorOr<Panel> panel = parsePanel(kEmbeddedPanel, kEmbeddedPanelName);
    ASSERT_FALSE(panel.isError()) << panel.error().message;
    const std::map<std::string, std::pair<int, int>> sizes = {
        {"QT_K729_PFD", {189, 166}},       {"QT_K729_ND_Data", {183, 28}},
        {"QT_ORV_HSI", {298, 248}},        {"QT_K729_SbyAttitude", {120, 120}},
        {"QT_ORV_CrsSel", {68, 40}},       {"QT_K729_Gen2Btn", {40, 40}},
        {"QT_K729_Start2_Btn", {29, 30}},  {"QT_K729_BattBtn", {40, 40}},
        {"QT_K729_StallWrng", {208, 176}}, {"QT_K729_OvSpdLbl", {35, 31}},
        {"QT_K729_WrngLt", {72, 62}},      {"QT_K729_CautLt", {72, 62}},
    };
    const std::vector<PanelGauge>& gauges = panel.value().gauges;
    // The parser refuses a gauge name placed twice, so equal counts plus every name found in the
    // map means each of the twelve appears exactly once.
    ASSERT_EQ(gauges.size(), sizes.size());
    for (const PanelGauge& g : gauges) {
        ASSERT_TRUE(sizes.count(g.name)) << g.name;
        EXPECT_EQ(std::make_pair(g.width, g.height), sizes.at(g.name)) << g.name;
        EXPECT_EQ(g.module, g.name + ".gau");
        for (const PanelGauge& other : gauges) {
            // A gauge is never compared with itself; every other pair is checked in both orders.
            if (&other == &g) continue;
            // Rectangles overlap only when each starts before the other ends on both axes. Gauges
            // that merely touch, one ending at x 40 and the next starting there, do not count.
            EXPECT_FALSE(g.x < other.x + other.width && other.x < g.x + g.width &&
                         g.y < other.y + other.height && other.y < g.y + g.height)
                << g.name << " overlaps " << other.name;
        }
    }
}

// Reads one ARGB32 pixel. Cairo stores it as a native 32-bit word, so bytes 2, 1 and 0 are red,
// green and blue where that word is little-endian.
render::Rgb colourAt(cairo_surface_t* surface, int x, int y) {
    const unsigned char* p =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + 4 * x;
    return {p[2], p[1], p[0]}; // opaque: premultiplied is plain
}

// The demo's panel carries its picture, built in under the name the panel
// gives it and the same as the file beside panels/k729.panel: the dark
// screen over the whole of the display's and the strip's rectangles (their
// black is transparent), the panel's own colour over every other gauge's
// (their art blends its edges into it).
TEST(PanelFile, TheK729PanelCarriesItsPicture) {
    ErrorOr<Panel> embedded = parsePanel(kEmbeddedPanel, kEmbeddedPanelName);
    ASSERT_FALSE(embedded.isError()) << embedded.error().message;
    Panel& panel = embedded.value();
    // readPicture fetches the named picture through the given source, here the files built into
    // the program, and leaves it in panel.picture.surface.
    ErrorOr<void> read = readPicture(panel, embeddedPanelFiles());
    ASSERT_FALSE(read.isError()) << read.error().message;
    cairo_surface_t* picture = panel.picture.surface.get();
    ASSERT_TRUE(picture);
    // Cairo needs a flush before its pixel data is read directly.
    cairo_surface_flush(picture);

    // readPanel on the file on disk loads its picture too, since that surface is compared pixel by
    // pixel below.
    ErrorOr<Panel> onDisk = readPanel(K729_PANEL_FILE);
    ASSERT_FALSE(onDisk.isError()) << onDisk.error().message;
    cairo_surface_t* file = onDisk.value().picture.surface.get();
    cairo_surface_flush(file);
    // Compared with ASSERT, so the first differing pixel stops the test rather than every pixel
    // being reported.
    for (int y = 0; y < panel.height; ++y)
        for (int x = 0; x < panel.width; ++x)
            ASSERT_EQ(colourAt(picture, x, y), colourAt(file, x, y)) << x << ", " << y;

    for (const PanelGauge& g : panel.gauges) {
        // Only the display and the strip get the screen colour. Every other gauge's rectangle must
        // match the panel's background colour exactly.
        const bool screen = g.name == "QT_K729_PFD" || g.name == "QT_K729_ND_Data";
        const render::Rgb expected = screen ? art::palette::kScreen : panel.background;
        // Mismatched pixels are counted per gauge, so a failure names the gauge rather than each
        // pixel.
        int wrong = 0;
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x)
                wrong += colourAt(picture, x, y) != expected;
        EXPECT_EQ(wrong, 0) << g.name;
    }

    // The source is called with a file name and a byte cap; a name that is not built in gives an
    // error.
    ErrorOr<std::string> other = embeddedPanelFiles()("other.png", kMaxPictureBytes);
    ASSERT_TRUE(other.isError());
    EXPECT_EQ(other.error().message, "other.png: not built into the program");
}

} // namespace
} // namespace k729::panel
