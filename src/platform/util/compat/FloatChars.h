// Shortest round-trip printing and exact parsing of float and double, written for a C++
// library that has no floating-point to_chars/from_chars (the web build's). The results are
// those of the standard functions: the fewest significant digits that read back as the same
// value (the nearest such decimal when several qualify), written fixed or scientific,
// whichever is shorter (fixed on a tie); parsing reads the standard's pattern (an optional
// minus, digits with an optional point and exponent, inf, infinity, nan) and nothing more.
// Built on the C library's correctly rounded printf and strtod. Native builds use the
// standard functions; the test compares these with them.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace gym::compat {

struct FloatCharsResult {
    char*     ptr;
    std::errc ec;
};
struct FloatParseResult {
    const char* ptr;
    std::errc   ec;
};

namespace detail {

template <class T>
T ReadBack(const char* text);
template <>
inline float ReadBack<float>(const char* text) {
    return std::strtof(text, nullptr);
}
template <>
inline double ReadBack<double>(const char* text) {
    return std::strtod(text, nullptr);
}

// "d.ddde±X" of `digits` significant digits: the digits (no point) and the exponent.
inline void Scientific(double value, int digits, std::string& mantissa, int& exponent) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
    mantissa.clear();
    const char* p = text;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') mantissa += *p;
    }
    exponent = std::atoi(p + 1);
}

// Adds `step` (+1 or -1) to the last digit, keeping the digit count.
inline void Step(std::string& mantissa, int& exponent, int step) {
    if (step > 0) {
        size_t i = mantissa.size();
        while (i > 0 && mantissa[i - 1] == '9') mantissa[--i] = '0';
        if (i == 0) { // 99..9 + 1 = 10..0 one place up
            mantissa.insert(mantissa.begin(), '1');
            mantissa.pop_back();
            ++exponent;
        } else {
            ++mantissa[i - 1];
        }
    } else {
        size_t i = mantissa.size();
        while (i > 0 && mantissa[i - 1] == '0') mantissa[--i] = '9';
        --mantissa[i - 1];
        if (mantissa[0] == '0') { // 10..0 - 1 = 9..9 one place down
            mantissa.erase(mantissa.begin());
            mantissa.push_back('9');
            --exponent;
        }
    }
}

inline std::string ScientificText(const std::string& m, int exponent) {
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    std::string s(1, m[0]);
    if (m.size() > 1) s += "." + m.substr(1);
    return s + e;
}

// Fixed notation of the shortest digits; a whole number is written with all its digits, exact.
inline std::string FixedText(const std::string& m, int exponent, double value) {
    const int n = static_cast<int>(m.size());
    if (exponent < 0) return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + m;
    if (n <= exponent + 1) {
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    return m.substr(0, static_cast<size_t>(exponent + 1)) + "." + m.substr(static_cast<size_t>(exponent + 1));
}

template <class T>
std::string Shortest(T value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    const std::string sign     = value < 0 ? "-" : "";
    const T           absolute = std::fabs(value);
    constexpr int     kMost    = sizeof(T) == 4 ? 9 : 17;
    std::string       m, best;
    int               e = 0, bestE = 0;
    for (int digits = 1; digits <= kMost; ++digits) {
        Scientific(static_cast<double>(absolute), digits, m, e);
        const T read = ReadBack<T>(ScientificText(m, e).c_str());
        if (read == absolute) {
            best = m, bestE = e;
        } else {
            // The nearest decimal of this length may miss the value's interval where the
            // interval is lopsided (next to a power of two) while its neighbour on the other
            // side lies inside.
            Step(m, e, read > absolute ? -1 : 1);
            if (static_cast<int>(m.size()) != digits || ReadBack<T>(ScientificText(m, e).c_str()) != absolute)
                continue;
            best = m, bestE = e;
        }
        break;
    }
    const std::string fixed = FixedText(best, bestE, static_cast<double>(absolute));
    const std::string sci   = ScientificText(best, bestE);
    return sign + (fixed.size() <= sci.size() ? fixed : sci);
}

inline bool Digit(char c) { return c >= '0' && c <= '9'; }
inline bool SameLetters(const char* p, const char* last, const char* word) {
    for (; *word; ++word, ++p) {
        if (p == last || (*p | 0x20) != *word) return false;
    }
    return true;
}

// The end of the longest prefix of [first, last) that the standard's pattern accepts (after an
// optional minus), or nullptr. `digitsNonZero` tells whether a mantissa digit is not zero.
inline const char* Scan(const char* p, const char* last, bool& special, bool& digitsNonZero) {
    special       = false;
    digitsNonZero = false;
    if (SameLetters(p, last, "inf")) {
        special = true;
        return SameLetters(p, last, "infinity") ? p + 8 : p + 3;
    }
    if (SameLetters(p, last, "nan")) {
        special       = true;
        const char* q = p + 3;
        if (q != last && *q == '(') {
            const char* r = q + 1;
            while (r != last && (Digit(*r) || ((*r | 0x20) >= 'a' && (*r | 0x20) <= 'z') || *r == '_')) ++r;
            if (r != last && *r == ')') return r + 1;
        }
        return q;
    }
    const char* q      = p;
    bool        digits = false;
    for (; q != last && Digit(*q); ++q) digits = true, digitsNonZero |= *q != '0';
    if (q != last && *q == '.') {
        ++q;
        for (; q != last && Digit(*q); ++q) digits = true, digitsNonZero |= *q != '0';
    }
    if (!digits) return nullptr;
    if (q != last && (*q | 0x20) == 'e') {
        const char* r = q + 1;
        if (r != last && (*r == '+' || *r == '-')) ++r;
        if (r != last && Digit(*r)) {
            while (r != last && Digit(*r)) ++r;
            q = r;
        }
    }
    return q;
}

} // namespace detail

template <class T>
FloatCharsResult ToChars(char* first, char* last, T value) {
    const std::string text = detail::Shortest(value);
    if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

template <class T>
FloatParseResult FromChars(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    bool        special = false, nonZero = false;
    const char* end = detail::Scan(p, last, special, nonZero);
    if (!end) return {first, std::errc::invalid_argument};
    const std::string text(first, end);
    const T           parsed = detail::ReadBack<T>(text.c_str());
    if (!special && (std::isinf(parsed) || (parsed == 0 && nonZero)))
        return {end, std::errc::result_out_of_range};
    value = parsed;
    return {end, std::errc()};
}

} // namespace gym::compat
