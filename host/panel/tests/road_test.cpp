// The road of one command, end to end: a click on a panel pixel finds the
// generator 2 button, its mouse function sends its key event, the command
// model turns the generator on, and the next frame draws the lit lamp.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "k729/aircraft.h"
#include "k729core/host.h"
#include "k729core/sound.h"
#include "k729core/text_encoding.h"
#include "k729panel/commands.h"
#include "k729panel/panel_frame.h"
#include "k729panel/panel_view.h"
#include "support.h"

namespace k729::panel {
namespace {

using testing::binFolder;

constexpr const char* kPanel = "panel 200 100\n"
                               "background #102030\n"
                               "gauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 100 50 40 40\n"
                               "gauge QT_K729_Start2_Btn.gau QT_K729_Start2_Btn 150 50 29 30\n"
                               "gauge QT_ORV_CrsSel_NotBuilt.gau QT_ORV_CrsSel 10 10 68 40\n";

class Road : public ::testing::Test {
protected:
    void SetUp() override {
        core::prepareSound(core::SoundMode::Absent);
        ErrorOr<Panel> parsed = parsePanel(panelText, "road.panel");
        ASSERT_FALSE(parsed.isError()) << parsed.error().message;
        panel = parsed.release();
        ErrorOr<std::vector<PlacedGauge>> opened = openGauges(host, panel, binFolder(), warnings);
        ASSERT_FALSE(opened.isError()) << opened.error().message;
        gauges = opened.release();
        frames.emplace(host, gauges);
        frame();
    }

    void frame() { frames->runGauges(); }

    // The first parts of a panel frame: the click or hold on the gauge under
    // it, and the commands it sent carried out; the gauges' frames not yet.
    struct Clicked {
        int calls;
        std::vector<CommandDone> commands;
    };
    Clicked click(std::int32_t x, std::int32_t y, std::uint32_t repeats = 0) {
        const ActionDone done = frames->act(x, y, repeats);
        return {done.calls, frames->carryOutCommands(0)};
    }

    double lampValue(std::size_t gauge) {
        for (const core::ElementState& e : gauges.at(gauge).session->elements())
            if (e.element->kind == ElementKind::Icon)
                return std::get<core::ValueResult>(e.result).value;
        ADD_FAILURE() << "no lamp";
        return -1;
    }

    // The panel pixel's colour, drawn from the gauges' last frame.
    render::Rgb pixel(int x, int y, const PanelDrawOptions& options = {}) {
        render::Surface surface(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, panel.width, panel.height));
        std::vector<DrawProblem> problems;
        drawPanel(surface.get(), panel, gauges, options, problems);
        EXPECT_TRUE(problems.empty()) << problems.front().what;
        cairo_surface_flush(surface.get());
        const unsigned char* p = cairo_image_surface_get_data(surface.get()) +
                                 y * cairo_image_surface_get_stride(surface.get()) + 4 * x;
        return {p[2], p[1], p[0]}; // opaque: premultiplied is plain
    }

