/*
 * Checks how the strikes of a raw line become one line image, and where a page break lands in it.
 * A helper sends the input through the splitter and merges each raw line, by passes or by
 * backspaces, and the tests compare the resulting strings. The splitter's state lives across the
 * lines of one call, because a form feed that ends a line shows only in the image of the next.
 * Backspaced lines are held to the same rule as passes, down to single pairs of bytes.
 */
#include "convert/merge.h"

#include <gtest/gtest.h>

#include "convert/byte_classes.h"
#include "support.h"

using namespace folio;

namespace {

/// The line image of every raw line of `input`, by merge_fragments or, with
/// `backspaced`, by merge_backspaced. The splitter's warnings are not looked
/// at here.
std::vector<std::string> images(std::string_view input, bool backspaced = false) {
    std::vector<std::string> out;
    // Made anew for each call, so a page break still pending at the end of one case cannot reach
    // the next.
    ScanState state;
    ReadAheadBuffer buffer;
    ImageBuffer image;
    FragmentTable table;
    MemorySource source(input);
    Splitter splitter(buffer, table, source);
    // Any status but kLine ends the loop, so whatever stops the splitter early shows as images
    // missing at the end.
    for (RawLine line = splitter.next(state.split); line.status == RawLine::kLine;
         line = splitter.next(state.split)) {
        const LineImage merged =
            backspaced ? merge_backspaced(line, image) : merge_fragments(line, image);
        // Copied at once, since the next merge is given the same image buffer, and by length,
        // since an image may hold a zero byte.
        out.emplace_back(reinterpret_cast<const char*>(merged.bytes),
                         static_cast<size_t>(merged.len));
    }
    return out;
}

struct MergeCase {
    const char* why;
    std::string_view in;
    std::vector<std::string> images;
};

TEST(OverstrikeMerge, LaysFragmentsOverEachOther) {
    // A column keeps its first byte that is neither blank nor underscore. In "ab\rxyzw" the x and
    // y find a and b in place, while z and w fall on columns still empty, which gives "abzw".
    const MergeCase cases[] = {
        {"underline after the text", "abc\r___\n", {"abc\n"}},
        {"underline before the text", "___\rabc\n", {"abc\n"}},
        {"underscores give way column by column", "a_c\r_b_\n", {"abc\n"}},
        {"the first non-blank byte wins", "ab\rcd\n", {"ab\n"}},
        {"blanks are filled", "  x\rab\n", {"abx\n"}},
        {"bold is struck twice", "bold\rbold\n", {"bold\n"}},
        {"a shorter later pass", "abcdef\rxy\n", {"abcdef\n"}},
        {"a longer later pass", "ab\rxyzw\n", {"abzw\n"}},
        {"trailing blanks of the longest pass stay", "abc  \r\n", {"abc  \n"}},
        {"a blank never overwrites", "abc\r   \r_\n", {"abc\n"}},
        {"an underscore stays under a blank", "_\r \n", {"_\n"}},
        {"an empty line", "\n", {"\n"}},
        {"CR as the last byte", "ab\r", {"ab\n"}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(images(c.in), c.images);
    }
}

TEST(OverstrikeMerge, PutsOnePageBreakAtTheStartOfALine) {
    // A line has at most one break, at its start. In "A\f\nB\f\nC\f\nD\n" the form feed after A
    // breaks before B; B then has its break, so its own form feed is spent as a blank, and the one
    // after C breaks before D.
    const MergeCase cases[] = {
        {"a form feed line", "\f\n", {"\f \n"}},
        {"a leading form feed keeps its blank", "\fTitle\n", {"\f Title\n"}},
        {"a trailing form feed breaks before the next line",
         "text\f\nnext\n",
         {"text \n", "\fnext\n"}},
        {"a line with its own break drops the one it asks for", "\fA\fB\nC\n", {"\f A B\n", "C\n"}},
        {"only every other line of trailing form feeds",
         "A\f\nB\f\nC\f\nD\n",
         {"A \n", "\fB \n", "C \n", "\fD\n"}},
        {"a pending break and a leading form feed give one break",
         "a\f\n\fb\nc\n",
         {"a \n", "\f b\n", "c\n"}},
        {"a form feed in the last line breaks nothing", "a\nb\f", {"a\n", "b \n"}},
        {"overstruck text on a new page", "x\f\n___\rabc\n", {"x \n", "\fabc\n"}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(images(c.in), c.images);
    }
}

TEST(OverstrikeMerge, HoldsTheWidestLine) {
    const std::string full(kRawWindow, 'w');
    // The full line fills the raw window before its line feed is reached, so the line feed comes
    // back as an empty line of its own.
    EXPECT_EQ(images("\f\n" + full + "\n"), (std::vector<std::string>{"\f \n", full + "\n", "\n"}));
    const std::string pageStart = "\f" + full + "\n";
    // The longest image there is here: the break carried over from the line before adds one byte
    // in front of a full window.
    EXPECT_EQ(images("a\f\n" + full + "\n").at(1), pageStart);
}

// Strikes drawn with backspaces, as a terminal's formatter writes bold and
// underline, merge by the rule of passes.

TEST(BackspacedMerge, StrikesMergeAsPassesDo) {
    // The cases hold only views of their input, so this string must outlive the table.
    const std::string manyStrikes = repeat("x\bx", 3 * kMaxFragments) + "\n";
    // A backspace steps back one column, but not past the first, and the next byte is struck
    // there. In "abc\b\b_" the underscore falls on b and gives way, and the image keeps all three
    // columns although the last strike was in the second.
    const MergeCase cases[] = {
        {"bold", "N\bNA\bAM\bME\bE\n", {"NAME\n"}},
        {"underline before the text", "_\bu_\bn_\bd\n", {"und\n"}},
        {"underline after the text", "u\b_n\b_\n", {"un\n"}},
        {"the first non-blank byte wins", "a\bb\n", {"a\n"}},
        {"a blank never overwrites, and is filled", "a\b  \bb\n", {"ab\n"}},
        {"no column before the first", "\b\bab\n", {"ab\n"}},
        {"back over several columns", "abc\b\b\bxyz\n", {"abc\n"}},
        {"the image reaches the furthest column, not the last", "abc\b\b_\n", {"abc\n"}},
        {"backspaces inside carriage-return passes", "__ \r_\ba\rxb\bb\n", {"ab \n"}},
        {"a leading form feed's blank takes a strike", "\f\bT\n", {"\fT\n"}},
        {"a line without backspaces merges as ever", "abc\r___\n", {"abc\n"}},
        {"many more backspaces than a line may have passes",
         manyStrikes,
         {std::string(3 * kMaxFragments, 'x') + "\n"}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(images(c.in, true), c.images);
    }
}

/// LF, CR, FF and the backspace: bytes that no merge lays on a column.
bool shapes_the_line(int b) { return b == kLF || b == kCR || b == kFF || b == kBackspace; }

// The rule written twice, 16 columns at a time for passes and one column at
// a time for backspaces: for every byte struck over every other, the same.
TEST(BackspacedMerge, EveryPairOfBytesAsTwoPasses) {
    for (int d = 0; d < 256; ++d) {
        for (int c = 0; c < 256; ++c) {
            if (shapes_the_line(d) || shapes_the_line(c)) continue;
            // Built from a list of bytes, so that a zero byte stays part of the input and does not
            // end it.
            const std::string two = {static_cast<char>(d), '\r', static_cast<char>(c), '\n'};
            const std::string struck = {static_cast<char>(d), static_cast<char>(kBackspace),
                                        static_cast<char>(c), '\n'};
            // An assertion rather than an expectation: the first pair that differs ends the test,
            // where a broken rule could otherwise report thousands.
            ASSERT_EQ(images(struck, true), images(two)) << "byte " << c << " over " << d;
        }
    }
}

TEST(BackspacedMerge, HoldsTheWidestLine) {
    const std::string full(kRawWindow, 'w');
    EXPECT_EQ(images("a\f\n" + full + "\n", true).at(1), "\f" + full + "\n");
    // Each column takes three raw bytes, so this many strikes still fit in one raw window and come
    // out as one line.
    const std::string struck = repeat("w\bw", kRawWindow / 3) + "\n";
    EXPECT_EQ(images(struck, true).at(0), std::string(kRawWindow / 3, 'w') + "\n");
}

}  // namespace
