/*
 * Checks an 8-bit, uncompressed, single-plane bitmap info header and works out where its colour
 * table and pixel rows lie in the payload. readDibHeader rejects sides that are zero, negative or
 * above kMaxBitmapSide. It also checks that the colour table and stride × height bytes of rows fit
 * in the payload. checkDib relies on those checks to scan each pixel directly and reject any index
 * past the colour table.
 */
#include "k729binary/dib_header.h"

#include "k729binary/bytes.h"

namespace k729::binary {
namespace {

// This is the smallest header size accepted. Every fixed field read below lies within it.
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMaxColours = 256;

} // namespace

ErrorOr<DibHeader> readDibHeader(std::span<const std::uint8_t> payload) {
    // This is checked first, so the fixed-offset reads below cannot fail part-way.
    if (payload.size() < kInfoHeaderSize)
        return Error{"bitmap header truncated: " + std::to_string(payload.size()) + " bytes"};
    const Bytes b(payload);
    DibHeader h;
    h.headerSize = TRY(b.u32(0, "bitmap header size"));
    if (h.headerSize < kInfoHeaderSize)
        return Error{"bitmap header size " + std::to_string(h.headerSize) + " is not supported"};
    // Larger headers are accepted, and their extra fields are skipped, because the colour table
    // starts headerSize bytes in.
    if (h.headerSize > payload.size())
        return Error{"bitmap header of " + std::to_string(h.headerSize) + " bytes is truncated"};
    h.width = static_cast<std::int32_t>(TRY(b.u32(4, "bitmap width")));
    h.storedHeight = static_cast<std::int32_t>(TRY(b.u32(8, "bitmap height")));
    const std::uint16_t planes = TRY(b.u16(12, "planes"));
    h.bitsPerPixel = TRY(b.u16(14, "bits per pixel"));
    const std::uint32_t compression = TRY(b.u32(16, "compression"));
    const std::uint32_t used = TRY(b.u32(32, "colours used"));

    // Either sign of the stored height is accepted. Its magnitude is taken in 64 bits so that
    // negating INT32_MIN cannot overflow.
    const std::int64_t height =
        h.storedHeight < 0 ? -std::int64_t{h.storedHeight} : std::int64_t{h.storedHeight};
    if (h.width <= 0 || height <= 0 || h.width > kMaxBitmapSide || height > kMaxBitmapSide)
        return Error{"bitmap size " + std::to_string(h.width) + "x" +
                     std::to_string(h.storedHeight) + " is empty or too large"};
    if (planes != 1) return Error{"bitmap has " + std::to_string(planes) + " planes, not 1"};
    if (h.bitsPerPixel != 8)
        return Error{"bitmap has " + std::to_string(h.bitsPerPixel) +
                     " bits per pixel; only 8-bit bitmaps are supported"};
    if (compression != 0)
        return Error{"bitmap compression " + std::to_string(compression) + " is not supported"};
    // A count of zero means the full table: used 0 gives 256 entries (1024 bytes), and used 16
    // gives 64 bytes.
    h.colours = used == 0 ? kMaxColours : used;
    if (h.colours > kMaxColours)
        return Error{"bitmap colour table of " + std::to_string(used) + " entries is too large"};

    h.tableAt = h.headerSize;
    const std::uint64_t tableBytes = 4ull * h.colours;
    if (!b.contains(h.tableAt, tableBytes)) return Error{"bitmap colour table truncated"};
    // Each row is padded to a multiple of 4 bytes: width 5 gives stride 8, and width 8 stays 8.
    h.stride = (static_cast<std::uint64_t>(h.width) + 3) & ~std::uint64_t{3};
    // With a 40-byte header and 256 colours, tableAt is 40 and rowsAt is 40 + 1024 = 1064.
    h.rowsAt = h.tableAt + tableBytes;
    if (!b.contains(h.rowsAt, h.stride * static_cast<std::uint64_t>(height)))
        return Error{"bitmap pixel rows truncated"};
    return h;
}

ErrorOr<DibHeader> checkDib(std::span<const std::uint8_t> payload) {
    const DibHeader h = TRY(readDibHeader(payload));
    if (h.colours == kMaxColours) return h; // every byte is an entry
    const auto height = static_cast<std::uint64_t>(
        h.storedHeight < 0 ? -std::int64_t{h.storedHeight} : std::int64_t{h.storedHeight});
    const auto width = static_cast<std::uint64_t>(h.width);
    // Row by row in the order stored; the padding after each is no pixel.
    for (std::uint64_t row = 0; row < height; ++row) {
        // readDibHeader has already checked that stride × height bytes from rowsAt lie in the
        // payload, so this raw pointer stays in bounds.
        const std::uint8_t* pixels = payload.data() + h.rowsAt + h.stride * row;
        for (std::uint64_t x = 0; x < width; ++x)
            if (pixels[x] >= h.colours)
                return Error{"pixel index " + std::to_string(pixels[x]) + " lies beyond the " +
                             std::to_string(h.colours) + "-entry colour table"};
    }
    return h;
}

} // namespace k729::binary
