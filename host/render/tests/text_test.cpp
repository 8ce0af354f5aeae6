// Text elements: the project's fonts, the box, clipping and code page 1252.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "k729render/fonts.h"
#include "k729render/text.h"
#include "support.h"

namespace k729::render {
namespace {

using testing::art;
using testing::grid;
using testing::Pixel;
using testing::pixelAt;
using testing::pixelsOf;
using testing::render;

// Resolves each name and weight through the shared resolver and checks the family and style it
// reports, then asks for a cairo face for the same pair. The cases show that matching ignores
// case, that weights 0 and 500 give Regular while 600 and up give Bold, that Quartz gives the same
// face at either weight, and that an unknown or empty name falls back to Liberation Sans Regular.
TEST(Fonts, NamesResolveToTheProjectsFaces) {
    const ErrorOr<FontResolver*> fonts = FontResolver::shared();
    // ASSERT rather than EXPECT: every later line dereferences fonts.value(), so a failed load
    // must end the test here.
    ASSERT_FALSE(fonts.isError()) << fonts.error().message;
    const struct {
        const char* name;
        std::uint32_t weight;
        const char* family;
        const char* style;
    } cases[] = {
        {"Times New Roman", 400, "Liberation Serif", "Regular"},
        {"Times New Roman", 0, "Liberation Serif", "Regular"},
        {"Times New Roman", 500, "Liberation Serif", "Regular"},
        {"Times New Roman", 600, "Liberation Serif", "Bold"},
        {"times new roman", 700, "Liberation Serif", "Bold"},
        {"Times New Roman", 5000, "Liberation Serif", "Bold"}, // held at the heaviest, 1000
        {"Courier New", 400, "Liberation Mono", "Regular"},
        {"Arial", 400, "Liberation Sans", "Regular"},
        {"Quartz", 400, "DejaVu Sans", "Condensed Bold"},
        {"Quartz", 600, "DejaVu Sans", "Condensed Bold"},
        {"No Such Face", 400, "Liberation Sans", "Regular"},
        {"", 400, "Liberation Sans", "Regular"},
    };
    for (const auto& c : cases) {
        std::optional<ResolvedFont> font = fonts.value()->resolve(c.name, c.weight);
        // ASSERT stops this case before font-> dereferences an empty optional.
        ASSERT_TRUE(font) << c.name;
        EXPECT_EQ(font->family, c.family) << c.name << " " << c.weight;
        EXPECT_EQ(font->style, c.style) << c.name << " " << c.weight;
        // A name that resolves must also yield a usable cairo face, not just a description of one.
        const ErrorOr<cairo_font_face_t*> face = fonts.value()->face(c.name, c.weight);
        EXPECT_FALSE(face.isError()) << c.name << ": " << face.error().message;
    }
}

TEST(Fonts, AConfigurationThatDoesNotLoadIsRefused) {
    const ErrorOr<std::unique_ptr<FontResolver>> missing =
        FontResolver::open("/nonexistent/fonts.conf");
    ASSERT_TRUE(missing.isError());
    // The message is matched exactly and names the path that failed.
    EXPECT_EQ(missing.error().message, "fontconfig: cannot load /nonexistent/fonts.conf");

    // One that loads but names no fonts.
    const std::string path = ::testing::TempDir() + "render_test_empty_fonts.conf";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before open reads it.
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const ErrorOr<std::unique_ptr<FontResolver>> empty = FontResolver::open(path);
    ASSERT_TRUE(empty.isError());
    // Only the phrase is pinned; the rest of the message may vary.
    EXPECT_NE(empty.error().message.find("finds no fonts"), std::string::npos)
        << empty.error().message;

    // One that is no configuration at all.
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts\n";
    // The unterminated XML fails with the same message as a missing file, so the two cases cannot
    // be told apart by the message.
    const ErrorOr<std::unique_ptr<FontResolver>> broken = FontResolver::open(path);
    ASSERT_TRUE(broken.isError());
    EXPECT_EQ(broken.error().message, "fontconfig: cannot load " + path);
    std::remove(path.c_str());
}

// Unpacked, kBlue is red 0x00, green 0x80, blue 0xC0, which is the back pixel the tests below look
// for.
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlue = 0xC08000; // 0x00BBGGRR

// A text element over a picture that covers the whole gauge.
struct TextGauge {
    // Holds picture 1, so every pixel the text leaves alone reads as kZ.
    PictureMap bitmaps;
    // Picture 1, drawn at the origin, lies under the text.
    StaticImage under{elementBase(ElementKind::StaticImage, 1, {0, 0}, nullptr, nullptr)};
    // Value-initialized, so fontName starts all zero before the constructor fills it.
    StringElement text{};

