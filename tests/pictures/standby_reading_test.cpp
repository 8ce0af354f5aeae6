// The standby attitude indicator read off its drawn picture, as a pilot reads
// it in level flight: the tape's rung for the pitch flown lies on the aircraft
// symbol's reference row, the middle of the face (row 60), and its number
// stands beside the symbol's wings, not under them. The tape is drawn at 2
// pixels a degree and the host moves it by 361/180 a degree, which puts a
// rung at most 0.17 pixels off at 30 degrees: a rung one degree off (2
// pixels) misses the row.
#include <gtest/gtest.h>

#include <cairo.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "k729host/host.h"
#include "k729host/sound.h"
#include "k729panel/panel_frame.h"
#include "k729panel/panel_view.h"
#include "support.h"

namespace k729::panel {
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

class StandbyReading : public ::testing::Test {
protected:
    void SetUp() override {
        host::prepareSound(host::SoundMode::Absent);
        host::ErrorOr<Panel> parsed =
            parsePanel("panel 120 120\nbackground #000000\n"
                       "gauge QT_K729_SbyAttitude.gau QT_K729_SbyAttitude 0 0 120 120\n",
                       "standby.panel");
        ASSERT_FALSE(parsed.isError()) << parsed.error().message;
        panel = parsed.release();
        std::vector<std::string> warnings;
        host::ErrorOr<std::vector<PlacedGauge>> opened =
            openGauges(host, panel, testing::binFolder(), warnings);
        ASSERT_FALSE(opened.isError()) << opened.error().message;
        gauges = opened.release();
        ASSERT_TRUE(warnings.empty()) << warnings.front();
        frames.emplace(host, gauges);
    }

    // The instrument after one frame at this pitch and bank: which pixels are
    // white (the rungs and the numbers; the symbol is yellow).
    std::vector<std::vector<bool>> whiteAt(double pitch, double bank) {
        host.variables().set(78, host::StoredValue::ofNumber(pitch));
        host.variables().set(80, host::StoredValue::ofNumber(bank));
        frames->runGauges();
        render::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide));
        std::vector<DrawProblem> problems;
        drawPanel(surface.get(), panel, gauges, {}, problems);
        EXPECT_TRUE(problems.empty()) << problems.front().what;
        cairo_surface_flush(surface.get());
        std::vector<std::vector<bool>> white(kSide, std::vector<bool>(kSide));
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const unsigned char* p = cairo_image_surface_get_data(surface.get()) +
                                         y * cairo_image_surface_get_stride(surface.get()) + 4 * x;
                white[y][x] = p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        return white;
    }

    host::Host host;
    Panel panel;
    std::vector<PlacedGauge> gauges;
    std::optional<PanelFrames> frames;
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
} // namespace k729::panel
