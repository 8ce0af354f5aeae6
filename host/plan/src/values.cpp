/*
 * Parses textual values with std::from_chars, refusing empty input and any trailing characters. A
 * bare number becomes a double, int: becomes a 32-bit integer from signed decimal or a hex bit
 * pattern, and text: becomes code page 1252 bytes. A token is either a number or a name looked up
 * in kVariables. The composite forms TOKEN=VALUE, X,Y and X,Y,N split on their separators and pass
 * each part to the scalar parsers, prefixing an error with the part at fault.
 */
#include "k729plan/values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "k729/aircraft.h"
#include "k729core/text_encoding.h"

namespace k729::plan {
namespace {

// Succeeds only when from_chars reports no error and used up the whole text. An out-of-range value
// is such an error, so "4294967296" fails for a uint32. A sign, or leading space, is not accepted
// for unsigned types.
template <class T> bool parseWhole(std::string_view text, T& value, int base) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

bool isHexPrefixed(std::string_view text) {
    // The text must be longer than two characters, so "0x" alone is not hex. It then goes to the
    // decimal path and fails there.
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

ErrorOr<core::StoredValue> parseInteger(std::string_view text) {
    if (isHexPrefixed(text)) {
        std::uint32_t bits;
        if (!parseWhole(text.substr(2), bits, 16))
            return Error{"not a 32-bit hex integer (0x0 to 0xFFFFFFFF)"};
        std::int32_t value;
        static_assert(sizeof bits == sizeof value);
        // Copying the bits reinterprets the hex pattern as a signed value: "0xFFFFFFFF" becomes
        // -1, and "0x80000000" becomes -2147483648.
        std::memcpy(&value, &bits, sizeof value);
        return core::StoredValue::ofInteger(value);
    }
    // Decimal int: values go through parseSigned, so "int:-5" works. The hex form is the only way
    // to write a pattern above 2147483647.
    return core::StoredValue::ofInteger(TRY(parseSigned(text)));
}

// Decimal notation only: from_chars would also take "infinity", "nan(...)"
// and other spellings that the command line reserves three words for.
bool isDecimalNotation(std::string_view text) {
    // Only the set of characters is checked here. Misplaced characters, as in "1e" or "1-2", are
    // refused later because from_chars must use up the whole text.
    return !text.empty() && text.find_first_not_of("0123456789.eE+-") == std::string_view::npos &&
           text[0] != '+';
}

} // namespace

// The bound is checked after parsing, and the message gives it in decimal: "0x10" with a max of 15
// fails as "from 0 to 15".
ErrorOr<std::uint32_t> parseUnsigned(std::string_view text, std::uint32_t max) {
    std::uint32_t value;
    bool ok =
        isHexPrefixed(text) ? parseWhole(text.substr(2), value, 16) : parseWhole(text, value, 10);
    if (!ok || value > max)
        return Error{"not an unsigned integer from 0 to " + std::to_string(max)};
    return value;
}

ErrorOr<std::uint32_t> parseWithin(std::string_view option, std::string_view text,
                                   WholeRange range) {
    // Parses up to range.high, then lets the range check its lower bound. Either failure returns
    // the range's own refusal rather than parseUnsigned's message.
    ErrorOr<std::uint32_t> value = parseUnsigned(text, range.high);
    if (value.isError() || !range.holds(value.value())) return range.refusal(option, text);
    return value;
}

ErrorOr<std::int32_t> parseSigned(std::string_view text) {
    std::int32_t value;
    if (!parseWhole(text, value, 10))
        return Error{"not a 32-bit integer (-2147483648 to 2147483647)"};
    return value;
}

ErrorOr<core::StoredValue> parseValue(std::string_view text) {
    // The prefixes are checked first and are case-sensitive: "int:0x10" stores 16 as an integer.
    if (text.starts_with("int:")) return parseInteger(text.substr(4));
    if (text.starts_with("text:")) {
        std::optional<std::string> bytes = core::utf8ToCp1252(text.substr(5));
        // Fails when the text is not valid UTF-8, or when it holds a character that code page 1252
        // has no code for.
        if (!bytes) return Error{"text is not UTF-8 that code page 1252 can carry"};
        return core::StoredValue::ofText(*bytes);
    }
    // Only these exact lowercase words are accepted. "NaN" and "Inf" fail the decimal-notation
    // check below.
    if (text == "nan") return core::StoredValue::ofNumber(std::numeric_limits<double>::quiet_NaN());
    if (text == "inf") return core::StoredValue::ofNumber(std::numeric_limits<double>::infinity());
    if (text == "-inf")
        return core::StoredValue::ofNumber(-std::numeric_limits<double>::infinity());
    if (!isDecimalNotation(text))
        return Error{"not a value (a number, nan, inf, -inf, int:N or text:STRING)"};
    double value;
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // An overflow such as "1e400" gets its own message instead of the generic one.
    if (error == std::errc::result_out_of_range) return Error{"number out of range of a double"};
    if (error != std::errc() || end != text.data() + text.size())
        return Error{"not a value (a number, nan, inf, -inf, int:N or text:STRING)"};
    return core::StoredValue::ofNumber(value);
}

ErrorOr<VarToken> parseToken(std::string_view text) {
    // A leading digit means a number, so no name lookup takes place for it. The check on text[0]
    // also keeps an empty token off the lookup.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') return parseUnsigned(text);
    for (const VariableName& variable : kVariables)
        if (text == variable.name) return variable.token;
    return Error{"neither a token number nor the name of a variable the instruments read"};
}

ErrorOr<void> checkVariableToken(VarToken token) {
    if (token == 0) return Error{"token 0 names no variable"};
    return {};
}

ErrorOr<Assignment> parseAssignment(std::string_view text) {
    // Splits at the first '=', so the value may hold further '=' signs: "pitch=text:a=b" gives the
    // text "a=b".
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return Error{"expected TOKEN=VALUE"};
    ErrorOr<VarToken> token = parseToken(text.substr(0, equals));
    if (token.isError()) return Error{"token " + token.error().message};
    TRY(checkVariableToken(token.value()));
    core::StoredValue value = TRY(parseValue(text.substr(equals + 1)));
    // A token that carries a text address must be given text:STRING. A text value on any other
    // token is still accepted.
    if (core::carriesText(token.value()) && value.kind != core::StoredValue::Kind::Text)
        return Error{"token " + std::to_string(token.value()) +
                     " carries the address of a text: give it text:STRING"};
    return Assignment{token.value(), std::move(value)};
}

namespace {

// "expected X,Y: two whole numbers, not 3", when `text` has another count of
// comma-separated parts than `form` has.
std::optional<Error> partCount(std::string_view text, std::string_view form, const char* count) {
    // Counts commas plus one, so an empty text is one part and "1,2,3" checked against X,Y is
    // three.
    const auto parts = static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1;
    if (parts == static_cast<std::size_t>(std::count(form.begin(), form.end(), ',')) + 1)
        return std::nullopt;
    return Error{"expected " + std::string(form) + ": " + count + " whole numbers, not " +
                 std::to_string(parts)};
}

} // namespace

ErrorOr<Point> parsePoint(std::string_view text) {
    if (std::optional<Error> wrong = partCount(text, "X,Y", "two")) return *wrong;
    // After the count check there is exactly one comma, so this find splits X from Y.
    const std::size_t comma = text.find(',');
    ErrorOr<std::int32_t> x = parseSigned(text.substr(0, comma));
    if (x.isError()) return Error{"X " + x.error().message};
    ErrorOr<std::int32_t> y = parseSigned(text.substr(comma + 1));
    if (y.isError()) return Error{"Y " + y.error().message};
    return Point{x.value(), y.value()};
}

ErrorOr<Hold> parseHold(std::string_view text) {
    if (std::optional<Error> wrong = partCount(text, "X,Y,N", "three")) return *wrong;
    // Splits at the last comma and checks the leading "X,Y" again with parsePoint: "5,6,10" gives
    // the point (5,6) with 10 repeats.
    const std::size_t comma = text.rfind(',');
    const Point point = TRY(parsePoint(text.substr(0, comma)));
    ErrorOr<std::uint32_t> repeats = parseUnsigned(text.substr(comma + 1), kMaxHoldRepeats);
    // parseUnsigned allows 0, so zero is refused here. Zero and an over-limit count get the same
    // message.
    if (repeats.isError() || repeats.value() == 0)
        return Error{"N is not a count from 1 to " + std::to_string(kMaxHoldRepeats)};
    return Hold{point, repeats.value()};
}

} // namespace k729::plan
