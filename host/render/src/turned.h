// A picture turned onto an image with bilinear sampling, pixel for pixel as
// cairo 1.16 composites it through pixman 0.42, but only on the pixels asked
// for. Cairo samples every pixel of the area it composites, though most of a
// turned dial's area samples only black; drawing the rest ourselves keeps
// every picture byte-identical and costs a fraction of it.
//
// Internal to the renderer. Where cairo would take another way (a turn
// within a fraction of a degree of a quarter, numbers beyond pixman's range),
// turnedSampling gives none and the caller lets cairo draw.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>

#include "k729/mouse.h" // Box

namespace k729::render::detail {

// What cairo hands pixman for a picture pattern drawn with bilinear
// filtering onto an image: the pattern's matrix in 16.16 numbers and a
// whole-pixel shift, fixed to cairo's at the middle of the area composited.
struct TurnedSampling {
    std::int32_t transform[2][3]; // the first two rows; the third is (0, 0, 1)
    int shiftX = 0, shiftY = 0;   // added to a target pixel before it is mapped
    Box area{0, 0, 0, 0};         // the target's pixels cairo composites; none beyond change
};

// The sampling cairo uses for a `pictureWidth` x `pictureHeight` picture
// whose pattern matrix is `toPicture` (target to picture), drawn OVER a
// `targetWidth` x `targetHeight` image with no clip; none where cairo takes
// another way.
std::optional<TurnedSampling> turnedSampling(const cairo_matrix_t& toPicture, int pictureWidth,
                                             int pictureHeight, int targetWidth, int targetHeight);

// An ARGB32 image's pixels (premultiplied, native byte order).
struct Pixels {
    unsigned char* data;
    int width, height, stride;
};

// Draws the picture OVER the target's pixels [x0, x1) of row y, which must
// lie inside the sampling's area. `window`, when given, holds a byte per
// pixel from x0: 0 keeps the pixel, anything else draws it.
void paintTurnedSpan(const TurnedSampling& sampling, const Pixels& picture, const Pixels& target,
                     int y, int x0, int x1, const unsigned char* window);

} // namespace k729::render::detail
