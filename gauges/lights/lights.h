// The four annunciator lights side by side: one record each, in the order
// stall warning, overspeed label, engines warning, engines caution, with each
// one's name, tooltip and bitmaps. The module source and the art tool both
// read this table; a build picks its row by gauge name (findByName).
#pragma once

#include <iterator>

#include "k729/aircraft.h"
#include "k729/element.h"

namespace k729::lights {

enum class LitRule {
    SourceIsOne,       // the lamp shows its source value unchanged
    EitherBelowFive,   // either refresh value strictly below 5.0
    EitherExactlyZero, // either refresh value exactly 0.0
};

// Each light's plate and word, unlit and lit.
enum class Plate { Stall, Overspeed, Warning, Caution };

struct LightSpec {
    const char* name;
    const char* tooltip;
    Plate plate;
    BitmapSpec background;
    BitmapSpec lamp;     // unlit; lit is lamp.id + 1, of the same size
    VarToken lampSource; // 0: not read
    VarToken refresh[2]; // the refresh list, in order; 0 0: none
    LitRule rule;
};

inline constexpr double kLowThreshold = 5.0;

// clang-format off
inline constexpr LightSpec kLights[] = {
    // name               tooltip                  plate             background         lamp                source             refresh                               rule
    {"QT_K729_StallWrng", "Stall Warning Light",   Plate::Stall,     {256, {208, 176}}, {4352, {208, 176}}, kStallWarning,     {0, 0},                               LitRule::SourceIsOne},
    {"QT_K729_OvSpdLbl",  "Overspeed Label",       Plate::Overspeed, {256, {35, 31}},   {4352, {35, 31}},   kOverspeedWarning, {0, 0},                               LitRule::SourceIsOne},
    {"QT_K729_WrngLt",    "Engines Warning Light", Plate::Warning,   {256, {72, 62}},   {4352, {72, 62}},   0,                 {kEngine1Rpm, kEngine2Rpm},           LitRule::EitherBelowFive},
    {"QT_K729_CautLt",    "Engines Caution Light", Plate::Caution,   {256, {72, 62}},   {4352, {72, 62}},   0,                 {kEngine1Pressure, kEngine2Pressure}, LitRule::EitherExactlyZero},
};
// clang-format on
static_assert(std::size(kLights) == 4);

} // namespace k729::lights
