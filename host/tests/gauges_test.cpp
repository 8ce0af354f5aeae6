// The host against the real button and light modules: what it walks, what the
// callbacks hand back, where the clicks land. (The lamp rules themselves are
// tested with the gauges.)
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "k729/aircraft.h"
#include "k729core/session.h"
#include "test_support.h"

namespace k729::core {
namespace {

// The fixture holds one Host and at most one open session. Because host is declared before
// session, the session is destroyed first and never outlives the host it was opened against.
// Variables set on the host and key events it recorded stay with the host when a loop resets the
// session and opens another gauge.
class GaugeTest : public ::testing::Test {
protected:
    // Opens the named gauge against the fixture's host. The session is moved out of the result
    // with release() and replaces any session held before. A failed open prints the error's
    // message.
    void open(const char* gauge, SessionOptions options = {}) {
        ErrorOr<std::unique_ptr<GaugeSession>> opened =
            GaugeSession::open(host, test::gaugePath(gauge), options);
        ASSERT_FALSE(opened.isError()) << opened.error().message;
        session = opened.release();
    }
    // Lists the kind of each walked element in session order, so that a test can check a gauge's
    // whole chain shape in one expectation.
    std::vector<ElementKind> kinds() const {
        std::vector<ElementKind> out;
        for (const core::ElementState& state : session->elements())
            out.push_back(state.element->kind);
        return out;
    }

