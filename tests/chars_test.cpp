#include <gtest/gtest.h>

#include "convert/utf8.h"
#include "support.h"

using namespace folio;

namespace {

struct CharCase {
    const char* why;
    std::string_view in;
    std::string_view out;
    int bad;
};

// Each line starts with text in column 0, so the margin removes nothing.
TEST(CharacterConversion, TranslatesOrEscapesEveryByteClass) {
    const CharCase cases[] = {
        {"grave accent", "\x60quoted'\n"sv, "'quoted'\n"sv, 0},
        {"0xC4 is translated, not escaped", "a\xc4z\n"sv, "a-z\n"sv, 0},
        {"tab", "a\tb\n"sv, "a#@09#b\n"sv, 1},
        {"NUL, DEL and the high bytes", "x\0\x7f\x80\xff\n"sv, "x#@00##@7f##@80##@ff#\n"sv, 4},
        {"backspace and escape", "x\b\x1b[0m\n"sv, "x#@08##@1b#[0m\n"sv, 2},
        {"UTF-8 bytes one by one", "Bj\xc3\xb6rn\n"sv, "Bj#@c3##@b6#rn\n"sv, 2},
        {"printable ASCII passes", "~! az09\n"sv, "~! az09\n"sv, 0},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(c.why);
        const Conversion r = convert(c.in);
        EXPECT_EQ(r.output, c.out);
        EXPECT_EQ(r.state.chars.badCharCount, c.bad);
    }
}

TEST(CharacterConversion, HoldsTheWorstCaseLine) {
    const std::string high(kRawWindow, '\xff');
    const Conversion r = convert("a\f\n" + high + "\n");
    const std::string escaped = repeat("#@ff#", kRawWindow);
    // Compared as a whole without printing ten thousand bytes on failure.
    EXPECT_TRUE(r.output == "a \n#@# next line is > 72 characters: 10241\n\f" + escaped + "\n\n");
    EXPECT_EQ(r.state.chars.badCharCount, kRawWindow);
    EXPECT_EQ(r.state.checks.longLineCount, 1);
    EXPECT_EQ(r.state.checks.longestLine, 1 + kRawWindow * kEscapeLen);
}

struct Utf8Case {
    const char* why;
    std::string_view in;
    bool valid;
    int length;  ///< of the sequence, or of the start replaced as one
    int32_t codepoint;
};

// The one decoder of the character findings and the JSON strings: the
// first and last code point of each length, and what is not well-formed.
TEST(Utf8, DecodesWellFormedSequencesOnly) {
    const Utf8Case cases[] = {
        {"U+0080", "\xC2\x80", true, 2, 0x80},
        {"U+07FF", "\xDF\xBF", true, 2, 0x7FF},
        {"U+0800", "\xE0\xA0\x80", true, 3, 0x800},
        {"U+FFFF", "\xEF\xBF\xBFz", true, 3, 0xFFFF},
        {"U+10000", "\xF0\x90\x80\x80", true, 4, 0x10000},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true, 4, 0x10FFFF},
        {"a continuation byte alone", "\x80", false, 1, -1},
        {"an overlong form of two bytes", "\xC1\xBF", false, 1, -1},
        {"an overlong form of three bytes", "\xE0\x9F\xBF", false, 1, -1},
        {"a surrogate", "\xED\xA0\x80", false, 1, -1},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, 1, -1},
        {"no lead byte above 0xF4", "\xF5\x80\x80\x80", false, 1, -1},
        {"cut by a byte that does not go on", "\xE2\x82(", false, 2, -1},
        {"cut by the end of the bytes", "\xF0\x9F\x98", false, 3, -1},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Utf8Sequence s =
            utf8_sequence(reinterpret_cast<const unsigned char*>(c.in.data()), c.in.size());
        EXPECT_EQ(s.valid, c.valid);
        EXPECT_EQ(s.length, c.length);
        EXPECT_EQ(s.codepoint, c.codepoint);
    }
}

}  // namespace
