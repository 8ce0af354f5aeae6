// Where a slip in the canvas's fills would show: clipping at the borders (a
// write past a row's end lands in the next row).
#include <functional>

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

TEST(Canvas, RectanglesClipAtEveryBorderWithoutWrappingIntoOtherRows) {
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
    };
    for (const ClipCase& test : cases) {
        Canvas c(5, 4);
        test.draw(c);
        EXPECT_EQ(mask(c), test.expected) << test.what;
    }
}

} // namespace
} // namespace k729::art
