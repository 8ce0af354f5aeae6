// The probe's parsers for values, assignments, points and holds, and the
// reading of a whole-number option.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "k729/aircraft.h"
#include "k729plan/values.h"

namespace k729::plan {
namespace {

// memcpy reads the double's representation without breaking aliasing rules. Comparing bits tells
// -0 from 0, which == cannot do, and catches any last-digit rounding difference.
std::uint64_t bits(double value) {
    std::uint64_t out;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

struct NumberCase {
    const char* text;
    double expected;
};

// Each case is compared bit for bit, so the parser must round exactly, keep the sign of -0, and
// reach the smallest subnormal and the largest finite double. NaN is checked apart from the other
// cases because NaN never equals itself.
TEST(ParseValue, NumbersKeepEveryBit) {
    const double inf = std::numeric_limits<double>::infinity();
    const NumberCase cases[] = {
        {"0", 0.0},         {"-0", -0.0},
        {"1.5", 1.5},       {"-2.25e3", -2250.0},
        {"0.1", 0.1},       {"1e-5", 1e-5},
        {"5e-324", 5e-324}, {"1.7976931348623157e308", 1.7976931348623157e308},
        {".5", 0.5},        {"inf", inf},
        {"-inf", -inf},     {"123456789012345678", 123456789012345678.0},
    };
    for (const NumberCase& c : cases) {
        ErrorOr<core::StoredValue> value = parseValue(c.text);
        ASSERT_FALSE(value.isError()) << c.text << ": " << value.error().message;
        EXPECT_EQ(value.value().kind, core::StoredValue::Kind::Number) << c.text;
        EXPECT_EQ(bits(value.value().number), bits(c.expected)) << c.text;
    }
    // Only the lowercase spelling is accepted; NaN, -nan and nan(1) appear among the refused
    // cases.
    ErrorOr<core::StoredValue> nan = parseValue("nan");
    ASSERT_FALSE(nan.isError());
    EXPECT_TRUE(std::isnan(nan.value().number));
}

struct IntegerCase {
    const char* text;
    std::int32_t expected;
};

// Decimal text must fit the signed 32-bit range by itself, while 0x text is read as 32 raw bits
// and then taken as signed. That is why 0xFFFFFFFF gives -1 and 0x80000000 gives INT32_MIN.
TEST(ParseValue, IntegersDecimalOrHexBits) {
    const IntegerCase cases[] = {
        {"int:0", 0},
        {"int:-1", -1},
        {"int:2147483647", INT32_MAX},
        {"int:-2147483648", INT32_MIN},
        {"int:0x10", 16},
        {"int:0X7f", 127},
        {"int:0xFFFFFFFF", -1},
        {"int:0x80000000", INT32_MIN},
    };
    for (const IntegerCase& c : cases) {
        ErrorOr<core::StoredValue> value = parseValue(c.text);
        ASSERT_FALSE(value.isError()) << c.text << ": " << value.error().message;
        EXPECT_EQ(value.value().kind, core::StoredValue::Kind::Integer) << c.text;
        EXPECT_EQ(value.value().integer, c.expected) << c.text;
    }
}

// Everything after the first "text:" prefix is kept as it is, including '=', commas and a second
// prefix, and is then converted from UTF-8 to the single-byte code page.
TEST(ParseValue, TextsBecomeCodePage1252) {
    const std::pair<const char*, std::string> cases[] = {
        {"text:", ""},
        {"text:hello=world, 1", "hello=world, 1"},
        {"text:25 \xC2\xB0"
         "C",
         "25 \xB0"
         "C"},
        {"text:\xE2\x82\xAC"
         "5",
         "\x80"
         "5"},
        {"text:text:", "text:"},
    };
    for (const auto& [text, expected] : cases) {
        ErrorOr<core::StoredValue> value = parseValue(text);
        ASSERT_FALSE(value.isError()) << text << ": " << value.error().message;
        EXPECT_EQ(value.value().kind, core::StoredValue::Kind::Text) << text;
        EXPECT_EQ(value.value().text, expected) << text;
    }
}

// Refused here: a leading plus, surrounding spaces, plain hex, a comma as decimal mark, and a
// capitalised prefix. Exponents that overflow are refused rather than read as infinity. int:
// values outside 32 bits, or given as negative hex, are refused, and so is any text the conversion
// cannot take, including the truncated and overlong sequences marked below.
TEST(ParseValue, RejectsMalformedAndOutOfRange) {
    const char* cases[] = {
        "",
        "abc",
        "1.5x",
        "+1",
        " 1",
        "1 ",
        "NaN",
        "Inf",
        "infinity",
        "-nan",
        "nan(1)",
        "1e999",
        "-1e999",
        "0x10",
        "1,5",
        "--1",
        "int:",
        "int:1.5",
        "int:+1",
        "int:2147483648",
        "int:-2147483649",
        "int:0x",
        "int:0x100000000",
        "int:-0x1",
        "int: 1",
        "int:0xG",
        "text",
        "Text:a",
        "text:\xE2\x9C\x93",
        "text:\xFF",
        "text:\xC2",
        "text:\xC0\xB0",
        "text:\xC2"
        "A",                 // a character where its second byte should be
        "text:\xE0\x80\xB0", // overlong in three bytes
    };
    for (const char* text : cases)
        EXPECT_TRUE(parseValue(text).isError()) << text;
}

// Every name of the table reads as its token; numbers read as before, and
// nothing else is a token.
TEST(ParseToken, ByNumberOrByName) {
    // Every entry of kVariables must parse from its name to its token. The refusals below show
    // that names match exactly, with case and surrounding spaces counted.
    for (const VariableName& variable : kVariables) {
        ErrorOr<VarToken> token = parseToken(variable.name);
        ASSERT_FALSE(token.isError()) << variable.name;
        EXPECT_EQ(token.value(), variable.token) << variable.name;
    }
    // Decimal and 0x hex read to the same token.
    EXPECT_EQ(parseToken("78").value(), 78u);
    EXPECT_EQ(parseToken("0x4E").value(), 78u);
    for (const char* text : {"", "Pitch", "pitch ", " pitch", "pitch=", "-1", "course-up", "k729"})
        EXPECT_TRUE(parseToken(text).isError()) << text;
}

TEST(ParseAssignment, TokenThenValue) {
    ErrorOr<Assignment> decimal = parseAssignment("575=1");
    ASSERT_FALSE(decimal.isError());
    EXPECT_EQ(decimal.value().token, 575u);
    EXPECT_EQ(decimal.value().value.number, 1.0);

    // The token ends at the first '=', so the value may contain '=' itself, as "text:a=b" does.
    ErrorOr<Assignment> hex = parseAssignment("0x23F=text:a=b");
    ASSERT_FALSE(hex.isError());
    EXPECT_EQ(hex.value().token, 0x23Fu);
    EXPECT_EQ(hex.value().value.text, "a=b");

    // 4294967295 is accepted and 4294967296 refused below, so tokens span exactly the unsigned
    // 32-bit range.
    ErrorOr<Assignment> largest = parseAssignment("4294967295=-0");
    ASSERT_FALSE(largest.isError());
    EXPECT_EQ(largest.value().token, UINT32_MAX);

    ErrorOr<Assignment> named = parseAssignment("radio-height=-1.5");
    ASSERT_FALSE(named.isError());
    EXPECT_EQ(named.value().token, 614u);
    EXPECT_EQ(named.value().value.number, -1.5);

    // Besides syntax errors, 47 and nav-ident are refused with these values even though each value
    // parses on its own.
    for (const char* text : {"575", "=1", "575=", "-1=1", "4294967296=1", "x=1", "5=abc", "47=1",
                             "47=int:0", "nav-ident=1"})
        EXPECT_TRUE(parseAssignment(text).isError()) << text;
    // As a scenario refuses it: token 0 is no variable, in any spelling.
    for (const char* text : {"0=1", "0x0=1", "00=text:a"}) {
        ErrorOr<Assignment> zero = parseAssignment(text);
        ASSERT_TRUE(zero.isError()) << text;
        EXPECT_EQ(zero.error().message, "token 0 names no variable") << text;
    }
}

TEST(ParsePoint, TwoSignedIntegers) {
    ErrorOr<Point> point = parsePoint("-3,40");
    ASSERT_FALSE(point.isError());
    EXPECT_EQ(point.value().x, -3);
    EXPECT_EQ(point.value().y, 40);
    // Exactly two comma-separated whole numbers, each within the signed 32-bit range.
    for (const char* text : {"", "1", "1,", ",1", "1,2,3", "a,1", "1.5,2", "2147483648,0"})
        EXPECT_TRUE(parsePoint(text).isError()) << text;
    // Another count of numbers is said as a count, not as a bad last number.
    for (const auto& [text, error] : {std::pair{"5,5,5", "expected X,Y: two whole numbers, not 3"},
                                      std::pair{"5", "expected X,Y: two whole numbers, not 1"}})
        EXPECT_EQ(parsePoint(text).error().message, error) << text;
}

TEST(ParseHold, PointAndRepeatCount) {
    ErrorOr<Hold> hold = parseHold("1,2,100000");
    ASSERT_FALSE(hold.isError());
    EXPECT_EQ(hold.value().point.x, 1);
    EXPECT_EQ(hold.value().point.y, 2);
    // An input of 100000 gives kMaxHoldRepeats, and 100001 is refused, which fixes the upper bound
    // of the repeat count. Zero and negative counts are refused.
    EXPECT_EQ(hold.value().repeats, kMaxHoldRepeats);
    for (const char* text : {"1,2", "1,2,0", "1,2,100001", "1,2,-1", "1,2,x", "1,2,3,4", ",,1"})
        EXPECT_TRUE(parseHold(text).isError()) << text;
    EXPECT_EQ(parseHold("1,2,3,4").error().message, "expected X,Y,N: three whole numbers, not 4");
}

// An option's whole number: the edges of its range taken, everything else
// refused in the one wording, with and without a top.
TEST(ParseWithin, TakesTheRangeAndRefusesTheRestAlike) {
    // {1, 64} bounds both ends, {1} sets only a lower bound with the top at the uint32 maximum,
    // and {} accepts any whole number from 0. The refusal names the option and the text, and its
    // wording depends on which bounds are set.
    const WholeRange scales{1, 64}, counts{1}, any{};
    const struct {
        const char* text;
        WholeRange range;
        std::int64_t expected; // -1: refused
        const char* refusal;
    } cases[] = {
        {"1", scales, 1, nullptr},
        {"64", scales, 64, nullptr},
        {"0x40", scales, 64, nullptr},
        {"0", scales, -1, "--opt 0: expected a whole number from 1 to 64"},
        {"65", scales, -1, "--opt 65: expected a whole number from 1 to 64"},
        {"-1", scales, -1, "--opt -1: expected a whole number from 1 to 64"},
        {"2x", scales, -1, "--opt 2x: expected a whole number from 1 to 64"},
        {"4294967295", counts, 4294967295, nullptr},
        {"0", counts, -1, "--opt 0: expected a whole number above 0"},
        {"4294967296", counts, -1, "--opt 4294967296: expected a whole number above 0"},
        {"0", any, 0, nullptr},
        {"1.5", any, -1, "--opt 1.5: expected a whole number"},
    };
    for (const auto& c : cases) {
        ErrorOr<std::uint32_t> n = parseWithin("--opt", c.text, c.range);
        if (c.expected < 0) {
            ASSERT_TRUE(n.isError()) << c.text;
            EXPECT_EQ(n.error().message, c.refusal);
        } else {
            ASSERT_FALSE(n.isError()) << c.text << ": " << n.error().message;
            EXPECT_EQ(n.value(), c.expected) << c.text;
        }
    }
    // holds takes an int64, so 2^32 can be passed and is outside counts, which shows that the open
    // top stops at the uint32 range.
    EXPECT_TRUE(scales.holds(64));
    EXPECT_FALSE(scales.holds(65));
    EXPECT_FALSE(scales.holds(-1));
    EXPECT_FALSE(counts.holds(std::int64_t{1} << 32));
}

} // namespace
} // namespace k729::plan
