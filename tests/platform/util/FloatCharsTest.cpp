// Floating-point to_chars/from_chars as the game uses them (scene fields, the driver, the
// analytics lines): the same text and the same values on every build. The table holds what
// the native build's standard library gives; the web build runs the same table through its
// compatibility header. Natively the header's functions are also compared with the standard
// ones on many values.
#include "platform/util/compat/FloatChars.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace gym {
namespace {

// Prints through the standard name. 64 characters are ample: the longest shortest-form double
// takes 24, as in -2.2250738585072014e-308. to_chars writes no terminating zero, so the string is
// built from the range that ends at the returned pointer.
template <class T>
std::string Print(T value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    EXPECT_EQ(ec, std::errc());
    return std::string(buffer, end);
}

// The same steps as Print through the header's own function, so that both texts can be compared
// within one build.
template <class T>
std::string PrintCompat(T value) {
    char buffer[64];
    auto r = compat::ToChars(buffer, buffer + sizeof buffer, value);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buffer, r.ptr);
}

// Builds a value from its raw bit pattern; a float takes the low 32 bits and drops the rest.
// Copying the bytes is the defined way to do this, where a pointer cast would break the aliasing
// rules. Random bits thus also reach subnormals, infinities and NaNs.
template <class T>
T Bits(uint64_t bits) {
    T value;
    if constexpr (sizeof(T) == 4) {
        const uint32_t b = static_cast<uint32_t>(bits);
        std::memcpy(&value, &b, 4);
    } else {
        std::memcpy(&value, &bits, 8);
    }
    return value;
}

struct FloatCase {
    float       value;
    const char* text;
};
// The text has the fewest digits that read back to the same value, in fixed or scientific
// notation, whichever is shorter, with fixed winning a tie. 0.0001 takes 6 characters against 5
// for 1e-04, so it turns scientific; 0.001 ties at 5 and stays fixed. Large whole numbers in fixed
// notation show the exact stored value: 123456789 is stored as 123456792. The product near the end
// is 2^44, whose 14 digits lose to the 13 characters of 1.7592186e+13.
const FloatCase kFloats[] = {
    {0.1f, "0.1"},
    {0.5f, "0.5"},
    {1.0f, "1"},
    {-2.5f, "-2.5"},
    {100.0f, "100"},
    {1e6f, "1e+06"},
    {123456.0f, "123456"},
    {123456789.0f, "123456792"},
    {0.0001f, "1e-04"},
    {0.001f, "0.001"},
    {0.3f, "0.3"},
    {1.0f / 3.0f, "0.33333334"},
    {16777216.0f, "16777216"},
    {1e20f, "1e+20"},
    {3.4028235e38f, "3.4028235e+38"},
    {1.17549435e-38f, "1.1754944e-38"},
    {1e-45f, "1e-45"},
    {0.0f, "0"},
    {-0.0f, "-0"},
    {0.0166666675f, "0.016666668"},
    {9.5f, "9.5"},
    {1234.5677f, "1234.5677"},
    {std::numeric_limits<float>::infinity(), "inf"},
    {-std::numeric_limits<float>::infinity(), "-inf"},
    {8.589973e9f, "8589973504"},
    {1e10f, "1e+10"},
    {65536.0f * 65536.0f * 4096.0f, "1.7592186e+13"},
    {2.0f / 60.0f, "0.033333335"},
};

struct DoubleCase {
    double      value;
    const char* text;
};
// The edges of the range are here: the smallest subnormal, the smallest normal and the largest
// double. 9007199254740993 is 2^53 + 1, which a double can't hold, so the literal itself is
// already 9007199254740992. 0.000123 ties with 1.23e-04 at 8 characters and stays fixed.
const DoubleCase kDoubles[] = {
    {0.1, "0.1"},
    {1.0 / 3.0, "0.3333333333333333"},
    {1.0 / 60.0, "0.016666666666666666"},
    {1e23, "1e+23"},
    {5e-324, "5e-324"},
    {1.7976931348623157e308, "1.7976931348623157e+308"},
    {2.2250738585072014e-308, "2.2250738585072014e-308"},
    {123456789012345680.0, "123456789012345680"},
    {0.30000000000000004, "0.30000000000000004"},
    {-1.5, "-1.5"},
    {1e15, "1e+15"},
    {1234567.0, "1234567"},
    {9007199254740993.0, "9007199254740992"},
    {0.000123, "0.000123"},
};