    Host host;
    // The session is null until open() is called. The loop tests reset() it before opening the
    // next gauge.
    std::unique_ptr<GaugeSession> session;
};

// The label is "GEN2", then 199 spaces, then "0": 204 characters in all. Both Gen2 tests expect
// this exact text.
const std::string kGen2Label = "GEN2" + std::string(199, ' ') + "0";

// The generator variable is set to 1 before the first frame. The chain must then be a static
// image, an icon and a string element.
TEST_F(GaugeTest, Gen2ButtonWalkAndResults) {
    open("QT_K729_Gen2Btn");
    host.variables().set(kGenerator2, core::StoredValue::ofNumber(1));
    session->frame();
    EXPECT_EQ(session->gaugeName(), "QT_K729_Gen2Btn");
    ASSERT_EQ(kinds(), (std::vector<ElementKind>{ElementKind::StaticImage, ElementKind::Icon,
                                                 ElementKind::StringElement}));
    const auto& elements = session->elements();
    EXPECT_EQ(elements[0].element->bitmapId, 5120);
    EXPECT_EQ(elements[1].element->bitmapId, 4608);
    EXPECT_EQ(elements[2].element->position.x, 2);
    EXPECT_EQ(elements[2].element->position.y, 6);
    // 131 and 135 are 0x83 and 0x87. The navigation and display tests expect the same pair: 0x83
    // for the static picture and 0x87 for the elements after it.
    EXPECT_EQ(elements[0].element->drawFlags, 131u);
    EXPECT_EQ(elements[1].element->drawFlags, 135u);
    EXPECT_EQ(test::valueOf(elements[1]), 1.0);
    EXPECT_EQ(test::valueOf(elements[2]), 0.0);
    EXPECT_EQ(test::textOf(elements[2]), kGen2Label);
    EXPECT_EQ(session->tooltip(), "Generator 2 Button");
    // A clean run records nothing in either place: not in the session's own errors and not in the
    // host's problems.
    EXPECT_TRUE(session->errors().empty());
    EXPECT_TRUE(host.problems().empty());
}

// Storing 5 under token 0 before the first frame leaves the label exactly kGen2Label, the same
// text the walk test gets with token 0 unset.
TEST_F(GaugeTest, Gen2LabelSourcesAreTokenZeroAndStayAtRest) {
    open("QT_K729_Gen2Btn");
    host.variables().set(0, core::StoredValue::ofNumber(5));
    session->frame();
    EXPECT_EQ(test::textOf(session->elements()[2]), kGen2Label);
}

// The box's edges are inclusive at the start and exclusive at the end. x runs from 1 to 40 (1 + 40
// - 1) and y from 0 to 38. So (41, 0) and (1, 39) are each one past an edge, and (0, 0) is one
// before.
TEST_F(GaugeTest, Gen2ClicksInsideItsBoxOnly) {
    open("QT_K729_Gen2Btn");
    session->frame();
    struct Case {
        std::int32_t x, y;
        int calls;
    };
    // Box {1, 0, 40, 39}.
    const Case cases[] = {{1, 0, 1},  {40, 38, 1}, {20, 20, 1}, {0, 0, 0},
                          {41, 0, 0}, {1, 39, 0},  {-5, 10, 0}};
    // Each inside point adds two key events: one from the click and one from the 5-step hold,
    // because a single-click area calls once however long it is held. Three inside points give 6
    // events.
    std::size_t expected = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(session->click(c.x, c.y), c.calls) << c.x << "," << c.y;
        EXPECT_EQ(session->hold(c.x, c.y, 5), c.calls) << "single-click area: one call";
        expected += 2 * c.calls;
    }
    // Every event must be the generator toggle with parameter 0. No event may come from a point
    // outside the box.
    EXPECT_EQ(host.keyEvents(), std::vector<KeyEvent>(expected, KeyEvent{kGenerator2Toggle, 0}));
}

// The start button's area repeats: a 4-step hold at (27, 29) gives 4 calls. (0, 0) lies inside it,
// unlike the Gen2 box, while (28, 0) lies outside. That makes 4 + 1 = 5 toggle events.
TEST_F(GaugeTest, Start2ButtonRepeatsWhileHeld) {
    open("QT_K729_Start2_Btn");
    session->frame();
    EXPECT_EQ(kinds(), (std::vector<ElementKind>{ElementKind::StaticImage, ElementKind::Icon}));
    EXPECT_EQ(test::valueOf(session->elements()[1]), 1.0); // lit while its source reads 0
    EXPECT_EQ(session->hold(27, 29, 4), 4);
    EXPECT_EQ(session->click(0, 0), 1);
    EXPECT_EQ(session->hold(28, 0, 4), 0);
    EXPECT_EQ(host.keyEvents(), std::vector<KeyEvent>(5, KeyEvent{kStarter2Toggle, 0}));
}

// Each buffer size gets a fresh session. One byte yields no text, and each extra byte gives one
// more character: 8 bytes give the first 7 characters of "BAT     ". No size may record an error.
TEST_F(GaugeTest, TinyTextBuffersCutTheLabel) {
    for (std::uint32_t size = 1; size <= 8; ++size) {
        open("QT_K729_BattBtn", {.textBufferBytes = size});
        session->frame();
        EXPECT_EQ(test::textOf(session->elements()[2]),
                  std::string("BAT     ").substr(0, size - 1));
        EXPECT_TRUE(session->errors().empty()) << size;
        // Releasing the session before the next open keeps each buffer size's run apart.
        session.reset();
    }
}

// With both engine rpm variables at 10, the light's icon reads 0. Lowering only engine 2 to 1 is
// enough to make it read 1. A light has no click areas.
TEST_F(GaugeTest, LightReadsItsRefreshListThroughTheHost) {
    open("QT_K729_WrngLt");
    host.variables().set(kEngine1Rpm, core::StoredValue::ofNumber(10));
    host.variables().set(kEngine2Rpm, core::StoredValue::ofNumber(10));
    session->frame();
    ASSERT_EQ(kinds(), (std::vector<ElementKind>{ElementKind::StaticImage, ElementKind::Icon}));
    EXPECT_EQ(test::valueOf(session->elements()[1]), 0.0);
    host.variables().set(kEngine2Rpm, core::StoredValue::ofNumber(1));
    session->frame();
    EXPECT_EQ(test::valueOf(session->elements()[1]), 1.0);
    EXPECT_TRUE(session->areas().empty());
    EXPECT_EQ(session->tooltip(), "Engines Warning Light");
}

// With the stall variable at 1, the two-element chain's icon reads 1.
TEST_F(GaugeTest, StallLightShowsItsSource) {
    open("QT_K729_StallWrng");
    host.variables().set(kStallWarning, core::StoredValue::ofNumber(1));
    session->frame();
    ASSERT_EQ(session->elements().size(), 2u);
    EXPECT_EQ(session->elements()[0].element->bitmapId, 256);
    EXPECT_EQ(session->elements()[1].element->bitmapId, 4352);
    EXPECT_EQ(test::valueOf(session->elements()[1]), 1.0);
}

// The navigation instruments: their chains as the host walks them, and where
// their clicks land, the gaps between the arrows included.
TEST_F(GaugeTest, NavigationInstrumentsWalkAsTheirChains) {
    using K = ElementKind;
    // Each case gives the expected chain of kinds, the tooltip and the number of click areas for
    // one gauge.
    struct Case {
        const char* gauge;
        std::vector<ElementKind> kinds;
        const char* tooltip;
        std::size_t areas;
    };
    const Case cases[] = {
        {"QT_ORV_HSI",
         {K::StaticImage, K::Sprite, K::Sprite, K::Needle, K::Needle, K::Sprite, K::Needle,
          K::StringElement, K::StringElement, K::StringElement},
         "Navigation Display",
         4},
        {"QT_K729_SbyAttitude",
         {K::StaticImage, K::Sprite, K::StaticImage, K::Icon, K::Icon},
         "Standby Attitude",
         0},
        {"QT_ORV_CrsSel", {K::StaticImage, K::Icon}, "Course Selector", 2},
    };
    // The host is shared across the loop. Each gauge's session is reset at the end of its pass, so
    // the next open starts fresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gauge);
        open(c.gauge);
        session->frame();
        EXPECT_EQ(kinds(), c.kinds);
        EXPECT_EQ(session->tooltip(), c.tooltip);
        EXPECT_EQ(session->areas().size(), c.areas);
        // Bright after the first frame, but for the pictures without a callback.
        for (const core::ElementState& e : session->elements())
            EXPECT_EQ(e.element->drawFlags, e.element->kind == K::StaticImage ? 0x83u : 0x87u);
        EXPECT_TRUE(session->errors().empty());
        EXPECT_TRUE(host.problems().empty());
        session.reset();
    }
}

