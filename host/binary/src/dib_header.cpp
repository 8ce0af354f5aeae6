#include "k729binary/dib_header.h"

#include "k729binary/bytes.h"

namespace k729::binary {
namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMaxColours = 256;

// True when [offset, offset + length) lies inside a buffer of `size` bytes.
bool inside(std::uint64_t offset, std::uint64_t length, std::size_t size) {
    return offset <= size && length <= size - offset;
}

} // namespace

std::optional<DibHeader> readDibHeader(std::span<const std::uint8_t> payload, std::string* error) {
    auto refuse = [&](const std::string& why) -> std::optional<DibHeader> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (payload.size() < kInfoHeaderSize)
        return refuse("bitmap header truncated: " + std::to_string(payload.size()) + " bytes");
    const Bytes b(payload);
    DibHeader h;
    h.headerSize = b.u32(0, "bitmap header size");
    if (h.headerSize < kInfoHeaderSize)
        return refuse("bitmap header size " + std::to_string(h.headerSize) + " is not supported");
    if (h.headerSize > payload.size())
        return refuse("bitmap header of " + std::to_string(h.headerSize) + " bytes is truncated");
    h.width = static_cast<std::int32_t>(b.u32(4, "bitmap width"));
    h.storedHeight = static_cast<std::int32_t>(b.u32(8, "bitmap height"));
    const std::uint16_t planes = b.u16(12, "planes");
    h.bitsPerPixel = b.u16(14, "bits per pixel");
    const std::uint32_t compression = b.u32(16, "compression");
    const std::uint32_t used = b.u32(32, "colours used");

    const std::int64_t height =
        h.storedHeight < 0 ? -std::int64_t{h.storedHeight} : std::int64_t{h.storedHeight};
    if (h.width <= 0 || height <= 0 || h.width > kMaxBitmapSide || height > kMaxBitmapSide)
        return refuse("bitmap size " + std::to_string(h.width) + "x" +
                      std::to_string(h.storedHeight) + " is empty or too large");
    if (planes != 1) return refuse("bitmap has " + std::to_string(planes) + " planes, not 1");
    if (h.bitsPerPixel != 8)
        return refuse("bitmap has " + std::to_string(h.bitsPerPixel) +
                      " bits per pixel; only 8-bit bitmaps are supported");
    if (compression != 0)
        return refuse("bitmap compression " + std::to_string(compression) + " is not supported");
    h.colours = used == 0 ? kMaxColours : used;
    if (h.colours > kMaxColours)
        return refuse("bitmap colour table of " + std::to_string(used) + " entries is too large");

    h.tableAt = h.headerSize;
    const std::uint64_t tableBytes = 4ull * h.colours;
    if (!inside(h.tableAt, tableBytes, payload.size()))
        return refuse("bitmap colour table truncated");
    h.stride = (static_cast<std::uint64_t>(h.width) + 3) & ~std::uint64_t{3};
    h.rowsAt = h.tableAt + tableBytes;
    if (!inside(h.rowsAt, h.stride * static_cast<std::uint64_t>(height), payload.size()))
        return refuse("bitmap pixel rows truncated");
    return h;
}

} // namespace k729::binary
