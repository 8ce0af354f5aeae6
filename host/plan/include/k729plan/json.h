// How the bench host writes numbers and module texts into its JSON reports:
// the probe's and inspect's reports and a run's run.json all write them here.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace k729::plan {

using Json = nlohmann::ordered_json;

enum class NumberStyle {
    // Integral finite values as integers (1, not 1.0), -0.0 kept as such, the
    // rest in the shortest form that reads back exactly: the probe, inspect.
    Exact,
    // Every finite value as a float (1.0): run.json, whose readers have always
    // seen its values that way.
    Float,
};

// A double as JSON; non-finite values, which JSON has no word for, as the
// strings "nan", "inf" and "-inf". Either JSON type of the nlohmann family.
template <class J = Json> J jsonNumber(double value, NumberStyle style = NumberStyle::Exact) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (style == NumberStyle::Float) return value;
    // Every double of at least 2^63 in size is integral too, but does not fit
    // the integer type: it keeps the exponent form, which reads back exactly.
    constexpr double kInt64Limit = 9223372036854775808.0;
    const bool negativeZero = value == 0.0 && std::signbit(value);
    if (!negativeZero && std::trunc(value) == value && std::fabs(value) < kInt64Limit)
        return static_cast<std::int64_t>(value);
    return value;
}

// A module text (code page 1252) as a JSON string.
Json jsonText(const std::string& bytes);

} // namespace k729::plan
