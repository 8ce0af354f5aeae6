// The course selector's bitmaps and click areas: the module source, the art
// tool and the tests read this.
#pragma once

#include <cstdint>

#include "k729/element.h"
#include "k729/mouse.h"

namespace k729::course_selector {

inline constexpr const char* kName = "QT_ORV_CrsSel";
inline constexpr const char* kTooltip = "Course Selector";
inline constexpr Extent kSize = {68, 40}; // of every bitmap

inline constexpr std::int32_t kFace = 4608;
inline constexpr std::int32_t kIcon = 5120; // both images are the face
inline constexpr VarToken kCourse = 854;

// The arrows' areas: right steps the course up, left down.
inline constexpr Box kRightArea = {37, 7, 30, 30};
inline constexpr Box kLeftArea = {1, 5, 29, 31};
inline constexpr KeyEventId kCourseUp = 65663;   // 0x1007F
inline constexpr KeyEventId kCourseDown = 65662; // 0x1007E

} // namespace k729::course_selector
