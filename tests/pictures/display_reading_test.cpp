// The primary flight display read off its drawn picture, as a pilot reads it:
// the label under each tape's index names the value the tape was given, the
// pitch ladder's labels stand 1.6 pixels a degree from the aircraft symbol, and
// the bank pointer stands on the scale's mark of its bank. A tape or ladder
// laid out one label off draws another label there; a pointer table or a
// tick a few degrees off parts the pointer from its mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "instrument.h"
#include "k729/aircraft.h"
#include "k729art/art.h"
#include "k729art/palette.h"
#include "k729art/pen.h"
#include "pfd/pfd.h"
#include "pfd/pfd_lettering.h"

namespace k729::pictures {
namespace {

constexpr int kWidth = 189, kHeight = 166;

// Which pixels are a label's ink.
using InkMask = std::vector<std::vector<bool>>;
using Ink = bool (*)(art::Rgb);

// The labels' fully covered white, which stays white whatever the glyphs'
// edges are blended with.
bool white(art::Rgb c) {
    return c == art::Rgb{255, 255, 255};
}
// The drum's green where a glyph covers half a pixel or more of the screen
// it stands on (not the yellow of its frame).
bool drumGreen(art::Rgb c) {
    return c.g >= 128 && c.r < 200 && c.b < 100;
}

InkMask inkOf(const art::Canvas& canvas, Ink ink) {
    InkMask mask(canvas.height(), std::vector<bool>(canvas.width()));
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            mask[y][x] = ink(canvas.at(x, y));
    return mask;
}

InkMask inkOf(const Picture& picture, Ink ink) {
    InkMask mask(kHeight, std::vector<bool>(kWidth));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            mask[y][x] = ink(picture.at(x, y));
    return mask;
}

// A label as the display's art draws it: its ink, cut to its bounds, and how
// far below the top of those bounds lies the row it names.
struct Label {
    InkMask ink;
    int rowBelowTop = 0;
};

template <class Draw> Label labelDrawnBy(Draw draw, Ink ink, art::Rgb backing = art::kTransparent) {
    constexpr int kRow = 16;
    art::Canvas canvas(48, 32);
    art::Pen pen(canvas, backing);
    draw(pen, kRow);
    const InkMask all = inkOf(canvas, ink);
    int left = canvas.width(), right = -1, top = canvas.height(), bottom = -1;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (all[y][x]) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    Label label;
    label.rowBelowTop = kRow - top;
    for (int y = top; y <= bottom; ++y)
        label.ink.emplace_back(all[y].begin() + left, all[y].begin() + right + 1);
    return label;
}

Label tapeLabel(const std::string& text) {
    return labelDrawnBy(
        [&](art::Pen& pen, int row) { pfd::drawTapeLabel(pen, 2.0, 24.0, row, text); }, white);
}

Label ladderLabel(const std::string& text) {
    return labelDrawnBy(
        [&](art::Pen& pen, int row) {
            pfd::drawLadderLabel(pen, 2.0, row, text, art::Align::Left);
        },
        white);
}

// On the screen, from the drum's left edge, as the drum draws its numbers.
Label drumNumber(const std::string& text) {
    return labelDrawnBy([&](art::Pen& pen, int row) { pfd::drawDrumNumber(pen, row, text); },
                        drumGreen, art::palette::kScreen);
}

class DisplayReading : public Instrument {
protected:
    void SetUp() override { openGauge("QT_K729_PFD", kWidth, kHeight); }
};

struct Region {
    int left, right; // columns searched, inclusive
    int top, bottom; // rows searched, inclusive
};

// The rows named by every place in `region` where the label's ink, and no
// other, stands in the label's bounds.
std::vector<int> rowsOf(const InkMask& drawn, const Label& label, Region region) {
    const int h = static_cast<int>(label.ink.size()), w = static_cast<int>(label.ink[0].size());
    std::vector<int> rows;
    for (int y = region.top; y + h - 1 <= region.bottom; ++y)
        for (int x = region.left; x + w - 1 <= region.right; ++x) {
            bool same = true;
            for (int dy = 0; same && dy < h; ++dy)
                for (int dx = 0; same && dx < w; ++dx)
                    same = drawn[y + dy][x + dx] == label.ink[dy][dx];
            if (same) rows.push_back(y + label.rowBelowTop);
        }
    return rows;
}

// The airspeed tape's window: columns 5 to 24, its index on row 94.
constexpr Region kAirspeedWindow{5, 24, 47, 141};
constexpr int kAirspeedIndexRow = 94;

TEST_F(DisplayReading, AirspeedIndexStandsOnTheLabelOfTheSpeed) {
    for (int knots : {60, 100, 240, 400}) {
        SCOPED_TRACE(knots);
        char text[16];
        std::snprintf(text, sizeof text, "%03d", knots);
        const InkMask drawn = inkOf(drawnAt({{kAirspeed, knots}}), white);
        EXPECT_EQ(rowsOf(drawn, tapeLabel(text), kAirspeedWindow),
                  std::vector<int>{kAirspeedIndexRow});
        // The next label up stands 20 knots, about 24 pixels, above it.
        std::snprintf(text, sizeof text, "%03d", knots + 20);
        const std::vector<int> above = rowsOf(drawn, tapeLabel(text), kAirspeedWindow);
        ASSERT_EQ(above.size(), 1u);
        EXPECT_NEAR(kAirspeedIndexRow - above[0], 24, 1);
    }
}

// The altitude readout covers the tape at its index; the labels of the 500
// feet either side of a value halfway between them stand 20 pixels (250 feet
// at 40 pixels per 500) above and below the index, row 95.
TEST_F(DisplayReading, AltitudeLabelsStandEitherSideOfTheIndexByTheirFeet) {
    struct Case {
        double feet;
        const char* above;
        const char* below;
    };
    for (const Case& c :
         {Case{3750, "040", "035"}, Case{12250, "125", "120"}, Case{250, "005", "000"}}) {
        SCOPED_TRACE(c.feet);
        const InkMask drawn = inkOf(drawnAt({{kAltitude, c.feet}}), white);
        const Region window{143, 164, 47, 143};
        const std::vector<int> above = rowsOf(drawn, tapeLabel(c.above), window);
        const std::vector<int> below = rowsOf(drawn, tapeLabel(c.below), window);
        ASSERT_EQ(above.size(), 1u);
        ASSERT_EQ(below.size(), 1u);
        EXPECT_NEAR(above[0], 95 - 20, 1);
        EXPECT_NEAR(below[0], 95 + 20, 1);
    }
}

// The ladder's labels (every 20 degrees) read as a pilot reads them: the
// mark being flown lies on the aircraft symbol's bar (row 95 above the
// horizon, 96 below it) with its labels beside the wings, and the marks 10
// and 20 degrees away stand 16 and 32 pixels (1.6 a degree) from it.
TEST_F(DisplayReading, PitchLadderLabelsStandAtTheirPitchBesideTheWings) {
    struct Mark {
        const char* label;
        int row;
    };
    struct Case {
        double pitch;
        std::vector<Mark> marks;
    };
    const Case cases[] = {
        {10, {{"20", 95 - 16}}},
        {-10, {{"20", 96 + 16}}},
        {20, {{"20", 95}, {"40", 95 - 32}}},
        {-20, {{"20", 96}, {"40", 96 + 32}}},
        {40, {{"40", 95}, {"60", 95 - 32}, {"20", 95 + 32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        const InkMask drawn = inkOf(drawnAt({{kPitch, c.pitch}, {kBank, 0}}), white);
        for (const Mark& mark : c.marks) {
            // Both sides of the ladder carry the label; no other mark of the
            // same number stands within the rows searched.
            const Region near{41, 131, mark.row - 10, mark.row + 10};
            const std::vector<int> rows = rowsOf(drawn, ladderLabel(mark.label), near);
            EXPECT_EQ(rows, (std::vector<int>{mark.row, mark.row})) << mark.label;
        }
    }
}

// The drum continues the altitude readout: the number of its last two digits
// stands in the drum's window on the readout's baseline, the row below the
// readout's digits.
TEST_F(DisplayReading, DrumShowsTheLastTwoDigitsOnTheReadoutsBaseline) {
    for (double feet : {5080.0, 12340.0, 250.0, 37700.0, 19990.0}) {
        SCOPED_TRACE(feet);
        const Picture drawn = drawnAt({{kAltitude, feet}});
        int readoutBottom = -1;
        for (int y = 88; y <= 102; ++y) // inside the readout's frame
            for (int x = 148; x <= 164; ++x)
                if (std::min({drawn.at(x, y).r, drawn.at(x, y).g, drawn.at(x, y).b}) >= 160)
                    readoutBottom = y;
        EXPECT_EQ(readoutBottom, 94);
        char text[8];
        std::snprintf(text, sizeof text, "%02d", static_cast<int>(std::fmod(feet, 100.0)));
        const Region drum{166, 175, 84, 105};
        EXPECT_EQ(rowsOf(inkOf(drawn, drumGreen), drumNumber(text), drum), std::vector<int>{95});
    }
}

// --- The bank pointer on its mark ---------------------------------------------

constexpr double kPivotX = pfd::kBankPivot.x, kPivotY = pfd::kBankPivot.y;

// A pixel's centre seen from the pivot: its direction clockwise from up, in
// degrees, and its distance.
struct Polar {
    double degrees, radius;
};
Polar polarOf(int x, int y) {
    const double dx = x + 0.5 - kPivotX, dy = y + 0.5 - kPivotY;
    return {std::atan2(dx, -dy) * 180.0 / std::numbers::pi, std::hypot(dx, dy)};
}

// How strongly a pixel shows the pointer's yellow, or the scale's white
// (anti-aliased against the dark screen): 0 for none.
double yellowness(art::Rgb c) {
    return c.r >= 150 && c.g >= 110 && c.b <= 70 && c.r >= c.g ? 1.0 : 0.0;
}
double whiteness(art::Rgb c) {
    const int low = std::min({c.r, c.g, c.b}), high = std::max({c.r, c.g, c.b});
    return high - low <= 24 && low > 60 ? low - 60.0 : 0.0;
}

// The mean direction of the pixels between two distances from the pivot,
// each weighed by `weight`, and the farthest of them.
struct Found {
    double weight = 0, degrees = 0, farthest = 0;
};
template <class Weight> Found find(double from, double to, Weight weight) {
    Found found;
    double sum = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Polar p = polarOf(x, y);
            if (p.radius < from || p.radius > to) continue;
            const double w = weight(x, y, p);
            if (w <= 0) continue;
            found.weight += w;
            sum += w * p.degrees;
            found.farthest = std::max(found.farthest, p.radius);
        }
    if (found.weight > 0) found.degrees = sum / found.weight;
    return found;
}

// The pointer: yellow, inside the scale's arc, its tip reaching the arc
// about 54 pixels out. Its mark: the tick of the bank beyond the arc, white
// in the pictures of two pitches (so none of the ladder's moving white), or
// at zero the yellow fixed index there. Both lie on the direction of the
// pixel the display's table gives for the bank.
TEST_F(DisplayReading, BankPointerStandsOnTheMarkOfItsBank) {
    const struct {
        double bank;
        int x, y;
    } table[] = {{0, 88, 45},   {10, 98, 45},  {-10, 79, 45}, {20, 109, 48}, {-20, 68, 47},
                 {30, 118, 51}, {-30, 58, 52}, {60, 129, 60}, {-60, 47, 60}};
    for (const auto& [bank, x, y] : table) {
        SCOPED_TRACE(bank);
        const double direction = std::atan2(x - kPivotX, kPivotY - y) * 180.0 / std::numbers::pi;
        const Picture level = drawnAt({{kPitch, 0}, {kBank, bank}});
        const Picture pitched = drawnAt({{kPitch, 25}, {kBank, bank}});
        const Found pointer =
            find(40.0, 56.0, [&](int x, int y, Polar) { return yellowness(level.at(x, y)); });
        ASSERT_GT(pointer.weight, 8);
        EXPECT_GT(pointer.farthest, 51.0);
        EXPECT_LT(pointer.farthest, 56.0);
        const Found mark = find(58.0, 66.0, [&](int x, int y, Polar p) {
            if (std::fabs(p.degrees - pointer.degrees) > 5.0) return 0.0;
            if (bank == 0.0) return yellowness(level.at(x, y));
            return level.at(x, y) == pitched.at(x, y) ? whiteness(level.at(x, y)) : 0.0;
        });
        ASSERT_GT(mark.weight, 2);
        EXPECT_NEAR(pointer.degrees, direction, 1.2);
        EXPECT_NEAR(mark.degrees, direction, 1.2);
        EXPECT_NEAR(pointer.degrees, mark.degrees, 1.2);
    }
}

} // namespace
} // namespace k729::pictures
