// The navigation data strip: three rows of green text (ground speed, the TAS
// estimate, the VOR or ILS label and a text from the host; wind and course;
// the two DME distances) and the wind computation behind the TAS readout,
// whose every step is published to the panel as a named variable.
#include "nd_data.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "k729/gauge.h"
#include "k729/win_format.h"

namespace k729::nd_data {
namespace {

// --- The wind computation ---------------------------------------------------

// Looked up at every pre-update, in this order: A, B, C and D of the TAS
// readout's computation.
enum class Wind { Direction, Heading, Speed, GroundSpeed };

// The five named variables: unsigned 32-bit integers the host reads at the
// addresses given at registration, from pre-install to pre-kill.
struct Published {
    std::uint32_t angle, coseno, radianti, tas, windfact;
};
constinit Published published{};

// Registered, reset and withdrawn in this order.
struct NamedSlot {
    const char* name;
    std::uint32_t Published::*field;
};
constexpr NamedSlot kNamed[] = {
    {"angle", &Published::angle},       {"coseno", &Published::coseno},
    {"radianti", &Published::radianti}, {"tas", &Published::tas},
    {"windfact", &Published::windfact},
};

struct Strip {
    static inline RefreshList<Wind, 4> refreshList = {{moduleVar(kWindDirection),
                                                       moduleVar(kHeading), moduleVar(kWindSpeed),
                                                       moduleVar(kGroundSpeed)}};