    TextGauge(Point position, Extent box, std::uint32_t fore, std::uint32_t back,
              const char* font = "Times New Roman", std::uint32_t weight = 600) {
        // 24 rows of 48 'Z' characters exactly cover the 48x24 canvas that draw uses.
        bitmaps.add(1, art(std::vector<std::string>(24, std::string(48, 'Z'))));
        // kNoBitmap: the text element draws no picture of its own.
        text.base = elementBase(ElementKind::StringElement, kNoBitmap, position, nullptr, nullptr);
        text.boxSize = box;
        text.foreColour = fore;
        text.backColour = back;
        // Copying at most size-1 bytes leaves the zeroed last byte, so a name that is too long
        // stays terminated.
        std::strncpy(text.fontName, font, sizeof text.fontName - 1);
        text.fontWeight = weight;
    }

    // Draws the picture first and the text over it. Each call renders afresh, so results of
    // separate calls can be compared.
    Rendering draw(const std::string& content) {
        return render({DrawItem{&under.base, nullptr, 0, core::NoResult{}},
                       DrawItem{&text.base, nullptr, 0, core::TextResult{0, content}}},
                      bitmaps, 48, 24);
    }

    // The bounds are half-open: a box at {3, 2} of {20, 10} covers x 3..22 and y 2..11.
    bool inBox(int x, int y) const {
        return x >= text.base.position.x && x < text.base.position.x + text.boxSize.w &&
               y >= text.base.position.y && y < text.base.position.y + text.boxSize.h;
    }
};

// The 'Z' colour from support's colourOf, fully opaque.
const Pixel kZ{'Z', 100, 200, 255};

TEST(Text, FillsItsBoxAndStaysInsideIt) {
    TextGauge gauge({3, 2}, {20, 10}, kWhite, kBlue);
    Rendering r = gauge.draw("WWWWWWWWWWWWWWWWWWWW");
    EXPECT_TRUE(r.report.problems.empty());
    // kBlue unpacked from its 0x00BBGGRR form.
    const Pixel back{0x00, 0x80, 0xC0, 255};
    int ink = 0, backs = 0, rightEdgeInk = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 48; ++x) {
            const Pixel p = pixelAt(r.surface.get(), x, y);
            if (!gauge.inBox(x, y)) {
                EXPECT_EQ(p, kZ) << "outside the box at " << x << "," << y;
                continue;
            }
            EXPECT_EQ(p.a, 255) << x << "," << y;
            // The back colour has red 0, so any red above 128 can only come from the white fore
            // colour.
            ink += p.r > 128; // white, or mostly white at the glyphs' edges
            backs += p == back;
            // Column 22 is the last one inside the box (3 + 20 - 1), so anything other than the
            // back colour there means the text reached the edge.
            if (x == 22 && p != back) ++rightEdgeInk;
        }
    EXPECT_GT(ink, 20) << "the text is drawn in the fore colour";
    EXPECT_GT(backs, 50) << "on the back colour";
    EXPECT_GT(rightEdgeInk, 0) << "the text runs on to the box's edge, clipped there";
}

TEST(Text, ALabelWithAWideNumericFieldShowsOnlyTheLabel) {
    // The generator button's label: 200 columns of field after the label.
    TextGauge gauge({2, 6}, {40, 19}, kWhite, kBlue);
    Rendering label = gauge.draw("GEN2");
    // 199 spaces push the "1" far past the 40-pixel box. Matching the plain label's pixels shows
    // that nothing beyond the box changes the drawing.
    Rendering withField = gauge.draw("GEN2" + std::string(199, ' ') + "1");
    Rendering empty = gauge.draw("");
    EXPECT_TRUE(withField.report.problems.empty());
    EXPECT_EQ(pixelsOf(withField.surface.get()), pixelsOf(label.surface.get()));
    // Guards the equality above from passing because neither rendering drew anything.
    EXPECT_NE(pixelsOf(label.surface.get()), pixelsOf(empty.surface.get())) << "the label shows";
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 48; ++x) {
            if (!gauge.inBox(x, y)) {
                EXPECT_EQ(pixelAt(withField.surface.get(), x, y), kZ);
            }
        }
}

