// The horizontal situation indicator: a rose turned by the heading, the
// course pointer, deviation bar and heading marker at their angles relative
// to it, two bearing pointers, three readouts and the course and heading
// arrows.
#include "hsi.h"

#include "k729/gauge.h"

namespace k729::hsi {
namespace {

// The angles are computed from these, refreshed at every pre-update, not
// from the elements' own sources.
enum class Var { Heading, Course, SelectedHeading };
struct Refresh {
    static inline RefreshList<Var, 3> refreshList = {
        {moduleVar(kHeading), moduleVar(kCourse), moduleVar(kSelectedHeading)}};
};
using Service = GaugeServiceHandler<Refresh>;

double relativeTo(Var var) {
    const auto& values = Refresh::refreshList;
    return relativeAngle(values.value(var), values.value(Var::Heading));
}

double heading(Sprite&) {
    return Refresh::refreshList.value(Var::Heading);
}
double courseAngle(Sprite&) {
    return relativeTo(Var::Course);
}
double markerAngle(Needle&) {
    return relativeTo(Var::SelectedHeading);
}

constinit const MouseRect mouseRects[] = {
    parentRect(),
    tooltipRect(kTooltip),
    // The arrows under CRS and HDG: right steps up, left down.
    childArea({43, 175, 27, 56}, kCursorStepUp, kMouseLeftHeld, sendKeyEvent<kCourseUp>),
    childArea({11, 175, 29, 54}, kCursorStepDown, kMouseLeftHeld, sendKeyEvent<kCourseDown>),
    childArea({262, 176, 25, 61}, kCursorStepUp, kMouseLeftHeld, sendKeyEvent<kSelectedHeadingUp>),
    childArea({221, 181, 27, 58}, kCursorStepDown, kMouseLeftHeld,
              sendKeyEvent<kSelectedHeadingDown>),
    endOfParentRect(),
    endOfListRect(),
};

// Green readouts (0x00BBGGRR): red 128, green 255.
constexpr TextLook kReadoutLook{0x00FF80, 0, 0, "Times New Roman", 400};

// clang-format off
constinit auto gauge = makeGauge(header(kName, mouseRects, Service::handle),
    image(kBackground.id),                                                                                              // face
    sprite(kRose.id, {0, 0}, kRoseCentre, stillX<Sprite>, stillY<Sprite>, {kHeading, 1.0, bright<heading>}),            // rose
    sprite(kCoursePointer.id, {0, 0}, kPointerCentre, stillX<Sprite>, stillY<Sprite>, {kCourse, -1.0, bright<courseAngle>}), // course pointer
    needle(kGreenPointer.id, kBearingPivot, kBearingCentre, kGreenBearing, kGreenTable, bright<ownValue<Needle>>),      // green bearing
    needle(kBluePointer.id, kBearingPivot, kBearingCentre, kBlueBearing, kBlueTable, bright<ownValue<Needle>>),         // blue bearing
    sprite(kDeviationBar.id, {0, 0}, kPointerCentre, {kCourseDeviation, kDeviationScale, bright<ownX<Sprite>>}, stillY<Sprite>,
           {0, -1.0, bright<courseAngle>}),                                                                             // deviation bar
    needle(kHeadingMarker.id, kMarkerPivot, kMarkerCentre, kSelectedHeading, kMarkerTable, bright<markerAngle>),        // heading marker
    text({135, 21}, {165, 24}, kReadoutLook, {kHeading, 0, 0}, kReadoutFormat, single<0>),                              // heading
    text({25, 218}, {275, 24}, kReadoutLook, {kCourse, 0, 0}, kReadoutFormat, single<0>),                               // course
    text({242, 218}, {58, 24}, kReadoutLook, {kSelectedHeading, 0, 0}, kReadoutFormat, single<0>));                     // selected heading
// clang-format on
static_assert(gauge.kCount == 10);

} // namespace
} // namespace k729::hsi

K729_MODULE(k729::hsi::gauge);
