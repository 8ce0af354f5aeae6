// How a message shows what it quotes from the input, a field of a file or
// the name of a file or module: in double quotes, no longer than a line of
// a terminal should be, and with nothing in it that would act on the
// terminal or pass unseen.
//
//  - A well-formed UTF-8 character is shown as it is. A byte that is no part
//    of one, a control byte (C0 or C1) and a character that shows nothing or
//    passes for a blank (a no-break space, a zero-width space, a byte order
//    mark, a direction mark) are written \xHH, byte by byte.
//  - A field (quotedField) shows its first kShownField bytes and "...":
//    enough to recognise it, where a bad line may be megabytes.
//  - A name (quotedName) longer than kShownName bytes shows its start and
//    its end (the file's own name) around "...".
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace k729 {

inline constexpr std::size_t kShownField = 60;
inline constexpr std::size_t kShownName = 160;

namespace detail {

// The length of the well-formed UTF-8 character at the start of `text`, and
// its code point; 0 for a byte that starts none.
inline std::size_t utf8Character(std::string_view text, char32_t& code) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || text.size() < length) return 0;
    code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((at(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (at(i) & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are no characters.
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

struct Invisible {
    char32_t from, to;
    const char* name;
    bool blank; // taken for a blank, rather than not seen at all
};

// Characters a reader does not see, or takes for a blank.
inline constexpr Invisible kInvisible[] = {
    {0x80, 0x9F, "a control character", false},
    {0xA0, 0xA0, "a no-break space", true},
    {0xAD, 0xAD, "a soft hyphen", false},
    {0x34F, 0x34F, "an invisible joiner", false},
    {0x61C, 0x61C, "a direction mark", false},
    {0x115F, 0x1160, "a Hangul filler", true},
    {0x1680, 0x1680, "an ogham space", true},
    {0x180E, 0x180E, "an invisible separator", false},
    {0x2000, 0x200A, "a typographic space", true},
    {0x200B, 0x200B, "a zero-width space", false},
    {0x200C, 0x200D, "an invisible joiner", false},
    {0x200E, 0x200F, "a direction mark", false},
    {0x2028, 0x2029, "a line or paragraph separator", true},
    {0x202A, 0x202E, "a direction control", false},
    {0x202F, 0x202F, "a narrow no-break space", true},
    {0x205F, 0x205F, "a typographic space", true},
    {0x2060, 0x2064, "an invisible joiner", false},
    {0x2066, 0x206F, "a direction control", false},
    {0x3000, 0x3000, "an ideographic space", true},
    {0x3164, 0x3164, "a Hangul filler", true},
    {0xFEFF, 0xFEFF, "a byte order mark", false},
    {0xFFA0, 0xFFA0, "a Hangul filler", true},
    {0xE0000, 0xE007F, "an invisible tag", false},
};

inline const Invisible* invisible(char32_t code) {
    for (const Invisible& i : kInvisible)
        if (code >= i.from && code <= i.to) return &i;
    return nullptr;
}

inline void appendEscaped(std::string& out, std::string_view bytes) {
    for (char byte : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(byte));
        out += hex;
    }
}

// `text` as it is shown, from `at` up to at least `end` (the character there
// is whole); returns where it stopped.
inline std::size_t appendShown(std::string& out, std::string_view text, std::size_t at,
                               std::size_t end) {
    while (at < text.size() && at < end) {
        char32_t code = 0;
        const std::size_t length = utf8Character(text.substr(at), code);
        if (length == 0) {
            appendEscaped(out, text.substr(at, 1));
            ++at;
            continue;
        }
        if (code < 0x20 || code == 0x7F || invisible(code))
            appendEscaped(out, text.substr(at, length));
        else
            out.append(text.substr(at, length));
        at += length;
    }
    return at;
}

} // namespace detail

// A field of a file as a message quotes it: "set", "\xC2\xA0 1", "1000...".
inline std::string quotedField(std::string_view field) {
    std::string out = "\"";
    if (detail::appendShown(out, field, 0, kShownField) < field.size()) out += "...";
    return out + "\"";
}

// A file or module name as a message quotes it: "/a/b/c.gau", or its start
// and end around "..." when long.
inline std::string quotedName(std::string_view name) {
    std::string out = "\"";
    if (name.size() <= kShownName) {
        detail::appendShown(out, name, 0, name.size());
    } else {
        const std::size_t head = detail::appendShown(out, name, 0, kShownName / 2);
        // The end starts on a character, not inside one.
        std::size_t tail = std::max(head, name.size() - kShownName / 2);
        while (tail < name.size() && tail > head &&
               (static_cast<unsigned char>(name[tail]) & 0xC0) == 0x80)
            ++tail;
        out += "...";
        detail::appendShown(out, name, tail, name.size());
    }
    return out + "\"";
}

// Of the first character in `text` that passes for a blank or shows
// nothing: "\xC2\xA0 is a no-break space, not a blank", "\xE2\x80\x8B is a
// zero-width space, which does not show"; empty when there is none.
inline std::string hiddenCharacterNote(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = detail::utf8Character(text.substr(at), code);
        if (length == 0) {
            ++at;
            continue;
        }
        if (const detail::Invisible* i = detail::invisible(code)) {
            std::string note;
            detail::appendEscaped(note, text.substr(at, length));
            return note + " is " + i->name + (i->blank ? ", not a blank" : ", which does not show");
        }
        at += length;
    }
    return {};
}

} // namespace k729
