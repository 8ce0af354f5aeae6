// How a message shows what it quotes from the input (k729base/quoted.h) and
// what a library threw (k729base/error.h).
#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <stdexcept>
#include <string>

#include "k729base/error.h"
#include "k729base/quoted.h"

namespace k729 {
namespace {

TEST(QuotedField, ShowsCharactersAndEscapesWhatWouldActOrHide) {
    const struct {
        std::string field, shown;
    } cases[] = {
        {"set", "\"set\""},
        {"", "\"\""},
        {"12\xC2\xB0"
         "C \xE2\x82\xAC",
         "\"12\xC2\xB0"
         "C \xE2\x82\xAC\""},                 // characters as they are
        {"\x1B[2J\x7F", "\"\\x1B[2J\\x7F\""}, // C0 controls and DEL
        {"a\xC2\x9B"
         "b",
         "\"a\\xC2\\x9Bb\""}, // a C1 control
        {"a\xC2\xA0"
         "b",
         "\"a\\xC2\\xA0b\""}, // a no-break space
        {"\xE2\x80\x8B\xE2\x80\xAE\xEF\xBB\xBF",
         "\"\\xE2\\x80\\x8B\\xE2\\x80\\xAE\\xEF\\xBB\\xBF\""},
        {"\xFF\xC3", "\"\\xFF\\xC3\""},                            // no UTF-8, or cut short
        {"\xC0\xAF\xE0\x80\xAF", "\"\\xC0\\xAF\\xE0\\x80\\xAF\""}, // overlong forms
        {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},                   // a surrogate
        {"\xF0\x9F\x9B\xA9 ok", "\"\xF0\x9F\x9B\xA9 ok\""},        // four bytes, as it is
        {"\xF0\x80\x80\xAF", "\"\\xF0\\x80\\x80\\xAF\""},          // overlong in four
        {"\xF4\x90\x80\x80", "\"\\xF4\\x90\\x80\\x80\""},          // beyond Unicode
        {"\xF5\x80\x80\x80", "\"\\xF5\\x80\\x80\\x80\""},          // no lead byte
        {"\xE2\x82"
         "A",
         "\"\\xE2\\x82A\""},                                    // cut by a character
        {"tag\xF3\xA0\x80\x81", "\"tag\\xF3\\xA0\\x80\\x81\""}, // an invisible tag
        {std::string(61, 'x'), "\"" + std::string(60, 'x') + "...\""},
        {std::string(60, 'x'), "\"" + std::string(60, 'x') + "\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quotedField(c.field), c.shown) << c.shown;
}

// A long name keeps its start and its end, the file's own name, whole
// characters only; a name of megabytes is cut as fast.
TEST(QuotedName, KeepsTheStartAndTheEndOfALongName) {
    const std::string folder = "/" + std::string(200, 'f');
    EXPECT_EQ(quotedName("/a/b.gau"), "\"/a/b.gau\"");
    const std::string exact(kShownName, 'n');
    EXPECT_EQ(quotedName(exact), "\"" + exact + "\"");
    EXPECT_EQ(quotedName(folder + "/module.gau"),
              "\"" + folder.substr(0, kShownName / 2) + "..." +
                  (folder + "/module.gau").substr(folder.size() + 11 - kShownName / 2) + "\"");
    // Two-byte characters: the end starts on one, not inside it (the last
    // 'z' puts the plain cut on a character's second byte).
    const std::string wide = std::string(100, 'a') + [] {
        std::string s;
        for (int i = 0; i < 100; ++i)
            s += "\xC3\xA9";
        return s;
    }() + "z";
    const std::string shown = quotedName(wide);
    const std::string end = shown.substr(shown.find("...") + 3);
    EXPECT_EQ(end.substr(0, 2), "\xC3\xA9") << shown;
    EXPECT_EQ(shown.find("\\x"), std::string::npos) << shown;

    // A character across the middle: the end starts after it, nothing twice.
    const std::string across = std::string(78, 'a') + "\xF0\x9F\x9B\xA9" + std::string(79, 'b');
    EXPECT_EQ(quotedName(across),
              "\"" + across.substr(0, 82) + "..." + std::string(79, 'b') + "\"");

    const std::string huge(10 << 20, 'h');
    const auto start = std::chrono::steady_clock::now();
    const std::string cut = quotedName(huge);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(cut.size(), kShownName + 5);
    EXPECT_LT(took, 1.0);
}

TEST(HiddenCharacterNote, NamesTheFirstCharacterThatPassesForABlankOrShowsNothing) {
    const struct {
        std::string text, note;
    } cases[] = {
        {"gauge a.gau A 0 0 1 1", ""},
        {"caf\xC3\xA9 \xFF", ""},
        {"gauge\xC2\xA0"
         "a.gau",
         "\\xC2\\xA0 is a no-break space, not a blank"},
        {"1\xE2\x80\xAF"
         "2\xC2\xA0",
         "\\xE2\\x80\\xAF is a narrow no-break space, not a blank"},
        {"x\xE2\x80\x8B", "\\xE2\\x80\\x8B is a zero-width space, which does not show"},
        {"\xEF\xBB\xBF"
         "fps",
         "\\xEF\\xBB\\xBF is a byte order mark, which does not show"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hiddenCharacterNote(c.text), c.note) << c.note;
}

// What a library throws, in words: memory running out is said as such.
TEST(ErrorOf, SaysOutOfMemoryForBadAlloc) {
    EXPECT_EQ(errorOf(std::bad_alloc()).message, "out of memory");
    EXPECT_EQ(errorOf(std::bad_array_new_length()).message, "out of memory");
    EXPECT_EQ(errorOf(std::runtime_error("no thread")).message, "no thread");
}

} // namespace
} // namespace k729
