/*
 * Converts text between the cp1252 byte page and UTF-8, and on Windows between UTF-8 and wide
 * strings. Bytes 0x80..0x9F go through kHighControls and every other byte is its own code point.
 * cp1252ToUtf8 cannot fail, while utf8ToCp1252 returns nullopt for the whole text on any malformed
 * sequence or character outside the page.
 */
#include "k729core/text_encoding.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <array>
#include <cstdint>

namespace k729::core {
namespace {

// 0x80..0x9F; the rest of the page equals Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes below 0x80 and 0xA0..0xFF map to themselves; anything else is a linear search of the 32
// entries, where index i gives byte 0x80 + i, so 0x20AC gives 0x80.
std::optional<unsigned char> fromUnicode(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

// Writes at most three bytes, which covers every value cp1252ToUnicode yields. For example, 0xE9
// becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

char32_t cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

std::string cp1252ToUtf8(std::string_view text) {
    std::string out;
    // The input size is a lower bound: each byte from 0x80 up grows to two or three bytes.
    out.reserve(text.size());
    for (char byte : text)
        appendUtf8(out, cp1252ToUnicode(static_cast<unsigned char>(byte)));
    return out;
}

std::optional<std::string> utf8ToCp1252(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte fixes the length: 0xxxxxxx is 1, 110xxxxx is 2 and 1110xxxx is 3. A
        // continuation byte or a four-byte lead gives 0 and fails.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
        // A sequence cut off by the end of the text fails too.
        if (length == 0 || i + length > text.size()) return std::nullopt;
        // Keeps only the payload bits of the lead; each continuation byte then adds six bits.
        // "\xC3\xA9" gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            // Every following byte must have the form 10xxxxxx.
            if ((next >> 6) != 0x2) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms are not UTF-8. (Four-byte characters are outside
        // the page anyway and fail above.)
        if ((length == 2 && c < 0x80) || (length == 3 && c < 0x800)) return std::nullopt;
        std::optional<unsigned char> byte = fromUnicode(c);
        // A valid character outside the page, such as U+0100, fails the whole text.
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
        i += length;
    }
    return out;
}

#if defined(_WIN32)
std::wstring utf8ToWide(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // The first call only measures the result; the second call fills a buffer of that size.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    // If measuring fails, n is 0 and the result is empty.
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
    return out;
}

std::string wideToUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // Measures first and converts second, as utf8ToWide does; a failed measure gives an empty
    // string.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}
#endif

} // namespace k729::core