// What the host draws with: the sprites' pivots, sources and scales (the
// deviation bar's 127 units make 30.5 pixels), the needles' tables, the
// readouts' boxes and looks.
TEST_F(GaugeTest, HsiRecordsCarryTheirPivotsScalesAndTables) {
    // The HSI chain has ten elements. Sprites sit at 1, 2 and 5, needles at 3, 4 and 6, and
    // readouts at 7 to 9 (zero-based).
    open("QT_ORV_HSI");
    session->frame();
    const auto& e = session->elements();
    ASSERT_EQ(e.size(), 10u);
    struct SpriteCase {
        std::size_t index;
        std::int32_t cx, cy;
        VarToken x, rot;
        double scaleX, scaleRot;
    };
    // The sprite at index 5 moves along x with token 40 and its scale, -0.240157480314961. That
    // scale is -30.5 / 127, so a source of 127 moves it -30.5 pixels. The other two sprites only
    // turn, with rotation scales +1 and -1.
    for (const SpriteCase& c :
         {SpriteCase{1, 150, 128, 0, 81, 0.0, 1.0}, SpriteCase{2, 147, 127, 0, 854, 0.0, -1.0},
          SpriteCase{5, 147, 127, 40, 0, -0.240157480314961, -1.0}}) {
        const Sprite& sprite = as<Sprite>(*e[c.index].element);
        EXPECT_EQ(sprite.base.centre.x, c.cx) << c.index;
        EXPECT_EQ(sprite.base.centre.y, c.cy) << c.index;
        EXPECT_EQ(sprite.sourceVarX.token, c.x) << c.index;
        // No sprite here has a y source. Its y scale must therefore be 0.
        EXPECT_EQ(sprite.sourceVarY.token, 0u) << c.index;
        EXPECT_EQ(sprite.sourceVarRot.token, c.rot) << c.index;
        EXPECT_EQ(sprite.scaleX, c.scaleX) << c.index;
        EXPECT_EQ(sprite.scaleY, 0.0) << c.index;
        EXPECT_EQ(sprite.scaleRot, c.scaleRot) << c.index;
        EXPECT_EQ(sprite.textureScale.x, 1.0f);
        EXPECT_EQ(sprite.textureScale.y, 1.0f);
    }
    EXPECT_NEAR(127 * as<Sprite>(*e[5].element).scaleX, -30.5, 1e-9);

    // Each needle's table is checked point by point as x, y and value. The values are 0, 90, 180,
    // 270 and 359, in that order.
    struct NeedleCase {
        std::size_t index;
        VarToken source;
        std::int32_t cx, cy;
        std::vector<std::array<double, 3>> points; // x, y, value
    };
    const NeedleCase needles[] = {
        {3,
         39,
         70,
         6,
         {{149, 51, 0}, {220, 128, 90}, {148, 200, 180}, {79, 127, 270}, {148, 50, 359}}},
        {4,
         550,
         70,
         6,
         {{149, 50, 0}, {221, 127, 90}, {149, 203, 180}, {76, 125, 270}, {146, 49, 359}}},
        {6,
         107,
         5,
         14,
         {{150, 52, 0}, {222, 127, 90}, {149, 201, 180}, {78, 127, 270}, {147, 48, 359}}},
    };
    for (const NeedleCase& c : needles) {
        const Needle& needle = as<Needle>(*e[c.index].element);
        EXPECT_EQ(needle.sourceVar.token, c.source);
        EXPECT_EQ(needle.base.centre.x, c.cx);
        EXPECT_EQ(needle.base.centre.y, c.cy);
        // Asserting the count first keeps the loop from reading nonlinearity past the points the
        // record holds.
        ASSERT_EQ(needle.pointCount, c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const NonlinearityPoint& p = needle.nonlinearity[i];
            // Packing a point into one array of doubles lets a mismatch show the whole point in
            // one message.
            EXPECT_EQ((std::array<double, 3>{double(p.x), double(p.y), p.value}), c.points[i]);
            EXPECT_EQ(p.hostColumn, 0.0);
        }
    }

    // The three readout boxes at indices 7, 8 and 9 are 165, 275 and 58 wide, each 24 high.
    const std::pair<std::int32_t, std::int32_t> boxes[] = {{165, 24}, {275, 24}, {58, 24}};
    for (std::size_t i = 0; i < 3; ++i) {
        const StringElement& text = as<StringElement>(*e[7 + i].element);
        EXPECT_EQ(text.boxSize.w, boxes[i].first);
        EXPECT_EQ(text.boxSize.h, boxes[i].second);
        EXPECT_EQ(text.foreColour, 0x00FF80u);
        EXPECT_EQ(text.backColour, 0u);
        EXPECT_EQ(text.hiliteColour, 0u);
        EXPECT_STREQ(text.fontName, "Times New Roman");
        EXPECT_EQ(text.fontWeight, 400u);
        // Only the first source slot of each readout may be set. The second and third must hold
        // token 0.
        EXPECT_EQ(text.sourceVars[1].token, 0u);
        EXPECT_EQ(text.sourceVars[2].token, 0u);
    }
}

