// The navigation data strip's name and bitmap: the module source, the art
// tool and the checks of the built files read them here. The strip has no
// tooltip.
#pragma once

#include <cstdint>

#include "k729/element.h"

namespace k729::nd_data {

inline constexpr const char* kName = "QT_K729_ND_Data";

// Black (transparent) but for a run of (1, 1, 1) on the top row, so the text
// alone shows on the panel.
inline constexpr BitmapSpec kBackground = {256, {183, 28}};
inline constexpr int kMarkFirstX = 2, kMarkLastX = 34; // inclusive, row 0

} // namespace k729::nd_data
