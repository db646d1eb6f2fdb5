/*
 * Runs small documents through the whole conversion and checks the left margin, which the first
 * line with text teaches and later lines lose, and the width of each line as written. Tables of
 * cases go through a helper that converts every input twice, with its lines watched and not, and
 * holds both results to the same output and the same counters. The expected output includes the
 * annotations, so a case also fixes their wording and their order.
 */
#include <gtest/gtest.h>

#include "support.h"

using namespace folio;

namespace {

// The expected text goes on with a column, counted from 1, of the last byte in the margin that is
// neither blank nor digit. With a margin of 7, "   ab  text" gives 5, the column of b.
constexpr char kIntrusion[] = "#@# next line has nonblanks in left margin in column: ";
// The number that follows is the full width of the line, not the excess: 73 for a line one column
// too wide.
constexpr char kTooWide[] = "#@# next line is > 72 characters: ";

struct MarginCase {
    const char* why;
    std::string in;
    std::string out;
    // Columns before the first text. It stays 0 when text begins in column 0, and nothing is then
    // removed from later lines.
    int margin;
    // Counts lines, not bytes: "   ab  text" has two letters in a margin of 7 and counts once.
    int intrusions;
};

/// Converts `in` with its lines watched as folio-check watches them, and
/// not, as in folio, whose route of plain lines takes them in other ways,
/// and hands each conversion to `expect`.
template <typename Expect>
void on_both_routes(const char* why, const std::string& in, Expect expect) {
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(testing::Message() << why << (watched ? ", watched" : ", as in folio"));
        ConvertSetup setup;
        setup.watchLines = watched;
        expect(convert(in, setup));
    }
}

// N is deduced from the table, so a case can be added without a count to keep in step.
template <size_t N>
void expect_margins(const MarginCase (&cases)[N]) {
    for (const MarginCase& c : cases) {
        on_both_routes(c.why, c.in, [&c](const Conversion& r) {
            EXPECT_EQ(r.output, c.out);
            EXPECT_EQ(r.state.checks.leftMargin, c.margin);
            EXPECT_EQ(r.state.checks.marginErrorCount, c.intrusions);
        });
    }
}

TEST(MarginCheck, LearnsRemovesAndChecksTheMargin) {
    const std::string title = "       Title\n";
    // A page-start line is written with its margin but still teaches one. In "\f       Title" the
    // form feed, the blank it leaves and 7 blanks make a margin of 9, so the next line, with text
    // after 7 blanks, has t and e in columns 8 and 9, and 9 is reported.
    const MarginCase cases[] = {
        {"text lines lose the margin", title + "       text\n", "Title\ntext\n", 7, 0},
        {"line numbers go with it", title + "  12   text\n", "Title\ntext\n", 7, 0},
        {"letters in the margin", title + "   ab  text\n",
         "Title\n" + std::string(kIntrusion) + "5\n   ab  text\n", 7, 1},
        {"a line shorter than the margin", title + "   \n 12\n", "Title\n\n\n", 7, 0},
        // Each of these is taken by the loop of ordinary lines, between two
        // text lines.
        {"a line of exactly the margin's blanks", title + "       \n       x\n", "Title\n\nx\n", 7,
         0},
        {"a line number alone in the margin", title + "  12   \n     12\n    123\n       x\n",
         "Title\n\n\n\nx\n", 7, 0},
        {"a short line with text after margin bytes", title + "  12 ab\n       x\n",
         "Title\n" + std::string(kIntrusion) + "7\n  12 ab\nx\n", 7, 1},
        {"margin bytes alone at a page start are written whole", title + "\f  12   \n       x\n",
         "Title\n\f   12   \nx\n", 7, 0},
        {"a short line with text", title + " ab\n",
         "Title\n" + std::string(kIntrusion) + "3\n ab\n", 7, 1},
        {"blank lines teach nothing", "\n   \n 1 \n" + title, "\n   \n 1 \nTitle\n", 7, 0},
        {"margin bytes alone as wide as the margin teach nothing",
         "       \n  12   \n" + title + "       \n", "       \n  12   \nTitle\n\n", 7, 0},
        {"digits are margin bytes", "123 abc\n", "abc\n", 4, 0},
        {"text in column 0 removes nothing", "Title\n   x\n", "Title\n   x\n", 0, 0},
        {"an escape in column 0 is text", "\tx\n  y\n", "#@09#x\n  y\n", 0, 0},
        {"a page-start line keeps its margin", title + "       a\f\n        Title\n",
         "Title\na \n\f        Title\n", 7, 0},
        {"a leading form feed leaves its blank", title + "\f        Title\n",
         "Title\n\f         Title\n", 7, 0},
        {"the form feed and its blank count in a learnt margin", "\f       Title\n       text\n",
         "\f        Title\n" + std::string(kIntrusion) + "9\n       text\n", 9, 1},
        {"the intrusion nearest the text is reported", "    x\nab  y\n",
         "x\n" + std::string(kIntrusion) + "2\nab  y\n", 4, 1},
    };
    expect_margins(cases);
}