// The tape turns about (60, 60), moves in y with token 78 and turns with token 80. Its y scale
// makes 180 units of the source 361 pixels: 361 / 180 ≈ 2.0056 per unit.
TEST_F(GaugeTest, StandbyTapeTurnsAboutTheFaceMiddle) {
    open("QT_K729_SbyAttitude");
    session->frame();
    const Sprite& tape = as<Sprite>(*session->elements().at(1).element);
    EXPECT_EQ(tape.base.centre.x, 60);
    EXPECT_EQ(tape.base.centre.y, 60);
    EXPECT_EQ(tape.sourceVarY.token, 78u);
    EXPECT_EQ(tape.sourceVarRot.token, 80u);
    EXPECT_NEAR(tape.scaleY * 180, 361.0, 1e-9);
    EXPECT_EQ(tape.scaleRot, -1.0);
    EXPECT_EQ(tape.scaleX, 0.0);
    // The two icons at 3 and 4 have no source token. Each uses switch mode 3 over two images.
    for (std::size_t i : {3u, 4u}) {
        const Icon& icon = as<Icon>(*session->elements().at(i).element);
        EXPECT_EQ(icon.sourceVar.token, 0u);
        EXPECT_EQ(icon.switchMode, 3u);
        EXPECT_EQ(icon.imageCount, 2u);
    }
}

