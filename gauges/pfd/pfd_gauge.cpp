// The primary flight display: attitude behind its mask, bank pointer, the
// airspeed and altitude tapes with the drum, deviation diamonds, command bars,
// and seventeen readouts and annunciations; four pairs of stepping areas.
#include <cmath>
#include <limits>

#include "k729/gauge.h"
#include "pfd_bitmaps.h"

namespace k729::pfd {
namespace {

// The refresh list, in lookup order.
enum class Var {
    Pitch,          // 78
    Bank,           // 80
    RadioHeight,    // 614, metres
    OnGround,       // 60
    TopLeftOff,     // 117
    Approach,       // 112; the NAV annunciation writes it
    FlightDirector, // 792
    LocDeviation,   // 849
    LateralSource,  // 329
    Nav,            // 105
    GlideslopeOk,   // 49
    OutsideAirTemp, // 341, degrees Celsius
    GroundSpeed,    // 832, metres per second
};
struct Refresh {
    static inline RefreshList<Var, 13> refreshList = {{
        moduleVar(78),
        moduleVar(80),
        moduleVar(614),
        moduleVar(60),
        moduleVar(117),
        moduleVar(112),
        moduleVar(792),
        moduleVar(849),
        moduleVar(329),
        moduleVar(105),
        moduleVar(49),
        moduleVar(341),
        moduleVar(832),
    }};
};
using Service = GaugeServiceHandler<Refresh>;

double var(Var name) {
    return Refresh::refreshList.value(name);
}

// Strict on both sides, so the limits pass and NaN fails both tests.
constexpr double clamp(double value, double limit) {
    if (value > limit) value = limit;
    if (value < -limit) value = -limit;
    return value;
}

// --- Attitude, bank pointer, drum, command bars ---------------------------

double pitch(Sprite&) {
    return clamp(var(Var::Pitch), 90.0);
}
double bank(Sprite&) {
    return clamp(var(Var::Bank), 180.0);
}
double bankPointer(Needle& pointer) {
    return clamp(pointer.sourceVar.value, 60.0);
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
// variables full double.

constexpr double kFeetPerMetre = 3.2808;

double own(StringElement& text) {
    return single<0>(text);
}
bool belowTwentyFeet() {
    return var(Var::RadioHeight) * kFeetPerMetre < 20.0;
}

double topLeft(StringElement& text) {
    setHidden(text.base, var(Var::TopLeftOff) == 1.0);
    return own(text);
}

// ALT, FD, THR.
double shownAtOne(StringElement& text) {
    const double f = own(text);
    setHidden(text.base, f != 1.0);
    return f;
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
    if (!speedOfSound(var(Var::OutsideAirTemp), &c) || c == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return toSingle(var(Var::GroundSpeed) * 3.6 * 0.5396 / c);
}

bool insideLocalizer() {
    const double d = var(Var::LocDeviation);
    return d > -0.85 && d < 0.85;
}

double glideslope(StringElement& text) {
    const double f = own(text);
    setHidden(text.base, !(f > -0.3 && f < 0.3 && var(Var::Approach) == 1.0));
    if (belowTwentyFeet()) setHidden(text.base, true);
    if (var(Var::GlideslopeOk) == 0.0) setHidden(text.base, true);
    return f;
}

double localizer(StringElement& text) {
    const double f = own(text);
    setHidden(text.base, !(f == 1.0 && insideLocalizer()));
    if (belowTwentyFeet()) setHidden(text.base, true);
    return f;
}

double approach(StringElement& text) {
    const double f = own(text);
    setHidden(text.base, f != 1.0 || insideLocalizer());
    return f;
}

// NAV takes the lateral-mode box from the approach modes until the next
// refresh: the G/S annunciation, later in the chain, sees 0.
double nav(StringElement& text) {
    const double f = own(text);
    setHidden(text.base, f != 1.0);
    if (f == 1.0) Refresh::refreshList[Var::Approach].value = 0.0;
    return f;
}

double heading(StringElement& text) {
    const double f = own(text);
    const bool selected =
        f == 1.0 || (var(Var::OnGround) == 1.0 && var(Var::LateralSource) == 16384.0);
    setHidden(text.base, !selected);
    if (var(Var::Nav) == 1.0 || var(Var::Approach) == 1.0) setHidden(text.base, true);
    return f;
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
    tooltipRect("Multi function display"),
    stepUp({22, 3, 19, 15}, sendKeyEvent<65896>),      // top-left readout, 0x10168
    stepDown({0, 1, 19, 16}, sendKeyEvent<65897>),     // 0x10169
    stepUp({163, 2, 24, 15}, sendKeyEvent<65892>),     // top-right readout, 0x10164
    stepDown({134, 2, 25, 15}, sendKeyEvent<65893>),   // 0x10165
    stepUp({163, 24, 21, 16}, sendKeyEvent<65894>),    // vs readout, 0x10166
    stepDown({139, 23, 20, 18}, sendKeyEvent<65895>),  // 0x10167
    stepUp({163, 143, 25, 15}, sendKeyEvent<65883>),   // Hp readout, 0x1015B
    stepDown({137, 143, 22, 15}, sendKeyEvent<65884>), // 0x1015C
    endOfParentRect(),
    endOfListRect(),
};

// --- The element chain --------------------------------------------------------

constexpr std::uint32_t kGreen = 0x00FF80; // 0x00BBGGRR
constexpr TextLook kLook{kGreen, 0, 0, "Times New Roman", 400};
constexpr TextLook kRadioLook{kGreen, 0, 0, "Times New Roman", 500};
constexpr TextLook kAltitudeLook{0xFFFFFF, 0, 0, "Courier New", 500};

constexpr auto kOwn = bright<ownValue<Icon>>;
constexpr auto kOwnX = bright<ownX<MovingImage>>;

// clang-format off
constinit auto gauge = makeGauge(header("QT_K729_PFD", mouseRects, Service::handle),
    image(kBackground.id),                                                                                            // background
    sprite(kAttitude.id, {0, 0}, kAttitudeCentre, {.source = 0, .scale = 0.0, .callback = bright<ownX<Sprite>>},
           {.source = 78, .scale = kPixelsPerPitchDegree, .callback = bright<pitch>},
           {.source = 80, .scale = -1.0, .callback = bright<bank>}),                                                  // attitude
    needle(kBankPointer.id, kBankPivot, kBankPointerCentre, 80, kBankScale, bright<bankPointer>),                     // bank pointer
    movingImage(kAirspeedTape.id, {5, 46}, {.callback = kOwnX},
                {.source = 61, .min = kAirspeedTop, .max = kAirspeedBottom, .callback = bright<ownY<MovingImage>>}),  // airspeed tape
    movingImage(kAltitudeTape.id, {143, 47}, {.callback = kOwnX},
                {.source = 74, .min = kAltitudeTop, .max = kAltitudeBottom, .callback = bright<ownY<MovingImage>>}),  // altitude tape
    icon(kAltitudeBox.id, {148, 87}, 0, kOwn),                                                                        // altitude box
    text({148, 88}, {43, 16}, kAltitudeLook, {74}, "%05.0f", own),                                                    // altitude readout
    icon(kDrumBacking.id, {165, 82}, 0, keepFlags<ownValue<Icon>>),                                                   // drum backing
    movingImage(kDrum.id, {166, 83}, {.callback = kOwnX},
                {.source = 74, .min = kDrumTop, .max = kDrumBottom, .callback = bright<drum>}),                       // altitude drum
    icon(kHorizontalDotScale.id, {50, 151}, 0, kOwn),                                                                 // horizontal dot scale
    slider(kHorizontalDiamond.id, {84, 150}, {.source = 40, .scale = 0.248148148148148, .callback = bright<ownX<Slider>>},
           {.callback = bright<ownY<Slider>>}),                                                                       // horizontal diamond
    icon(kVerticalDotScale.id, {136, 58}, 0, kOwn),                                                                   // vertical dot scale
    slider(kVerticalDiamond.id, {134, 92}, {.callback = bright<ownX<Slider>>},
           {.source = 41, .scale = 0.285714285714286, .callback = bright<ownY<Slider>>}),                             // vertical diamond
    slider(kVerticalBar.id, {86, 70}, {.source = 794, .callback = bright<barX>}, {.callback = bright<barY>}),         // vertical command bar
    slider(kHorizontalBar.id, {62, 95}, {.callback = bright<barX>}, {.source = 793, .callback = bright<barY>}),       // horizontal command bar
    text({7, 5},     {184, 16}, kLook,      {116}, "%0.0f",       topLeft),                                           // top-left readout
    text({145, 5},   {46, 16},  kLook,      {109}, "%05.0f",      own),                                               // top-right readout
    text({70, 5},    {121, 16}, kLook,      {106}, "HDG%200.0f",  heading),                                           // HDG
    text({70, 5},    {121, 16}, kLook,      {105}, "NAV%300.0f",  nav),                                               // NAV
    text({70, 5},    {121, 16}, kLook,      {112}, "APR%300.0f",  approach),                                          // APR
    text({120, 5},   {71, 16},  kLook,      {108}, "ALT%300.0f",  shownAtOne),                                        // ALT
    text({85, 17},   {106, 16}, kLook,      {792}, "FD%300.0f",   shownAtOne),                                        // FD
    text({30, 5},    {161, 16}, kLook,      {115}, "THR%300.0f",  shownAtOne),                                        // THR
    text({30, 18},   {161, 16}, kLook,      {117}, "MACH%300.0f", own),                                               // MACH label
    text({70, 5},    {121, 16}, kLook,      {112}, "LOC%300.0f",  localizer),                                         // LOC
    text({95, 5},    {96, 16},  kLook,      {850}, "G/S%300.0f",  glideslope),                                        // G/S
    text({138, 18},  {53, 16},  kLook,      {120}, "vs %04.0f",   own),                                               // vs readout
    text({7, 18},    {184, 16}, kLook,      {0},   "%02.1f",      mach),                                              // Mach readout
    text({134, 158}, {57, 14},  kRadioLook, {614}, "RA %5.0f",    radioHeight),                                       // RA readout
    text({136, 148}, {55, 14},  kLook,      {75},  "%05.1f Hp",   own),                                               // Hp readout
    text({3, 146},   {188, 15}, kLook,      {61},  "%03.0f IAS",  own));                                              // IAS readout
// clang-format on
static_assert(gauge.kCount == 31);

} // namespace
} // namespace k729::pfd

K729_MODULE(k729::pfd::gauge);
