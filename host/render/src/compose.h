// One premultiplied ARGB32 pixel OVER another, to the bit as pixman
// composites it, for the renderer's loops that stand in for cairo's.
#pragma once

#include <algorithm>
#include <cstdint>

namespace k729::render::detail {

// x * a / 255, rounded as pixman rounds.
inline std::uint32_t times255(std::uint32_t x, std::uint32_t a) {
    const std::uint32_t t = x * a + 0x80;
    return (t + (t >> 8)) >> 8;
}

// Channel by channel: the source plus what its alpha leaves of the target,
// sums held at 255.
inline std::uint32_t over(std::uint32_t source, std::uint32_t target) {
    const std::uint32_t alpha = source >> 24;
    if (alpha == 0xFF) return source;
    const std::uint32_t keep = 0xFF - alpha;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t c =
            ((source >> shift) & 0xFF) + times255((target >> shift) & 0xFF, keep);
        out |= std::min(c, 0xFFu) << shift;
    }
    return out;
}

} // namespace k729::render::detail