    const char* panelText = kPanel;
    core::Host host;
    Panel panel;
    std::vector<std::string> warnings;
    std::vector<PlacedGauge> gauges;
    std::optional<PanelFrames> frames;
};

TEST_F(Road, ClickOnTheGeneratorButtonLightsItsLampInTheNextFrame) {
    EXPECT_EQ(lampValue(0), 0);
    const render::Rgb dark = pixel(120, 80); // in the lamp window, lower half of the button

    // Panel (121, 70) is gauge pixel (21, 20), inside the area (1, 0, 40, 39).
    const Clicked clicked = click(121, 70);
    EXPECT_EQ(clicked.calls, 1);
    ASSERT_EQ(clicked.commands.size(), 1u);
    EXPECT_EQ(clicked.commands[0].event, (core::KeyEvent{kGenerator2Toggle, 0}));
    ASSERT_NE(clicked.commands[0].result.rule, nullptr);
    EXPECT_EQ(clicked.commands[0].result.after, 1);
    EXPECT_EQ(host.variables().number(kGenerator2), 1);
    EXPECT_EQ(lampValue(0), 0) << "the lamp changes with the next frame, not before";

    frame();
    EXPECT_EQ(lampValue(0), 1);
    const render::Rgb lit = pixel(120, 80);
    EXPECT_GT(lit.g, dark.g + 60) << "the lamp window turns green";
    EXPECT_GT(lit.g, lit.r + 60);

    // Again: off.
    click(121, 70);
    frame();
    EXPECT_EQ(lampValue(0), 0);
    EXPECT_EQ(pixel(120, 80), dark);
}

TEST_F(Road, HoldingTheStarterSendsItsEventForEveryRepeat) {
    const Clicked held = click(160, 60, 3);
    EXPECT_EQ(held.calls, 3);
    EXPECT_EQ(held.commands.size(), 3u);
    EXPECT_EQ(host.variables().number(kStarter2), 1); // toggled three times
    frame();
    EXPECT_EQ(lampValue(1), 0) << "starter lamp: image 0 (bright) while 573 is not 0";
}

TEST_F(Road, ClicksOutsideEveryAreaOrOnAGaugeNotBuiltSendNothing) {
    // Gauge (0, 39) lies outside the generator's area (1, 0, 40, 39).
    EXPECT_EQ(route(gauges, 100, 89).gauge, nullptr);
    EXPECT_EQ(route(gauges, 100, 89).under, &gauges[0]);
    const ClickTarget course = route(gauges, 60, 30);
    EXPECT_EQ(course.gauge, nullptr);
    ASSERT_NE(course.under, nullptr);
    EXPECT_EQ(course.under->place.name, "QT_ORV_CrsSel");
    EXPECT_EQ(route(gauges, 5, 5).under, nullptr);
    const Clicked clicked = click(60, 30);
    EXPECT_EQ(clicked.calls, 0);
    EXPECT_TRUE(clicked.commands.empty());
}

// A whole panel frame from a scenario: its click lands, the command model
// carries out the event, and that same frame's gauges show it; the
// scenario's own value for the token waits for its next keyframe.
TEST_F(Road, AScenarioFrameShowsWhatItsClickCommanded) {
    ErrorOr<Scenario> scenario = parseScenario("fps,10\nduration,0.2\nset,0,generator-2,0\n"
                                               "click,0.1,121,70\n",
                                               "road.csv");
    ASSERT_FALSE(scenario.isError()) << scenario.error().message;
    PanelFrames flight(host, gauges, &scenario.value());
    FrameDone first = flight.step(0);
    EXPECT_TRUE(first.actions.empty());
    EXPECT_EQ(lampValue(0), 0);

    FrameDone second = flight.step(1);
    ASSERT_EQ(second.actions.size(), 1u);
    EXPECT_EQ(second.actions[0].action, &scenario.value().actions[0]);
    EXPECT_EQ(second.actions[0].target.gauge, &gauges[0]);
    EXPECT_EQ(second.actions[0].target.area, &gauges[0].session->areas()[0]);
    EXPECT_EQ(second.actions[0].calls, 1);
    ASSERT_EQ(second.commands.size(), 1u);
    EXPECT_EQ(second.commands[0].event.event, kGenerator2Toggle);
    EXPECT_EQ(lampValue(0), 1) << "lit in the frame of the click";

    flight.step(2);
    EXPECT_EQ(host.variables().number(kGenerator2), 1) << "the command holds against the scenario";
    EXPECT_EQ(lampValue(0), 1);
}

// The course across two modules: the selector's arrows send the course
// events, the command model steps the course, and the indicator's readout and
// pointer show the new course in the next frame.
class CourseRoad : public Road {
protected:
    CourseRoad() {
        panelText = "panel 400 260\n"
                    "background #102030\n"
                    "gauge QT_ORV_HSI.gau QT_ORV_HSI 0 0 298 248\n"
                    "gauge QT_ORV_CrsSel.gau QT_ORV_CrsSel 320 10 68 40\n";
        // The bearing pointers, drawn over the course pointer, out of its way.
        host.variables().set(kGreenBearing, core::StoredValue::ofNumber(135));
        host.variables().set(kBlueBearing, core::StoredValue::ofNumber(225));
    }
    const core::ElementState& hsiElement(std::size_t index) {
        return gauges.at(0).session->elements().at(index);
    }
    const std::string& text(std::size_t index) {
        return std::get<core::TextResult>(hsiElement(index).result).text;
    }
    double rotation(std::size_t index) {
        return std::get<core::SpriteResult>(hsiElement(index).result).rot;
    }
    // Whether the panel pixel `r` pixels from the course pointer's pivot,
    // `degrees` clockwise from the top, is the pointer's yellow.
    bool yellowAt(double degrees, double r) {
        const double a = degrees * 3.14159265358979323846 / 180.0;
        const render::Rgb p =
            pixel(static_cast<int>(147 + r * std::sin(a)), static_cast<int>(127 - r * std::cos(a)));
        return p.r > 200 && p.g > 150 && p.b < 100;
    }
};

TEST_F(CourseRoad, SelectorArrowTurnsTheIndicatorsCourseInTheNextFrame) {
    ASSERT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(text(8), "000");
    EXPECT_TRUE(yellowAt(0, 58)) << "at rest the pointer's head is up";

    // Panel (370, 30) is selector pixel (50, 20), in its right arrow.
    const Clicked right = click(370, 30);
    EXPECT_EQ(right.calls, 1);
    ASSERT_EQ(right.commands.size(), 1u);
    EXPECT_EQ(right.commands[0].event, (core::KeyEvent{kCourseUp, 0}));
    EXPECT_EQ(host.variables().number(kCourse), 1);
    EXPECT_EQ(text(8), "000") << "the readout changes with the next frame";
    frame();
    EXPECT_EQ(text(8), "001");
    EXPECT_EQ(rotation(2), 1.0);

    // Held for 89 more steps the course is 090: the pointer lies east.
    EXPECT_EQ(click(370, 30, 89).calls, 89);
    frame();
    EXPECT_EQ(text(8), "090");
    EXPECT_EQ(rotation(2), 90.0);
    EXPECT_TRUE(yellowAt(90, 58));
    EXPECT_FALSE(yellowAt(0, 58));

    // The left arrow, panel (335, 30), steps it back; past 0 it goes round.
    for (int i = 0; i < 91; ++i)
        click(335, 30);
    frame();
    EXPECT_EQ(host.variables().number(kCourse), 359);
    EXPECT_EQ(text(8), "359");
    EXPECT_EQ(rotation(2), 359.0);
}

// Whatever the heading, the pointer lies over the course's tick of the rose:
// both at the course less the heading, clockwise from the top.
TEST_F(CourseRoad, PointerStaysOnTheCoursesMarkAtEveryHeading) {
    struct Case {
        double heading, course;
    };
    for (const Case& c :
         {Case{0, 40}, Case{15, 55}, Case{90, 130}, Case{225, 300}, Case{300, 10}, Case{10, 300}}) {
        SCOPED_TRACE(std::to_string(c.heading) + " " + std::to_string(c.course));
        // The green bearing pointer, away from every N looked for below.
        host.variables().set(kGreenBearing, core::StoredValue::ofNumber(200));
        host.variables().set(kHeading, core::StoredValue::ofNumber(c.heading));
        host.variables().set(kCourse, core::StoredValue::ofNumber(c.course));
        frame();
        const double angle = std::fmod(c.course - c.heading + 360.0, 360.0);
        EXPECT_TRUE(yellowAt(angle, 58));
        EXPECT_FALSE(yellowAt(angle + 90, 58));
        // The rose's long tick at the course, 74 pixels out from its middle.
        const double a = angle * 3.14159265358979323846 / 180.0;
        const render::Rgb tick = pixel(static_cast<int>(150 + 74 * std::sin(a)),
                                       static_cast<int>(128 - 74 * std::cos(a)));
        EXPECT_GT(tick.g, 100);
        EXPECT_GT(tick.g, tick.r + 50);
        // The middle of the N, at the heading's opposite: its strokes are
        // anti-aliased, so the greenest pixel round that point.
        const double n = -c.heading * 3.14159265358979323846 / 180.0;
        const int nx = static_cast<int>(150 + 57.5 * std::sin(n));
        const int ny = static_cast<int>(128 - 57.5 * std::cos(n));
        render::Rgb north{0, 0, 0};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (const render::Rgb q = pixel(nx + dx, ny + dy); q.g > north.g) north = q;
        EXPECT_GT(north.g, 100);
        EXPECT_GT(north.g, north.r + 50);
    }
}

TEST_F(CourseRoad, IndicatorArrowsStepTheCourseAndTheHeadingBug) {
    struct Case {
        std::int32_t x, y;
        VarToken token;
        double after;
        std::size_t readout;
    };
    // CRS right, CRS left, HDG right, HDG left, each from 0.
    for (const Case& c :
         {Case{55, 205, kCourse, 1, 8}, Case{20, 205, kCourse, 0, 8},
          Case{270, 205, kSelectedHeading, 1, 9}, Case{230, 205, kSelectedHeading, 0, 9}}) {
        EXPECT_EQ(click(c.x, c.y).calls, 1) << c.x;
        frame();
        EXPECT_EQ(host.variables().number(c.token), c.after) << c.x;
        EXPECT_EQ(text(c.readout), std::string(c.after == 1 ? "001" : "000")) << c.x;
    }
}

// The generator's area (1, 0, 40, 39), cursor 5, on the gauge at (100, 50):
// outlined along its inside, its right edge beyond the gauge cut off, and its
// cursor code in the corner.
TEST_F(Road, AreasAreOutlinedWithinTheirGaugeWithTheirCursorCode) {
    const PanelDrawOptions areas{.areas = true};
    constexpr render::Rgb kMagenta{255, 0, 255};
    EXPECT_EQ(pixel(101, 70, areas), kMagenta) << "left edge";
    EXPECT_EQ(pixel(120, 88, areas), kMagenta) << "bottom edge";
    EXPECT_EQ(pixel(100, 70, areas), pixel(100, 70)) << "left of the area: the gauge's";
    EXPECT_EQ(pixel(140, 70, areas), (render::Rgb{0x10, 0x20, 0x30})) << "beyond the gauge";
    EXPECT_EQ(pixel(103, 52, areas), kMagenta) << "top bar of the 5";
    EXPECT_NE(pixel(104, 53, areas), kMagenta) << "the 5's open right side";
}

TEST_F(Road, AGaugeNotBuiltIsAPlaceholderWithOneWarning) {
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("road.panel:5: QT_ORV_CrsSel is not built yet"), std::string::npos)
        << warnings[0];
    EXPECT_EQ(gauges[2].session, nullptr);
    // The placeholder is drawn: darker than the panel inside its box.
    const render::Rgb inside = pixel(20, 30), outside = pixel(5, 5);
    EXPECT_EQ(outside, (render::Rgb{0x10, 0x20, 0x30}));
    EXPECT_LT(inside.b, outside.b);
}

