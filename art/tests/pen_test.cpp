// The pen's shapes: where they cover and where they leave the canvas alone.
#include <gtest/gtest.h>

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

} // namespace
} // namespace k729::art
