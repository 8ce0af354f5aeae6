// The primary flight display read off its drawn picture, as a pilot reads it:
// the label under each tape's index names the value the tape was given, and
// the pitch ladder's marks stand 10 degrees apart from the aircraft symbol.
// A tape or ladder laid out one label off draws another label there.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "k729art/art.h"
#include "k729host/host.h"
#include "k729host/sound.h"
#include "k729panel/panel_frame.h"
#include "k729panel/panel_view.h"
#include "support.h"

namespace k729::panel {
namespace {

constexpr int kWidth = 189, kHeight = 166;

// The rows of the gauge that the labels' white strokes cover.
using WhiteMask = std::vector<std::vector<bool>>;

bool isWhite(const art::Rgb& c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

// A label as the art draws it: white strokes, `small` in the 3x5 digits.
WhiteMask glyphs(const std::string& text, bool small) {
    const int w = small ? art::smallTextWidth(text) : art::textWidth(text);
    const int h = small ? art::kSmallGlyphHeight : 7;
    art::Canvas canvas(w, h);
    if (small)
        art::drawSmallText(canvas, 0, 0, text, {255, 255, 255});
    else
        art::drawText(canvas, 0, 0, text, {255, 255, 255});
    WhiteMask mask(h, std::vector<bool>(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask[y][x] = isWhite(canvas.at(x, y));
    return mask;
}

class DisplayReading : public ::testing::Test {
protected:
    void SetUp() override {
        host::prepareSound(host::SoundMode::Absent);
        host::ErrorOr<Panel> parsed = parsePanel("panel 189 166\nbackground #000000\n"
                                                 "gauge QT_K729_PFD.gau QT_K729_PFD 0 0 189 166\n",
                                                 "display.panel");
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

    // The display after one frame at these values: which pixels are white.
    WhiteMask drawnAt(std::initializer_list<std::pair<VarToken, double>> values) {
        for (auto [token, value] : values)
            host.variables().set(token, host::StoredValue::ofNumber(value));
        frames->runGauges();
        render::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
        std::vector<DrawProblem> problems;
        drawPanel(surface.get(), panel, gauges, {}, problems);
        EXPECT_TRUE(problems.empty()) << problems.front().what;
        cairo_surface_flush(surface.get());
        WhiteMask mask(kHeight, std::vector<bool>(kWidth));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const unsigned char* p = cairo_image_surface_get_data(surface.get()) +
                                         y * cairo_image_surface_get_stride(surface.get()) + 4 * x;
                mask[y][x] = isWhite({p[2], p[1], p[0]});
            }
        return mask;
    }

    host::Host host;
    Panel panel;
    std::vector<PlacedGauge> gauges;
    std::optional<PanelFrames> frames;
};

struct Region {
    int left, right; // columns searched, inclusive
    int top, bottom; // rows searched, inclusive
};

// The middle rows of every place in `region` where the label's strokes, and
// no other white, stand in the label's box.
std::vector<int> rowsOf(const WhiteMask& drawn, const WhiteMask& label, Region region) {
    const int h = static_cast<int>(label.size()), w = static_cast<int>(label[0].size());
    std::vector<int> rows;
    for (int y = region.top; y + h - 1 <= region.bottom; ++y)
        for (int x = region.left; x + w - 1 <= region.right; ++x) {
            bool same = true;
            for (int dy = 0; same && dy < h; ++dy)
                for (int dx = 0; same && dx < w; ++dx)
                    same = drawn[y + dy][x + dx] == label[dy][dx];
            if (same) rows.push_back(y + h / 2);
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
        const WhiteMask drawn = drawnAt({{61, knots}});
        EXPECT_EQ(rowsOf(drawn, glyphs(text, false), kAirspeedWindow),
                  std::vector<int>{kAirspeedIndexRow});
        // The next label up stands 20 knots, about 24 pixels, above it.
        std::snprintf(text, sizeof text, "%03d", knots + 20);
        const std::vector<int> above = rowsOf(drawn, glyphs(text, false), kAirspeedWindow);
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
        const WhiteMask drawn = drawnAt({{74, c.feet}});
        const Region window{143, 164, 47, 143};
        const std::vector<int> above = rowsOf(drawn, glyphs(c.above, false), window);
        const std::vector<int> below = rowsOf(drawn, glyphs(c.below, false), window);
        ASSERT_EQ(above.size(), 1u);
        ASSERT_EQ(below.size(), 1u);
        EXPECT_NEAR(above[0], 95 - 20, 1);
        EXPECT_NEAR(below[0], 95 + 20, 1);
    }
}

// The aircraft symbol hides the labels of the mark on it; the marks 10
// degrees above and below stand 16 pixels (1.6 a degree) from its bar, row 95.
TEST_F(DisplayReading, PitchLadderMarksStandTenDegreesFromTheSymbol) {
    struct Case {
        double pitch;
        const char* above;
        const char* below;
    };
    for (const Case& c :
         {Case{10, "20", ""}, Case{-10, "", "20"}, Case{20, "30", "10"}, Case{-20, "10", "30"}}) {
        SCOPED_TRACE(c.pitch);
        const WhiteMask drawn = drawnAt({{78, c.pitch}, {80, 0}});
        for (auto [label, row] : {std::pair{c.above, 95 - 16}, std::pair{c.below, 95 + 16}}) {
            if (!*label) continue;
            // Both sides of the ladder carry the label; the next mark of the
            // same number stands 32 pixels away, outside the rows searched.
            const Region near{41, 131, row - 10, row + 10};
            const std::vector<int> rows = rowsOf(drawn, glyphs(label, true), near);
            ASSERT_EQ(rows.size(), 2u) << label;
            EXPECT_NEAR(rows[0], row, 1) << label;
            EXPECT_NEAR(rows[1], row, 1) << label;
        }
    }
}

} // namespace
} // namespace k729::panel
