// The horizontal situation indicator's bitmaps, tables and the geometry their
// pictures share with the element chain: the module source and the art tool
// both read this.
#pragma once

#include <cstdint>

#include "k729/element.h"
#include "k729/mouse.h"

namespace k729::hsi {

inline constexpr const char* kName = "QT_ORV_HSI";
inline constexpr const char* kTooltip = "Navigation Display";

// A sprite's mask is its bitmap + 1.
// clang-format off
inline constexpr BitmapSpec kBackground     = {8960, {298, 248}};  // face, heading window, labels, arrows
inline constexpr BitmapSpec kRose           = {6144, {156, 156}};  // N at the top
inline constexpr BitmapSpec kRoseMask       = {6145, {298, 248}};  // disc and ring
inline constexpr BitmapSpec kCoursePointer  = {5120, {156, 156}};  // head up, tail down, dots across
inline constexpr BitmapSpec kPointerMask    = {5121, {298, 248}};  // disc
inline constexpr BitmapSpec kDeviationBar   = {5632, {156, 156}};
inline constexpr BitmapSpec kBarMask        = {5633, {298, 248}};  // disc
inline constexpr BitmapSpec kGreenPointer   = {256,  {136, 9}};    // head at the right end
inline constexpr BitmapSpec kBluePointer    = {4352, {136, 9}};
inline constexpr BitmapSpec kHeadingMarker  = {8192, {99, 26}};    // bracket at x 86..95
// clang-format on

// The rose turns about its middle; the course pointer and the deviation bar
// about a point a little up and left of it, the needles about the rose's
// middle row.
inline constexpr Point kRoseCentre = {150, 128};
inline constexpr Point kPointerCentre = {147, 127};
inline constexpr Point kBearingPivot = {148, 128};
inline constexpr Point kMarkerPivot = {150, 128};
inline constexpr Point kBearingCentre = {70, 6}; // within the pointer bitmaps
inline constexpr Point kMarkerCentre = {5, 14};  // within the marker bitmap

// The deviation bar moves this many pixels per unit of deviation (30.5 for 127).
inline constexpr double kDeviationScale = -0.240157480314961;

// The disc the masks open, inclusive bounds: slightly wider than tall.
inline constexpr int kDiscLeft = 65, kDiscRight = 235, kDiscTop = 44, kDiscBottom = 208;

// The rose's marks, in pixels from its middle: every tick runs in from the
// rim, the long ones (on the tens) further; the ring circles the rose just
// outside the rim, a circle that fits the disc's lower edge (80.5 pixels
// below the middle).
inline constexpr double kRoseRim = 77.0;
inline constexpr double kShortTickInner = 72.0;
inline constexpr double kLongTickInner = 67.0;
inline constexpr double kRingRadius = 79.6;

// Pixels of the face.
inline constexpr Box kHeadingWindow = {118, 23, 175 - 118 + 1, 48 - 23 + 1};
// The columns of the window's top edge left open above the heading readout's
// digits (three digits from x 135, 21 pixels), with two pixels to spare.
inline constexpr struct { double from, to; } kHeadingDigitsGap = {133.0, 159.0};
inline constexpr Box kCrsLabel = {25, 184, 55 - 25 + 1, 195 - 184 + 1};
inline constexpr Box kCrsLeftArrow = {7, 202, 36 - 7 + 1, 211 - 202 + 1};
inline constexpr Box kCrsRightArrow = {43, 202, 72 - 43 + 1, 211 - 202 + 1};
inline constexpr Box kHdgLabel = {238, 186, 273 - 238 + 1, 197 - 186 + 1};
inline constexpr Box kHdgLeftArrow = {222, 203, 251 - 222 + 1, 212 - 203 + 1};
inline constexpr Box kHdgRightArrow = {258, 203, 287 - 258 + 1, 212 - 203 + 1};
inline constexpr Box kLubberMark = {144, 208, 149 - 144 + 1, 220 - 208 + 1};

// The needles' direction tables: five points on the face each, clockwise
// from the top; the host's column stays 0.
// clang-format off
inline constexpr NonlinearityPoint kGreenTable[] = {
    {149, 51, 0, 0}, {220, 128, 90, 0}, {148, 200, 180, 0}, {79, 127, 270, 0}, {148, 50, 359, 0}};
inline constexpr NonlinearityPoint kBlueTable[] = {
    {149, 50, 0, 0}, {221, 127, 90, 0}, {149, 203, 180, 0}, {76, 125, 270, 0}, {146, 49, 359, 0}};
inline constexpr NonlinearityPoint kMarkerTable[] = {
    {150, 52, 0, 0}, {222, 127, 90, 0}, {149, 201, 180, 0}, {78, 127, 270, 0}, {147, 48, 359, 0}};
// clang-format on

// Where a value stands against the heading h: v - h, brought into 0 to 359
// only when it is -1 or less (so v 0 against h 0.5 gives -0.5, not 359.5).
// The comparison is strict and against 359, as the needle tables end there.
constexpr double relativeAngle(double value, double heading) {
    double r = value + 360.0 - heading;
    if (r > 359.0) r = r - 360.0;
    return r;
}

// The readouts: three digits, zero-padded, no decimals.
inline constexpr const char* kReadoutFormat = "%03.0f";

} // namespace k729::hsi
