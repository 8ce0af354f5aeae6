// A pixel colour of a module's pictures, and the two colours with a meaning of
// their own. The art toolkit draws pictures by these rules and the renderer
// reads them by the same ones, so they live below both.
#pragma once

#include <cstdint>

namespace k729 {

struct Rgb {
    std::uint8_t r, g, b;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// Pure black is transparent in every picture; in a mask (1, 1, 1) is the
// window through which the picture behind shows.
inline constexpr Rgb kTransparent{0, 0, 0};
inline constexpr Rgb kMaskWindow{1, 1, 1};

} // namespace k729
