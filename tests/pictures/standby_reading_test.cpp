// The standby attitude indicator read off its drawn picture, as a pilot reads
// it in level flight: the tape's rung for the pitch flown lies on the aircraft
// symbol's reference row, the middle of the face (row 60), and its number
// stands beside the symbol's wings, not under them. The tape is drawn at 2
// pixels a degree and the host moves it by 361/180 a degree, which puts a
// rung at most 0.17 pixels off at 30 degrees: a rung one degree off (2
// pixels) misses the row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "instrument.h"
#include "k729/aircraft.h"
#include "k729art/art.h"

namespace k729::pictures {
namespace {

constexpr int kSide = 120;
constexpr int kReferenceRow = 60; // the face's middle, the symbol's top edge
// The symbol's columns (72 from 25); its wings cover the rungs' outer parts
// and leave the rung in sight between them and its centre.
constexpr int kSymbolLeft = 25, kSymbolRight = 96;
constexpr int kInnerLeft = 40, kInnerRight = 80;
// The rungs stand 5 degrees, 10 rows, apart: only the rung flown lies this
// near the reference row.
constexpr int kNear = 4;

class StandbyReading : public Instrument {
protected:
    void SetUp() override { openGauge("QT_K729_SbyAttitude", kSide, kSide); }

    // The instrument after one frame at this pitch and bank: which pixels are
    // white (the rungs and the numbers; the symbol is yellow).
    std::vector<std::vector<bool>> whiteAt(double pitch, double bank) {
        const Picture picture = drawnAt({{kPitch, pitch}, {kBank, bank}});
        std::vector<std::vector<bool>> white(kSide, std::vector<bool>(kSide));
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const art::Rgb c = picture.at(x, y);
                white[y][x] = c.r > 200 && c.g > 200 && c.b > 200;
            }
        return white;
    }
};

TEST_F(StandbyReading, RungOfThePitchFlownLiesOnTheSymbol) {
    const struct {
        double pitch;
        bool labelled; // 10, 20, 30, 40, 60 and 90 carry their numbers
    } cases[] = {{0, false}, {5, false}, {10, true}, {-10, true}, {20, true}, {-30, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch);
        const auto white = whiteAt(c.pitch, 0);
        // Between the wings: white only on one row near the reference, the
        // rung's, over a good length.
        std::set<int> rows;
        int length = 0;
        for (int y = kReferenceRow - kNear; y <= kReferenceRow + kNear; ++y)
            for (int x = kInnerLeft; x <= kInnerRight; ++x)
                if (white[y][x]) rows.insert(y), ++length;
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_LE(std::abs(*rows.begin() - kReferenceRow), 1);
        EXPECT_GE(length, 12);
        // Beside the wings, on the rung's rows: its number on both sides, or
        // nothing where the rung has none.
        const int rung = *rows.begin();
        for (auto [from, to] : {std::pair{0, kSymbolLeft - 1}, std::pair{kSymbolRight + 1, 119}}) {
            int ink = 0;
            for (int y = rung - kNear; y <= rung + kNear; ++y)
                for (int x = from; x <= to; ++x)
                    ink += y != rung && white[y][x];
            if (c.labelled)
                EXPECT_GE(ink, 10) << "columns " << from << " to " << to;
            else
                EXPECT_EQ(ink, 0) << "columns " << from << " to " << to;
        }
    }
}

} // namespace
} // namespace k729::pictures
