// What text callbacks share: narrowing a value to single precision, formats
// checked against their arguments while compiling, and writing a formatted
// text into the host's buffer, cut to fit.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "k729/element.h"

namespace k729 {

// Rounds to the nearest float as the hardware would, with the overflow to
// infinity spelled out, so that no input is outside the conversion's range.
inline float toSingle(double value) {
    constexpr double kRoundsToInfinity = 0x1.ffffffp127; // FLT_MAX plus half an ulp
    if (std::isnan(value)) return std::signbit(value) ? -NAN : NAN;
    if (std::fabs(value) >= kRoundsToInfinity) return value > 0 ? INFINITY : -INFINITY;
    if (std::fabs(value) > FLT_MAX) return value > 0 ? FLT_MAX : -FLT_MAX;
    return static_cast<float>(value);
}

namespace format_check {

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isOneOf(char c, const char* set) {
    for (; *set; ++set)
        if (c == *set) return true;
    return false;
}

// The conversions an argument type may meet: no length modifiers, no `*`.
template <class Arg> constexpr const char* conversionsFor() {
    if constexpr (std::is_same_v<Arg, double>)
        return "fFeEgGaA";
    else if constexpr (std::is_same_v<Arg, int>)
        return "di";
    else if constexpr (std::is_same_v<Arg, const char*>)
        return "s";
    else
        return "";
}

// True when `format` has exactly one conversion per argument, each one that
// its argument's type can meet, in order.
template <class... Args> constexpr bool matches(const char* format) {
    const char* const wanted[] = {conversionsFor<Args>()..., nullptr};
    std::size_t next = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (isOneOf(*p, "-+ #0"))
            ++p;
        while (isDigit(*p))
            ++p;
        if (*p == '.') {
            ++p;
            while (isDigit(*p))
                ++p;
        }
        if (next == sizeof...(Args) || !*p || !isOneOf(*p, wanted[next])) return false;
        ++next;
    }
    return next == sizeof...(Args);
}

// Called only when a format is wrong: not constexpr, so the compilation stops here.
inline void formatDoesNotMatchItsArguments() {}

} // namespace format_check

// A printf format for the arguments `Args`, checked while compiling: a format
// that does not match them does not compile.
template <class... Args> struct TextFormat {
    const char* text = nullptr; // none: the element has no text
    constexpr TextFormat() = default;
    consteval TextFormat(const char* format) : text(format) {
        if (!format_check::matches<Args...>(format)) format_check::formatDoesNotMatchItsArguments();
    }
};

// How a text element looks: its colours (0x00BBGGRR), font and weight.
struct TextLook {
    std::uint32_t fore, back, hilite;
    const char* font;
    std::uint32_t weight;
};

// The value a text element prints, read from its element. A rule only reads:
// a text that is shown only at times says when in its row (k729/gauge.h).
using TextRule = double (*)(StringElement& element);

// Source value `Index` narrowed to single precision.
template <int Index> double single(StringElement& element) {
    return static_cast<double>(toSingle(element.sourceVars[Index].value));
}

// Formats into the element's text buffer; a text longer than the buffer is
// cut, and a buffer the host has not supplied receives nothing.
template <class... Args>
void writeText(StringElement& element, std::type_identity_t<TextFormat<Args...>> format,
               Args... args) {
    if (!element.text || element.textSize == 0) return;
#if defined(__GNUC__)
// The format is not a literal here, but TextFormat has checked it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
    std::snprintf(element.text, element.textSize, format.text, args...);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

static_assert(format_check::matches<double>("GEN2%200.0f"));
static_assert(format_check::matches<double>("%-+ #08.3e%%"));
static_assert(format_check::matches<double, const char*>("T=%g %s"));
static_assert(!format_check::matches<double>("GEN2%200.0d")); // integer conversion
static_assert(!format_check::matches<double>("%lf"));         // length modifier
static_assert(!format_check::matches<double>("%*f"));         // width from an argument
static_assert(!format_check::matches<double>("%f %f"));       // one conversion too many
static_assert(!format_check::matches<double>("BAT"));         // the value is never shown
static_assert(!format_check::matches<double>("%"));           // cut short
static_assert(!format_check::matches<const char*, double>("%g %s"));

} // namespace k729
