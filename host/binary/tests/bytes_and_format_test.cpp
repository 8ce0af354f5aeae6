// The bounds-checked reads every reader stands on, and the test of a module's
// format by its first bytes: at the very ends of the bytes and with offsets
// and counts that would wrap around.
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "k729binary/bytes.h"
#include "k729binary/module_format.h"

namespace k729::binary {
namespace {

// kFar + 2 wraps around to 1.
constexpr std::uint64_t kFar = std::numeric_limits<std::uint64_t>::max();
// Each byte's value is its offset plus one, so a result shows which bytes it came from.
const std::vector<std::uint8_t> kEight = {1, 2, 3, 4, 5, 6, 7, 8};

// The value read (a slice by its size), or the error's message.
template <class T> std::string outcome(const ErrorOr<T>& read) {
    if (read.isError()) return read.error().message;
    if constexpr (std::is_integral_v<T>)
        return hex(read.value());
    else
        return std::to_string(read.value().size()) + " bytes";
}

TEST(Bytes, ReadsUpToTheEndAndNoFurther) {
    const Bytes b(kEight);
    // Reads are little-endian: bytes 7 and 8 give 0x807. A u64 is read as two u32 halves, low half
    // first, so its errors name 4 bytes. At offset 4 the low half fits and the high half at 0x8
    // fails.
    const struct {
        const char* what;
        std::string read, expected;
    } rows[] = {
        {"u8 at the last byte", outcome(b.u8(7, "f")), "0x8"},
        {"u8 past the end", outcome(b.u8(8, "f")),
         "f (1 bytes at 0x8) runs past the end of 8 bytes"},
        {"u16 at the end", outcome(b.u16(6, "f")), "0x807"},
        {"u16 across the end", outcome(b.u16(7, "f")),
         "f (2 bytes at 0x7) runs past the end of 8 bytes"},
        {"u32 at the end", outcome(b.u32(4, "f")), "0x8070605"},
        {"u32 across the end", outcome(b.u32(5, "f")),
         "f (4 bytes at 0x5) runs past the end of 8 bytes"},
        {"u64, all the bytes", outcome(b.u64(0, "f")), "0x807060504030201"},
        {"u64, its high half past the end", outcome(b.u64(4, "f")),
         "f (4 bytes at 0x8) runs past the end of 8 bytes"},
        {"u64, wholly past the end", outcome(b.u64(9, "f")),
         "f (4 bytes at 0x9) runs past the end of 8 bytes"},
        // offset + count would wrap to a small number.
        {"an offset that wraps", outcome(b.u16(kFar, "f")),
         "f (2 bytes at 0xffffffffffffffff) runs past the end of 8 bytes"},
        {"a count that wraps", outcome(b.slice(1, kFar, "f")),
         "f (18446744073709551615 bytes at 0x1) runs past the end of 8 bytes"},
        {"nothing, at the end", outcome(b.slice(8, 0, "f")), "0 bytes"},
        {"the rest", outcome(b.slice(3, 5, "f")), "5 bytes"},
    };
    // kFar + 2 wraps to 1 and a count of kFar from 1 wraps to 0, both inside the 8 bytes. The
    // expected errors show that these reads fail all the same.
    for (const auto& row : rows)
        EXPECT_EQ(row.read, row.expected) << row.what;
}

TEST(Bytes, ReadsATerminatedStringWithinItsLimit) {
    // Offsets 0 to 3 hold "abc" and its NUL, and offsets 4 and 5 hold an unterminated "de".
    const std::vector<std::uint8_t> text = {'a', 'b', 'c', 0, 'd', 'e'};
    const Bytes b(text);
    // The limit counts characters without the NUL, so 3 fits "abc" and 2 does not. Starting at 6,
    // the very end, counts as a missing NUL, while starting at 7 is past the end.
    const struct {
        const char* what;
        ErrorOr<std::string> read;
        std::string expected;
    } rows[] = {
        {"a string", b.cString(0, "s"), "abc"},
        {"an empty string", b.cString(3, "s"), ""},
        {"as long as the limit", b.cString(0, "s", 3), "abc"},
        {"longer than the limit", b.cString(0, "s", 2), "s is longer than 2"},
        {"without its NUL", b.cString(4, "s"), "s at 0x4 has no terminating NUL"},
        {"starting at the end", b.cString(6, "s"), "s at 0x6 has no terminating NUL"},
        {"starting past the end", b.cString(7, "s"), "s starts past the end"},
    };
    // An error row compares its message, and a good row compares its string.
    for (const auto& row : rows)
        EXPECT_EQ(row.read.isError() ? row.read.error().message : row.read.value(), row.expected)
            << row.what;
}

TEST(Bytes, WritesHexInEitherCase) {
    // Hex is lower case by default.
    EXPECT_EQ(hex(0xABCDEF), "0xabcdef");
    EXPECT_EQ(hex(0xABCDEF, HexDigits::Upper), "0xABCDEF");
    EXPECT_EQ(hex(kFar, HexDigits::Upper), "0xFFFFFFFFFFFFFFFF");
}

// ELF needs all four bytes 0x7F 'E' 'L' 'F', while PE needs only 'M' 'Z'. Anything else, including
// empty input, is Neither.
TEST(ModuleFormat, IsToldByTheFirstBytes) {
    const struct {
        std::vector<std::uint8_t> bytes;
        ModuleFormat format;
    } rows[] = {
        {{0x7F, 'E', 'L', 'F'}, ModuleFormat::Elf},
        {{0x7F, 'E', 'L', 'F', 2, 1}, ModuleFormat::Elf},
        {{0x7F, 'E', 'L'}, ModuleFormat::Neither}, // short of the signature
        {{0x7F, 'E', 'L', 'G'}, ModuleFormat::Neither},
        {{0x7F, 'E', 'M', 'F'}, ModuleFormat::Neither},
        {{0x7F, 'F', 'L', 'F'}, ModuleFormat::Neither},
        {{0x7E, 'E', 'L', 'F'}, ModuleFormat::Neither},
        {{'M', 'Z'}, ModuleFormat::Pe},
        {{'M', 'Z', 0x90, 0}, ModuleFormat::Pe},
        {{'M'}, ModuleFormat::Neither},
        {{'M', 'X'}, ModuleFormat::Neither},
        {{'Z', 'M'}, ModuleFormat::Neither},
        {{}, ModuleFormat::Neither},
    };
    for (const auto& row : rows) {
        // A buffer of its own size: a look past its end is caught by the sanitizers.
        EXPECT_EQ(moduleFormatOf(row.bytes), row.format) << testing::PrintToString(row.bytes);
    }
}

} // namespace
} // namespace k729::binary
