// The primitives where a slip would show: clipping at the borders (a write
// past a row's end lands in the next row), the fill rule on shared edges, and
// the shape of the glow and the turn.
#include <cmath>
#include <functional>
#include <set>

#include "test_support.h"

namespace k729::art {
namespace {

constexpr Rgb kInk{255, 255, 255};

// The canvas as rows of '#' (ink) and '.' (anything else).
std::vector<std::string> mask(const Canvas& c) {
    std::vector<std::string> rows;
    for (int y = 0; y < c.height(); ++y) {
        std::string row;
        for (int x = 0; x < c.width(); ++x)
            row += c.at(x, y) == kInk ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

struct ClipCase {
    const char* what;
    std::function<void(Canvas&)> draw;
    std::vector<std::string> expected; // on a 5x4 canvas
};

TEST(Canvas, PrimitivesClipAtEveryBorderWithoutWrappingIntoOtherRows) {
    const ClipCase cases[] = {
        {"rect over the left edge",
         [](Canvas& c) { c.fillRect(-3, 1, 4, 2, kInk); },
         {".....", "#....", "#....", "....."}},
        {"rect over the right edge",
         [](Canvas& c) { c.fillRect(4, 1, 9, 1, kInk); },
         {".....", "....#", ".....", "....."}},
        {"rect over all edges",
         [](Canvas& c) { c.fillRect(-100, -100, 1000, 1000, kInk); },
         {"#####", "#####", "#####", "#####"}},
        {"rect with extreme extent",
         [](Canvas& c) { c.fillRect(3, 3, 2147483647, 2147483647, kInk); },
         {".....", ".....", ".....", "...##"}},
        {"frame larger than the canvas",
         [](Canvas& c) { c.frameRect(-1, -1, 7, 6, 2, kInk); },
         {"#####", "#...#", "#...#", "#####"}},
        {"line leaving at the right",
         [](Canvas& c) { c.line(2, 0, 8, 6, kInk); },
         {"..#..", "...#.", "....#", "....."}},
        {"thick line along the top",
         [](Canvas& c) { c.line(-2, 0, 8, 0, kInk, 3); },
         {"#####", "#####", ".....", "....."}},
        {"circle centred on the corner",
         [](Canvas& c) { c.fillCircle(5.0, 4.0, 1.6, kInk); },
         {".....", ".....", "....#", "...##"}},
        {"triangle hanging off the left",
         [](Canvas& c) {
             c.fillPolygon({{-4.0, 0.0}, {4.0, 2.0}, {-4.0, 4.0}}, kInk);
         },
         {".....", "##...", "##...", "....."}},
        {"text running off the right",
         [](Canvas& c) { drawText(c, 1, 0, "LL", kInk); },
         {".#...", ".#...", ".#...", ".#..."}},
        {"text starting above and left of the canvas",
         [](Canvas& c) { drawText(c, -2, -10, "L", kInk, 2); },
         {".....", ".....", "#####", "#####"}},
        {"small digits off the top and the left",
         [](Canvas& c) { drawSmallText(c, -2, -3, "4", kInk); },
         {"#....", "#....", ".....", "....."}},
        {"ring about the corner, right half",
         [](Canvas& c) { c.fillRing(0.0, 4.0, 1.0, 3.0, 0.0, 180.0, kInk); },
         {".....", "##...", "###..", ".##.."}},
        {"shapes far outside",
         [](Canvas& c) {
             c.fillCircle(-1e6, 2.0, 10.0, kInk);
             c.fillPolygon({{1e12, 0.0}, {1e12, 1.0}, {0.0, 1e12}}, kInk);
             c.fillCircle(std::nan(""), 1.0, 3.0, kInk);
             c.fillRing(2.0, 2.0, 0.0, 1e300, -180.0, 180.0, kInk);
             c.fillRing(2.0, 2.0, 0.0, 5.0, 0.0, std::nan(""), kInk);
             drawSmallText(c, 2147483647, 2147483647, "88", kInk);
             drawSmallText(c, -2147483647, -2147483647, "88", kInk);
         },
         {".....", ".....", ".....", "....."}},
    };
    for (const ClipCase& test : cases) {
        Canvas c(5, 4);
        test.draw(c);
        EXPECT_EQ(mask(c), test.expected) << test.what;
    }
}

TEST(Canvas, ShapesSharingAnEdgeCoverEachPixelExactlyOnce) {
    // The cuts run exactly through pixel centres, where a wrong rule fills
    // a pixel twice or not at all: a rectangle cut along its diagonal, one
    // cut in four, and one cut off-centre.
    using Piece = std::vector<std::pair<double, double>>;
    const std::vector<Piece> pieces[] = {
        {{{0.5, 0.5}, {8.5, 0.5}, {8.5, 4.5}}, {{0.5, 0.5}, {8.5, 4.5}, {0.5, 4.5}}},
        {{{0.0, 0.0}, {4.5, 0.0}, {4.5, 2.5}, {0.0, 2.5}},
         {{4.5, 0.0}, {9.0, 0.0}, {9.0, 2.5}, {4.5, 2.5}},
         {{0.0, 2.5}, {4.5, 2.5}, {4.5, 6.0}, {0.0, 6.0}},
         {{4.5, 2.5}, {9.0, 2.5}, {9.0, 6.0}, {4.5, 6.0}}},
        {{{0.2, 0.2}, {6.3, 0.2}, {2.5, 5.8}, {0.2, 5.8}},
         {{6.3, 0.2}, {8.7, 0.2}, {8.7, 5.8}, {2.5, 5.8}}},
    };
    for (const auto& shape : pieces) {
        std::vector<int> hits(9 * 6, 0);
        for (const auto& piece : shape) {
            Canvas c(9, 6);
            c.fillPolygon(piece, kInk);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 9; ++x)
                    hits[y * 9 + x] += c.at(x, y) == kInk;
        }
        Canvas whole(9, 6);
        std::vector<std::pair<double, double>> outline;
        double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
        for (const auto& piece : shape)
            for (const auto& [x, y] : piece) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        whole.fillPolygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, kInk);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(hits[y * 9 + x], whole.at(x, y) == kInk ? 1 : 0)
                    << "pixel " << x << "," << y;
    }
}

TEST(Canvas, PolygonFillsPixelsWhoseCentresAreInside) {
    Canvas c(6, 5);
    c.fillPolygon({{1.0, 1.0}, {4.0, 1.0}, {4.0, 3.0}, {1.0, 3.0}}, kInk);
    EXPECT_EQ(mask(c),
              (std::vector<std::string>{"......", ".###..", ".###..", "......", "......"}));
    // Centres exactly on the left and top edges count, on the right and bottom do not.
    Canvas d(6, 5);
    d.fillPolygon({{0.5, 0.5}, {3.5, 0.5}, {3.5, 2.5}, {0.5, 2.5}}, kInk);
    EXPECT_EQ(mask(d),
              (std::vector<std::string>{"###...", "###...", "......", "......", "......"}));
    // Even-odd: a square with a square hole.
    Canvas e(6, 5);
    e.fillPolygon({{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}, {1, 1}, {1, 4}, {4, 4}, {4, 1}, {1, 1}},
                  kInk);
    EXPECT_EQ(mask(e),
              (std::vector<std::string>{"#####.", "#...#.", "#...#.", "#...#.", "#####."}));
}

TEST(Canvas, CircleIsSymmetricAboutItsCentre) {
    Canvas c(11, 11);
    c.fillCircle(5.5, 5.5, 4.2, kInk);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            EXPECT_EQ(c.at(x, y), c.at(10 - x, y));
            EXPECT_EQ(c.at(x, y), c.at(y, x));
        }
    EXPECT_EQ(mask(c)[5], ".#########.");
    EXPECT_EQ(mask(c)[1], "....###....");
}

TEST(Canvas, RingTakesItsDirectionsClockwiseFromStraightUp) {
    // A ring of radius 3 to 5 about the middle of an 11x11 canvas, cut to one
    // quarter at a time: each lands in its own corner of the canvas.
    const struct {
        double from, to;
        int x, y; // a pixel of the band inside the range
    } quarters[] = {{0, 90, 8, 2}, {90, 180, 8, 8}, {-180, -90, 2, 8}, {-90, 0, 2, 2}};
    for (const auto& q : quarters) {
        Canvas c(11, 11);
        c.fillRing(5.5, 5.5, 3.0, 5.0, q.from, q.to, kInk);
        EXPECT_EQ(c.at(q.x, q.y), kInk) << q.from;
        EXPECT_EQ(c.at(10 - q.x, q.y), kTransparent) << q.from;
        EXPECT_EQ(c.at(q.x, 10 - q.y), kTransparent) << q.from;
        EXPECT_EQ(c.at(5, 5), kTransparent) << "inside the inner radius";
    }
    // Radii: a centre exactly at the inner radius is in, at the outer one out.
    Canvas band(11, 11);
    band.fillRing(5.5, 5.5, 2.0, 4.0, -180.0, 180.0, kInk);
    EXPECT_EQ(mask(band)[5], "..##...##.."); // 4 and 2 pixels out from the centre pixel
    EXPECT_EQ(mask(band)[1], "...........");
    // A one-direction band is the column straight up (the centre has no
    // direction of its own); a reversed range draws nothing.
    Canvas up(11, 11), none(11, 11);
    up.fillRing(5.5, 5.5, 0.0, 5.0, 0.0, 0.0, kInk);
    none.fillRing(5.5, 5.5, 0.0, 5.0, 10.0, -10.0, kInk);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            EXPECT_EQ(up.at(x, y) == kInk, x == 5 && y >= 1 && y <= 4) << x << "," << y;
            EXPECT_EQ(none.at(x, y), kTransparent);
        }
}