// Cairo draws nothing more on a context once handed text that is not UTF-8:
// a name in code page 1252 (a file name, a gauge name) must not blank what
// is drawn after it.
render::Rgb pixelOf(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* p =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + 4 * x;
    return {p[2], p[1], p[0]};
}

TEST(Labels, ANameThatIsNotUtf8BlanksNothingDrawnAfterIt) {
    for (const std::string name : {"Plain", "Caf\xe9"}) {
        SCOPED_TRACE(core::cp1252ToUtf8(name));
        render::Surface frame(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20));
        {
            const render::Context cr(cairo_create(frame.get()));
            cairo_set_source_rgb(cr.get(), 1, 0, 0);
            cairo_paint(cr.get());
        }
        std::vector<render::Surface> thumbnails;
        thumbnails.push_back(thumbnail(frame.get(), 40));
        const render::Surface sheet = contactSheet(thumbnails, {"0 s"}, name + ".panel", 1);
        EXPECT_EQ(pixelOf(sheet.get(), 32, 40), (render::Rgb{255, 0, 0})) << "the frame";

        // Two placeholders: the second is drawn after the first one's label.
        ErrorOr<Panel> panel = parsePanel("panel 100 50\nbackground #808080\n"
                                          "gauge a.gau " +
                                              name + " 0 0 50 50\ngauge b.gau B 50 0 50 50\n",
                                          "labels.panel");
        ASSERT_FALSE(panel.isError()) << panel.error().message;
        core::Host host;
        std::vector<std::string> warnings;
        ErrorOr<std::vector<PlacedGauge>> gauges =
            openGauges(host, panel.value(), "/nonexistent", warnings);
        ASSERT_FALSE(gauges.isError()) << gauges.error().message;
        render::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 50));
        std::vector<DrawProblem> problems;
        drawPanel(surface.get(), panel.value(), gauges.value(), {}, problems);
        EXPECT_LT(pixelOf(surface.get(), 52, 5).r, 0x80) << "the second placeholder's recess";
    }
}

