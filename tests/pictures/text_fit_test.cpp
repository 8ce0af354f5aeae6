// Every text of the K729 panel stands whole inside its box and its gauge, at
// the values a flight gives them: the texts are drawn unclipped here, so a
// glyph that the box or the gauge's edge would cut shows as ink outside.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "instrument.h"
#include "k729/aircraft.h"
#include "k729render/fonts.h"
#include "k729render/render.h"
#include "k729render/text.h"

namespace k729::pictures {
namespace {

using core::StoredValue;

// One variable of a gauge and the value it gets before a frame is run.
struct Setting {
    VarToken token;
    StoredValue value;
};

// Wraps a double as a numeric stored value. Every setting is made this way except the nav
// frequency, which is an integer, and the ident, which is text.
StoredValue number(double v) {
    return StoredValue::ofNumber(v);
}

// The values of one moment of a flight, for every gauge of the panel.
struct State {
    // Given to SCOPED_TRACE, so a failure names the moment of flight it came from.
    const char* name;
    std::vector<Setting> settings;
};

// Built once on the first call, as a function-local static, and returned by reference to every
// later call.
const std::vector<State>& states() {
    static const std::vector<State> kStates = {
        {"on the ground, every value 0", {}},
        {"climbing out",
         {{kAirspeed, number(230)},
          {kAltitude, number(3620)},
          {kSelectedAltitude, number(12000)},
          {kSelectedSpeed, number(250)},
          {kVerticalSpeed, number(3000)},
          {kPressureSetting, number(29.92)},
          {kRadioHeight, number(760)},
          {kOutsideAirTemperature, number(10)},
          {kGroundSpeed, number(115)},
          {kThrustMode, number(1)},
          {kFlightDirector, number(1)},
          {kHeadingMode, number(1)},
          {kWindDirection, number(270)},
          {kWindSpeed, number(15)},
          {kNavFrequency, StoredValue::ofInteger(0x1380)},
          {kCourse, number(45)},
          {kNavIdent, StoredValue::ofText("KV")},
          {kDme1, number(12.34)},
          {kDme2, number(-1)},
          {kHeading, number(30)},
          {kSelectedHeading, number(90)}}},
        {"the longest values",
         {{kAirspeed, number(625)},
          {kAltitude, number(41000)},
          {kSelectedAltitude, number(41000)},
          {kSelectedSpeed, number(999)},
          {kVerticalSpeed, number(-9900)},
          {kPressureSetting, number(31.05)},
          {kRadioHeight, number(1500)},
          {kOutsideAirTemperature, number(-56.5)},
          {kGroundSpeed, number(308)},
          {kAltitudeHold, number(1)},
          {kThrustMode, number(1)},
          {kNavMode, number(1)},
          {kFlightDirector, number(1)},
          {kWindDirection, number(359)},
          {kWindSpeed, number(199)},
          {kNavFrequency, StoredValue::ofInteger(0x1795)},
          {kNavIdent, StoredValue::ofText("IKV")},
          {kCourse, number(359)},
          {kDme1, number(199.9)},
          {kDme2, number(199.9)},
          {kHeading, number(359.6)},
          {kSelectedHeading, number(359)}}},
        {"below sea level, an approach",
         {{kAirspeed, number(140)},
          {kAltitude, number(-600)},
          {kVerticalSpeed, number(-700)},
          {kRadioHeight, number(390)},
          {kApproachMode, number(1)},
          {kLocDeviation, number(0.4)},
          {kGsDeviation, number(0.1)},
          {kGlideslopeValid, number(1)},
          {kNavFrequency, StoredValue::ofInteger(0x1095)},
          {kDme1, number(-1)},
          {kDme2, number(0.5)}}},
    };
    return kStates;
}

// Opens the whole panel file, so `gauges` holds every placed gauge with its session.
class TextFit : public Instrument {
protected:
    void SetUp() override { openPanel(K729_PANEL_FILE); }
};

// Pixels of `text` set in its box, drawn unclipped on a surface reaching
// `margin` beyond the gauge on every side, that lie outside the box or the
// gauge: "x,y" each.
std::vector<std::string> inkOutside(const StringElement& text, const std::string& content,
                                    Extent gauge) {
    // The surface reaches 24 pixels past each gauge edge. Ink within that band is reported, but
    // ink farther out falls off the surface and goes unseen.
    constexpr int margin = 24;
    // On a font or layout error the failure is recorded and an empty list is returned, so the same
    // text is not also reported as having ink outside.
    const ErrorOr<render::FontResolver*> fonts = render::FontResolver::shared();
    EXPECT_FALSE(fonts.isError()) << fonts.error().message;
    if (fonts.isError()) return {};
    // The view covers the whole fixed-size fontName array, not just the bytes up to a terminator.
    ErrorOr<render::SetText> set =
        render::setText(*fonts.value(), std::string_view(text.fontName, sizeof text.fontName),
                        text.fontWeight, text.boxSize, content);
    EXPECT_FALSE(set.isError()) << set.error().message;
    if (set.isError()) return {};

    const int w = gauge.w + 2 * margin, h = gauge.h + 2 * margin;
    // A8 keeps one alpha byte per pixel, so any nonzero byte is ink.
    render::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    const Point at = text.base.position;
    // The text is shifted by the margin, so gauge pixel (0,0) lands at surface pixel (24,24).
    render::paintText(render::Context(cairo_create(surface.get())).get(), set.value(),
                      at.x + margin, at.y + margin);
    // The surface is flushed so the drawing is complete before its bytes are read.
    cairo_surface_flush(surface.get());

    // The allowed region is the box clipped to the gauge. For example, a box at x -3 with width 20
    // on a gauge 100 wide gives left 0 and right 17.
    const int left = std::max(at.x, 0), top = std::max(at.y, 0);
    const int right = std::min(at.x + text.boxSize.w, gauge.w);
    const int bottom = std::min(at.y + text.boxSize.h, gauge.h);
    std::vector<std::string> outside;
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    // Rows may be padded past the width, so pixels are indexed through the stride.
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (data[y * stride + x] == 0) continue;
            // Converts back to gauge coordinates, which are negative inside the left and top
            // margins.
            const int gx = x - margin, gy = y - margin;
            if (gx < left || gx >= right || gy < top || gy >= bottom)
                outside.push_back(std::to_string(gx) + "," + std::to_string(gy));
        }
    return outside;
}

TEST_F(TextFit, EveryShownTextStandsWholeInsideItsBoxAndGauge) {
    int checked = 0;
    for (const State& state : states()) {
        SCOPED_TRACE(state.name);
        // Nothing is reset between states. A later state keeps every value an earlier one set and
        // it does not override; for example, the approach state still has the longest-values
        // thrust mode.
        for (const Setting& s : state.settings)
            set(s.token, s.value);
        // One frame, so each element has a fresh text result for the values just set.
        runFrame();
        for (const panel::PlacedGauge& gauge : gauges) {
            ASSERT_TRUE(gauge.session) << gauge.place.name;
            const Extent size{gauge.place.width, gauge.place.height};
            for (const core::ElementState& e : gauge.session->elements()) {
                // Only string elements are checked, and hidden ones are skipped because they show
                // no ink.
                if (e.element->kind != ElementKind::StringElement) continue;
                if (e.element->drawFlags & HiddenFlag) continue;
                // get_if yields null when the result holds no text, and the assertion then stops
                // the test.
                const auto* result = std::get_if<core::TextResult>(&e.result);
                ASSERT_TRUE(result);
                const std::vector<std::string> outside =
                    inkOutside(as<StringElement>(*e.element), result->text, size);
                EXPECT_TRUE(outside.empty())
                    << gauge.place.name << ": \"" << result->text.substr(0, 12) << "\" at ("
                    << e.element->position.x << ", " << e.element->position.y << ") has "
                    << outside.size() << " pixels of ink outside its box or gauge, the first at "
                    << (outside.empty() ? "" : outside.front());
                ++checked;
            }
        }
    }
    // More than 100 checked texts shows the loops really ran over the panel's gauges.
    EXPECT_GT(checked, 100) << "the panel's texts were drawn";
}

// The columns in which the glyphs `first` to `last` (counted from 0) of a set
// text, drawn at `x`, leave ink: [from, to).
std::pair<int, int> columnsOf(const render::SetText& set, std::size_t first, std::size_t last,
                              int x) {
    // Works on a copy, so the caller's set text keeps all its glyphs.
    render::SetText some = set;
    // The index runs across all runs, so `first` and `last` count glyphs in the whole text, both
    // ends included.
    std::size_t index = 0;
    for (render::SetText::Run& run : some.runs) {
        std::vector<cairo_glyph_t> kept;
        for (const cairo_glyph_t& glyph : run.glyphs) {
            if (index >= first && index <= last) kept.push_back(glyph);
            ++index;
        }
        run.glyphs = kept;
    }
    // The text is painted at y 0 on a 256 by 32 strip. Only its columns matter, and ink past the
    // strip is not seen.
    constexpr int kWidth = 256, kHeight = 32;
    render::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight));
    render::paintText(render::Context(cairo_create(surface.get())).get(), some, x, 0);
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    // With no ink the result stays {256, 0}. Ink in columns 150 to 163 gives {150, 164}.
    int from = kWidth, to = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int col = 0; col < kWidth; ++col)
            if (data[y * stride + col]) from = std::min(from, col), to = std::max(to, col + 1);
    return {from, to};
}