TEST(Canvas, GlowRunsFromEdgeColourToMiddleColourInBands) {
    const Rgb edge{100, 0, 0}, middle{200, 250, 0};
    Canvas c(30, 12);
    c.fillGlow(1, 1, 28, 10, edge, middle, 4);
    EXPECT_EQ(c.at(0, 0), kTransparent); // outside the rectangle
    EXPECT_EQ(c.at(1, 1), edge);
    EXPECT_EQ(c.at(28, 10), edge);
    EXPECT_EQ(c.at(15, 6), middle);
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 1; y < 11; ++y)
        for (int x = 1; x < 29; ++x)
            colours.insert({c.at(x, y).r, c.at(x, y).g, c.at(x, y).b});
    EXPECT_EQ(colours.size(), 4u);
    // Brighter towards the middle along the centre row.
    for (int x = 2; x <= 15; ++x)
        EXPECT_GE(c.at(x, 6).g, c.at(x - 1, 6).g) << x;
}

TEST(Rotation, TurnsClockwiseWithoutNewColours) {
    Canvas bar(40, 21);
    bar.fillRect(0, 10, 40, 1, kInk);
    bar.set(20, 10, Rgb{9, 9, 9});
    EXPECT_TRUE(testing::samePixels(rotated(bar, 0.0), bar));
    EXPECT_TRUE(testing::samePixels(rotated(bar, std::nan("")), bar));
    EXPECT_TRUE(testing::samePixels(rotated(bar, 60.0), bar));

    const Canvas turned = rotated(bar, 5.0);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 40; ++x) {
            const Rgb p = turned.at(x, y);
            EXPECT_TRUE(p == kInk || p == kTransparent || p == (Rgb{9, 9, 9})) << x << "," << y;
        }
    // Clockwise on screen: 17.5 pixels from the centre the bar drops (or
    // rises) by 17.5 tan 5 degrees, about 2 rows; the centre stays.
    auto rowOf = [&](int x) {
        int found = -1;
        for (int y = 0; y < 21; ++y)
            if (turned.at(x, y) != kTransparent) {
                EXPECT_EQ(found, -1) << "the bar is one pixel thick at x " << x;
                found = y;
            }
        return found;
    };
    EXPECT_EQ(turned.at(20, 10), (Rgb{9, 9, 9}));
    EXPECT_EQ(rowOf(37), 12);
    EXPECT_EQ(rowOf(2), 8);
}

} // namespace
} // namespace k729::art

