// The header of a bitmap resource (a device-independent bitmap without its
// file header) as the host draws it: one plane, 8 bits per pixel, no
// compression, a colour table of at most 256 entries, every pixel row there,
// every pixel an entry of the table. The renderer decodes by checkDib and
// inspect lists by it, so that both judge a bitmap alike.
#pragma once

#include <cstdint>
#include <span>

#include "k729base/error.h"

namespace k729::binary {

inline constexpr std::int32_t kMaxBitmapSide = 16384;

struct DibHeader {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t storedHeight = 0; // negative for rows stored top-down
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t colours = 0; // entries of the colour table
    std::uint64_t tableAt = 0; // where the colour table starts (the header's size)
    std::uint64_t rowsAt = 0;  // where the pixel rows start
    std::uint64_t stride = 0;  // bytes a row takes, padded to four
};

// The header, and where the table and rows lie; an error, saying why, when
// the header already shows that the bitmap cannot be drawn.
ErrorOr<DibHeader> readDibHeader(std::span<const std::uint8_t> payload);

// Whether the bitmap can be drawn: its header as readDibHeader reads it and
// every pixel's index within the colour table; an error saying why not.
ErrorOr<DibHeader> checkDib(std::span<const std::uint8_t> payload);

} // namespace k729::binary