// A margin wider than one block of 16 columns is looked at column by column.
TEST(MarginCheck, ChecksAMarginWiderThanABlock) {
    // 20 columns are one block of 16 and a rest of 4. The x after 17 blanks lies in the rest, the
    // letters ab after 3 blanks lie in the block, and the digit after 19 blanks is the last column
    // of the margin.
    const std::string title = std::string(20, ' ') + "Title\n";
    const MarginCase cases[] = {
        {"blanks and digits go",
         title + "  12" + std::string(16, ' ') + "text\n" + std::string(19, ' ') + "9text\n",
         "Title\ntext\ntext\n", 20, 0},
        {"text past the first block", title + std::string(17, ' ') + "x  text\n",
         "Title\n" + std::string(kIntrusion) + "18\n" + std::string(17, ' ') + "x  text\n", 20, 1},
        {"text in the first block", title + "   ab" + std::string(15, ' ') + "text\n",
         "Title\n" + std::string(kIntrusion) + "5\n   ab" + std::string(15, ' ') + "text\n", 20, 1},
    };
    expect_margins(cases);
}

struct WidthCase {
    const char* why;
    std::string in;
    std::string out;
    int longest;
    // Lines that share the longest width. Empty lines count as long as nothing is longer, so three
    // of them give a longest line of 0 met 3 times.
    int longestCount;
    int tooWide;
};

TEST(WidthCheck, MeasuresTheLineAsItIsWritten) {
    const std::string margin(7, ' ');
    const std::string w72(kMaxColumns, 'w');
    const std::string w73(kMaxColumns + 1, 'w');
    const std::string text70(70, 't');
    // The width is taken after the margin is gone: 80 blanks less 7 leave 73. A line with letters
    // in its margin loses nothing, so 7 and 66 columns make 73 and it is annotated twice,
    // intrusion first.
    const WidthCase cases[] = {
        {"72 columns after removal", margin + w72 + "\n", w72 + "\n", 72, 1, 0},
        {"73 columns after removal", margin + w73 + "\n",
         std::string(kTooWide) + "73\n" + w73 + "\n", 73, 1, 1},
        {"trailing blanks count", margin + "x\n" + std::string(80, ' ') + "\n",
         "x\n" + std::string(kTooWide) + "73\n" + std::string(73, ' ') + "\n", 73, 1, 1},
        {"an escape is five columns", "\t" + text70 + "\n",
         std::string(kTooWide) + "75\n#@09#" + text70 + "\n", 75, 1, 1},
        {"a line with letters in the margin is measured whole",
         margin + "x\n" + "ab     " + std::string(66, 'x') + "\n",
         "x\n" + std::string(kIntrusion) + "2\n" + std::string(kTooWide) + "73\nab     " +
             std::string(66, 'x') + "\n",
         73, 1, 1},
        {"empty lines only", "\n\n\n", "\n\n\n", 0, 3, 0},
        {"ties are counted", "ab\ncd\ne\n", "ab\ncd\ne\n", 2, 2, 0},
        {"ties are counted past a margin, overstruck ones too",
         margin + "ab\n\n" + margin + "cd\n" + margin + "cd\r" + margin + "__\n" + margin + "e\n",
         "ab\n\ncd\ncd\ne\n", 2, 3, 0},
    };
    for (const WidthCase& c : cases) {
        on_both_routes(c.why, c.in, [&c](const Conversion& r) {
            EXPECT_EQ(r.output, c.out);
            EXPECT_EQ(r.state.checks.longestLine, c.longest);
            EXPECT_EQ(r.state.checks.longestLineCount, c.longestCount);
            EXPECT_EQ(r.state.checks.longLineCount, c.tooWide);
        });
    }
}

}  // namespace