namespace k729::art {
namespace {

constexpr Rgb kDial{200, 100, 0};

TEST(Dial, RingKeepsItsInsideOpenAndIsSymmetric) {
    Canvas c(11, 11);
    c.fillRing(5.5, 5.5, 2.0, 4.2, kDial);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            EXPECT_EQ(c.at(x, y), c.at(10 - x, y));
            EXPECT_EQ(c.at(x, y), c.at(y, x));
        }
    EXPECT_EQ(c.at(5, 5), kTransparent);
    EXPECT_EQ(c.at(5, 2), kDial);
    EXPECT_EQ(c.at(5, 1), kDial);
    EXPECT_EQ(c.at(5, 0), kTransparent);
    // With no inside it is the circle.
    Canvas disc(11, 11), circle(11, 11);
    disc.fillRing(5.5, 5.5, 0.0, 4.2, kDial);
    circle.fillCircle(5.5, 5.5, 4.2, kDial);
    EXPECT_TRUE(testing::samePixels(disc, circle));
    disc.fillRing(5.5, 5.5, 0.0, std::nan(""), kInk); // ignored
    EXPECT_TRUE(testing::samePixels(disc, circle));
}

// Degrees clockwise from the top: 0 up, 90 right, 180 down.
TEST(Dial, RadialBarRunsFromInnerToOuterAtItsAngle) {
    struct Case {
        double degrees;
        int x, y;   // a pixel of the bar
        int nx, ny; // one the bar does not reach
    };
    for (const Case& k : {Case{0, 10, 2, 10, 12}, Case{90, 18, 10, 2, 10}, Case{180, 10, 18, 10, 2},
                          Case{270, 2, 10, 18, 10}}) {
        Canvas c(21, 21);
        radialBar(c, 10.5, 10.5, 4.0, 10.0, k.degrees, 1.0, kDial);
        EXPECT_EQ(c.at(k.x, k.y), kDial) << k.degrees;
        EXPECT_EQ(c.at(10, 10), kTransparent) << "the inside stays open";
        EXPECT_EQ(c.at(k.nx, k.ny), kTransparent) << k.degrees;
    }
}

TEST(Dial, StampTurnsAPictureAboutItsCentreOntoAPoint) {
    // A 3x5 upright bar with a marked top pixel.
    Canvas bar(3, 5);
    bar.fillRect(1, 0, 1, 5, kInk);
    bar.set(1, 0, kDial);
    struct Case {
        double degrees;
        int topX, topY; // where the marked pixel lands
    };
    for (const Case& k : {Case{0, 10, 8}, Case{90, 12, 10}, Case{180, 10, 12}, Case{-90, 8, 10},
                          Case{450, 12, 10}}) {
        Canvas c(21, 21, Rgb{1, 2, 3});
        stamp(c, bar, 10.5, 10.5, k.degrees);
        EXPECT_EQ(c.at(k.topX, k.topY), kDial) << k.degrees;
        EXPECT_EQ(c.at(10, 10), kInk) << k.degrees;
        EXPECT_EQ(c.at(0, 0), (Rgb{1, 2, 3})) << "transparent pixels leave the canvas be";
    }
    Canvas c(21, 21);
    stamp(c, bar, 10.5, 10.5, INFINITY);
    stamp(c, bar, std::nan(""), 10.5, 0.0);
    EXPECT_TRUE(testing::samePixels(c, Canvas(21, 21)));
    stamp(c, bar, -1e12, 1e12, 30.0); // far away: nothing, and no overflow
    EXPECT_TRUE(testing::samePixels(c, Canvas(21, 21)));
}

} // namespace
} // namespace k729::art
