// The pen's shapes: where they cover and where they leave the canvas alone;
// and what an edge pixel becomes over each kind of pixel.
#include <gtest/gtest.h>

#include <set>

#include "k729art/pen.h"

namespace k729::art {
namespace {

constexpr Rgb kInk{200, 100, 50}, kPaper{20, 40, 60};

// A rounded rectangle fills its sides to the edge but not its corners; an
// ellipse reaches the ends of its axes but not the corners of its box; a
// shape of no size draws nothing.
TEST(Pen, RoundedRectanglesAndEllipsesCoverTheirShapes) {
    Canvas canvas(40, 20, kPaper);
    {
        Pen pen(canvas);
        pen.roundedRect(0, 0, 20, 20, 6);
        pen.fill(kInk);
        pen.ellipse(30, 10, 9, 5);
        pen.fill(kInk);
    }
    for (auto [x, y] : {std::pair{10, 0}, {0, 10}, {19, 10}, {10, 19}, {10, 10}, {6, 1}})
        EXPECT_EQ(canvas.at(x, y), kInk) << x << "," << y;
    for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 19}, {19, 19}})
        EXPECT_EQ(canvas.at(x, y), kPaper) << x << "," << y;
    for (auto [x, y] : {std::pair{22, 9}, {37, 10}, {29, 6}, {30, 13}, {30, 10}})
        EXPECT_EQ(canvas.at(x, y), kInk) << x << "," << y;
    for (auto [x, y] : {std::pair{21, 5}, {38, 14}, {30, 3}, {30, 16}})
        EXPECT_EQ(canvas.at(x, y), kPaper) << x << "," << y;

    Canvas untouched(10, 10, kPaper);
    Pen pen(untouched);
    pen.roundedRect(2, 2, 0, 5, 1);
    pen.ellipse(5, 5, 3, -1);
    pen.roundedRect(2, 2, 5, 5, -3); // square corners
    pen.fill(kInk);
    EXPECT_EQ(untouched.at(2, 2), kInk);
    EXPECT_EQ(untouched.at(1, 5), kPaper);
    EXPECT_EQ(untouched.at(7, 5), kPaper);
}

std::set<std::uint32_t> coloursOf(const Canvas& c) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const Rgb p = c.at(x, y);
            colours.insert(std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b);
        }
    return colours;
}

bool between(Rgb c, Rgb a, Rgb b) {
    auto in = [](int v, int x, int y) { return v >= std::min(x, y) && v <= std::max(x, y); };
    return in(c.r, a.r, b.r) && in(c.g, a.g, b.g) && in(c.b, a.b, b.b);
}

// What an edge blends from: a drawn pixel's own colour; over transparent
// black the pen's backing, or, without one, nothing (the ink where at least
// half covered); over a mask's window nothing either. In coverage steps, so a
// disc adds at most kCoverageSteps colours.
TEST(Pen, EdgesBlendWithWhatIsKnownToLieBelow) {
    const struct {
        const char* what;
        Rgb fill, backing;
        Rgb from; // what partly covered pixels lie between, with the ink
        bool blends;
    } cases[] = {
        {"a drawn pixel", kPaper, kTransparent, kPaper, true},
        {"transparent, over a known backing", kTransparent, kPaper, kPaper, true},
        {"transparent, nothing known below", kTransparent, kTransparent, kTransparent, false},
        {"a mask's window", kMaskWindow, kPaper, kMaskWindow, false},
    };
    for (const auto& c : cases) {
        Canvas canvas(24, 24, c.fill);
        {
            Pen pen(canvas, c.backing);
            pen.circle(12, 12, 7.3);
            pen.fill(kInk);
        }
        std::set<std::uint32_t> colours = coloursOf(canvas);
        int edges = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const Rgb p = canvas.at(x, y);
                if (p == kInk || p == c.fill) continue;
                ++edges;
                EXPECT_TRUE(between(p, c.from, kInk)) << c.what << " at " << x << "," << y;
                EXPECT_NE(p, kTransparent) << c.what;
                EXPECT_NE(p, kMaskWindow) << c.what;
            }
        if (c.blends) {
            EXPECT_GT(edges, 8) << c.what;
            EXPECT_LE(colours.size(), static_cast<std::size_t>(kCoverageSteps + 1)) << c.what;
        } else {
            EXPECT_EQ(edges, 0) << c.what << ": only the ink and what was there";
        }
    }
}

// Pure black and the window's colour cut pixels out whole: no blend toward
// them makes a colour of neither meaning; and no blend lands on them.
TEST(Pen, TheTwoColoursWithAMeaningAreNeverBlended) {
    for (Rgb cut : {kTransparent, kMaskWindow}) {
        Canvas canvas(24, 24, kPaper);
        {
            Pen pen(canvas, kPaper);
            pen.circle(12, 12, 7.3);
            pen.fill(cut);
        }
        for (std::uint32_t colour : coloursOf(canvas)) {
            const Rgb p{static_cast<std::uint8_t>(colour >> 16),
                        static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour)};
            EXPECT_TRUE(p == kPaper || p == cut);
        }
    }
    // An edge halfway between (0, 0, 2) and (2, 2, 0) would be the window's
    // colour: it becomes kNearBlack instead.
    Canvas canvas(24, 24);
    {
        Pen pen(canvas, Rgb{0, 0, 2});
        pen.circle(12, 12, 7.3);
        pen.fill(Rgb{2, 2, 0});
    }
    const std::set<std::uint32_t> colours = coloursOf(canvas);
    EXPECT_FALSE(colours.count(0x010101u)) << "a blend landed on the window's colour";
    EXPECT_TRUE(colours.count(0x020202u)) << "the halfway edge is drawn, as kNearBlack";
}

} // namespace
} // namespace k729::art
