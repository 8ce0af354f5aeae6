// The gauge vocabulary: what the host will walk is what the rows say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "k729/gauge.h"
#include "k729/win_format.h"

namespace k729 {
namespace {

// Callbacks of the Icon and Needle kinds; the static_asserts below use them to show that a row
// accepts only its own kind.
double doubled(Icon& icon) {
    return icon.sourceVar.value * 2;
}
double halved(Needle& needle) {
    return needle.sourceVar.value / 2;
}

// A list holding only its terminator: these gauges declare no mouse areas.
constinit const MouseRect kNoAreas[] = {endOfListRect()};
// One header value shared by every gauge in this file; each gauge keeps its own header, and its
// elements point at that one.
constexpr HeaderFields kHeader =
    header("Test", kNoAreas, GaugeServiceHandler<NoServiceAdditions>::handle);
// Only the font name of this look is checked below; the colours just fill their fields.
constexpr TextLook kLook{.fore = 1, .back = 2, .hilite = 3, .font = "Courier New", .weight = 400};

// clang-format off
constinit auto chain = makeGauge(kHeader,
    image(10),                                                        // root
    icon(11, {1, 2}, 575, bright<doubled>),                           // lamp
    text({3, 4}, {40, 19}, kLook, {0, 7, 0}, "AB%5.1f", single<1>));  // label

// Each under<N> row becomes a child of the last row at depth N - 1. Rows 21 and 24 therefore hang
// under the root, and rows 22 and 23 under row 21, which is what
// TreeRowsHangUnderTheLastRowOneLevelUp expects.
constinit auto tree = makeGauge(kHeader,
    under<0>(image(20)),                                                                                   // 0
    under<1>(icon(21, {0, 0}, 1)),                                                                         // 1
    under<2>(Needle{.base = at(22, {5, 6}, {1, 1}), .sourceVar = moduleVar(2), .callback = keepFlags<halved>}), // 2
    under<2>(image(23)),                                                                                   // 3
    under<1>(image(24)));                                                                                  // 4
// clang-format on

double tilted(Sprite& sprite) {
    // The rotation callback of the moving sprite; the +1 shows that the callback ran, not just the
    // raw value.
    return sprite.sourceVarRot.value + 1;
}
// Prints the value doubled, shown while that is below 2.
double twice(StringElement& element) {
    // With a source of 1.0 it prints 2.0, which belowTwo rejects, so the readout is hidden; with
    // 0.5 it prints 1.0 and is shown.
    return 2 * element.sourceVars[0].value;
}
bool belowTwo(double printed) {
    // The comparison is strict: 2.0 itself is not below two, and the readout test relies on that.
    return printed < 2.0;
}

// Stored out of order on purpose: a row keeps the table as it is.
constexpr NonlinearityPoint kDial[] = {{10, 0, 0.0, 0.0}, {20, 10, 90.0, 0.0}, {0, 10, -90.0, 0.0}};

// clang-format off
constinit auto moving = makeGauge(kHeader,
    image(30),                                                                                 // root
    sprite(31, {1, 2}, {87, 96}, {}, {.source = 78, .scale = 1.6, .callback = bright<ownY<Sprite>>},
           {.source = 80, .scale = -1.0, .callback = bright<tilted>}),                          // sprite
    needle(33, {89, 98}, {10, 6}, 80, kDial, keepFlags<ownValue<Needle>>),                     // needle
    movingImage(34, {5, 46}, {}, {.source = 61, .min = 625.0, .max = 3.0,
                                  .callback = bright<ownY<MovingImage>>}),                     // tape
    slider(36, {84, 150}, {.source = 40, .scale = 0.25, .callback = bright<ownX<Slider>>}, {}), // slider
    text({3, 4}, {40, 19}, kLook, {9}, "X%4.1f", twice, belowTwo));                            // readout
// clang-format on

// A row takes only a callback of its own kind.
static_assert(!std::is_convertible_v<decltype(bright<ownX<Slider>>), Callback<MovingImage>>);
// bright<tilted> takes a Sprite, so it cannot fill a Needle's callback slot.
static_assert(!std::is_convertible_v<decltype(bright<tilted>), Callback<Needle>>);
static_assert(std::is_convertible_v<decltype(bright<doubled>), Callback<Icon>>);
// halved takes a Needle, so wrapping it in bright does not make it an Icon callback.
static_assert(!std::is_convertible_v<decltype(bright<halved>), Callback<Icon>>);

// The children of an element, by bitmap id.
std::vector<std::int32_t> childIds(const Element& element) {
    std::vector<std::int32_t> ids;
    // Walks the null-terminated children array; an element without an array yields an empty list.
    for (Element* const* child = element.children; child && *child; ++child)
        ids.push_back((*child)->bitmapId);
    return ids;
}

TEST(Gauge, HeaderPointsAtTheRootAndEveryRowAtTheHeader) {
    EXPECT_EQ(chain.header.version, kHeaderVersion);
    EXPECT_EQ(chain.header.size, kHeaderSize);
    EXPECT_STREQ(chain.header.name, "Test");
    EXPECT_EQ(chain.header.mouseRects, kNoAreas);
    ASSERT_NE(chain.header.rootCell, nullptr);
    // rootCell points at a cell that holds the root element, hence the double dereference.
    const Element& root = **chain.header.rootCell;
    EXPECT_EQ(root.kind, ElementKind::StaticImage);
    EXPECT_EQ(root.bitmapId, 10);
    // In a chain each row is the first child of the one above, so children[0] walks down one row.
    const Element& lamp = *root.children[0];
    const Element& label = *lamp.children[0];
    for (const Element* element : {&root, &lamp, &label}) {
        // Every row, not just the root, must point back at this gauge's own header.
        EXPECT_EQ(element->gauge, &chain.header);
        EXPECT_EQ(element->drawFlags, kDeclaredDrawFlags);
        EXPECT_EQ(element->failureList, kNoFailures);
    }
}

TEST(Gauge, ChainRowsAreEachTheOnlyChildOfTheRowAbove) {
    const Element& root = **chain.header.rootCell;
    EXPECT_EQ(childIds(root), std::vector<std::int32_t>{11});
    const Element& lamp = *root.children[0];
    EXPECT_EQ(lamp.kind, ElementKind::Icon);
    const Element& label = *lamp.children[0];
    EXPECT_EQ(label.kind, ElementKind::StringElement);
    // A text row draws no bitmap, so its id is kNoBitmap.
    EXPECT_EQ(label.bitmapId, kNoBitmap);
    // The last row of a chain has a null children pointer, not an empty array.
    EXPECT_EQ(label.children, nullptr);
}

TEST(Gauge, TreeRowsHangUnderTheLastRowOneLevelUp) {
    const Element& root = **tree.header.rootCell;
    EXPECT_EQ(childIds(root), (std::vector<std::int32_t>{21, 24}));
    const Element& icon = *root.children[0];
    EXPECT_EQ(childIds(icon), (std::vector<std::int32_t>{22, 23}));
    const Element& needle = *icon.children[0];
    EXPECT_EQ(needle.kind, ElementKind::Needle);
    // The 1 comes from the centre {1, 1} given to at() in the tree's needle row.
    EXPECT_EQ(needle.centre.x, 1);
    EXPECT_EQ(needle.children, nullptr);
    // Row 24 is a leaf as well.
    EXPECT_EQ(root.children[1]->children, nullptr);
}

TEST(Gauge, CallbacksGetTheirOwnKindAndBrightUnlessTheRowSaysOtherwise) {
    Element& lamp = *(*chain.header.rootCell)->children[0];
    // Sets the value a host lookup would have written; doubled turns 3 into 6.
    as<Icon>(lamp).sourceVar.value = 3;
    // The gauges are constinit and shared by every test, so flags left by an earlier callback are
    // reset first.
    lamp.drawFlags = kDeclaredDrawFlags;
    EXPECT_EQ(as<Icon>(lamp).callback(&lamp), 6.0);
    EXPECT_EQ(lamp.drawFlags, kDeclaredDrawFlags | BrightFlag);

    Element& needle = *(*tree.header.rootCell)->children[0]->children[0];
    as<Needle>(needle).sourceVar.value = 3;
    needle.drawFlags = kDeclaredDrawFlags;
    // halved gives 1.5, and keepFlags leaves drawFlags as they were.
    EXPECT_EQ(as<Needle>(needle).callback(&needle), 1.5);
    EXPECT_EQ(needle.drawFlags, kDeclaredDrawFlags);
}

TEST(Gauge, TextRowPrintsItsRuleThroughItsFormat) {
    Element& base = *(*chain.header.rootCell)->children[0]->children[0];
    StringElement& label = as<StringElement>(base);
    EXPECT_STREQ(label.fontName, "Courier New");
    // The row was given the sources {0, 7, 0}, so its second source carries token 7, which
    // single<1> reads.
    EXPECT_EQ(label.sourceVars[1].token, 7u);
    EXPECT_EQ(label.fontCharset, kTextCharset);
    EXPECT_EQ(label.textOptions, kTextOptions);
    char buffer[16];
    label.text = buffer;
    label.textSize = sizeof buffer;
    // AB%5.1f pads to five columns. The tie 2.25 prints as 2.2, and 1e300 narrows to infinity,
    // which prints as inf.
    for (const auto& [value, shown] : std::vector<std::pair<double, std::string>>{
             {0.0, "AB  0.0"}, {2.25, "AB  2.2"}, {0.1, "AB  0.1"}, {1e300, "AB  inf"}}) {
        label.sourceVars[1].value = value;
        base.drawFlags = kDeclaredDrawFlags;
        // A text callback returns 0; its effects are the text in the buffer and the bright flag.
        EXPECT_EQ(label.callback(&base), 0.0);
        EXPECT_EQ(std::string(buffer), shown) << value;
        EXPECT_EQ(base.drawFlags, kDeclaredDrawFlags | BrightFlag);
    }
    // The buffer is a local array, so the shared row must not keep pointing at it after the test.
    label.text = nullptr;
    label.textSize = 0;
}

// The chain of `moving`, root first.
std::vector<Element*> movingChain() {
    std::vector<Element*> chain;
    // Follows first children down from the root; a row with a null children pointer ends the walk.
    for (Element* element = *moving.header.rootCell; element;
         element = element->children ? element->children[0] : nullptr)
        chain.push_back(element);
    return chain;
}

TEST(Gauge, MovingRowsCarryTheirKindAxesAndTables) {
    const std::vector<Element*> chain = movingChain();
    // ASSERT stops the test before the chain[i] reads below if a row is missing.
    ASSERT_EQ(chain.size(), 6u);
    const std::vector<ElementKind> kinds = {ElementKind::StaticImage, ElementKind::Sprite,
                                            ElementKind::Needle,      ElementKind::MovingImage,
                                            ElementKind::Slider,      ElementKind::StringElement};
    for (std::size_t i = 0; i < chain.size(); ++i) {
        EXPECT_EQ(chain[i]->kind, kinds[i]) << i;
        EXPECT_EQ(chain[i]->drawFlags, kDeclaredDrawFlags) << i;
        EXPECT_EQ(chain[i]->gauge, &moving.header) << i;
    }

    const Sprite& sprite = as<Sprite>(*chain[1]);
    EXPECT_EQ(sprite.base.position.x, 1);
    EXPECT_EQ(sprite.base.centre.y, 96);
    // The sprite's X axis was given {}, so it binds token 0 with no scale and no callback.
    EXPECT_EQ(sprite.sourceVarX.token, 0u);
    EXPECT_EQ(sprite.scaleX, 0.0);
    EXPECT_EQ(sprite.callbackX, nullptr);
    EXPECT_EQ(sprite.sourceVarY.token, 78u);
    EXPECT_EQ(sprite.scaleY, 1.6);
    EXPECT_EQ(sprite.sourceVarRot.token, 80u);
    EXPECT_EQ(sprite.scaleRot, -1.0);
    // textureScale is 1 on both axes when the row does not set it.
    EXPECT_EQ(sprite.textureScale.x, 1.0f);
    EXPECT_EQ(sprite.textureScale.y, 1.0f);

    const Needle& needle = as<Needle>(*chain[2]);
    EXPECT_EQ(needle.base.centre.x, 10);
    EXPECT_EQ(needle.sourceVar.token, 80u);
    // The row keeps a pointer to kDial itself and its length of 3, in the order the points were
    // written.
    EXPECT_EQ(needle.nonlinearity, kDial);
    EXPECT_EQ(needle.pointCount, 3u);
    EXPECT_EQ(needle.nonlinearity[2].value, -90.0);

    const MovingImage& tape = as<MovingImage>(*chain[3]);
    // The tape's X axis was given {}, so both its limits are 0.
    EXPECT_EQ(tape.sourceVarX.token, 0u);
    EXPECT_EQ(tape.minX, 0.0);
    EXPECT_EQ(tape.maxX, 0.0);
    EXPECT_EQ(tape.sourceVarY.token, 61u);
    // min and max are stored exactly as the row wrote them.
    EXPECT_EQ(tape.minY, 625.0);
    EXPECT_EQ(tape.maxY, 3.0);
    EXPECT_EQ(tape.callbackX, nullptr);

    const Slider& slider = as<Slider>(*chain[4]);
    EXPECT_EQ(slider.sourceVarX.token, 40u);
    EXPECT_EQ(slider.scaleX, 0.25);
    EXPECT_EQ(slider.sourceVarY.token, 0u);
    EXPECT_EQ(slider.callbackY, nullptr);
}

TEST(Gauge, MovingRowsCallTheirOwnAxesBrightUnlessTheRowSaysOtherwise) {
    const std::vector<Element*> chain = movingChain();
    ASSERT_EQ(chain.size(), 6u);
    // Every row is reset because the gauge is shared by all tests in this file.
    for (Element* element : chain)
        element->drawFlags = kDeclaredDrawFlags;
    Sprite& sprite = as<Sprite>(*chain[1]);
    sprite.sourceVarY.value = 12;
    sprite.sourceVarRot.value = 30;
    // ownY passes the axis value on unchanged: 12.
    EXPECT_EQ(sprite.callbackY(chain[1]), 12.0);
    // tilted adds 1 to 30.
    EXPECT_EQ(sprite.callbackRot(chain[1]), 31.0);
    EXPECT_EQ(chain[1]->drawFlags, kDeclaredDrawFlags | BrightFlag);

    Needle& needle = as<Needle>(*chain[2]);
    needle.sourceVar.value = -45;
    // ownValue passes -45 on, negative sign included.
    EXPECT_EQ(needle.callback(chain[2]), -45.0);
    EXPECT_EQ(chain[2]->drawFlags, kDeclaredDrawFlags); // keepFlags

    MovingImage& tape = as<MovingImage>(*chain[3]);
    tape.sourceVarY.value = 250;
    EXPECT_EQ(tape.callbackY(chain[3]), 250.0);
    Slider& slider = as<Slider>(*chain[4]);
    slider.sourceVarX.value = -7;
    EXPECT_EQ(slider.callbackX(chain[4]), -7.0);
    for (Element* element : {chain[3], chain[4]})
        EXPECT_EQ(element->drawFlags, kDeclaredDrawFlags | BrightFlag);
}

TEST(Gauge, ShownRuleHidesItsElementAndTheTextIsWrittenEitherWay) {
    // The last row of moving is the readout text row.
    Element& base = *movingChain().back();
    StringElement& readout = as<StringElement>(base);
    char buffer[16];
    readout.text = buffer;
    readout.textSize = sizeof buffer;
    struct Case {
        double value;
        bool hidden;
        const char* shown;
    };
    // HiddenFlag follows the printed value from frame to frame, in both directions.
    for (const Case& c : {Case{1.0, true, "X 2.0"}, Case{1.0, true, "X 2.0"},
                          Case{0.5, false, "X 1.0"}, Case{1.0, true, "X 2.0"}}) {
        readout.sourceVars[0].value = c.value;
        EXPECT_EQ(readout.callback(&base), 0.0);
        // The hidden state is recomputed on every call, so the flag goes off again once the value
        // drops to 0.5.
        EXPECT_EQ((base.drawFlags & HiddenFlag) != 0, c.hidden) << c.value;
        EXPECT_EQ(base.drawFlags & ~HiddenFlag, kDeclaredDrawFlags | BrightFlag);
        EXPECT_STREQ(buffer, c.shown);
    }
    readout.text = nullptr;
    readout.textSize = 0;
}

TEST(RefreshList, ReadsByNameInListOrder) {
    enum class Engine { One, Two };
    // Entries are addressed through the enum in list order: One holds token 626, Two holds 645.
    RefreshList<Engine, 2> list{{moduleVar(626), moduleVar(645)}};
    list[Engine::Two].value = 4.5;
    // An entry that was never written reads 0.
    EXPECT_EQ(list.value(Engine::One), 0.0);
    EXPECT_EQ(list.value(Engine::Two), 4.5);
    std::vector<VarToken> order;
    for (ModuleVar& var : list)
        order.push_back(var.token);
    EXPECT_EQ(order, (std::vector<VarToken>{626, 645}));
}

// The rows of the navigation instruments: a needle with its table, a sprite
// with three axes.
double turnedBy(Sprite& sprite) {
    return sprite.sourceVarRot.value + 1;
}

constexpr NonlinearityPoint kCompass[] = {{5, 0, 0, 0}, {10, 5, 90, 0}, {5, 10, 180, 0}};

// clang-format off
constinit auto dials = makeGauge(kHeader,
    image(30),                                                                      // root
    needle(31, {5, 5}, {2, 3}, 39, kCompass, bright<halved>),                         // needle
    sprite(32, {1, 2}, {60, 61}, {40, -0.25, {}}, {}, {80, -1.0, bright<turnedBy>}));  // sprite
// clang-format on

TEST(Gauge, NeedleRowCarriesItsTableWithItsPointCount) {
    // In dials the needle is the root's only child.
    Element& base = *(*dials.header.rootCell)->children[0];
    ASSERT_EQ(base.kind, ElementKind::Needle);
    const Needle& row = as<Needle>(base);
    EXPECT_EQ(base.bitmapId, 31);
    EXPECT_EQ(base.position.x, 5);
    EXPECT_EQ(base.centre.x, 2);
    EXPECT_EQ(base.centre.y, 3);
    EXPECT_EQ(row.sourceVar.token, 39u);
    EXPECT_EQ(row.nonlinearity, kCompass);
    EXPECT_EQ(row.pointCount, 3u);
    base.drawFlags = kDeclaredDrawFlags;
    as<Needle>(base).sourceVar.value = 8;
    // halved turns 8 into 4, and bright sets BrightFlag.
    EXPECT_EQ(row.callback(&base), 4.0);
    EXPECT_EQ(base.drawFlags, kDeclaredDrawFlags | BrightFlag);
}

// Each axis keeps its own source, scale and callback; an axis without a
// callback has none.
TEST(Gauge, SpriteRowKeepsItsThreeAxesApart) {
    Element& base = *(*dials.header.rootCell)->children[0]->children[0];
    ASSERT_EQ(base.kind, ElementKind::Sprite);
    Sprite& row = as<Sprite>(base);
    EXPECT_EQ(base.centre.x, 60);
    EXPECT_EQ(base.centre.y, 61);
    EXPECT_EQ(base.children, nullptr);
    // The X axis {40, -0.25, {}} keeps its token and scale but gets no callback.
    EXPECT_EQ(row.sourceVarX.token, 40u);
    EXPECT_EQ(row.scaleX, -0.25);
    // The Y axis was given {}, so it binds token 0 with scale 0.
    EXPECT_EQ(row.sourceVarY.token, 0u);
    EXPECT_EQ(row.scaleY, 0.0);
    EXPECT_EQ(row.sourceVarRot.token, 80u);
    EXPECT_EQ(row.scaleRot, -1.0);
    EXPECT_EQ(row.textureScale.x, 1.0f);
    EXPECT_EQ(row.textureScale.y, 1.0f);
    EXPECT_EQ(row.callbackX, nullptr);
    EXPECT_EQ(row.callbackY, nullptr);
    row.sourceVarRot.value = 9;
    // turnedBy adds 1 to 9.
    EXPECT_EQ(row.callbackRot(&base), 10.0);
}

// --- Text rows that show or hide their element ----------------------------

bool aboveOne(double value) {
    // Any comparison with NaN is false, so a NaN value hides its row.
    return value > 1.0;
}

// clang-format off
constinit auto shownRows = makeGauge(kHeader,
    image(30),                                                             // root
    text({0, 0}, {40, 10}, kLook, {5}, "N%4.1f", single<0>, aboveOne),     // shown above 1
    text({0, 10}, {40, 10}, kLook, {}, "L%200.0f", single<0>));            // always
// clang-format on

TEST(ShownTextRow, HidesByItsRuleAndRewritesTheTextEitherWay) {
    Element& base = *(*shownRows.header.rootCell)->children[0];
    StringElement& row = as<StringElement>(base);
    EXPECT_EQ(base.kind, ElementKind::StringElement);
    // The shown row is followed by the "always" text row, so its only child carries kNoBitmap.
    EXPECT_EQ(childIds(base), std::vector<std::int32_t>{kNoBitmap}); // the chain goes on
    char buffer[16];
    row.text = buffer;
    row.textSize = sizeof buffer;
    // 1.0 is hidden because aboveOne is strict. 1e300 narrows to infinity, which is above 1 and so
    // stays shown.
    struct Step {
        double value;
        bool hidden;
        std::string text;
    };
    // The flag follows every call, both ways; NaN is not above 1.
    for (const Step& step : std::vector<Step>{{2.5, false, "N 2.5"},
                                              {0.5, true, "N 0.5"},
                                              {1.0, true, "N 1.0"},
                                              {1e300, false, "N inf"},
                                              {NAN, true, "N nan"},
                                              {3.0, false, "N 3.0"}}) {
        row.sourceVars[0].value = step.value;
        EXPECT_EQ(row.callback(&base), 0.0);
        // The text is rewritten whether or not the row ends up hidden.
        EXPECT_EQ(std::string(buffer), step.text) << step.value;
        EXPECT_EQ((base.drawFlags & HiddenFlag) != 0, step.hidden) << step.value;
        EXPECT_EQ(base.drawFlags & ~HiddenFlag, kDeclaredDrawFlags | BrightFlag);
    }
    row.text = nullptr;
    row.textSize = 0;
}

// --- The shared rules ---------------------------------------------------------

// A still axis is bound to nothing and hands its own value, 0, on.
TEST(StillAxis, BindsNoVariableAndPassesItsOwnValueOn) {
    // The still axes are checked at compile time to bind token 0 with zero scale and zero limits.
    static_assert(stillX<Sprite>.source == 0 && stillX<Sprite>.scale == 0.0);
    static_assert(stillY<MovingImage>.source == 0 && stillY<MovingImage>.min == 0.0 &&
                  stillY<MovingImage>.max == 0.0);
    // X holds 3 and Y holds 4; the still callbacks must hand these back unchanged while marking
    // the element bright.
    Slider slider{.base = at(1), .sourceVarX = {.value = 3.0}, .sourceVarY = {.value = 4.0}};
    slider.base.drawFlags = kDeclaredDrawFlags;
    EXPECT_EQ(stillX<Slider>.callback.function(&slider.base), 3.0);
    EXPECT_EQ(stillY<Slider>.callback.function(&slider.base), 4.0);
    EXPECT_EQ(slider.base.drawFlags, kDeclaredDrawFlags | BrightFlag);
}

TEST(ClampStrict, HoldsWithinTheLimitsAndPassesTheLimitsAndNaN) {
    struct Case {
        double value, held;
    };
    // Values past ±90 are held at the limit, the limits themselves pass, and infinities are held
    // as well.
    for (const Case& c : {Case{95, 90}, Case{-120, -90}, Case{90, 90}, Case{-90, -90},
                          Case{12.5, 12.5}, Case{INFINITY, 90}, Case{-INFINITY, -90}})
        EXPECT_EQ(clampStrict(c.value, 90.0), c.held) << c.value;
    // NaN comes back as NaN rather than as either limit.
    EXPECT_TRUE(std::isnan(clampStrict(NAN, 90.0)));
}

struct NamedRow {
    const char* name;
    int value;
};
// findByName matches whole names only: a prefix and the empty name both give null.
constexpr NamedRow kNamedRows[] = {{"first", 1}, {"second", 2}};
static_assert(findByName(kNamedRows, "second")->value == 2);
static_assert(findByName(kNamedRows, "secon") == nullptr);
static_assert(findByName(kNamedRows, "") == nullptr);

// The integer and text formats a text or a Windows format is checked against.
static_assert(format_check::matches<const char*>("%s"));
static_assert(!format_check::matches<const char*>("%f"));
// Four %d conversions match four ints; with three ints the fourth conversion has no argument, so
// the check fails.
static_assert(format_check::matches<int, int, int, int>("1%d%d.%d%d"));
static_assert(!format_check::matches<int, int, int>("1%d%d.%d%d"));
static_assert(!format_check::matches<int>("%f"));

TEST(FormatWindows, PrintsIntegersAsWsprintfDoes) {
    char out[32];
    // The literal 1, then 1, 10, a dot, 0 and 5 give "1110.05": 7 characters.
    EXPECT_EQ(formatWindows(out, "1%d%d.%d%d", 1, 10, 0, 5), 7);
    EXPECT_STREQ(out, "1110.05");
    // %5d pads 34 to five columns on the left and %-3d pads 5 to three columns on the right, 14
    // characters in all.
    EXPECT_EQ(formatWindows(out, "%d|%5d|%-3d|", -12, 34, 5), 14);
    EXPECT_STREQ(out, "-12|   34|5  |");
    EXPECT_EQ(formatWindows(out, "[%s]", "KV"), 4);
    EXPECT_STREQ(out, "[KV]");
}

TEST(FormatWindows, WritesNoMoreThanItsLimit) {
    // static keeps the 2048 bytes off the stack; the x fill shows where the write stopped.
    static char out[2 * kWindowsFormatLimit];
    std::fill(std::begin(out), std::end(out), 'x');
    const std::string longText(3000, 'a');
    // 3000 characters exceed the limit: the return is capped at 1023 and the text is cut there,
    // with the terminator at index 1023.
    EXPECT_EQ(formatWindows(out, "%s", longText.c_str()), kWindowsFormatLimit - 1);
    EXPECT_EQ(std::string(out), longText.substr(0, kWindowsFormatLimit - 1));
    // The byte at index kWindowsFormatLimit is still x, so nothing past the limit was written.
    EXPECT_EQ(out[kWindowsFormatLimit], 'x');
}

} // namespace
} // namespace k729