// The altitude readout's first three digits stand whole left of the drum's
// backing (x 165), and the last two, which the drum shows, wholly under it.
TEST_F(TextFit, AltitudeReadoutLeavesTheLastTwoDigitsToTheDrum) {
    // The PFD is found by its place name; if the name occurred twice, the last match would be
    // kept.
    const panel::PlacedGauge* pfd = nullptr;
    for (const panel::PlacedGauge& g : gauges)
        if (g.place.name == "QT_K729_PFD") pfd = &g;
    ASSERT_TRUE(pfd && pfd->session);
    // The backing spans columns 165 up to, but not including, 178.
    constexpr int kBackingLeft = 165, kBackingRight = 165 + 13;
    const ErrorOr<render::FontResolver*> shared = render::FontResolver::shared();
    ASSERT_FALSE(shared.isError()) << shared.error().message;
    render::FontResolver* fonts = shared.value();
    // The values cover a large, a typical, a four-digit and a negative altitude, and each must
    // produce five characters.
    for (double feet : {88888.0, 41000.0, 1280.0, -600.0}) {
        SCOPED_TRACE(feet);
        set(kAltitude, number(feet));
        runFrame();
        // Element 6 is taken as the altitude readout. The x-148 check just below catches a change
        // in element order.
        const core::ElementState& readout = pfd->session->elements().at(6);
        const auto& text = as<StringElement>(*readout.element);
        ASSERT_EQ(text.base.position.x, 148);
        const std::string content = std::get<core::TextResult>(readout.result).text;
        ASSERT_EQ(content.size(), 5u) << content;
        ErrorOr<render::SetText> set =
            render::setText(*fonts, std::string_view(text.fontName, sizeof text.fontName),
                            text.fontWeight, text.boxSize, content);
        ASSERT_FALSE(set.isError());
        // Painting at 148, the element's own x, makes the columns gauge columns, comparable with
        // the backing's edges.
        const auto [leftFrom, leftTo] = columnsOf(set.value(), 0, 2, 148);
        const auto [drumFrom, drumTo] = columnsOf(set.value(), 3, 4, 148);
        EXPECT_GE(leftFrom, 148);
        // The third digit must end at or before column 165, where the backing starts.
        EXPECT_LE(leftTo, kBackingLeft) << "the third digit reaches under the backing";
        // The fourth digit must start at or after column 165, under the backing.
        EXPECT_GE(drumFrom, kBackingLeft) << "the fourth digit shows left of the backing";
        // The two drum digits must end by column 178, the backing's right edge.
        EXPECT_LE(drumTo, kBackingRight);
    }
}

} // namespace
} // namespace k729::pictures
