#include <gtest/gtest.h>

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

}  // namespace
