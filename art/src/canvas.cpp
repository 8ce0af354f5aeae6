// Canvas storage and its exact-pixel fills. Every fill clips to the canvas;
// coordinates far outside it only cost the loop over the visible part.
#include <algorithm>

#include "k729art/art.h"

namespace k729::art {
namespace {

// A coordinate range [lo, hi) clamped to [0, size); done in 64 bits so that
// x + w cannot overflow.
struct Span {
    int lo, hi;
};
Span clampSpan(long long lo, long long hi, int size) {
    lo = std::clamp<long long>(lo, 0, size);
    hi = std::clamp<long long>(hi, lo, size);
    return {static_cast<int>(lo), static_cast<int>(hi)};
}

} // namespace

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

Rgb Canvas::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kTransparent;
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
}

void Canvas::set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)] = colour;
}

void Canvas::fill(Rgb colour) {
    std::fill(pixels_.begin(), pixels_.end(), colour);
}

void Canvas::fillRect(int x, int y, int w, int h, Rgb colour) {
    const Span xs = clampSpan(x, static_cast<long long>(x) + w, width_);
    const Span ys = clampSpan(y, static_cast<long long>(y) + h, height_);
    for (int row = ys.lo; row < ys.hi; ++row)
        for (int col = xs.lo; col < xs.hi; ++col)
            set(col, row, colour);
}

} // namespace k729::art
