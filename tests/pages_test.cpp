/*
 * Checks how lines are counted into pages and what is noted when a page ends. A page is closed by
 * the line that carries the next page break, and only then is its length noted, tallied and
 * compared with the longest. The tests therefore look at both the output, where the note stands
 * before the break, and the counters left in the state.
 */
#include <gtest/gtest.h>

#include "support.h"

using namespace folio;

namespace {

std::string lines(int n) { return repeat("line\n", static_cast<size_t>(n)); }

struct PageCase {
    int length;
    bool pageLengths;
    std::string_view note;  // written between the page and the page break
};

// One page of `length` lines closed by a form-feed line.
TEST(PageAccounting, ClosesAPageAtItsBreak) {
    // A page that is too long gets the one note about its excess with or without -p; the plain
    // count is written only with -p, and only up to 58 lines.
    const PageCase cases[] = {
        {0, false, ""},
        {0, true, "#@# this page has 0 lines\n"},
        {58, false, ""},
        {58, true, "#@# this page has 58 lines\n"},
        {59, false, "#@# this page exceeds 58 lines: 59\n"},
        {59, true, "#@# this page exceeds 58 lines: 59\n"},
        {100, false, "#@# this page exceeds 58 lines: 100\n"},
        {150, true, "#@# this page exceeds 58 lines: 150\n"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " lines, -p " << c.pageLengths);
        const Conversion r = convert(lines(c.length) + "\f\n", c.pageLengths);
        EXPECT_SAME_BYTES(r.output, lines(c.length) + std::string(c.note) + "\f \n");
        EXPECT_EQ(r.state.pages.longestPage, c.length);
        // An empty page counts too: its length of 0 equals the starting value of the longest page
        // and is met once.
        EXPECT_EQ(r.state.pages.longestPageCount, 1);
        EXPECT_EQ(r.state.pages.longPageCount, c.length > kMaxPageLines ? 1 : 0);
        int counted = 0;
        for (int n : r.state.pages.pageLengthCounts) {
            counted += n;
        }
        // The table has a slot only for lengths below its size. A longer page is missing from it
        // but still shows in the longest page and the count of long pages.
        EXPECT_EQ(counted, c.length < kPageTableSize ? 1 : 0);
        EXPECT_EQ(r.state.pages.pageLines, 1);  // the form-feed line opens the next page
    }
}

TEST(PageAccounting, NeverClosesTheLastPage) {
    // No form feed follows, so these 70 lines get no note, although they exceed the limit and -p
    // is on.
    const Conversion r = convert(lines(70), true);
    EXPECT_SAME_BYTES(r.output, lines(70));
    EXPECT_EQ(r.state.pages.longestPage, 0);
    EXPECT_EQ(r.state.pages.longestPageCount, 0);
    EXPECT_EQ(r.state.pages.longPageCount, 0);
    EXPECT_EQ(r.state.pages.pageLines, 70);
}

TEST(PageAccounting, CountsAPageBreakLineOnItsOwnPage) {
    // The second page consists of the first form-feed line alone, so both closed pages have one
    // line and the longest length is met twice.
    const Conversion r = convert("a\n\f\n\f\n", true);
    EXPECT_EQ(r.output, "a\n#@# this page has 1 lines\n\f \n#@# this page has 1 lines\n\f \n");
    EXPECT_EQ(r.state.pages.longestPage, 1);
    EXPECT_EQ(r.state.pages.longestPageCount, 2);
    EXPECT_EQ(r.state.split.formfeedCount, 2);
}

TEST(PageAccounting, KeepsTheLengthOfEveryClosedPage) {
    // Each form feed stands at the start of the next page's first line and adds no line, so the
    // pages hold 55, 55, 58 and 40 lines.
    const Conversion r =
        convert(lines(55) + "\f" + lines(55) + "\f" + lines(58) + "\f" + lines(40) + "\f\n");
    EXPECT_EQ(r.state.pages.pageLengthCounts[55], 2);
    EXPECT_EQ(r.state.pages.pageLengthCounts[58], 1);
    EXPECT_EQ(r.state.pages.pageLengthCounts[40], 1);
    EXPECT_EQ(r.state.pages.longestPage, 58);
    EXPECT_EQ(r.state.pages.longestPageCount, 1);
}

// Annotations come before the line that raised them: page, then width. The
// form feed that begins the raw line stays as a blank column.
TEST(PageAccounting, WritesThePageNoteBeforeTheLineNotes) {
    const std::string wide(80, 'w');
    // The width is 82 because the page break and the blank of the form feed count as columns
    // before the 80 letters.
    const Conversion r = convert(lines(kMaxPageLines + 1) + "\f" + wide + "\n");
    EXPECT_SAME_BYTES(r.output, lines(kMaxPageLines + 1) +
                                    "#@# this page exceeds 58 lines: 59\n"
                                    "#@# next line is > 72 characters: 82\n\f " +
                                    wide + "\n");
}

}  // namespace
