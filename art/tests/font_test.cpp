// The pixel font: widths the gauges centre their words with, and glyphs
// landing where textWidth says.
#include "test_support.h"

namespace k729::art {
namespace {

// Checks the pixel font against its own measurement: textWidth and smallTextWidth give each word's
// width, and drawText and drawSmallText must put ink exactly inside that width at the given origin
// and scale. The bounding box of inked pixels, found by inked, is compared with the measured width
// and with the glyph height times the scale. Single glyphs are compared pixel by pixel with
// hand-drawn rows.
constexpr Rgb kInk{255, 255, 255};

struct Box {
    // The box starts inverted so the first inked pixel sets every side; on a canvas without ink it
    // keeps these values and its width comes out negative.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1; // right, bottom: exclusive
};
Box inked(const Canvas& c) {
    Box box;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.at(x, y) == kInk) {
                box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// The table's numbers fit a 5-wide cell with one gap column between letters, both times the scale:
// "STALL" at scale 5 is 5·5·5 + 4·5 = 145. Scales 0 and -3 are expected to measure like scale 1.
TEST(Font, WidthIsCellsAndGapsWithoutATrailingGap) {
    const struct {
        const char* text;
        int scale, width;
    } cases[] = {
        {"", 1, 0},        {"", 4, 0},       {"A", 1, 5},      {"AB", 1, 11},
        {"STALL", 5, 145}, {"CAUTN", 2, 58}, {"A B", 1, 17},   {"AB", 0, 11},
        {"AB", -3, 11},    {"OVER", 1, 23},  {"SPEED", 1, 29},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textWidth(c.text, c.scale), c.width) << '"' << c.text << "\" x" << c.scale;
}

TEST(Font, DrawnWordFillsExactlyItsMeasuredBox) {
    // W and G reach both sides and both the top and bottom rows of their cells.
    for (int scale : {1, 2, 3}) {
        Canvas c(80, 30);
        drawText(c, 3, 4, "WRNG", kInk, scale);
        const Box box = inked(c);
        EXPECT_EQ(box.left, 3);
        EXPECT_EQ(box.top, 4);
        EXPECT_EQ(box.right - box.left, textWidth("WRNG", scale)) << scale;
        EXPECT_EQ(box.bottom - box.top, kGlyphHeight * scale) << scale;
    }
}

TEST(Font, GlyphPixelsAtScale) {
    Canvas one(6, 7), two(12, 14);
    drawText(one, 0, 0, "T", kInk);
    drawText(two, 0, 0, "T", kInk, 2);
    // Each row string is six wide, so the gap column after the glyph is checked to stay blank too.
    const char* t[] = {"#####.", "..#...", "..#...", "..#...", "..#...", "..#...", "..#..."};
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 12; ++x) {
            // At scale 2 each font pixel becomes a 2x2 block, so halving both coordinates finds
            // the source pixel.
            const bool ink = t[y / 2][x / 2] == '#';
            EXPECT_EQ(two.at(x, y) == kInk, ink) << x << "," << y;
            if (x < 6 && y < 7) {
                EXPECT_EQ(one.at(x, y) == kInk, t[y][x] == '#') << x << "," << y;
            }
        }
}

TEST(Font, SmallLettersDrawAsCapitalsAndUnknownCharactersAsBlanks) {
    Canvas upper(40, 7), lower(40, 7), odd(40, 7), spaced(40, 7);
    drawText(upper, 0, 0, "GEN2", kInk);
    drawText(lower, 0, 0, "gen2", kInk);
    // '~' is expected to leave a blank cell as wide as a space, so odd and spaced must match.
    drawText(odd, 0, 0, "G~N2", kInk);
    drawText(spaced, 0, 0, "G N2", kInk);
    EXPECT_TRUE(testing::samePixels(upper, lower));
    EXPECT_TRUE(testing::samePixels(odd, spaced));
    EXPECT_FALSE(testing::samePixels(upper, spaced));
}

TEST(SmallFont, DigitsAtTheirMeasuredPlaceAndOthersBlank) {
    const struct {
        const char* text;
        int width;
    } widths[] = {{"", 0}, {"8", 3}, {"88", 7}, {"-05", 11}, {"1 2", 11}};
    // Small digits are 3 wide with a 1-column gap: "88" is 3+1+3 = 7, and "-05" is 3·3 + 2 = 11.
    for (const auto& c : widths)
        EXPECT_EQ(smallTextWidth(c.text), c.width) << '"' << c.text << '"';

    // "80" fills its box from the first to the last row and column; the "x"
    // and space leave blank cells of the same advance.
    Canvas c(16, 8), blanks(16, 8);
    drawSmallText(c, 2, 1, "80", kInk);
    const Box box = inked(c);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right - box.left, smallTextWidth("80"));
    EXPECT_EQ(box.bottom - box.top, kSmallGlyphHeight);
    drawSmallText(blanks, 2, 1, "x 0", kInk);
    // "x" and the space each take a 4-column advance, so the "0" begins at 2 + 8 = 10.
    EXPECT_EQ(inked(blanks).left, 2 + 2 * 4);

    // Digits that differ by one stroke stay apart: 8 and 0, 6 and 5, 9 and 3.
    const char* eight[] = {"###", "#.#", "###", "#.#", "###"};
    const char* minus[] = {"...", "...", "###", "...", "..."};
    Canvas glyphs(7, 5);
    drawSmallText(glyphs, 0, 0, "8-", kInk);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(glyphs.at(x, y) == kInk, eight[y][x] == '#') << x << "," << y;
            EXPECT_EQ(glyphs.at(4 + x, y) == kInk, minus[y][x] == '#') << x << "," << y;
        }
    // Each pair differs by a single stroke, so one wrong pixel in either glyph could make the two
    // draw alike.
    for (const auto& [a, b] : {std::pair{"8", "0"}, {"6", "5"}, {"9", "3"}, {"1", "7"}}) {
        Canvas ca(3, 5), cb(3, 5);
        drawSmallText(ca, 0, 0, a, kInk);
        drawSmallText(cb, 0, 0, b, kInk);
        EXPECT_FALSE(testing::samePixels(ca, cb)) << a << " " << b;
    }
}

} // namespace
} // namespace k729::art