    static void install() {
        for (const NamedSlot& slot : kNamed)
            registerNamedVariable(&(published.*slot.field), kNamedVarTypeInt32, slot.name);
    }
    static void firstDraw() {
        for (const NamedSlot& slot : kNamed)
            published.*slot.field = 0;
    }
    static void kill() {
        for (const NamedSlot& slot : kNamed)
            unregisterNamedVariable(slot.name);
    }
};
using Service = GaugeServiceHandler<Strip>;

// A real value is stored truncated toward zero to 64 bits, of which the low
// 32 are kept. NaN and values beyond the 64-bit range give what the
// processors' truncating conversion gives them, 0x8000000000000000 (low
// half 0), instead of reaching a conversion the language leaves undefined.
std::uint32_t store(double value) {
    constexpr double kLimit = 0x1p63;
    const std::int64_t whole =
        value >= -kLimit && value < kLimit ? static_cast<std::int64_t>(value) : INT64_MIN;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
}
double load(std::uint32_t stored) {
    return static_cast<double>(stored);
}

constexpr double kRadiansPerDegree = 0.01745;   // as the strip has it, not pi/180
constexpr double kKilometresPerHourPerMs = 3.6; // m/s to km/h
constexpr double kKnotsPerKilometreHour = 0.5396;

double tasReadout(StringElement& readout) {
    const auto& in = Strip::refreshList;
    const double a = in.value(Wind::Direction), b = in.value(Wind::Heading);
    const double c = in.value(Wind::Speed), d = in.value(Wind::GroundSpeed);
    // A plain difference, no wrap at 360; out of range or equal keeps the last.
    const bool directionInRange = a > 1.0 && a < 360.0;
    if (directionInRange && a > b) published.angle = store(a - b);
    if (directionInRange && b > a) published.angle = store(b - a);
    published.radianti = store(load(published.angle) * kRadiansPerDegree);
    published.coseno = store(std::cos(load(published.radianti)));
    published.windfact = store(load(published.coseno) * c);
    published.tas = d == 0.0 ? 0
                             : store(d * kKilometresPerHourPerMs * kKnotsPerKilometreHour +
                                     load(published.windfact));
    writeText(readout, "TAS %03.0f", load(published.tas));
    return 0.0;
}

// --- The readouts -----------------------------------------------------------

double groundSpeedKnots(StringElement& element) {
    return static_cast<double>(
        toSingle(single<0>(element) * kKilometresPerHourPerMs * kKnotsPerKilometreHour));
}

// Four BCD digits in the low 16 bits of an integer value, the leading "1"
// left out (113.45 is 0x1345); a digit above 9 prints as two.
double frequency(StringElement& element) {
    const auto v = static_cast<std::uint32_t>(integerValue(element.sourceVars[0]));
    const auto digit = [v](int shift) { return static_cast<int>((v >> shift) & 15); };
    char text[16]; // the longest text is 10 characters
    formatWindows(text, "1%d%d.%d%d", digit(12), digit(8), digit(4), digit(0));
    return static_cast<double>(toSingle(std::atof(text)));
}

// ILS below, VOR above, compared as a double: 111.95 as a float is below it.
constexpr double kIlsVorBoundary = 111.95;
bool ilsFrequency(double mhz) {
    return mhz < kIlsVorBoundary;
}
bool vorFrequency(double mhz) {
    return mhz > kIlsVorBoundary;
}
bool negative(double value) {
    return value < 0.0;
}
bool positive(double value) {
    return value > 0.0;
}

// A text the host owns; a null address prints nothing.
double hostText(StringElement& element) {
    const char* text = textValue(element.sourceVars[0]);
    writeText(element, "%s", text ? text : "");
    return 0.0;
}

// --- The gauge --------------------------------------------------------------

// Two stepping areas over the right-hand column: the course up and down.
constinit const MouseRect mouseRects[] = {
    parentRect(),
    childArea({162, 0, 21, 27}, kCursorStepUp, kMouseLeftHeld, sendKeyEvent<kCourseUp>),
    childArea({126, 0, 31, 28}, kCursorStepDown, kMouseLeftHeld, sendKeyEvent<kCourseDown>),
    endOfParentRect(),
    endOfListRect(),
};

constexpr TextLook kGreen{
    .fore = 0x00FF80, .back = 0, .hilite = 0, .font = "Quartz", .weight = 400};

// The numbers behind the labels and dashes lie 200 characters to the right,
// outside their boxes. "\xB0" is the degree sign of code page 1252.
// clang-format off
constinit auto gauge = makeGauge(header(kName, mouseRects, Service::handle),
    image(kBackground.id),                                                                                  // background
    //   position   box        look    source            format            value             shown when
    text({0, 0},    {185, 14}, kGreen, {kGroundSpeed},   "GS %03.0f",      groundSpeedKnots),                  // 1 GS
    text({45, 0},   {140, 14}, kGreen, {},               bright<tasReadout>),                                  // 2 TAS
    text({0, 10},   {185, 12}, kGreen, {kWindDirection}, "%03.0f\xB0/",    single<0>),                         // 3 wind direction
    text({30, 10},  {155, 12}, kGreen, {kWindSpeed},     "%03.0f",         single<0>),                         // 4 wind speed
    text({130, 0},  {55, 14},  kGreen, {kNavFrequency},  "ILS%200.0f",     frequency,        ilsFrequency),    // 5 ILS label
    text({130, 0},  {55, 14},  kGreen, {kNavFrequency},  "VOR L%200.0f",   frequency,        vorFrequency),    // 6 VOR label
    text({163, 0},  {22, 14},  kGreen, {kNavIdent},      bright<hostText>),                                    // 7 host text
    text({130, 10}, {55, 13},  kGreen, {kCourse},        "CRS    %03.0f",  single<0>),                         // 8 course
    text({130, 20}, {55, 14},  kGreen, {},               "DME2   %200.0f", single<0>),                         // 9 DME2 label
    text({155, 20}, {30, 12},  kGreen, {kDme2},          " ------%200.0f", single<0>,        negative),        // 10 DME2 dashes
    text({157, 20}, {28, 14},  kGreen, {kDme2},          "%0.1f",          single<0>,        positive),        // 11 DME2 distance
    text({26, 20},  {159, 12}, kGreen, {kDme1},          "------%200.0f",  single<0>,        negative),        // 12 DME1 dashes
    text({0, 20},   {185, 14}, kGreen, {},               "DME1%200.0f",    single<0>),                         // 13 DME1 label
    text({28, 20},  {157, 14}, kGreen, {kDme1},          "%0.1f",          single<0>,        positive));       // 14 DME1 distance
// clang-format on
static_assert(gauge.kCount == 15);

} // namespace
} // namespace k729::nd_data

K729_MODULE(k729::nd_data::gauge);
