// The primary flight display's name, bitmaps and the geometry their pictures
// share with the element table: the module source, the art tool and the tests
// read this.
#pragma once

#include <cstdint>

#include "k729/element.h"
#include "k729/mouse.h"

namespace k729::pfd {

inline constexpr const char* kName = "QT_K729_PFD";
inline constexpr const char* kTooltip = "Multi function display";

// A moving image's or sprite's mask is its bitmap + 1.
// clang-format off
inline constexpr BitmapSpec kBackground         = {256,   {189, 166}};  // all black
inline constexpr BitmapSpec kBankPointer        = {4608,  {64, 10}};    // yellow triangle, columns 58..63
inline constexpr BitmapSpec kHorizontalDotScale = {5120,  {75, 7}};     // four rings about a centre line
inline constexpr BitmapSpec kHorizontalDiamond  = {5376,  {7, 11}};
inline constexpr BitmapSpec kAttitude           = {5632,  {256, 256}};  // sky, ground, ladder
inline constexpr BitmapSpec kAttitudeMask       = {5633,  {189, 181}};  // window, bank scale, symbol
inline constexpr BitmapSpec kAltitudeTape       = {6144,  {21, 3360}};
inline constexpr BitmapSpec kAltitudeTapeMask   = {6145,  {22, 97}};
inline constexpr BitmapSpec kAirspeedTape       = {8192,  {26, 839}};
inline constexpr BitmapSpec kAirspeedTapeMask   = {8193,  {32, 97}};
inline constexpr BitmapSpec kDrum               = {8704,  {9, 99}};     // 00, 90 .. 10, 00 top to bottom
inline constexpr BitmapSpec kDrumMask           = {8705,  {11, 24}};
inline constexpr BitmapSpec kAltitudeBox        = {9216,  {17, 17}};
inline constexpr BitmapSpec kDrumBacking        = {10240, {13, 20}};
inline constexpr BitmapSpec kVerticalDotScale   = {12288, {7, 75}};     // 5120 turned upright
inline constexpr BitmapSpec kVerticalDiamond    = {12544, {11, 7}};
inline constexpr BitmapSpec kVerticalBar        = {14592, {2, 49}};
inline constexpr BitmapSpec kHorizontalBar      = {16384, {49, 2}};
// clang-format on

// The attitude picture: pitch moves the texture 1.6 pixels a degree, so the
// ladder's marks stand 16 pixels per 10 degrees; the sprite turns about
// (87, 96) of the gauge, where the aircraft symbol sits.
inline constexpr double kPixelsPerPitchDegree = 1.6;
inline constexpr Point kAttitudeCentre = {87, 96};
// The window of the attitude mask, inclusive; its upper corners carry the
// (1, 0, 4) patches.
inline constexpr Box kAttitudeWindow = {41, 44, 131 - 41 + 1, 149 - 44 + 1};

// The bank pointer turns its bitmap's point (10, 6) about (89, 98) of the
// gauge. Its table gives the pixel it points at for each bank, the positive
// side first; the bank scale's ticks stand on these directions.
inline constexpr Point kBankPivot = {89, 98};
inline constexpr Point kBankPointerCentre = {10, 6};
inline constexpr NonlinearityPoint kBankScale[] = {
    {88, 45, 0.0, 0.0},   {98, 45, 10.0, 0.0},  {109, 48, 20.0, 0.0},
    {118, 51, 30.0, 0.0}, {129, 60, 60.0, 0.0}, {79, 45, -10.0, 0.0},
    {68, 47, -20.0, 0.0}, {58, 52, -30.0, 0.0}, {47, 60, -60.0, 0.0},
};

// The altitude tape's window, and the box over it that frames the readout
// (the tape's mask continues the box's frame).
inline constexpr Point kAltitudeTapePosition = {143, 47};
inline constexpr Point kAltitudeBoxPosition = {148, 87};

// The tapes' values run from minY at the top of the picture to maxY at its
// bottom, across the travel (picture height less the window's 97 pixels).
inline constexpr double kAirspeedTop = 625.0, kAirspeedBottom = 3.0;
inline constexpr double kAltitudeTop = 41000.0, kAltitudeBottom = -600.0;
inline constexpr double kDrumTop = 99.0, kDrumBottom = 0.0;

} // namespace k729::pfd