TEST(Text, PureBlackInTheBoxIsTransparent) {
    // A back of 0x000000 is pure black, which the renderer treats as transparent.
    TextGauge gauge({4, 4}, {30, 12}, kWhite, 0x000000);
    Rendering r = gauge.draw("I");
    int through = 0, ink = 0;
    // The loops cover exactly the box, x 4..33 and y 4..15, which is 360 pixels. More than 300 of
    // them must show the picture.
    for (int y = 4; y < 16; ++y)
        for (int x = 4; x < 34; ++x) {
            const Pixel p = pixelAt(r.surface.get(), x, y);
            through += p == kZ;
            ink += p.r > 200 && p.g > 200 && p.b > 200;
        }
    EXPECT_GT(through, 300) << "the picture beneath shows through the black box";
    EXPECT_GT(ink, 3) << "the text itself is drawn";
}

// Black glyphs are as transparent as a black box: on no box nothing is
// drawn, in a coloured box the picture beneath shows through their ink.
TEST(Text, BlackGlyphsAreTransparent) {
    const Pixel back{0x00, 0x80, 0xC0, 255}, black{0, 0, 0, 255};
    const struct {
        std::uint32_t back;
        int throughAtLeast, throughAtMost; // in the box
    } cases[] = {{0x000000, 40 * 20, 40 * 20}, {kBlue, 20, 200}};
    for (const auto& c : cases) {
        // The fore colour is black, so the glyphs themselves are transparent.
        TextGauge gauge({4, 2}, {40, 20}, 0x000000, c.back);
        Rendering r = gauge.draw("HHH");
        EXPECT_TRUE(r.report.problems.empty());
        int through = 0, backs = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 48; ++x) {
                const Pixel p = pixelAt(r.surface.get(), x, y);
                // No pixel anywhere may be opaque black, inside or outside the box.
                EXPECT_NE(p, black) << x << "," << y;
                if (!gauge.inBox(x, y)) continue;
                through += p == kZ;
                backs += p == back;
            }
        EXPECT_GE(through, c.throughAtLeast) << std::hex << c.back;
        EXPECT_LE(through, c.throughAtMost) << std::hex << c.back;
        // With a black back no box is drawn, so the back colour is counted only for blue.
        if (c.back != 0) {
            EXPECT_GT(backs, 400) << "the box is drawn";
        }
    }
}

TEST(Text, CodePage1252TextIsConverted) {
    // Bytes that are not UTF-8 on their own: e acute, the degree sign, the euro.
    TextGauge gauge({0, 0}, {40, 16}, kWhite, kBlue, "Courier New", 400);
    // Plain "e" serves as the reference for the accented letter checked below.
    const auto plain = pixelsOf(gauge.draw("e").surface.get());
    // Each byte on its own is not valid UTF-8. Converted from code page 1252, it must draw
    // something and report no problem.
    for (const char* text : {"\xE9", "\xB0", "\x80"}) {
        Rendering r = gauge.draw(text);
        // gtest evaluates the streamed message only on failure, so at(0) is reached only when
        // problems is non-empty.
        EXPECT_TRUE(r.report.problems.empty()) << r.report.problems.at(0);
        EXPECT_NE(pixelsOf(r.surface.get()), pixelsOf(gauge.draw("").surface.get())) << "drawn";
    }
    // The accented e must not render the same as plain e.
    EXPECT_NE(pixelsOf(gauge.draw("\xE9").surface.get()), plain);
}