// Each case is one click point on one gauge. A box written (x, y, w, h) covers x to x + w - 1 and
// y to y + h - 1. For example, CRS right (43, 175, 27, 56) ends at x 69 and y 230, so (70, 200)
// misses it.
TEST_F(GaugeTest, ArrowsSendTheirEventOnlyInsideTheirBoxes) {
    struct Case {
        const char* gauge;
        std::int32_t x, y;
        KeyEventId event; // 0: none
    };
    const Case cases[] = {
        // CRS right (43, 175, 27, 56) and left (11, 175, 29, 54); the gap is x 40 to 42.
        {"QT_ORV_HSI", 43, 175, kCourseUp},
        {"QT_ORV_HSI", 69, 230, kCourseUp},
        {"QT_ORV_HSI", 70, 200, 0},
        {"QT_ORV_HSI", 43, 174, 0},
        {"QT_ORV_HSI", 42, 200, 0},
        {"QT_ORV_HSI", 40, 200, 0},
        {"QT_ORV_HSI", 39, 228, kCourseDown},
        {"QT_ORV_HSI", 11, 175, kCourseDown},
        {"QT_ORV_HSI", 10, 200, 0},
        {"QT_ORV_HSI", 39, 229, 0},
        // HDG right (262, 176, 25, 61) and left (221, 181, 27, 58); the gap is x 248 to 261.
        {"QT_ORV_HSI", 262, 176, kSelectedHeadingUp},
        {"QT_ORV_HSI", 286, 236, kSelectedHeadingUp},
        {"QT_ORV_HSI", 287, 200, 0},
        {"QT_ORV_HSI", 261, 200, 0},
        {"QT_ORV_HSI", 248, 200, 0},
        {"QT_ORV_HSI", 247, 238, kSelectedHeadingDown},
        {"QT_ORV_HSI", 221, 181, kSelectedHeadingDown},
        {"QT_ORV_HSI", 221, 180, 0},
        {"QT_ORV_HSI", 150, 128, 0},
        // Right (37, 7, 30, 30) and left (1, 5, 29, 31); the gap is x 30 to 36.
        {"QT_ORV_CrsSel", 37, 7, kCourseUp},
        {"QT_ORV_CrsSel", 66, 36, kCourseUp},
        {"QT_ORV_CrsSel", 67, 20, 0},
        {"QT_ORV_CrsSel", 37, 6, 0},
        {"QT_ORV_CrsSel", 36, 20, 0},
        {"QT_ORV_CrsSel", 30, 20, 0},
        {"QT_ORV_CrsSel", 29, 35, kCourseDown},
        {"QT_ORV_CrsSel", 1, 5, kCourseDown},
        {"QT_ORV_CrsSel", 0, 20, 0},
        {"QT_ORV_CrsSel", 29, 36, 0},
        // No areas at all.
        {"QT_K729_SbyAttitude", 60, 60, 0},
        {"QT_K729_SbyAttitude", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gauge) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        open(c.gauge);
        session->frame();
        // The host keeps every key event since the fixture was made. Only the ones after this
        // count belong to this case.
        const std::size_t before = host.keyEvents().size();
        const int calls = c.event ? 1 : 0;
        EXPECT_EQ(session->click(c.x, c.y), calls);
        // A stepping area calls once per hold step, unlike the Gen2 button. A hit gives 1 click
        // plus 3 held calls, which is the 4 events the slice below must hold.
        EXPECT_EQ(session->hold(c.x, c.y, 3), 3 * calls) << "stepping areas repeat while held";
        // The slice takes just this case's events. The count is converted to long so it can be
        // added to the iterator.
        const std::vector<KeyEvent> sent(host.keyEvents().begin() + static_cast<long>(before),
                                         host.keyEvents().end());
        EXPECT_EQ(sent, std::vector<KeyEvent>(4 * calls, KeyEvent{c.event, 0}));
        session.reset();
    }
}

// --- The primary flight display's records, as the host reads them ----------
// (Its rules are the probe cases'.)