// A module that cannot be loaded refuses the panel, or (as the view asks)
// leaves a placeholder that says it failed, the error among the warnings.
TEST(Placeholders, AGaugeThatCannotLoadRefusesThePanelOrSaysItFailed) {
    ErrorOr<Panel> panel = parsePanel("panel 100 50\nbackground #808080\n"
                                      "gauge /etc/passwd QT_K729_Gen2Btn 0 0 50 50\n"
                                      "gauge none.gau QT_K729_BattBtn 50 0 50 50\n",
                                      "p.panel");
    ASSERT_FALSE(panel.isError()) << panel.error().message;
    core::Host host;
    std::vector<std::string> warnings;
    ErrorOr<std::vector<PlacedGauge>> refused =
        openGauges(host, panel.value(), binFolder(), warnings);
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.error().message.rfind("p.panel:3: cannot load \"/etc/passwd\"", 0), 0u)
        << refused.error().message;

    warnings.clear();
    ErrorOr<std::vector<PlacedGauge>> opened =
        openGauges(host, panel.value(), binFolder(), warnings, {}, OnLoadError::Placeholder);
    ASSERT_FALSE(opened.isError()) << opened.error().message;
    const std::vector<PlacedGauge>& gauges = opened.value();
    ASSERT_EQ(gauges.size(), 2u);
    EXPECT_EQ(gauges[0].session, nullptr);
    EXPECT_EQ(gauges[0].failure, refused.error().message);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], refused.error().message);
    EXPECT_NE(warnings[1].find("QT_K729_BattBtn is not built yet"), std::string::npos);

    // Both are placeholders; only the failed one says "failed", in red.
    render::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 50));
    std::vector<DrawProblem> problems;
    drawPanel(surface.get(), panel.value(), gauges, {}, problems);
    auto reddish = [&](int x0) {
        int n = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = x0; x < x0 + 50; ++x) {
                const render::Rgb c = pixelOf(surface.get(), x, y);
                n += c.r > c.g + 60;
            }
        return n;
    };
    EXPECT_GT(reddish(0), 5);
    EXPECT_EQ(reddish(50), 0);
}