TEST(Text, TheStripsFaceAndEmptyBoxes) {
    // Quartz resolves to DejaVu Sans Condensed Bold, the face the Fonts test checks.
    TextGauge digits({0, 0}, {40, 16}, kWhite, kBlue, "Quartz", 400);
    Rendering r = digits.draw("88");
    EXPECT_TRUE(r.report.problems.empty());
    EXPECT_NE(pixelsOf(r.surface.get()), pixelsOf(digits.draw("").surface.get()));

    // A box with zero width, zero height, or negative sides must leave every pixel as the picture
    // beneath.
    for (Extent box : {Extent{0, 10}, Extent{10, 0}, Extent{-5, -5}}) {
        TextGauge none({1, 1}, box, kWhite, kBlue);
        Rendering nothing = none.draw("text");
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 48; ++x)
                ASSERT_EQ(pixelAt(nothing.surface.get(), x, y), kZ);
    }
}

// Zoomed, a gauge's pictures become blocks of its pixels and its texts are
// drawn at the zoom's resolution, in chain order: a picture drawn after a
// text still covers it.
TEST(Text, AZoomedGaugeDrawsItsTextsAtTheZoomsResolution) {
    // A black back means no box is drawn. The box spans x 2..45, and the cover placed at x 38
    // overlaps its right end.
    TextGauge gauge({2, 2}, {44, 19}, kWhite, 0x000000, "Times New Roman", 400);
    // Picture 2 is 10 pixels wide and as tall as the canvas.
    gauge.bitmaps.add(2, art(std::vector<std::string>(24, std::string(10, 'Y'))));
    StaticImage cover{elementBase(ElementKind::StaticImage, 2, {38, 0}, nullptr, nullptr)};
    // Renders the same three items at a given scale, in the order picture, text, then cover.
    auto draw = [&](int scale) {
        DrawOptions options;
        options.scale = scale;
        return render({DrawItem{&gauge.under.base, nullptr, 0, core::NoResult{}},
                       DrawItem{&gauge.text.base, nullptr, 0, core::TextResult{0, "WWWWWWW"}},
                       DrawItem{&cover.base, nullptr, 0, core::NoResult{}}},
                      gauge.bitmaps, 48, 24, options);
    };
    constexpr int kZoom = 3;
    Rendering one = draw(1), zoomed = draw(kZoom);
    ASSERT_TRUE(zoomed.report.problems.empty());
    int finer = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 48; ++x) {
            const Pixel at1 = pixelAt(one.surface.get(), x, y);
            // block stays true only if every pixel of the kZoom-by-kZoom block at the zoomed
            // position equals the scale-1 pixel.
            bool block = true;
            for (int dy = 0; dy < kZoom; ++dy)
                for (int dx = 0; dx < kZoom; ++dx)
                    block = block &&
                            pixelAt(zoomed.surface.get(), kZoom * x + dx, kZoom * y + dy) == at1;
            // Pixels outside the box, or under the cover (x >= 38), must be exact blocks. The
            // cover is drawn after the text and hides it at both scales.
            if (!gauge.inBox(x, y) || x >= 38) {
                EXPECT_TRUE(block) << "a picture's pixel as a block at " << x << "," << y;
            } else {
                finer += !block;
            }
        }
    EXPECT_GT(finer, 20) << "the text has detail finer than the gauge's pixels";
}