// An element's source tokens and numbers (scales, or ranges as min, max per
// axis), in record order.
struct Axes {
    // One element's source tokens and numbers. The defaulted == lets a whole record compare with
    // EXPECT_EQ against a table row.
    std::vector<VarToken> tokens;
    std::vector<double> numbers;
    bool operator==(const Axes&) const = default;
};
// Gathers the tokens and numbers of one element by its kind. A MovingImage gives its range as
// minX, maxX, minY and maxY. Any kind not listed, such as StaticImage, gives an empty Axes,
// matching the {} of those rows.
Axes axesOf(const Element& element) {
    switch (element.kind) {
    case ElementKind::Needle:
        return {{as<Needle>(element).sourceVar.token}, {}};
    case ElementKind::Icon:
        return {{as<Icon>(element).sourceVar.token}, {}};
    case ElementKind::Slider: {
        const Slider& s = as<Slider>(element);
        return {{s.sourceVarX.token, s.sourceVarY.token}, {s.scaleX, s.scaleY}};
    }
    case ElementKind::MovingImage: {
        const MovingImage& m = as<MovingImage>(element);
        return {{m.sourceVarX.token, m.sourceVarY.token}, {m.minX, m.maxX, m.minY, m.maxY}};
    }
    case ElementKind::Sprite: {
        const Sprite& s = as<Sprite>(element);
        return {{s.sourceVarX.token, s.sourceVarY.token, s.sourceVarRot.token},
                {s.scaleX, s.scaleY, s.scaleRot}};
    }
    case ElementKind::StringElement: {
        const StringElement& t = as<StringElement>(element);
        return {{t.sourceVars[0].token, t.sourceVars[1].token, t.sourceVars[2].token}, {}};
    }
    default:
        return {};
    }
}

