// The course selector's name, bitmaps and click areas: the module source, the
// art tool and the tests read this.
#pragma once

#include <cstdint>

#include "k729/element.h"
#include "k729/mouse.h"

namespace k729::course_selector {

inline constexpr const char* kName = "QT_ORV_CrsSel";
inline constexpr const char* kTooltip = "Course Selector";

inline constexpr BitmapSpec kFace = {4608, {68, 40}};
inline constexpr BitmapSpec kIcon = {5120, {68, 40}}; // and 5121: both images are the face

// The arrows' areas: right steps the course up, left down.
inline constexpr Box kRightArea = {37, 7, 30, 30};
inline constexpr Box kLeftArea = {1, 5, 29, 31};

} // namespace k729::course_selector
