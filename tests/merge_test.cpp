#include "convert/merge.h"

#include <gtest/gtest.h>

#include "support.h"

using namespace folio;

namespace {

/// The line image of every raw line of `input`. The splitter's warnings are
/// not looked at here.
std::vector<std::string> images(std::string_view input) {
    std::vector<std::string> out;
    ScanState state;
    ReadAheadBuffer buffer;
    ImageBuffer image;
    FragmentTable table;
    MemorySource source(input);
    Splitter splitter(buffer, table, source);
    for (RawLine line = splitter.next(state.split); line.status == RawLine::kLine;
         line = splitter.next(state.split)) {
        const LineImage merged = merge_fragments(line, image);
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
    EXPECT_EQ(images("\f\n" + full + "\n"), (std::vector<std::string>{"\f \n", full + "\n", "\n"}));
    const std::string pageStart = "\f" + full + "\n";
    EXPECT_EQ(images("a\f\n" + full + "\n").at(1), pageStart);
}

}  // namespace