// The table lists the 31 PFD records in walk order. The string elements carry bitmap -1, and each
// row gives the position, centre and axes the host must read.
TEST_F(GaugeTest, DisplayChainReadsLikeItsTable) {
    using K = ElementKind;
    struct Row {
        K kind;
        std::int32_t bitmap;
        Point position, centre;
        Axes axes;
    };
    // clang-format off
    const Row rows[] = {
        {K::StaticImage,   256,   {0, 0},     {0, 0},   {}},
        {K::Sprite,        5632,  {0, 0},     {87, 96}, {{0, 78, 80}, {0.0, 1.6, -1.0}}},
        {K::Needle,        4608,  {89, 98},   {10, 6},  {{80}, {}}},
        {K::MovingImage,   8192,  {5, 46},    {0, 0},   {{0, 61}, {0.0, 0.0, 625.0, 3.0}}},
        {K::MovingImage,   6144,  {143, 47},  {0, 0},   {{0, 74}, {0.0, 0.0, 41000.0, -600.0}}},
        {K::Icon,          9216,  {148, 87},  {0, 0},   {{0}, {}}},
        {K::StringElement, -1,    {148, 88},  {0, 0},   {{74, 0, 0}, {}}},
        {K::Icon,          10240, {165, 82},  {0, 0},   {{0}, {}}},
        {K::MovingImage,   8704,  {166, 83},  {0, 0},   {{0, 74}, {0.0, 0.0, 99.0, 0.0}}},
        {K::Icon,          5120,  {50, 151},  {0, 0},   {{0}, {}}},
        {K::Slider,        5376,  {84, 150},  {0, 0},   {{40, 0}, {0.248148148148148, 0.0}}},
        {K::Icon,          12288, {136, 58},  {0, 0},   {{0}, {}}},
        {K::Slider,        12544, {134, 92},  {0, 0},   {{0, 41}, {0.0, 0.285714285714286}}},
        {K::Slider,        14592, {86, 70},   {0, 0},   {{794, 0}, {0.0, 0.0}}},
        {K::Slider,        16384, {62, 95},   {0, 0},   {{0, 793}, {0.0, 0.0}}},
        {K::StringElement, -1,    {7, 5},     {0, 0},   {{116, 0, 0}, {}}},
        {K::StringElement, -1,    {145, 5},   {0, 0},   {{109, 0, 0}, {}}},
        {K::StringElement, -1,    {70, 5},    {0, 0},   {{106, 0, 0}, {}}},
        {K::StringElement, -1,    {70, 5},    {0, 0},   {{105, 0, 0}, {}}},
        {K::StringElement, -1,    {70, 5},    {0, 0},   {{112, 0, 0}, {}}},
        {K::StringElement, -1,    {120, 5},   {0, 0},   {{108, 0, 0}, {}}},
        {K::StringElement, -1,    {85, 17},   {0, 0},   {{792, 0, 0}, {}}},
        {K::StringElement, -1,    {30, 5},    {0, 0},   {{115, 0, 0}, {}}},
        {K::StringElement, -1,    {30, 18},   {0, 0},   {{117, 0, 0}, {}}},
        {K::StringElement, -1,    {70, 5},    {0, 0},   {{112, 0, 0}, {}}},
        {K::StringElement, -1,    {95, 5},    {0, 0},   {{850, 0, 0}, {}}},
        {K::StringElement, -1,    {138, 18},  {0, 0},   {{120, 0, 0}, {}}},
        {K::StringElement, -1,    {7, 18},    {0, 0},   {{0, 0, 0}, {}}},
        {K::StringElement, -1,    {134, 158}, {0, 0},   {{614, 0, 0}, {}}},
        {K::StringElement, -1,    {136, 148}, {0, 0},   {{75, 0, 0}, {}}},
        {K::StringElement, -1,    {3, 146},   {0, 0},   {{61, 0, 0}, {}}},
    };
    // clang-format on
    open("QT_K729_PFD");
    session->frame();
    const auto& elements = session->elements();
    // The sizes are asserted before the loop indexes rows by element position.
    ASSERT_EQ(elements.size(), std::size(rows));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Element& e = *elements[i].element;
        const Row& row = rows[i];
        SCOPED_TRACE("element " + std::to_string(i + 1));
        // A depth equal to the index means each element sits one level below the one before it.
        EXPECT_EQ(elements[i].depth, static_cast<int>(i)) << "a single chain";
        EXPECT_EQ(e.kind, row.kind);
        EXPECT_EQ(e.bitmapId, row.bitmap);
        EXPECT_EQ(std::pair(e.position.x, e.position.y), std::pair(row.position.x, row.position.y));
        EXPECT_EQ(std::pair(e.centre.x, e.centre.y), std::pair(row.centre.x, row.centre.y));
        EXPECT_EQ(axesOf(e), row.axes);
    }
    // The chain must end: the last element has no children.
    EXPECT_EQ(elements.back().element->children, nullptr);
    const Sprite& attitude = as<Sprite>(*elements[1].element);
    EXPECT_EQ(attitude.textureScale.x, 1.0f);
    EXPECT_EQ(attitude.textureScale.y, 1.0f);
    // The icons at zero-based 5, 7, 9 and 11 each use switch mode 3 over two images.
    for (std::size_t i : {5, 7, 9, 11}) {
        EXPECT_EQ(as<Icon>(*elements[i].element).switchMode, 3u);
        EXPECT_EQ(as<Icon>(*elements[i].element).imageCount, 2u);
    }
    EXPECT_EQ(session->gaugeName(), "QT_K729_PFD");
    EXPECT_EQ(session->tooltip(), "Multi function display");
    EXPECT_TRUE(session->errors().empty());
    EXPECT_TRUE(host.problems().empty());
}

// The table is compared in record order. Values run 0 to 60 and then -10 to -60, so a host that
// sorted the points by value would fail this comparison.
TEST_F(GaugeTest, DisplayBankPointerKeepsItsTableUnsorted) {
    open("QT_K729_PFD");
    session->frame();
    const Needle& pointer = as<Needle>(*session->elements()[2].element);
    // The defaulted == lets the whole table compare as one vector.
    struct Point3 {
        std::int32_t x, y;
        double value;
        bool operator==(const Point3&) const = default;
    };
    const std::vector<Point3> expected = {{88, 45, 0.0},   {98, 45, 10.0},  {109, 48, 20.0},
                                          {118, 51, 30.0}, {129, 60, 60.0}, {79, 45, -10.0},
                                          {68, 47, -20.0}, {58, 52, -30.0}, {47, 60, -60.0}};
    ASSERT_EQ(pointer.pointCount, expected.size());
    std::vector<Point3> table;
    // The loop is bounded by pointCount, the number of points the record says it holds.
    for (std::uint32_t i = 0; i < pointer.pointCount; ++i) {
        const NonlinearityPoint& p = pointer.nonlinearity[i];
        table.push_back({p.x, p.y, p.value});
        EXPECT_EQ(p.hostColumn, 0.0);
    }
    EXPECT_EQ(table, expected);
}

