// The aircraft as the instruments see it: every host variable the twelve
// gauges read and every key event they send, each number written once here.
// The gauges, their art, the bench's command model and its tests use the
// constants; the bench also takes the lower-case names (`--set pitch=5`,
// `columns,pitch,bank` in a scenario). README.md lists both tables.
#pragma once

#include <cstddef>
#include <iterator>

#include "k729/module.h"

namespace k729 {

// --- Host variables -------------------------------------------------------

// Attitude and air data.
inline constexpr VarToken kPitch = 78;
// Tokens are plain numbers in no particular order (kBank is 80 while kPitch is 78 and kHeading
// 81). The only rule kept is that no two rows of kVariables share one, which eachOnce checks at
// compile time.
inline constexpr VarToken kBank = 80;
inline constexpr VarToken kHeading = 81;
inline constexpr VarToken kAirspeed = 61;
inline constexpr VarToken kAltitude = 74;
inline constexpr VarToken kVerticalSpeed = 120;
inline constexpr VarToken kPressureSetting = 75;
inline constexpr VarToken kRadioHeight = 614;
inline constexpr VarToken kGroundSpeed = 832;
inline constexpr VarToken kOutsideAirTemperature = 341;
inline constexpr VarToken kWindDirection = 344;
inline constexpr VarToken kWindSpeed = 343;
// A "state" variable: per the table's unit, 1 is on and anything else is off, so a value such as 2
// does not count as on.
inline constexpr VarToken kOnGround = 60;

// Navigation.
inline constexpr VarToken kCourse = 854;
inline constexpr VarToken kSelectedHeading = 107;
inline constexpr VarToken kCourseDeviation = 40;
inline constexpr VarToken kGlideslopeDeviation = 41;
// These tokens are separate from kCourseDeviation and kGlideslopeDeviation. Their rows give
// thresholds of their own (-0.85..0.85 for LOC and -0.3..0.3 for G/S) rather than needle units.
inline constexpr VarToken kLocDeviation = 849;
inline constexpr VarToken kGsDeviation = 850;
inline constexpr VarToken kGreenBearing = 39;
inline constexpr VarToken kBlueBearing = 550;
// Read as BCD, not as a number. The row's example sets int:0x1095 for 110.95: each hex digit is
// one decimal digit, and the leading 1 is implied.
inline constexpr VarToken kNavFrequency = 24;
inline constexpr VarToken kNavIdent = 47;
// Per the table, a negative distance shows dashes, so a value below 0 is a valid "no reading" and
// not an error.
inline constexpr VarToken kDme1 = 31;
inline constexpr VarToken kDme2 = 35;

// Flight director and modes: what the display annunciates and selects.
inline constexpr VarToken kFlightDirector = 792;
inline constexpr VarToken kFdPitch = 793;
inline constexpr VarToken kFdRoll = 794;
inline constexpr VarToken kNavMode = 105;
inline constexpr VarToken kHeadingMode = 106;
inline constexpr VarToken kAltitudeHold = 108;
inline constexpr VarToken kApproachMode = 112;
inline constexpr VarToken kThrustMode = 115;
inline constexpr VarToken kMachMode = 117;
inline constexpr VarToken kLateralSource = 329;
inline constexpr VarToken kGlideslopeValid = 49;
inline constexpr VarToken kSelectedSpeed = 116;
// The two selected readouts feed the display's top corners: speed at top left (hidden while
// kMachMode is on) and altitude at top right.
inline constexpr VarToken kSelectedAltitude = 109;

// Systems: switches, warnings, engines.
inline constexpr VarToken kBattery = 364;
inline constexpr VarToken kGenerator2 = 575;
inline constexpr VarToken kStarter2 = 573;
inline constexpr VarToken kStallWarning = 67;
inline constexpr VarToken kOverspeedWarning = 68;
// Per the table, a speed below 5 lights the engines warning. The pressure rows instead trigger
// their caution only at exactly 0.
inline constexpr VarToken kEngine1Rpm = 626;
inline constexpr VarToken kEngine2Rpm = 645;
inline constexpr VarToken kEngine1Pressure = 566;
inline constexpr VarToken kEngine2Pressure = 576;

// One row of kVariables: a token paired with the lower-case name the bench accepts, a unit and a
// description. A new variable needs its constant above, a row in the table and the row count in
// the static_assert after the table raised to match, or the build stops.
struct VariableName {
    VarToken token;
    const char* name; // lower case, words joined by hyphens
    // Free text: several rows use "-" where the value has no unit, "needle units" or "code" where
    // it is a scale or an encoding, and "BCD" for the frequency.
    const char* unit; // "state": 1 is on, anything else off
    // Free text. Nothing in this header parses it, so its wording has no effect on the checks
    // below.
    const char* what;
};

// clang-format off
inline constexpr VariableName kVariables[] = {
    // token                 name                       unit                 what
    {kPitch,                 "pitch",                   "degrees",           "pitch attitude, nose up positive"},
    {kBank,                  "bank",                    "degrees",           "bank angle, right wing down positive"},
    {kHeading,               "heading",                 "degrees",           "the aircraft's heading"},
    {kAirspeed,              "airspeed",                "knots",             "indicated airspeed"},
    {kAltitude,              "altitude",                "feet",              "altitude"},
    {kVerticalSpeed,         "vertical-speed",          "feet a minute",     "vertical speed (the display's vs readout)"},
    {kPressureSetting,       "pressure-setting",        "inches of mercury", "the altimeter setting (the display's Hp readout)"},
    {kRadioHeight,           "radio-height",            "metres",            "height above the ground; below 20 feet LOC and G/S go out"},
    {kGroundSpeed,           "ground-speed",            "metres a second",   "speed over the ground (GS, TAS, Mach)"},
    {kOutsideAirTemperature, "outside-air-temperature", "degrees Celsius",   "for the Mach number"},
    {kWindDirection,         "wind-direction",          "degrees",           "where the wind blows from"},
    {kWindSpeed,             "wind-speed",              "knots",             "wind speed"},
    {kOnGround,              "on-ground",               "state",             "on the ground: RA reads 0, HDG may show"},
    {kCourse,                "course",                  "degrees",           "the selected course"},
    {kSelectedHeading,       "selected-heading",        "degrees",           "the heading bug"},
    {kCourseDeviation,       "course-deviation",        "needle units",      "off the course: the HSI's bar (127: 30.5 pixels), the display's horizontal diamond"},
    {kGlideslopeDeviation,   "glideslope-deviation",    "needle units",      "off the glideslope: the display's vertical diamond (119: its outer ring)"},
    {kLocDeviation,          "loc-deviation",           "-",                 "off the localizer: inside -0.85..0.85 LOC shows, outside it APR"},
    {kGsDeviation,           "gs-deviation",            "-",                 "off the glideslope as G/S reads it: inside -0.3..0.3 it may show"},
    {kGreenBearing,          "green-bearing",           "degrees",           "the green pointer's bearing, clockwise from the top"},
    {kBlueBearing,           "blue-bearing",            "degrees",           "the blue pointer's bearing, clockwise from the top"},
    {kNavFrequency,          "nav-frequency",           "BCD",               "the navigation receiver's frequency, four digits without the leading 1: int:0x1095 is 110.95"},
    {kNavIdent,              "nav-ident",               "text",              "the station's identifier beside the frequency"},
    {kDme1,                  "dme1",                    "nautical miles",    "DME 1 distance; below 0 dashes"},
    {kDme2,                  "dme2",                    "nautical miles",    "DME 2 distance; below 0 dashes"},
    {kFlightDirector,        "flight-director",         "state",             "FD and the command bars show"},
    {kFdPitch,               "fd-pitch",                "-",                 "the horizontal command bar's value (it does not move the bar)"},
    {kFdRoll,                "fd-roll",                 "-",                 "the vertical command bar's value (it does not move the bar)"},
    {kNavMode,               "nav-mode",                "state",             "NAV shows"},
    {kHeadingMode,           "heading-mode",            "state",             "HDG shows"},
    {kAltitudeHold,          "altitude-hold",           "state",             "ALT shows"},
    {kApproachMode,          "approach-mode",           "state",             "APR or LOC shows"},
    {kThrustMode,            "thrust-mode",             "state",             "THR shows"},
    {kMachMode,              "mach-mode",               "state",             "speed held as a Mach number: hides the selected speed"},
    {kLateralSource,         "lateral-source",          "code",              "16384 on the ground shows HDG"},
    {kGlideslopeValid,       "glideslope-valid",        "state",             "0 keeps G/S out"},
    {kSelectedSpeed,         "selected-speed",          "knots",             "the display's top-left readout"},
    {kSelectedAltitude,      "selected-altitude",       "feet",              "the display's top-right readout"},
    {kBattery,               "battery",                 "state",             "battery on (its button's lamp)"},
    {kGenerator2,            "generator-2",             "state",             "generator 2 on (its button's lamp)"},
    {kStarter2,              "starter-2",               "state",             "engine 2 starter running (its lamp is lit unless 0)"},
    {kStallWarning,          "stall-warning",           "state",             "stall warning (its light)"},
    {kOverspeedWarning,      "overspeed-warning",       "state",             "overspeed (the overspeed label)"},
    {kEngine1Rpm,            "engine-1-rpm",            "-",                 "engine 1 speed: below 5 lights the engines warning"},
    {kEngine2Rpm,            "engine-2-rpm",            "-",                 "engine 2 speed: below 5 lights the engines warning"},
    {kEngine1Pressure,       "engine-1-pressure",       "-",                 "engine 1 pressure: exactly 0 lights the engines caution"},
    {kEngine2Pressure,       "engine-2-pressure",       "-",                 "engine 2 pressure: exactly 0 lights the engines caution"},
};
// clang-format on
static_assert(std::size(kVariables) == 47, "one row per variable");

// --- Key events -----------------------------------------------------------

inline constexpr KeyEventId kCourseDown = 65662;
// Each up/down pair sits on adjacent ids, but which one is lower varies. Course has down below up,
// while every other pair has up below down, so one id of a pair cannot be derived from the other
// by adding 1.
inline constexpr KeyEventId kCourseUp = 65663;
inline constexpr KeyEventId kSelectedHeadingUp = 65879;
inline constexpr KeyEventId kSelectedHeadingDown = 65880;
inline constexpr KeyEventId kPressureSettingUp = 65883;
inline constexpr KeyEventId kPressureSettingDown = 65884;
inline constexpr KeyEventId kSelectedAltitudeUp = 65892;
inline constexpr KeyEventId kSelectedAltitudeDown = 65893;
inline constexpr KeyEventId kVerticalSpeedUp = 65894;
inline constexpr KeyEventId kVerticalSpeedDown = 65895;
inline constexpr KeyEventId kSelectedSpeedUp = 65896;
inline constexpr KeyEventId kSelectedSpeedDown = 65897;
// Toggles come singly with no up/down partner. Their ids are far from the adjustment events and
// are not adjacent to each other.
inline constexpr KeyEventId kBatteryToggle = 66241;
inline constexpr KeyEventId kStarter2Toggle = 66301;
inline constexpr KeyEventId kGenerator2Toggle = 66364;

// The key-event counterpart of VariableName, with no unit or description. Its name obeys the same
// wellFormed rule, because eachOnce checks both tables through a member pointer.
struct KeyEventName {
    KeyEventId event;
    const char* name;
};

// clang-format off
inline constexpr KeyEventName kKeyEvents[] = {
    // event                 name
    {kCourseDown,            "course-down"},
    {kCourseUp,              "course-up"},
    {kSelectedHeadingUp,     "selected-heading-up"},
    {kSelectedHeadingDown,   "selected-heading-down"},
    {kPressureSettingUp,     "pressure-setting-up"},
    {kPressureSettingDown,   "pressure-setting-down"},
    {kSelectedAltitudeUp,    "selected-altitude-up"},
    {kSelectedAltitudeDown,  "selected-altitude-down"},
    {kVerticalSpeedUp,       "vertical-speed-up"},
    {kVerticalSpeedDown,     "vertical-speed-down"},
    {kSelectedSpeedUp,       "selected-speed-up"},
    {kSelectedSpeedDown,     "selected-speed-down"},
    {kBatteryToggle,         "battery-toggle"},
    {kStarter2Toggle,        "starter-2-toggle"},
    {kGenerator2Toggle,      "generator-2-toggle"},
};
// clang-format on
static_assert(std::size(kKeyEvents) == 15, "one row per key event");

namespace aircraft_check {

// Compares two C strings at compile time. A hand-written loop is used because std::strcmp cannot
// be used in a constant expression.
constexpr bool sameName(const char* a, const char* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    // The loop stops at the end of `a` or at the first mismatch, so the strings are equal only
    // when both stand on their terminators. For "dme" against "dme1", the loop stops with `a` at
    // '\0' and `b` at '1', giving false.
    return *a == *b;
}

// Lower-case words joined by hyphens, starting with a letter: the bench reads
// a token that starts with a digit as a number.
constexpr bool wellFormed(const char* name) {
    // The first character must be a lower-case letter. An empty name fails here, because its
    // terminator is not a letter.
    if (!(*name >= 'a' && *name <= 'z')) return false;
    // The loop rechecks the first character, which is harmless, then allows letters, digits and
    // hyphens. "engine-1-rpm" passes. "Pitch" and "2pitch" fail on their first character, and
    // "wind_speed" fails at the underscore. Doubled or trailing hyphens are not rejected.
    for (; *name; ++name)
        if (!((*name >= 'a' && *name <= 'z') || (*name >= '0' && *name <= '9') || *name == '-'))
            return false;
    // Reached only when every character was allowed.
    return true;
}

// No number and no name twice in a table, and every name well formed.
template <class Row, std::size_t N, class Number>
constexpr bool eachOnce(const Row (&rows)[N], Number Row::*number) {
    // A pairwise check over all rows. For the 47 variables that is 47·46/2 = 1081 comparisons, all
    // evaluated by the compiler, so the cost falls on the build and never on the gauges.
    for (std::size_t i = 0; i < N; ++i) {
        // Each row is `i` exactly once, so every name is checked for form even though the inner
        // loop only looks ahead.
        if (!wellFormed(rows[i].name)) return false;
        for (std::size_t j = i + 1; j < N; ++j)
            if (rows[i].*number == rows[j].*number || sameName(rows[i].name, rows[j].name))
                return false;
    }
    // Reached only when no pair collided and every name was well formed.
    return true;
}

} // namespace aircraft_check

// A duplicate token, a duplicate name or a malformed name in kVariables makes this static_assert
// fail, and the header no longer compiles for any file that includes it.
static_assert(aircraft_check::eachOnce(kVariables, &VariableName::token));
// The same check for the key events. Tokens and event ids live in separate tables and are never
// compared with each other, so a variable and an event may share a number.
static_assert(aircraft_check::eachOnce(kKeyEvents, &KeyEventName::event));

} // namespace k729
