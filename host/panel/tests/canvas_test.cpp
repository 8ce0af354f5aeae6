// The canvas keeps its picture from frame to frame and draws again only the
// gauges that changed: every frame must still be drawPanel's picture byte
// for byte, and every pixel that changed must lie in the boxes it reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "k729/aircraft.h"
#include "k729core/host.h"
#include "k729core/sound.h"
#include "k729panel/embedded.h"
#include "k729panel/panel_frame.h"
#include "k729panel/panel_view.h"
#include "support.h"

namespace k729::panel {
namespace {

// The pixels of an ARGB32 picture, row by row without the stride's slack.
std::vector<std::uint32_t> pixelsOf(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<std::size_t>(y) * w],
                    cairo_image_surface_get_data(surface) +
                        static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface),
                    4 * static_cast<std::size_t>(w));
    return out;
}

class Canvas : public ::testing::Test {
protected:
    void open(std::string_view text, const PanelFiles& files = {}) {
        core::prepareSound(core::SoundMode::Absent);
        ErrorOr<Panel> parsed = parsePanel(text, "canvas.panel");
        ASSERT_FALSE(parsed.isError()) << parsed.error().message;
        panel = parsed.release();
        if (files) {
            ASSERT_FALSE(readPicture(panel, files).isError());
        }
        std::vector<std::string> warnings;
        ErrorOr<std::vector<PlacedGauge>> opened =
            openGauges(host, panel, testing::binFolder(), warnings);
        ASSERT_FALSE(opened.isError()) << opened.error().message;
        gauges = opened.release();
    }

    // One frame through the canvas, checked against drawPanel and the frame before.
    void drawAndCompare(const PanelDrawOptions& options, const std::string& when) {
        std::vector<DrawProblem> problems;
        cairo_surface_t* kept = canvas.draw(panel, gauges, options, problems);
        render::Surface fresh(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                                         cairo_image_surface_get_width(kept),
                                                         cairo_image_surface_get_height(kept)));
        std::vector<DrawProblem> freshProblems;
        drawPanel(fresh.get(), panel, gauges, options, freshProblems);
        const std::vector<std::uint32_t> now = pixelsOf(kept);
        ASSERT_EQ(now, pixelsOf(fresh.get())) << when;
        const int w = cairo_image_surface_get_width(kept);
        if (before.size() == now.size())
            for (std::size_t i = 0; i < now.size(); ++i) {
                if (now[i] == before[i]) continue;
                const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
                bool reported = false;
                for (const Box& b : canvas.changed())
                    reported = reported || (x >= b.x && y >= b.y && x < b.x + b.w && y < b.y + b.h);
                ASSERT_TRUE(reported) << when << ": pixel " << x << ", " << y
                                      << " changed outside the boxes reported";
            }
        before = now;
    }

    core::Host host;
    Panel panel;
    std::vector<PlacedGauge> gauges;
    PanelCanvas canvas;
    std::vector<std::uint32_t> before;
};

// The K729 panel through the first seconds of the demo flight (the clicks
// that start the engine included), with the zoom, the lighting and the
// areas switched on the way.
TEST_F(Canvas, DrawsTheDemoFlightAsDrawPanelDoes) {
    open(kEmbeddedPanel, embeddedPanelFiles());
    ErrorOr<Scenario> scenario = parseScenario(kEmbeddedDemoScenario, kEmbeddedDemoScenarioName);
    ASSERT_FALSE(scenario.isError()) << scenario.error().message;
    PanelFrames frames(host, gauges, &scenario.value());
    // Each option changed alone, too: the lighting, the areas.
    const PanelDrawOptions kOptions[] = {{1, false, false}, {2, false, false}, {2, true, true},
                                         {1, false, true},  {3, true, false},  {3, false, false},
                                         {3, false, true},  {3, true, true}};
    std::size_t frame = 0;
    for (const PanelDrawOptions& options : kOptions)
        for (int i = 0; i < 12; ++i, frame += 3) {
            frames.step(frame);
            drawAndCompare(options, "frame " + std::to_string(frame) + " at scale " +
                                        std::to_string(options.scale));
            if (::testing::Test::HasFatalFailure()) return;
        }
    // Nothing changed: nothing is drawn; told to, all is.
    frames.runGauges();
    std::vector<DrawProblem> problems;
    const PanelDrawOptions& last = kOptions[std::size(kOptions) - 1];
    canvas.draw(panel, gauges, last, problems);
    EXPECT_TRUE(canvas.changed().empty());
    canvas.invalidate();
    cairo_surface_t* picture = canvas.draw(panel, gauges, last, problems);
    const Box whole{0, 0, cairo_image_surface_get_width(picture),
                    cairo_image_surface_get_height(picture)};
    ASSERT_EQ(canvas.changed().size(), 1u);
    EXPECT_EQ(std::make_tuple(canvas.changed()[0].x, canvas.changed()[0].y, canvas.changed()[0].w,
                              canvas.changed()[0].h),
              std::make_tuple(whole.x, whole.y, whole.w, whole.h));

    // Another panel of the same size is drawn anew, not over this one's picture.
    Panel other = panel;
    other.background = {250, 10, 10};
    other.picture = {};
    std::vector<PlacedGauge> none;
    render::Surface fresh(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, whole.w, whole.h));
    drawPanel(fresh.get(), other, none, last, problems);
    EXPECT_EQ(pixelsOf(canvas.draw(other, none, last, problems)), pixelsOf(fresh.get()));
}

// Gauges that overlap, one over the other and a placeholder under both: a
// lamp that lights draws again the gauges it overlaps, in their order.
TEST_F(Canvas, DrawsAgainTheGaugesAChangedOneOverlaps) {
    open("panel 120 80\nbackground #102030\n"
         "gauge QT_ORV_CrsSel_NotBuilt.gau QT_ORV_CrsSel 5 5 68 40\n"
         "gauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 30 20 40 40\n"
         "gauge QT_K729_Start2_Btn.gau QT_K729_Start2_Btn 50 30 29 30\n"
         "gauge QT_K729_BattBtn.gau QT_K729_BattBtn 80 5 40 40\n");
    PanelFrames frames(host, gauges);
    for (VarToken token : {kGenerator2, kStarter2, kBattery, kGenerator2, kGenerator2})
        for (double value : {1.0, 0.0}) {
            host.variables().set(token, core::StoredValue::ofNumber(value));
            frames.runGauges();
            drawAndCompare({2, false, true}, "token " + std::to_string(token));
            if (::testing::Test::HasFatalFailure()) return;
        }
}

} // namespace
} // namespace k729::panel
