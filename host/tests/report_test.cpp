// How the reports write numbers and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "k729core/text_encoding.h"
#include "k729plan/json.h"

namespace k729::plan {
namespace {

std::uint64_t bits(double value) {
    std::uint64_t out;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

// Each value must print as the expected text, and each finite one must parse back to the very same
// bits; infinities and NaN print as quoted strings, with either sign of NaN giving the same text.
TEST(JsonNumber, PrintsSoThatItReadsBackExactly) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "-0.0"},
        {1.0, "1"},
        {-1.0, "-1"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-2.5e-7, "-2.5e-07"},
        {5e-324, "5e-324"},
        {9007199254740992.0, "9007199254740992"},
        {-9223372036854774784.0, "-9223372036854774784"}, // the last below 2^63
        {9223372036854775808.0, "9.223372036854776e+18"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {inf, "\"inf\""},
        {-inf, "\"-inf\""},
        {std::numeric_limits<double>::quiet_NaN(), "\"nan\""},
        {-std::numeric_limits<double>::quiet_NaN(), "\"nan\""},
    };
    for (const auto& [value, expected] : cases) {
        std::string text = jsonNumber(value).dump();
        EXPECT_EQ(text, expected);
        // Only finite values are read back, since the quoted texts are strings, not numbers.
        if (std::isfinite(value)) {
            EXPECT_EQ(bits(Json::parse(text).get<double>()), bits(value)) << text;
        }
    }
}

// run.json's style: every finite value a float, of either JSON type.
TEST(JsonNumber, FloatStyleKeepsIntegralValuesFloats) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-359.0, "-359.0"},
        {29.92, "29.92"},
        {1e300, "1e+300"},
        {inf, "\"inf\""},
        {-inf, "\"-inf\""},
        {std::numeric_limits<double>::quiet_NaN(), "\"nan\""},
    };
    for (const auto& [value, expected] : cases) {
        // Both calls must give the same text: once with the default JSON type and once with
        // nlohmann::json named as the template argument.
        EXPECT_EQ(jsonNumber(value, NumberStyle::Float).dump(), expected);
        EXPECT_EQ(jsonNumber<nlohmann::json>(value, NumberStyle::Float).dump(), expected);
    }
}

TEST(TextEncoding, CodePage1252ToUtf8AndBack) {
    EXPECT_EQ(core::cp1252ToUtf8("GEN2 0"), "GEN2 0");
    // A byte at 0x80 or above becomes a multibyte UTF-8 sequence, here two bytes for 0xB0.
    EXPECT_EQ(core::cp1252ToUtf8("25\xB0"), "25\xC2\xB0");
    EXPECT_EQ(core::cp1252ToUtf8("\x80\x9F\xFF"), "\xE2\x82\xAC\xC5\xB8\xC3\xBF");
    EXPECT_EQ(core::cp1252ToUtf8("\x81"), "\xC2\x81"); // unassigned: the C1 control

    // Every byte survives the round trip, NUL included.
    std::string all;
    // Builds the 256 byte values in order, so converting to UTF-8 and back must return every one
    // unchanged.
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    std::optional<std::string> back = core::utf8ToCp1252(core::cp1252ToUtf8(all));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, all);

    // utf8ToCp1252 reports failure as an empty optional, both for input that is not valid UTF-8
    // and for characters it cannot map.
    EXPECT_FALSE(core::utf8ToCp1252("\xE2\x9C\x93")); // a character the page lacks
    EXPECT_FALSE(core::utf8ToCp1252("\xC3"));         // cut short
    EXPECT_FALSE(core::utf8ToCp1252("\xC1\x81"));     // overlong
    // A four-byte sequence must be refused as well.
    EXPECT_FALSE(core::utf8ToCp1252("\xF0\x9F\x98\x80"));
}

} // namespace
} // namespace k729::plan