// The looks cover zero-based element 6 and 15 to 30. Those are all 17 string elements of the
// display chain.
TEST_F(GaugeTest, DisplayTextsLookLikeTheirTable) {
    struct Look {
        std::size_t element;
        Extent box;
        std::uint32_t fore;
        const char* font;
        std::uint32_t weight;
    };
    // green is 0x00FF80 and white is 0xFFFFFF. Only element 6 is white, in Courier New at weight
    // 500.
    constexpr std::uint32_t green = 0x00FF80, white = 0xFFFFFF;
    const char* times = "Times New Roman";
    // clang-format off
    const Look looks[] = {
        {6, {43, 16}, white, "Courier New", 500},
        {15, {184, 16}, green, times, 400}, {16, {46, 16}, green, times, 400},
        {17, {121, 16}, green, times, 400}, {18, {121, 16}, green, times, 400},
        {19, {121, 16}, green, times, 400}, {20, {71, 16}, green, times, 400},
        {21, {106, 16}, green, times, 400}, {22, {161, 16}, green, times, 400},
        {23, {161, 16}, green, times, 400}, {24, {121, 16}, green, times, 400},
        {25, {96, 16}, green, times, 400},  {26, {53, 16}, green, times, 400},
        {27, {184, 16}, green, times, 400}, {28, {57, 14}, green, times, 500},
        {29, {55, 14}, green, times, 400},  {30, {188, 15}, green, times, 400},
    };
    // clang-format on
    open("QT_K729_PFD");
    session->frame();
    for (const Look& look : looks) {
        const StringElement& text = as<StringElement>(*session->elements()[look.element].element);
        SCOPED_TRACE("element " + std::to_string(look.element + 1));
        EXPECT_EQ(std::pair(text.boxSize.w, text.boxSize.h), std::pair(look.box.w, look.box.h));
        EXPECT_EQ(text.foreColour, look.fore);
        EXPECT_EQ(text.backColour, 0u);
        EXPECT_EQ(text.hiliteColour, 0u);
        EXPECT_STREQ(text.fontName, look.font);
        EXPECT_EQ(text.fontWeight, look.weight);
        // Every readout must carry the same charset and text options constants, whatever its font.
        EXPECT_EQ(text.fontCharset, kTextCharset);
        EXPECT_EQ(text.textOptions, kTextOptions);
    }
}

// Over three frames, elements 0 and 7 must stay at 0x83 and every other element at 0x87.
// HiddenFlag is masked out because the display may hide elements from frame to frame.
TEST_F(GaugeTest, DisplayDrumBackingAloneStaysUnlit) {
    open("QT_K729_PFD");
    for (int frame = 0; frame < 3; ++frame) {
        session->frame();
        const auto& elements = session->elements();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const std::uint32_t expected = i == 0 || i == 7 ? 0x83u : 0x87u;
            EXPECT_EQ(elements[i].element->drawFlags & ~HiddenFlag, expected) << i + 1;
        }
    }
}

// Element 15 is hidden while mach mode is 1, yet its text is still written. Setting mach mode to 0
// clears the hidden flag.
TEST_F(GaugeTest, DisplayHiddenTextIsStillWritten) {
    open("QT_K729_PFD");
    host.variables().set(kSelectedSpeed, core::StoredValue::ofNumber(250));
    host.variables().set(kMachMode, core::StoredValue::ofNumber(1));
    session->frame();
    // topLeft is a reference kept across the second frame. The test therefore expects the
    // session's element states to stay in place between frames.
    const core::ElementState& topLeft = session->elements()[15];
    EXPECT_NE(topLeft.element->drawFlags & HiddenFlag, 0u);
    // std::get throws if the result holds any alternative other than TextResult. The result must
    // be text even while the element is hidden.
    EXPECT_EQ(std::get<TextResult>(topLeft.result).text, "250");
    host.variables().set(kMachMode, core::StoredValue::ofNumber(0));
    session->frame();
    EXPECT_EQ(topLeft.element->drawFlags & HiddenFlag, 0u);
}

} // namespace
} // namespace k729::core
