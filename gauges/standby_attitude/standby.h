// The standby attitude indicator's name, bitmaps and its tape's geometry: the
// module source, the art tool and the tests read this.
#pragma once

#include <cstdint>

#include "k729/element.h"

namespace k729::standby {

inline constexpr const char* kName = "QT_K729_SbyAttitude";
inline constexpr const char* kTooltip = "Standby Attitude";

// clang-format off
inline constexpr BitmapSpec kBackground = {256,  {120, 120}};  // bezel around a dark face
inline constexpr BitmapSpec kOverlay    = {5120, {120, 120}};  // the bezel alone, over the tape
inline constexpr BitmapSpec kBankScale  = {5632, {92, 27}};    // and 5633, the same picture
inline constexpr BitmapSpec kSymbol     = {5888, {72, 11}};    // and 5889, the same picture
inline constexpr BitmapSpec kTape       = {6144, {130, 540}};
inline constexpr BitmapSpec kTapeMask   = {6145, {120, 120}};
// clang-format on

inline constexpr Point kBankScalePosition = {14, 10};
inline constexpr Point kSymbolPosition = {25, 60};

// The tape turns about the middle of the face, where its middle lies at rest.
inline constexpr Point kTapeCentre = {60, 60};
static_assert(kTapeCentre.x == kTapeCentre.y, "the face's middle both ways");
// The tape is drawn at 2 pixels a degree, horizon on row 270; the host moves
// it by a touch more (361 pixels for 180 degrees).
inline constexpr int kPixelsPerDegree = 2;
inline constexpr int kHorizonRow = 270;
inline constexpr double kPitchScale = 2.00555555555556;

// The face's chamfered corners, which the tape's mask leaves closed: the
// pixels with x + y below this, counted from each corner.
inline constexpr int kChamfer = 16;

} // namespace k729::standby