// A gauge whose module failed in a frame is dropped in that frame, not
// before; a failure of a slot the panel does not have drops nothing.
TEST(Placeholders, AFailedGaugeIsDroppedInTheFrameItFailedIn) {
    ErrorOr<Panel> panel = parsePanel("panel 100 50\n"
                                      "gauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 0 0 40 40\n"
                                      "gauge QT_K729_BattBtn.gau QT_K729_BattBtn 50 0 40 40\n"
                                      "gauge none.gau NotBuilt 90 40 10 10\n",
                                      "p.panel");
    ASSERT_FALSE(panel.isError()) << panel.error().message;
    core::Host host;
    std::vector<std::string> warnings;
    ErrorOr<std::vector<PlacedGauge>> opened =
        openGauges(host, panel.value(), binFolder(), warnings);
    ASSERT_FALSE(opened.isError()) << opened.error().message;
    std::vector<PlacedGauge>& gauges = opened.value();
    auto failure = [](int slot, std::optional<std::uint32_t> frame) {
        core::ModuleFailure f;
        f.slot = slot;
        f.frame = frame;
        f.module = "m.gau";
        f.step = "its frame";
        f.what = "killed by SIGSEGV (segmentation fault)";
        return f;
    };
    const std::vector<core::ModuleFailure> failed = {failure(1, 3), failure(0, 5), failure(7, 3),
                                                     failure(-1, 3), failure(1, std::nullopt)};
    const struct {
        std::uint32_t frame;
        bool built[2];
    } frames[] = {{2, {true, true}}, {3, {true, false}}, {4, {true, false}}, {5, {false, false}}};
    for (const auto& f : frames) {
        dropFailed(gauges, failed, f.frame);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(gauges[i].session != nullptr, f.built[i])
                << "gauge " << i << ", frame " << f.frame;
            EXPECT_EQ(gauges[i].failure.empty(), f.built[i])
                << "gauge " << i << ", frame " << f.frame;
        }
    }
    EXPECT_EQ(gauges[1].failure, failureText(failed[0]));
    EXPECT_EQ(gauges[1].failure,
              "failed: \"m.gau\": its frame: killed by SIGSEGV (segmentation fault) in frame 3");
}

} // namespace
} // namespace k729::panel
