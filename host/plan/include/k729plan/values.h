// Parsers for the values a command line or a scenario carries: one syntax for
// both. Each returns the value or an error message fit to follow the argument
// in a one-line report.
#pragma once

#include <cstdint>
#include <string_view>

#include "k729/module.h"
#include "k729base/error.h"
#include "k729base/whole_range.h"
#include "k729core/host.h"

namespace k729::plan {

// A number (decimal notation, or nan, inf, -inf) stored as a 64-bit float;
// int:N (decimal, or 0x hex for the bit pattern) stored as a 32-bit integer;
// text:STRING (UTF-8 on the command line, code page 1252 for the module).
ErrorOr<core::StoredValue> parseValue(std::string_view text);

// Unsigned, decimal or 0x hex, at most `max`.
ErrorOr<std::uint32_t> parseUnsigned(std::string_view text, std::uint32_t max = UINT32_MAX);
// What is given to `option` as a whole number in `range` (decimal or 0x
// hex); the error is the range's refusal.
ErrorOr<std::uint32_t> parseWithin(std::string_view option, std::string_view text,
                                   WholeRange range);
// Signed 32-bit decimal.
ErrorOr<std::int32_t> parseSigned(std::string_view text);

// A host variable: its token number (decimal or 0x hex), or its name among
// those the instruments read (k729/aircraft.h: "pitch" is 78).
ErrorOr<VarToken> parseToken(std::string_view text);
// Token 0 is the host's "no variable": nothing may set, read or hold it.
ErrorOr<void> checkVariableToken(VarToken token);

struct Assignment {
    VarToken token;
    core::StoredValue value;
};
ErrorOr<Assignment> parseAssignment(std::string_view text); // TOKEN=VALUE, TOKEN as above

struct Point {
    std::int32_t x, y;
};
ErrorOr<Point> parsePoint(std::string_view text); // X,Y

// The limits of a command line's holds (a scenario has its own, in
// k729panel/scenario.h): one hold repeats at most this often.
inline constexpr std::uint32_t kMaxHoldRepeats = 100000;
// All the holds of one command line together: each call may send a key
// event the report lists (a million of them took a quarter of a gigabyte).
inline constexpr std::uint64_t kMaxAreaCalls = 100000;
struct Hold {
    Point point;
    std::uint32_t repeats; // 1..kMaxHoldRepeats
};
ErrorOr<Hold> parseHold(std::string_view text); // X,Y,N

} // namespace k729::plan
