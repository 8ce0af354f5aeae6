// The primary flight display: attitude behind its mask, bank pointer, the
// airspeed and altitude tapes with the drum, deviation diamonds, command bars,
// and seventeen readouts and annunciations; four pairs of stepping areas.
#include <cmath>
#include <limits>

#include "k729/gauge.h"
#include "pfd.h"

namespace k729::pfd {
namespace {

// The refresh list, in lookup order.
enum class Var {
    Pitch,
    Bank,
    RadioHeight,
    OnGround,
    MachMode,
    Approach, // the NAV annunciation writes it
    FlightDirector,
    LocDeviation,
    LateralSource,
    Nav,
    GlideslopeValid,
    OutsideAirTemperature,
    GroundSpeed,
};
struct Refresh {
    static inline RefreshList<Var, 13> refreshList = {{
        moduleVar(kPitch),
        moduleVar(kBank),
        moduleVar(kRadioHeight),
        moduleVar(kOnGround),
        moduleVar(kMachMode),
        moduleVar(kApproachMode),
        moduleVar(kFlightDirector),
        moduleVar(kLocDeviation),
        moduleVar(kLateralSource),
        moduleVar(kNavMode),
        moduleVar(kGlideslopeValid),
        moduleVar(kOutsideAirTemperature),
        moduleVar(kGroundSpeed),
    }};
};
using Service = GaugeServiceHandler<Refresh>;

double var(Var name) {
    return Refresh::refreshList.value(name);
}

// --- Attitude, bank pointer, drum, command bars ---------------------------

double pitch(Sprite&) {
    return clampStrict(var(Var::Pitch), 90.0);
}
double bank(Sprite&) {
    return clampStrict(var(Var::Bank), 180.0);
}
double bankPointer(Needle& pointer) {
    return clampStrict(pointer.sourceVar.value, 60.0);
}

// The last two digits, with the sign of the altitude (truncated quotient).
double drum(MovingImage& drum) {
    return std::fmod(drum.sourceVarY.value, 100.0);
}

// The bars only come and go with the flight director; their scales are 0.
void showWithFlightDirector(Slider& bar) {
    setHidden(bar.base, var(Var::FlightDirector) != 1.0);
}
double barX(Slider& bar) {
    showWithFlightDirector(bar);
    return bar.sourceVarX.value;
}
double barY(Slider& bar) {
    showWithFlightDirector(bar);
    return bar.sourceVarY.value;
}

// --- Text rules -----------------------------------------------------------
// Each returns the value to print; own values are single precision, module
// variables full double. A text that comes and goes is shown while its
// `shown` rule, given that value, holds.

constexpr double kFeetPerMetre = 3.2808;

double own(StringElement& text) {
    return single<0>(text);
}
bool belowTwentyFeet() {
    return var(Var::RadioHeight) * kFeetPerMetre < 20.0;
}

// Hidden while the speed is held as a Mach number.
bool topLeftShown(double) {
    return !(var(Var::MachMode) == 1.0);
}

// ALT, FD, THR, NAV.
bool atOne(double f) {
    return f == 1.0;
}

double radioHeight(StringElement& text) {
    double r = toSingle(own(text) * kFeetPerMetre);
    if (var(Var::OnGround) == 1.0) r = 0.0;
    return r;
}

// The speed of sound in whole knots, when it is one: NaN below -273 degrees,
// and values too large for an integer, have none.
bool speedOfSound(double celsius, int* knots) {
    const double c = 39.0 * std::sqrt(celsius + 273.0);
    if (!(c < 2147483648.0)) return false; // also NaN
    *knots = static_cast<int>(c);          // c >= 0: sqrt is never negative
    return true;
}

// A Mach number needs a speed of sound of at least one knot: without one the
// readout prints nan, as any readout prints a value that is not a number,
// rather than an infinity whose sign follows the ground speed.
double mach(StringElement&) {
    int c = 0;
    if (!speedOfSound(var(Var::OutsideAirTemperature), &c) || c == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return toSingle(var(Var::GroundSpeed) * 3.6 * 0.5396 / c);
}

bool insideLocalizer() {
    const double d = var(Var::LocDeviation);
    return d > -0.85 && d < 0.85;
}

bool glideslopeShown(double f) {
    return f > -0.3 && f < 0.3 && var(Var::Approach) == 1.0 && !belowTwentyFeet() &&
           !(var(Var::GlideslopeValid) == 0.0);
}

bool localizerShown(double f) {
    return f == 1.0 && insideLocalizer() && !belowTwentyFeet();
}

bool approachShown(double f) {
    return f == 1.0 && !insideLocalizer();
}

// NAV takes the lateral-mode box from the approach modes until the next
// refresh: the G/S annunciation, later in the chain, sees 0.
double nav(StringElement& text) {
    const double f = own(text);
    if (f == 1.0) Refresh::refreshList[Var::Approach].value = 0.0;
    return f;
}

bool headingShown(double f) {
    const bool selected =
        f == 1.0 || (var(Var::OnGround) == 1.0 && var(Var::LateralSource) == 16384.0);
    return selected && !(var(Var::Nav) == 1.0 || var(Var::Approach) == 1.0);
}

// --- Mouse areas ------------------------------------------------------------

constexpr MouseRect stepUp(Box box, MouseFunction function) {
    return childArea(box, kCursorStepUp, kMouseLeftHeld, function);
}
constexpr MouseRect stepDown(Box box, MouseFunction function) {
    return childArea(box, kCursorStepDown, kMouseLeftHeld, function);
}

// Right half up, left half down, over four readouts; the halves never touch.
constinit const MouseRect mouseRects[] = {
    parentRect(),
    tooltipRect(kTooltip),
    // The top-left readout.
    stepUp({22, 3, 19, 15}, sendKeyEvent<kSelectedSpeedUp>),
    stepDown({0, 1, 19, 16}, sendKeyEvent<kSelectedSpeedDown>),
    // The top-right readout.
    stepUp({163, 2, 24, 15}, sendKeyEvent<kSelectedAltitudeUp>),
    stepDown({134, 2, 25, 15}, sendKeyEvent<kSelectedAltitudeDown>),
    // The vs readout.
    stepUp({163, 24, 21, 16}, sendKeyEvent<kVerticalSpeedUp>),
    stepDown({139, 23, 20, 18}, sendKeyEvent<kVerticalSpeedDown>),
    // The Hp readout.
    stepUp({163, 143, 25, 15}, sendKeyEvent<kPressureSettingUp>),
    stepDown({137, 143, 22, 15}, sendKeyEvent<kPressureSettingDown>),
    endOfParentRect(),
    endOfListRect(),
};

// --- The element chain --------------------------------------------------------

constexpr std::uint32_t kGreen = 0x00FF80; // 0x00BBGGRR
constexpr TextLook kLook{kGreen, 0, 0, "Times New Roman", 400};
constexpr TextLook kRadioLook{kGreen, 0, 0, "Times New Roman", 500};
constexpr TextLook kAltitudeLook{0xFFFFFF, 0, 0, "Courier New", 500};

constexpr auto kOwn = bright<ownValue<Icon>>;

// clang-format off
constinit auto gauge = makeGauge(header(kName, mouseRects, Service::handle),
    image(kBackground.id),                                                                                            // background
    sprite(kAttitude.id, {0, 0}, kAttitudeCentre, stillX<Sprite>,
           {.source = kPitch, .scale = kPixelsPerPitchDegree, .callback = bright<pitch>},
           {.source = kBank, .scale = -1.0, .callback = bright<bank>}),                                               // attitude
    needle(kBankPointer.id, kBankPivot, kBankPointerCentre, kBank, kBankScale, bright<bankPointer>),                  // bank pointer
    movingImage(kAirspeedTape.id, {5, 46}, stillX<MovingImage>,
                {.source = kAirspeed, .min = kAirspeedTop, .max = kAirspeedBottom, .callback = bright<ownY<MovingImage>>}), // airspeed tape
    movingImage(kAltitudeTape.id, kAltitudeTapePosition, stillX<MovingImage>,
                {.source = kAltitude, .min = kAltitudeTop, .max = kAltitudeBottom, .callback = bright<ownY<MovingImage>>}), // altitude tape
    icon(kAltitudeBox.id, kAltitudeBoxPosition, 0, kOwn),                                                             // altitude box
    text({148, 88}, {43, 16}, kAltitudeLook, {kAltitude}, "%05.0f", own),                                             // altitude readout
    icon(kDrumBacking.id, {165, 82}, 0, keepFlags<ownValue<Icon>>),                                                   // drum backing
    movingImage(kDrum.id, {166, 83}, stillX<MovingImage>,
                {.source = kAltitude, .min = kDrumTop, .max = kDrumBottom, .callback = bright<drum>}),                 // altitude drum
    icon(kHorizontalDotScale.id, {50, 151}, 0, kOwn),                                                                 // horizontal dot scale
    slider(kHorizontalDiamond.id, {84, 150},
           {.source = kCourseDeviation, .scale = 0.248148148148148, .callback = bright<ownX<Slider>>}, stillY<Slider>), // horizontal diamond
    icon(kVerticalDotScale.id, {136, 58}, 0, kOwn),                                                                   // vertical dot scale
    slider(kVerticalDiamond.id, {134, 92}, stillX<Slider>,
           {.source = kGlideslopeDeviation, .scale = 0.285714285714286, .callback = bright<ownY<Slider>>}),          // vertical diamond
    slider(kVerticalBar.id, {86, 70}, {.source = kFdRoll, .callback = bright<barX>}, {.callback = bright<barY>}),    // vertical command bar
    slider(kHorizontalBar.id, {62, 95}, {.callback = bright<barX>}, {.source = kFdPitch, .callback = bright<barY>}), // horizontal command bar
    //   position    box        look        source                 format         value         shown when
    text({7, 5},     {184, 16}, kLook,      {kSelectedSpeed},      "%0.0f",       own,          topLeftShown),    // top-left readout
    text({145, 5},   {46, 16},  kLook,      {kSelectedAltitude},   "%05.0f",      own),                           // top-right readout
    text({70, 5},    {121, 16}, kLook,      {kHeadingMode},        "HDG%200.0f",  own,          headingShown),    // HDG
    text({70, 5},    {121, 16}, kLook,      {kNavMode},            "NAV%300.0f",  nav,          atOne),           // NAV
    text({70, 5},    {121, 16}, kLook,      {kApproachMode},       "APR%300.0f",  own,          approachShown),   // APR
    text({120, 5},   {71, 16},  kLook,      {kAltitudeHold},       "ALT%300.0f",  own,          atOne),           // ALT
    text({85, 17},   {106, 16}, kLook,      {kFlightDirector},     "FD%300.0f",   own,          atOne),           // FD
    text({30, 5},    {161, 16}, kLook,      {kThrustMode},         "THR%300.0f",  own,          atOne),           // THR
    text({30, 18},   {161, 16}, kLook,      {kMachMode},           "MACH%300.0f", own),                           // MACH label
    text({70, 5},    {121, 16}, kLook,      {kApproachMode},       "LOC%300.0f",  own,          localizerShown),  // LOC
    text({95, 5},    {96, 16},  kLook,      {kGsDeviation},        "G/S%300.0f",  own,          glideslopeShown), // G/S
    text({138, 18},  {53, 16},  kLook,      {kVerticalSpeed},      "vs %04.0f",   own),                           // vs readout
    text({7, 18},    {184, 16}, kLook,      {0},                   "%02.1f",      mach),                          // Mach readout
    text({134, 158}, {57, 14},  kRadioLook, {kRadioHeight},        "RA %5.0f",    radioHeight),                   // RA readout
    text({136, 148}, {55, 14},  kLook,      {kPressureSetting},    "%05.1f Hp",   own),                           // Hp readout
    text({3, 146},   {188, 15}, kLook,      {kAirspeed},           "%03.0f IAS",  own));                          // IAS readout
// clang-format on
static_assert(gauge.kCount == 31);

} // namespace
} // namespace k729::pfd

K729_MODULE(k729::pfd::gauge);