TEST(TextRule, TheEmIsAFixedShareOfTheBoxHeight) {
    const struct {
        int box;
        double em;
    } cases[] = {{12, 7.08}, {14, 8.26}, {16, 9.44}, {24, 14.16}, {0, 1.0}, {-3, 1.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(emForBox(c.box), c.em, 1e-9) << c.box;
}

// The font's ascent, rounded down, from the box's top; the first glyph at
// the box's left edge: wherever the box stands, the text stands the same in it.
TEST(TextRule, TextIsSetFromTheBoxsTopLeft) {
    const ErrorOr<FontResolver*> shared = FontResolver::shared();
    ASSERT_FALSE(shared.isError()) << shared.error().message;
    FontResolver* fonts = shared.value();
    for (const char* font : {"Times New Roman", "Courier New", "Quartz"})
        for (int h : {12, 14, 16, 24}) {
            SCOPED_TRACE(std::string(font) + " " + std::to_string(h));
            // The box is 200 wide, so both glyphs fit and neither is left out.
            ErrorOr<SetText> set = setText(*fonts, font, 400, {200, h}, "H8");
            ASSERT_FALSE(set.isError()) << set.error().message;
            // This declaration hides the loop's font name within this block; from here on, font
            // means the extents.
            cairo_font_extents_t font;
            cairo_scaled_font_extents(set.value().runs.at(0).font, &font);
            // The baseline is the floor of the first run's font ascent.
            EXPECT_EQ(set.value().baseline, std::floor(font.ascent));
            const std::vector<Ink> ink = inkOf(set.value());
            // One ink box for H and one for 8.
            ASSERT_EQ(ink.size(), 2u);
            EXPECT_GE(ink[0].left, 0.0);
            // The H starts within 0.15 em of the box's left edge, allowing only its side bearing.
            EXPECT_LT(ink[0].left, 0.15 * set.value().em) << "the side bearing only";
            EXPECT_GE(ink[0].top, 0.0) << "inside the box's top";
            // Half a pixel of tolerance for anti-aliased ink below the baseline.
            EXPECT_LE(ink[1].bottom, set.value().baseline + 0.5) << "digits sit on the baseline";
        }
    // A blank takes its room and has no ink.
    ErrorOr<SetText> spaced = setText(*fonts, "Arial", 400, {200, 16}, "H 8");
    ASSERT_FALSE(spaced.isError()) << spaced.error().message;
    const std::vector<Ink> ink = inkOf(spaced.value());
    ASSERT_EQ(ink.size(), 2u);
    const std::vector<Ink> close = inkOf(setText(*fonts, "Arial", 400, {200, 16}, "H8").value());
    // With a space between them, the 8 must start more than 0.2 em further right than in "H8".
    EXPECT_GT(ink[1].left - close.at(1).left, 0.2 * spaced.value().em);
}

// Glyphs past the box's right edge cannot show and are not set: the number
// 200 columns after a label costs nothing.
TEST(TextRule, GlyphsBeyondTheBoxAreLeftOut) {
    const ErrorOr<FontResolver*> shared = FontResolver::shared();
    ASSERT_FALSE(shared.isError()) << shared.error().message;
    FontResolver* fonts = shared.value();
    ErrorOr<SetText> set =
        setText(*fonts, "Times New Roman", 600, {40, 19}, "GEN2" + std::string(199, ' ') + "1");
    ASSERT_FALSE(set.isError());
    std::size_t glyphs = 0;
    for (const SetText::Run& run : set.value().runs) {
        glyphs += run.glyphs.size();
        for (const cairo_glyph_t& g : run.glyphs)
            EXPECT_LE(g.x, 40.0);
    }
    // GEN2 gives at least four glyphs, and fewer than 20 of the 204 characters are set, so setting
    // stops near the box's edge.
    EXPECT_GE(glyphs, 4u);
    EXPECT_LT(glyphs, 20u);
}

// On a black back there is no box: the glyphs' edges blend with the picture
// beneath, never with black (which would leave a dark fringe on the panel).
TEST(TextRule, OnABlackBackGlyphEdgesBlendWithThePictureBelow) {
    TextGauge gauge({2, 2}, {44, 19}, kWhite, 0x000000, "Times New Roman", 400);
    Rendering r = gauge.draw("WAVE");
    // The picture's channels are 'Z', 100 and 200, and the ink is white, so any blend of the two
    // is at or above the picture in every channel.
    const Pixel under = kZ, ink{255, 255, 255, 255};
    int edges = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 48; ++x) {
            const Pixel p = pixelAt(r.surface.get(), x, y);
            // Skips pixels that are pure picture or pure ink. The rest are edge blends.
            if (p == under || p == ink) continue;
            ++edges;
            // A blend with black would drop a channel below the picture's value, so this check
            // would catch it.
            EXPECT_TRUE(p.r >= under.r && p.g >= under.g && p.b >= under.b)
                << "a blend darker than the picture at " << x << "," << y;
        }
    EXPECT_GT(edges, 10) << "the glyphs are anti-aliased";
}

// A character the named face lacks (the math face has no superscript two)
// is set from the fallback face, in a run of its own, and the text goes on
// in its own face after it.
TEST(TextRule, ACharacterTheFaceLacksComesFromTheFallbackFace) {
    const ErrorOr<FontResolver*> shared = FontResolver::shared();
    ASSERT_FALSE(shared.isError()) << shared.error().message;
    FontResolver* fonts = shared.value();
    // The math face must itself be installed and resolved, not substituted; otherwise the fallback
    // would not be exercised.
    const std::optional<ResolvedFont> math = fonts->resolve("DejaVu Math TeX Gyre", 400);
    ASSERT_TRUE(math);
    ASSERT_EQ(math->family, "DejaVu Math TeX Gyre");
    ErrorOr<SetText> set = setText(*fonts, "DejaVu Math TeX Gyre", 400, {200, 16}, "x\xB2y");
    ASSERT_FALSE(set.isError()) << set.error().message;
    const std::vector<SetText::Run>& runs = set.value().runs;
    // Three runs: x in the math face, the superscript two from the fallback face, then y in the
    // math face again.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NE(runs[1].font, runs[0].font);
    EXPECT_EQ(runs[2].font, runs[0].font);
    // Starting below zero lets a first glyph at x = 0 pass the ordering check.
    double x = -1;
    for (const SetText::Run& run : runs) {
        ASSERT_EQ(run.glyphs.size(), 1u);
        // Glyph index 0 is the font's missing-glyph box.
        EXPECT_NE(run.glyphs[0].index, 0u) << "a glyph, not the missing-glyph box";
        EXPECT_GT(run.glyphs[0].x, x) << "one after the other";
        x = run.glyphs[0].x;
    }
}

// The degree sign of the strip's wind (code page 1252 0xB0) is a character
// of the strip's face, set high like a superscript, not a missing-glyph box.
TEST(TextRule, TheDegreeSignIsACharacter) {
    const ErrorOr<FontResolver*> shared = FontResolver::shared();
    ASSERT_FALSE(shared.isError()) << shared.error().message;
    FontResolver* fonts = shared.value();
    // Two digits of the strip's face around the degree byte 0xB0.
    ErrorOr<SetText> set = setText(*fonts, "Quartz", 400, {60, 12}, "0\xB0/");
    ASSERT_FALSE(set.isError());
    ASSERT_EQ(set.value().runs.size(), 1u) << "all from the strip's own face";
    for (const cairo_glyph_t& g : set.value().runs[0].glyphs)
        EXPECT_NE(g.index, 0u);
    const std::vector<Ink> ink = inkOf(set.value());
    ASSERT_EQ(ink.size(), 3u);
    // The degree sign's ink ends more than 0.3 em above the baseline, so it is set high.
    EXPECT_LT(ink[1].bottom, set.value().baseline - 0.3 * set.value().em);
    // The sign is also narrower than 0.6 em, unlike a full-width box.
    EXPECT_LT(ink[1].right - ink[1].left, 0.6 * set.value().em);
}

} // namespace
} // namespace k729::render