TEST(FloatChars, FloatsPrintAsTheNativeBuildPrintsThem) {
    for (const FloatCase& c : kFloats) EXPECT_EQ(Print(c.value), c.text) << c.text;
}

TEST(FloatChars, DoublesPrintAsTheNativeBuildPrintsThem) {
    for (const DoubleCase& c : kDoubles) EXPECT_EQ(Print(c.value), c.text) << c.text;
}

TEST(FloatChars, PrintedValuesReadBackExactly) {
    for (const FloatCase& c : kFloats) {
        // 7 is in neither table, so a parse that reports success without storing a value still
        // fails below.
        float       out = 7.0f;
        const char* end = c.text + std::strlen(c.text);
        auto [ptr, ec]  = std::from_chars(c.text, end, out);
        EXPECT_EQ(ec, std::errc()) << c.text;
        EXPECT_EQ(ptr, end) << c.text;
        // Comparing bytes tells -0 from 0, which == treats as equal. The doubles below hold no
        // zero and no NaN, so == is enough there.
        EXPECT_EQ(std::memcmp(&out, &c.value, sizeof out), 0) << c.text;
    }
    for (const DoubleCase& c : kDoubles) {
        double      out = 7.0;
        const char* end = c.text + std::strlen(c.text);
        auto [ptr, ec]  = std::from_chars(c.text, end, out);
        EXPECT_EQ(ec, std::errc()) << c.text;
        EXPECT_EQ(ptr, end) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

struct ParseCase {
    const char* text;
    std::errc   ec;
    int         consumed; // characters read
    double      value;    // when ec is success; unchanged (7) otherwise
};
// An exponent is read only when it has digits, so "1e+" stops after the 1, and "0x10" is a plain 0
// followed by an x. A leading plus or space is refused. Out of range still consumes the whole
// number but leaves the output alone, while "0e400" is simply zero. "infinit" falls back to its
// first three letters. The last text is the exact decimal expansion of the double nearest to 0.1.
const ParseCase kParses[] = {
    {"2.5", std::errc(), 3, 2.5},
    {"-0.125", std::errc(), 6, -0.125},
    {"1e3", std::errc(), 3, 1000.0},
    {"1E-2", std::errc(), 4, 0.01},
    {"1e", std::errc(), 1, 1.0},
    {"1e+", std::errc(), 1, 1.0},
    {"3.x", std::errc(), 2, 3.0},
    {".5", std::errc(), 2, 0.5},
    {"5.", std::errc(), 2, 5.0},
    {"12abc", std::errc(), 2, 12.0},
    {"0x10", std::errc(), 1, 0.0},
    {"+1", std::errc::invalid_argument, 0, 7.0},
    {" 1", std::errc::invalid_argument, 0, 7.0},
    {"", std::errc::invalid_argument, 0, 7.0},
    {"-", std::errc::invalid_argument, 0, 7.0},
    {".", std::errc::invalid_argument, 0, 7.0},
    {"abc", std::errc::invalid_argument, 0, 7.0},
    {"1e400", std::errc::result_out_of_range, 5, 7.0},
    {"-1e400", std::errc::result_out_of_range, 6, 7.0},
    {"1e-400", std::errc::result_out_of_range, 6, 7.0},
    {"0e400", std::errc(), 5, 0.0},
    {"4.9e-324", std::errc(), 8, 5e-324},
    {"inf", std::errc(), 3, std::numeric_limits<double>::infinity()},
    {"-Infinity", std::errc(), 9, -std::numeric_limits<double>::infinity()},
    {"infinit", std::errc(), 3, std::numeric_limits<double>::infinity()},
    {"0.1000000000000000055511151231257827021181583404541015625", std::errc(), 57, 0.1},
};

TEST(FloatChars, ParsingReadsTheStandardPatternOnly) {
    for (const ParseCase& c : kParses) {
        double      out = 7.0;
        const char* end = c.text + std::strlen(c.text);
        auto [ptr, ec]  = std::from_chars(c.text, end, out);
        EXPECT_EQ(ec, c.ec) << '"' << c.text << '"';
        EXPECT_EQ(ptr - c.text, c.consumed) << '"' << c.text << '"';
        EXPECT_EQ(out, c.value) << '"' << c.text << '"';
    }
    // NaN stands apart from the table because it never equals itself, so EXPECT_EQ on the value
    // could not pass. Reading stops after the closing parenthesis, at 8 of the 9 characters.
    double      nan  = 0;
    const char* text = "nan(123)x";
    auto [ptr, ec]   = std::from_chars(text, text + 9, nan);
    EXPECT_EQ(ec, std::errc());
    EXPECT_EQ(ptr - text, 8);
    EXPECT_TRUE(std::isnan(nan));
}

TEST(FloatChars, TooSmallABufferIsRefused) {
    char buffer[4];
    // The text would be 0.33333334, 10 characters for a buffer of 4.
    auto r = std::to_chars(buffer, buffer + sizeof buffer, 0.33333334f);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
}

#ifndef __EMSCRIPTEN__
// Natively the standard functions are the reference: the header's own functions, which the
// web build uses in their place, must agree with them everywhere.
TEST(FloatChars, CompatFunctionsAgreeWithTheStandardOnes) {
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937_64 rng(17);
    // Prints a value both ways, then reads the text back both ways. A failed ASSERT leaves just
    // this lambda, so the loops below go on with their next value. The hexfloat in the message
    // shows the exact value even when the two decimal texts differ.
    auto            check = [](auto value) {
        using T                = decltype(value);
        const std::string text = PrintCompat(value);
        ASSERT_EQ(text, Print(value)) << std::hexfloat << value;
        T    a = 7, b = 7;
        auto ra = compat::FromChars(text.data(), text.data() + text.size(), a);
        auto rb = std::from_chars(text.data(), text.data() + text.size(), b);
        ASSERT_EQ(ra.ptr, rb.ptr) << text;
        ASSERT_EQ(ra.ec, rb.ec) << text;
        // For a NaN, matching end pointers and error codes have to do, since a == b would be
        // false.
        if (!std::isnan(a)) {
            ASSERT_EQ(a, b) << text;
        }
    };
    for (int i = 0; i < 40000; ++i) {
        check(Bits<float>(rng()));
        check(Bits<double>(rng()));
    }
    // Powers of two (lopsided intervals), their neighbours, and the game's usual decimals.
    for (int e = -149; e < 128; ++e) {
        const float p = std::ldexp(1.0f, e);
        check(p), check(std::nextafter(p, 0.0f)), check(std::nextafter(p, 1e30f));
    }
    for (int e = -1074; e < 1024; ++e) check(std::ldexp(1.0, e));
    // Hundredths from -200 to 200 as floats and thousandths from -20 to 20 as doubles.
    for (int i = -20000; i <= 20000; ++i) check(static_cast<float>(i) / 100.0f), check(i / 1000.0);
    for (const ParseCase& c : kParses) {
        // Both start from the same 7, so the comparison of values also holds for texts that are
        // refused and leave the output untouched.
        double      a = 7, b = 7;
        const char* end = c.text + std::strlen(c.text);
        auto        ra  = compat::FromChars(c.text, end, a);
        auto        rb  = std::from_chars(c.text, end, b);
        EXPECT_EQ(ra.ptr, rb.ptr) << c.text;
        EXPECT_EQ(ra.ec, rb.ec) << c.text;
        EXPECT_EQ(a, b) << c.text;
    }
}
#endif

} // namespace
} // namespace gym
