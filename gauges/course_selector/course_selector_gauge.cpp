// The course selector: a face and an icon bound to the course, whose two
// images are the same picture, and the two arrows that step the course.
#include "course_selector.h"

#include "k729/gauge.h"

namespace k729::course_selector {
namespace {

constinit const MouseRect mouseRects[] = {
    parentRect(),
    tooltipRect(kTooltip),
    childArea(kRightArea, kCursorStepUp, kMouseLeftHeld, sendKeyEvent<kCourseUp>),
    childArea(kLeftArea, kCursorStepDown, kMouseLeftHeld, sendKeyEvent<kCourseDown>),
    endOfParentRect(),
    endOfListRect(),
};

// clang-format off
constinit auto gauge = makeGauge(header(kName, mouseRects, GaugeServiceHandler<NoServiceAdditions>::handle),
    image(kFace.id),                                           // face
    icon(kIcon.id, {0, 0}, kCourse, bright<ownValue<Icon>>));  // course icon
// clang-format on
static_assert(gauge.kCount == 2);

} // namespace
} // namespace k729::course_selector

K729_MODULE(k729::course_selector::gauge);
