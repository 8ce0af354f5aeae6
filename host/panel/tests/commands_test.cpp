// The command model: every key event the gauges send, what it does to its
// token, the wrap-around of course and heading, and the toggles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "k729/aircraft.h"
#include "k729core/sound.h"
#include "k729panel/commands.h"
#include "k729panel/panel_file.h"
#include "k729panel/panel_view.h"
#include "support.h"

namespace k729::panel {
namespace {

// One row of the table: the key event sent, the token it must change, the number stored there
// first and the number expected after the event.
struct Case {
    KeyEventId event;
    VarToken token;
    double before, after;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << "event " << c.event << " on " << c.before;
}

class CommandModel : public ::testing::TestWithParam<Case> {};

// Each row goes through carryOut, which finds the event's rule and applies it to the store; the
// test checks the rule it found, the old and new numbers it reports, and what the store holds
// afterwards.
TEST_P(CommandModel, ChangesItsTokenOnly) {
    const Case& c = GetParam();
    core::VariableStore store;
    store.set(c.token, core::StoredValue::ofNumber(c.before));
    // Token 999 is seeded with 42 as a bystander: a command that wrote anywhere besides its own
    // token would show here as a changed number.
    store.set(999, core::StoredValue::ofNumber(42));
    const CommandResult result = carryOut(c.event, store);
    ASSERT_NE(result.rule, nullptr);
    EXPECT_EQ(result.rule->token, c.token);
    EXPECT_EQ(result.before, c.before);
    EXPECT_EQ(result.after, c.after);
    EXPECT_EQ(store.number(c.token), c.after);
    EXPECT_EQ(store.number(999), 42);
}

INSTANTIATE_TEST_SUITE_P(
    Events, CommandModel,
    ::testing::Values(
        // Selected course: down and up, round through 0.
        Case{kCourseDown, kCourse, 90, 89}, Case{kCourseUp, kCourse, 90, 91},
        Case{kCourseDown, kCourse, 0, 359}, Case{kCourseUp, kCourse, 359, 0},
        Case{kCourseUp, kCourse, 359.5, 0.5},
        // Selected heading.
        Case{kSelectedHeadingUp, kSelectedHeading, 359, 0},
        Case{kSelectedHeadingDown, kSelectedHeading, 0, 359},
        Case{kSelectedHeadingUp, kSelectedHeading, 10, 11},
        // The primary flight display's selector pairs.
        Case{kSelectedSpeedUp, kSelectedSpeed, 250, 251},
        Case{kSelectedSpeedDown, kSelectedSpeed, 0, -1},
        Case{kSelectedAltitudeUp, kSelectedAltitude, 5000, 5100},
        Case{kSelectedAltitudeDown, kSelectedAltitude, 5000, 4900},
        Case{kVerticalSpeedUp, kVerticalSpeed, -100, 0},
        Case{kVerticalSpeedDown, kVerticalSpeed, 0, -100},
        Case{kPressureSettingUp, kPressureSetting, 29.92, 30.02},
        Case{kPressureSettingDown, kPressureSetting, 29.92, 29.82},
        Case{kPressureSettingDown, kPressureSetting, 0.1, 0},
        // Push-buttons toggle; only exactly 1 counts as on.
        Case{kGenerator2Toggle, kGenerator2, 0, 1}, Case{kGenerator2Toggle, kGenerator2, 1, 0},
        Case{kGenerator2Toggle, kGenerator2, 0.5, 1}, Case{kBatteryToggle, kBattery, 0, 1},
        Case{kBatteryToggle, kBattery, 1, 0}, Case{kStarter2Toggle, kStarter2, 0, 1},
        Case{kStarter2Toggle, kStarter2, 1, 0}, Case{kStarter2Toggle, kStarter2, 2, 1}));

// Every key event the built gauges of the panel send: each click area of
// each gauge clicked once in its middle.
std::set<KeyEventId> eventsTheGaugesSend() {
    core::prepareSound(core::SoundMode::Absent);
    core::Host host;
    ErrorOr<Panel> panel = readPanel(K729_PANEL_FILE);
    EXPECT_FALSE(panel.isError()) << panel.error().message;
    if (panel.isError()) return {};
    std::vector<std::string> warnings;
    ErrorOr<std::vector<PlacedGauge>> gauges =
        openGauges(host, panel.value(), testing::binFolder(), warnings);
    EXPECT_FALSE(gauges.isError()) << gauges.error().message;
    if (gauges.isError()) return {};
    // The streamed message is only evaluated when the check fails, so front() is read only when
    // there is at least one warning.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    for (const PlacedGauge& gauge : gauges.value()) {
        EXPECT_NE(gauge.session, nullptr) << gauge.place.name << " is not built";
        if (!gauge.session) continue;
        // Each area is clicked at its integer middle: a box at x 10 with width 5 is clicked at
        // column 12.
        for (const core::MouseArea& area : gauge.session->areas())
            EXPECT_EQ(gauge.session->click(area, area.box.x + area.box.w / 2,
                                           area.box.y + area.box.h / 2),
                      1)
                << gauge.place.name;
    }
    std::set<KeyEventId> sent;
    for (const core::KeyEvent& e : host.keyEvents())
        sent.insert(e.event);
    return sent;
}

// insert's second member is false for an id already present, which is how a rule listed twice for
// one event is caught.
TEST(CommandModelTable, EveryEventOnceAndEveryGaugeEventCovered) {
    std::set<KeyEventId> ruled;
    for (const CommandRule& rule : kCommandRules)
        EXPECT_TRUE(ruled.insert(rule.event).second) << rule.event << " twice";
    std::set<KeyEventId> named;
    for (const KeyEventName& e : kKeyEvents)
        named.insert(e.event);
    const std::set<KeyEventId> sent = eventsTheGaugesSend();
    // The model knows exactly the events the gauges send, and each has a name.
    EXPECT_EQ(ruled, sent);
    EXPECT_EQ(named, sent);
}

// The README's tables of the names, as they follow from the tables of the
// code: a change to either shows here, with the rows to paste.
std::string variablesTable() {
    std::string table = "| name | token | unit | what |\n|---|---|---|---|\n";
    for (const VariableName& v : kVariables)
        table += "| `" + std::string(v.name) + "` | " + std::to_string(v.token) + " | " + v.unit +
                 " | " + v.what + " |\n";
    return table;
}

// The sign picks the word, and %g prints the size without trailing zeros: -100 gives "down by
// 100", and 0.1 gives "up by 0.1".
std::string stepText(double step) {
    char text[32];
    std::snprintf(text, sizeof text, "%s by %g", step < 0 ? "down" : "up", std::fabs(step));
    return text;
}

std::string commandsTable() {
    // Finds the row whose member, named by the pointer-to-member field, equals number. On no match
    // it records a failure and falls back to the number's digits, so the rest of the table is
    // still built and shown.
    const auto nameOf = [](auto& rows, auto number, auto field) {
        for (const auto& row : rows)
            if (row.*field == number) return std::string(row.name);
        ADD_FAILURE() << number << " has no name";
        return std::to_string(number);
    };
    std::string table = "| key event | number | changes | effect |\n|---|---|---|---|\n";
    for (const CommandRule& rule : kCommandRules) {
        std::string effect = rule.kind == CommandKind::Toggle ? "toggle" : stepText(rule.step);
        if (rule.kind == CommandKind::StepAround) effect += ", round 0..359";
        table += "| `" + nameOf(kKeyEvents, rule.event, &KeyEventName::event) + "` | " +
                 std::to_string(rule.event) + " | `" +
                 nameOf(kVariables, rule.token, &VariableName::token) + "` | " + effect + " |\n";
    }
    return table;
}

TEST(CommandModelTable, TheReadmeListsTheNamesAndTheModel) {
    // The file is read as bytes in one piece, so each whole table must appear as one unbroken run
    // of text, line ends included.
    std::ifstream file(K729_README, std::ios::binary);
    std::stringstream readme;
    readme << file.rdbuf();
    ASSERT_FALSE(readme.str().empty()) << K729_README;
    for (const std::string& table : {variablesTable(), commandsTable()})
        EXPECT_NE(readme.str().find(table), std::string::npos)
            << "README.md lacks this table, or holds another:\n"
            << table;
}

TEST(CommandModelTable, UnknownEventsChangeNothing) {
    core::VariableStore store;
    store.set(kCourse, core::StoredValue::ofNumber(5));
    // Neither an id with no rule nor 0 finds a rule, and the course set above stays at 5.
    EXPECT_EQ(carryOut(65661, store).rule, nullptr);
    EXPECT_EQ(carryOut(0, store).rule, nullptr);
    EXPECT_EQ(store.number(kCourse), 5);
}

TEST(CommandModelTable, ValuesThatAreNotFiniteStepFromZero) {
    const CommandRule& up = *commandFor(kCourseUp);
    // A NaN or infinite start is treated as 0: course up gives 1, speed down from minus infinity
    // gives -1, and a toggle from NaN turns on.
    EXPECT_EQ(commandedValue(up, std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(commandedValue(up, std::numeric_limits<double>::infinity()), 1);
    EXPECT_EQ(
        commandedValue(*commandFor(kSelectedSpeedDown), -std::numeric_limits<double>::infinity()),
        -1);
    EXPECT_EQ(
        commandedValue(*commandFor(kGenerator2Toggle), std::numeric_limits<double>::quiet_NaN()),
        1);
    // Far outside a course's range it still lands inside 0..360.
    const double far = commandedValue(up, 1e12 + 0.25);
    EXPECT_GE(far, 0);
    EXPECT_LT(far, 360);
}

// A hundred steps of 0.1 from 29.92 must equal 39.92 exactly. Adding a binary 0.1 a hundred times
// would not in general do that, so each step has to settle on a tenth.
TEST(CommandModelTable, TenthsDoNotDrift) {
    const CommandRule& up = *commandFor(kPressureSettingUp);
    double v = 29.92;
    for (int i = 0; i < 100; ++i)
        v = commandedValue(up, v);
    EXPECT_EQ(v, 39.92);
}

} // namespace
} // namespace k729::panel
