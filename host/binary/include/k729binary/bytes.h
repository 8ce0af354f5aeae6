// Bounds-checked little-endian reads from a file's bytes, shared by the
// readers. Every read either lies wholly inside the bytes or is an error that
// says which field ran past the end, so a reader cannot step outside a
// truncated or lying file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "k729base/error.h"

namespace k729::binary {

// A number in hex after "0x": lower-case digits in the readers' errors,
// upper-case where inspect and render list a record's fields.
enum class HexDigits { Lower, Upper };
std::string hex(std::uint64_t value, HexDigits digits = HexDigits::Lower);

class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    bool contains(std::uint64_t offset, std::uint64_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    // `what` names the field in the error message.
    ErrorOr<std::span<const std::uint8_t>> slice(std::uint64_t offset, std::uint64_t count,
                                                 const char* what) const;
    ErrorOr<std::uint8_t> u8(std::uint64_t offset, const char* what) const;
    ErrorOr<std::uint16_t> u16(std::uint64_t offset, const char* what) const;
    ErrorOr<std::uint32_t> u32(std::uint64_t offset, const char* what) const;
    ErrorOr<std::uint64_t> u64(std::uint64_t offset, const char* what) const;
    // A NUL-terminated string starting at `offset`; the NUL must lie within
    // the bytes and within `limit` characters.
    ErrorOr<std::string> cString(std::uint64_t offset, const char* what,
                                 std::size_t limit = 4096) const;

private:
    std::span<const std::uint8_t> bytes_;
};

} // namespace k729::binary
