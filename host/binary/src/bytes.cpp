/*
 * Gives bounds-checked little-endian reads over a byte span, with error messages that name the
 * field being read. slice is the one place that checks bounds: u8, u16 and u32 read through it,
 * and u64 is built from two u32 reads. cString scans for a NUL under a length limit, and hex
 * formats offsets for the messages.
 */
#include "k729binary/bytes.h"

#include <cstdio>

namespace k729::binary {

std::string hex(std::uint64_t value, HexDigits digits) {
    // 24 bytes hold "0x", up to 16 hex digits and the NUL.
    char text[24];
    std::snprintf(text, sizeof text, digits == HexDigits::Upper ? "0x%llX" : "0x%llx",
                  static_cast<unsigned long long>(value));
    return text;
}

ErrorOr<std::span<const std::uint8_t>> Bytes::slice(std::uint64_t offset, std::uint64_t count,
                                                    const char* what) const {
    if (!contains(offset, count))
        return Error{std::string(what) + " (" + std::to_string(count) + " bytes at " + hex(offset) +
                     ") runs past the end of " + std::to_string(size()) + " bytes"};
    return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

ErrorOr<std::uint8_t> Bytes::u8(std::uint64_t offset, const char* what) const {
    return TRY(slice(offset, 1, what))[0];
}

ErrorOr<std::uint16_t> Bytes::u16(std::uint64_t offset, const char* what) const {
    const auto b = TRY(slice(offset, 2, what));
    // Low byte first, so the bytes 0x34 0x12 give 0x1234.
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

ErrorOr<std::uint32_t> Bytes::u32(std::uint64_t offset, const char* what) const {
    const auto b = TRY(slice(offset, 4, what));
    // Each byte is widened to 32 bits before it is shifted, so a byte of 0x80 or more shifted by
    // 24 does not overflow a signed int.
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

ErrorOr<std::uint64_t> Bytes::u64(std::uint64_t offset, const char* what) const {
    // The low word comes first: the bytes 01 00 00 00 02 00 00 00 give 0x0000000200000001.
    const std::uint64_t low = TRY(u32(offset, what));
    const std::uint64_t high = TRY(u32(offset + 4, what));
    return low | high << 32;
}

ErrorOr<std::string> Bytes::cString(std::uint64_t offset, const char* what,
                                    std::size_t limit) const {
    // An offset equal to the size passes this check and falls through to the no-NUL error below.
    if (offset > size()) return Error{std::string(what) + " starts past the end"};
    std::string text;
    for (std::uint64_t at = offset; at < size(); ++at) {
        const std::uint8_t c = bytes_[static_cast<std::size_t>(at)];
        if (c == 0) return text;
        // The limit counts the characters before the NUL. With a limit of 3, "abc" followed by NUL
        // is accepted, and "abcd" fails on its fourth character.
        if (text.size() == limit)
            return Error{std::string(what) + " is longer than " + std::to_string(limit)};
        text.push_back(static_cast<char>(c));
    }
    return Error{std::string(what) + " at " + hex(offset) + " has no terminating NUL"};
}

} // namespace k729::binary
