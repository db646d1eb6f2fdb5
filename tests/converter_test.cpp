// The converter as a library: findings handed to an observer, lines across
// the edges of the read-ahead, counters past 32 bits, two converters on two
// threads, and the reader and writer threads against the one thread.
#include "convert/converter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "convert/margin.h"
#include "convert/pages.h"
#include "convert/split.h"
#include "convert/worker_threads.h"
#include "support.h"

using namespace folio;

namespace {

/// A finding as a test writes it: kind, line, column, value.
struct Seen {
    FindingKind kind;
    int64_t line;
    int64_t column;
    int64_t value;
    bool operator==(const Seen& o) const {
        return kind == o.kind && line == o.line && column == o.column && value == o.value;
    }
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{kind " << static_cast<int>(s.kind) << ", line " << s.line << ", column "
              << s.column << ", value " << s.value << "}";
}

std::vector<Seen> findings_of(std::string_view input, ConvertSetup setup = {}) {
    setup.observe = true;
    std::vector<Seen> seen;
    for (const Finding& f : convert(input, setup).findings) {
        seen.push_back(
            {f.kind, f.line, f.column, f.kind == FindingKind::kPageLength ? f.page : f.value});
    }
    return seen;
}

struct FindingCase {
    const char* why;
    std::string in;
    std::vector<Seen> findings;
};

TEST(Findings, NameTheInputLineAndColumnOfEveryMark) {
    using K = FindingKind;
    const std::string margin = "       ";
    const FindingCase cases[] = {
        {"a clean document", margin + "Title\n" + margin + "text\n", {}},
        {"too wide",
         margin + "Title\n" + margin + std::string(73, 'w') + "\n",
         {{K::kWidth, 2, 80, 73}}},
        // At the first byte of the margin's text; the annotation names the last.
        {"text in the margin", margin + "Title\n\n   ab  text\n", {{K::kMargin, 3, 4, 5}}},
        {"an escape and a translation at their columns",
         "a\tb\x60\n",
         {{K::kEscapedByte, 1, 2, 0x09}, {K::kTranslatedByte, 1, 4, 0x60}}},
        {"an escape on a page-start line, the form feed a column",
         "a\f\n\f\x7f\n",
         {{K::kFormFeed, 1, 2, 2}, {K::kEscapedByte, 2, 2, 0x7f}}},
        {"an overstruck byte, at its byte in the pass that put it there",
         "ab\r  \xc4\n",
         {{K::kTranslatedByte, 1, 6, 0xc4}}},
        {"the pieces of a long line share its number",
         "x\n" + std::string(2100, 'y') + "\tz\n",
         {{K::kNoLinefeed, 2, 0, 0}, {K::kWidth, 2, 73, 2048}, {K::kEscapedByte, 2, 2101, 0x09}}},
        {"a page too long, at its 59th line, numbered",
         repeat("a\n", 60) + "\f\n",
         {{K::kPageLength, 59, 0, 1}}},
        {"the page, margin and width of one line, in order",
         repeat("a\n", 59) + "\f" + std::string(80, 'w') + "\n",
         {{K::kPageLength, 59, 0, 1}, {K::kWidth, 60, 72, 82}}},
        {"no linefeed at the end", "a\nb", {{K::kNoLinefeed, 2, 0, 1}}},
        // A line of margin bytes alone, once the margin is learnt, loses
        // them all and has no finding; before, or at a page start, it is
        // written whole with its line number.
        {"a line number alone before the margin is learnt",
         "  12   \n" + margin + "Title\n",
         {{K::kLineNumber, 1, 3, 0}}},
        {"line numbers alone once the margin is learnt",
         margin + "Title\n  12   \n     12\n  3\n" + margin + "text\n",
         {}},
        {"a line number alone at a page start",
         margin + "Title\n\f  12   \n" + margin + "text\n",
         {{K::kLineNumber, 2, 4, 1}}},
    };
    for (const FindingCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(findings_of(c.in), c.findings);
    }
}

// The options of a run that folio never sets: a margin given, and strikes
// drawn with backspaces. The documents mix lines of the route of plain lines
// with lines that take the general route (a tab, a backspace, a form feed
// after the first byte); the build that sends every line the general way
// runs them too.

struct OptionCase {
    const char* why;
    int64_t margin;
    bool backspaces;
    std::string in;
    std::string out;
};

TEST(RunOptions, AGivenMarginIsRemovedOnBothRoutesAndNoneIsLearnt) {
    const OptionCase cases[] = {
        {"narrower than the first text line teaches", 2, false, "    a\n  \tb\n    c\n",
         "  a\n#@09#b\n  c\n"},
        {"wider: the first text line is kept whole", 3, false, "3.  Head\n   3.1.  Sub\n   \tx\n",
         "#@# next line has nonblanks in left margin in column: 2\n3.  Head\n3.1.  Sub\n#@09#x\n"},
        {"0 removes nothing", 0, false, "   a\n\tb\n   c\n", "   a\n#@09#b\n   c\n"},
        {"wider than a line of blanks and digits", 10, false, "   12\n          x\n  \t\n",
         "\nx\n#@# next line has nonblanks in left margin in column: 7\n  #@09#\n"},
        {"a line that starts a page keeps it", 3, false, "   a\f\n   x\n\f   y\n   z\n",
         "a \n\f   x\n\f    y\nz\n"},
        {"with backspaces, on the merged line", 3, true, "   N\bNo\n  _\bx\n",
         "No\n#@# next line has nonblanks in left margin in column: 3\n  x\n"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.why);
        ConvertSetup setup;
        setup.margin = c.margin;
        setup.backspaces = c.backspaces;
        const Conversion r = convert(c.in, setup);
        EXPECT_EQ(r.output, c.out);
        EXPECT_EQ(r.state.checks.leftMargin, c.margin);
    }
    // No text taught the margin, so a line of margin bytes alone may be the
    // longest line yet; it is measured as any other.
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "as in folio");
        ConvertSetup setup;
        setup.margin = 10;
        setup.watchLines = watched;
        const Conversion r = convert("ab\n" + std::string(9, ' ') + "\n\n", setup);
        EXPECT_EQ(r.output, "#@# next line has nonblanks in left margin in column: 2\nab\n\n\n");
        EXPECT_EQ(r.state.split.maxRawLen, 10);
        EXPECT_EQ(r.state.split.maxFragmentLen, 9);
    }
}

TEST(RunOptions, BackspacedStrikesMergeOnTheGeneralRoute) {
    const OptionCase cases[] = {
        {"bold and underline", -1, true, "  N\bNA\bAM\bME\bE\n  _\bf_\bi_\bl_\be\n",
         "NAME\nfile\n"},
        {"strikes and passes in one line", -1, true, "a\b_b\r__c\n", "abc\n"},
        {"the margin learnt on the merged line", -1, true, "  \b\bab\n  c\n", "ab\n  c\n"},
        {"a page-start line", -1, true, "x\f\nB\bBig\n", "x \n\fBig\n"},
        {"without the option, escapes", -1, false, "a\bb\n", "a#@08#b\n"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.why);
        ConvertSetup setup;
        setup.backspaces = c.backspaces;
        EXPECT_EQ(convert(c.in, setup).output, c.out);
    }
    ConvertSetup on;
    on.backspaces = true;
    const Conversion bold = convert(repeat("B\bB", kMaxFragments + 10) + "\t\n", on);
    EXPECT_EQ(bold.output, std::string(kMaxFragments + 10, 'B') + "#@09#\n");
    EXPECT_EQ(bold.state.chars.badCharCount, 1);
    EXPECT_EQ(bold.state.split.maxFragments, 1);
}

// A byte's column is its byte in the input line, the strikes before it
// counted; its printed column counts the merged line.
TEST(RunOptions, FindingsOfBackspacedLinesAtTheirBytes) {
    using K = FindingKind;
    ConvertSetup on;
    on.backspaces = true;
    EXPECT_EQ(
        findings_of("   N\bNa\tb`\n", on),
        (std::vector<Seen>{{K::kEscapedByte, 1, 8, 0x09}, {K::kTranslatedByte, 1, 10, 0x60}}));
    on.observe = true;
    const std::vector<Finding> struck = convert("   N\bNa\tb`\n   _\bx_\b \x01\n", on).findings;
    ASSERT_EQ(struck.size(), 4u);
    EXPECT_EQ(struck[0].printedColumn, 6);
    EXPECT_EQ(struck[1].printedColumn, 8);
    // An underscore that a blank struck over leaves standing: an underline
    // where the text has no character, at the underscore.
    EXPECT_EQ(struck[2].kind, K::kUnderlineBlank);
    EXPECT_EQ(struck[2].column, 7);
    EXPECT_EQ(struck[2].printedColumn, 5);
    EXPECT_EQ(struck[3].column, 10);
    EXPECT_EQ(struck[3].printedColumn, 6);
    EXPECT_EQ(findings_of("   N\bNa\tb`\n"),
              (std::vector<Seen>{{K::kEscapedByte, 1, 5, 0x08},
                                 {K::kEscapedByte, 1, 8, 0x09},
                                 {K::kTranslatedByte, 1, 10, 0x60}}));
}

/// Whether the byte at `column` of input line `line` is the one that
/// finding `f` is about.
bool names_its_byte(std::string_view input, const Finding& f) {
    size_t start = 0;
    for (int64_t l = 1; l < f.line; ++l) start = input.find('\n', start) + 1;
    const size_t at = start + static_cast<size_t>(f.column) - 1;
    if (at >= input.size()) return false;
    const unsigned char c = static_cast<unsigned char>(input[at]);
    const bool digit = c >= '0' && c <= '9';
    switch (f.kind) {
        case FindingKind::kEscapedByte:
        case FindingKind::kTranslatedByte:
        case FindingKind::kNonAscii:
            return c == f.value;
        case FindingKind::kMargin:
            return c != ' ' && !digit;
        case FindingKind::kMarginDigits:
            return c == f.to;
        case FindingKind::kLineNumber:
            return digit;
        case FindingKind::kUnderlineBlank:
            return c == '_';
        case FindingKind::kFormFeed:
            return c == '\f';
        default:
            return true;
    }
}

struct ColumnCase {
    const char* why;
    std::string in;
    FindingKind kind;  ///< the finding looked at, the last of its kind
    int64_t line;
    int64_t column;  ///< the byte of the input line, from 1
    int64_t printed;
};

// Columns are bytes of the input line, which an editor opens, whichever
// pass put the byte into the printed line; every finding with a column
// names its own byte there.
TEST(Findings, ColumnsAreTheBytesOfTheInputLine) {
    using K = FindingKind;
    const ColumnCase cases[] = {
        {"an overstruck byte, in its pass", "ab\r  \xc4\n", K::kTranslatedByte, 1, 6, 3},
        {"after a tab, one byte", "   a\tb`\n", K::kTranslatedByte, 1, 7, 7},
        {"a form feed inside a line", "   a\fb\x01\n   next\n", K::kFormFeed, 1, 5, 5},
        {"a form feed whose page break is lost", "\fA\fB\n", K::kFormFeed, 1, 3, 3},
        {"a byte after a form feed inside its line", "   a\fb\x01\n", K::kEscapedByte, 1, 7, 7},
        {"the first byte of text in the margin", "   Title\nab  text\n", K::kMargin, 2, 1, 1},
        {"a byte past 2048", "   " + std::string(2100, 'a') + "\x7f\n", K::kEscapedByte, 1, 2104,
         56},
        {"the width in a later piece", "   Title\n" + std::string(2048 + 80, 'w') + "\n", K::kWidth,
         2, 2048 + 73, 73},
        {"a line that begins a page", "\fa\x01\n", K::kEscapedByte, 1, 3, 3},
        {"the width of a line that begins a page", "\f" + std::string(80, 'w') + "\n", K::kWidth, 1,
         72, 72},
        {"an underline over a blank, in its pass", "   MUST NOT\r   ________\n", K::kUnderlineBlank,
         1, 20, 8},
        {"a digit that the margin takes, in a bold line", "   Title\n  1. Bold\r  1. Bold\n",
         K::kMarginDigits, 2, 3, 3},
        {"a number on a line that begins a page", "   Title\n\f 12 text\n", K::kLineNumber, 2, 3,
         3},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.why);
        ConvertSetup setup;
        setup.observe = true;
        const std::vector<Finding> all = convert(c.in, setup).findings;
        const auto f = std::find_if(all.rbegin(), all.rend(),
                                    [&c](const Finding& x) { return x.kind == c.kind; });
        ASSERT_NE(f, all.rend());
        EXPECT_EQ(f->line, c.line);
        EXPECT_EQ(f->column, c.column);
        EXPECT_EQ(f->printedColumn, c.printed);
        for (const Finding& x : all) {
            if (x.column != 0) {
                EXPECT_TRUE(names_its_byte(c.in, x)) << static_cast<int>(x.kind);
            }
        }
    }
}

// An observer that does not watch the lines, as folio's, is told of the
// annotations and of the lines without linefeed, with no column but a byte
// of the input line: the column that the margin's annotation names, here in
// an overstruck line, is its value. The bytes are findings of the lines.
TEST(Findings, UnwatchedNameNoColumnButAnInputByte) {
    using K = FindingKind;
    ConvertSetup setup;
    setup.watchLines = false;
    const std::string in = "   Title\nab\r  cd text\t`\n   " + std::string(73, 'w') + "\n   end";
    EXPECT_EQ(findings_of(in, setup),
              (std::vector<Seen>{
                  {K::kMargin, 2, 0, 3}, {K::kWidth, 3, 0, 73}, {K::kNoLinefeed, 4, 0, 1}}));
}

// A caller may give any margin: the widest a line can be and the widest of
// all find the number of a line that starts a page alike.
TEST(Findings, TheWidestMarginsFindALineNumber) {
    for (const int64_t margin : {int64_t{kRawWindow}, INT64_MAX}) {
        SCOPED_TRACE(margin);
        ConvertSetup setup;
        setup.observe = true;
        setup.margin = margin;
        const std::vector<Finding> all = convert("\f  12 hello\n", setup).findings;
        const auto number = std::find_if(all.begin(), all.end(), [](const Finding& f) {
            return f.kind == FindingKind::kLineNumber;
        });
        ASSERT_NE(number, all.end());
        EXPECT_EQ(number->column, 4);
    }
}

TEST(Findings, GiveTheLastPageThatNoBreakCloses) {
    const Conversion r = convert("a\f\n" + repeat("b\n", 70));
    const PageEnd last = last_page(r.state.pages);
    EXPECT_TRUE(last.tooLong);
    EXPECT_EQ(last.lines, 70);
    EXPECT_EQ(last.number, 2);
    EXPECT_EQ(last.overflowLine, 60);  // the page's 59th line
    EXPECT_FALSE(last_page(convert(repeat("b\n", 58)).state.pages).tooLong);
}

/// `count` lines that fill exactly `bytes` bytes and convert to `text`
/// lines: a margin of 7 and letters.
std::string filler(size_t bytes, std::string& converted) {
    std::string in = "       Title\n";
    converted = "Title\n";
    const std::string line = "       filler line of the document\n";
    // Each filler line leaves room for the last line's margin and LF.
    while (in.size() + line.size() + 8 <= bytes) {
        in += line;
        converted += "filler line of the document\n";
    }
    const size_t rest = bytes - in.size() - 8;
    in += "       " + std::string(rest, 'p') + "\n";
    converted += std::string(rest, 'p') + "\n";
    return in;
}

struct EdgeCase {
    const char* why;
    std::string line;
    std::string out;
};

// Lines of passes merge as they are found on the route of plain lines: a
// pass that changes nothing is passed over, one that shows itself in every
// column is the image, and the image is made only when a pass changes it;
// the build that sends every line the general way must give the same
// images. Without an observer, as in folio, and with one that watches the
// lines, as folio-check's, whose route keeps the passes too.
std::string converted_unwatched(std::string_view input) {
    std::string output;
    Converter converter;
    MemorySource source(input);
    MemorySink sink(output);
    const RunResult r = converter.convert(source, sink, ConvertOptions{});
    EXPECT_EQ(r.error, RunResult::kNone);
    return output;
}

TEST(OverstruckLines, MergeTheSameOnBothRoutes) {
    const EdgeCase cases[] = {
        {"the same word 50 times", repeat("ab\r", kMaxFragments - 1) + "ab\n", "ab\n"},
        {"a longer pass past a settled word", "ab\rab\rabcd\n", "abcd\n"},
        {"a longer pass reaches blanks", "ab\rxyzw\rab\n", "abzw\n"},
        {"a blank in the first pass is filled later", "a c\rab\rxyz\n", "abc\n"},
        {"an underscore in the first pass gives way", "a_\rab\rab\n", "ab\n"},
        {"a pass repeating the first, blanks and all", "a b_\ra b\rxyzw\n", "aybw\n"},
        {"a pass as long as the first, not the same", "a  _\raxyz\n", "axyz\n"},
        {"bold and underlined with a margin",
         "   bold words here\r   bold words here\r   ____ _____ ____\n", "   bold words here\n"},
        {"empty passes", "ab\r\r\rab\r\n", "ab\n"},
        {"short passes after repeats change nothing", "abc\rabc\rabc\rab\rx\n", "abc\n"},
        {"a pass past the settled columns after repeats", "ab c\rab c\rab c\r  X \n", "abXc\n"},
        {"many short passes, then one past the settled columns",
         "ab c\r" + repeat("ab\r", 5) + "  X \r" + repeat("ab\r", 3) + "ab\n", "abXc\n"},
        {"a longer pass after repeats, then repeats and a pass past its settled columns",
         "ab\rab\rab\rabc_\rab\rab\r   X\n", "abcX\n"},
        {"underscores wider than a block past a word", "ab\r" + std::string(18, '_') + "\n",
         "ab" + std::string(16, '_') + "\n"},
        {"a first pass wider than a block",
         "0123456789abcdefgh ij\r" + repeat("0123456789abcdefgh\r", 3) + std::string(18, ' ') +
             "XY\n",
         "0123456789abcdefghXij\n"},
        {"an underline after the text, under its letters", "   MUST go\r   ____\n", "   MUST go\n"},
        {"an underline before the text, under its letters", "   ____\r   MUST go\n",
         "   MUST go\n"},
        {"an underline after the text, over a blank", "   MUST NOT\r   ________\n",
         "   MUST_NOT\n"},
        {"an underline before the text, over a blank", "   ________\r   MUST NOT\n",
         "   MUST_NOT\n"},
        {"an underline before shorter text, past its end", "   _____\r   MUST\n", "   MUST_\n"},
        {"an underline wider than a block before the text",
         std::string(20, '_') + "\r" + std::string(18, 'a') + " b\r" + std::string(20, ' ') + "c\n",
         std::string(18, 'a') + "_bc\n"},
        {"a pass after text that took the underline's place", "  __ \r  ab \r    c\n", "  abc\n"},
        {"a pass over a blank after an underline under letters", "ab cd\r__\r  X\n", "abXcd\n"},
    };
    for (const EdgeCase& c : cases) {
        // The route takes lines whose window is read whole.
        const std::string tail = repeat("y\n", kRawWindow);
        const std::string in = "x\n" + c.line + c.line + tail;
        const std::string out = "x\n" + c.out + c.out + tail;
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(converted_unwatched(in) == out);
        EXPECT_TRUE(convert(in).output == out) << "watched";
    }
}

const Converter::Reading kBothReadings[] = {Converter::Reading::kOwnThread,
                                            Converter::Reading::kReaderThread};

const char* reading_name(Converter::Reading reading) {
    return reading == Converter::Reading::kOwnThread ? "read by the run" : "read ahead";
}

// A line may begin just before the point where the read-ahead must be
// refilled for its window, or run across the end of a piece read: the first,
// which the run reads, or one that the reader thread reads into its buffer
// or the run's, in turn. It converts as anywhere else, read ahead or not.
TEST(ReadAhead, ConvertsLinesAcrossItsEdges) {
    const std::string wide(2100, 'w');
    const EdgeCase cases[] = {
        {"a plain line", "       plain line across the edge\n", "plain line across the edge\n"},
        {"an overstruck line", "       bold\r       bold\r       ____\n", "bold\n"},
        {"a line longer than the window", "       " + wide + "\n",
         "#@# next line is > 72 characters: 2041\n" + std::string(2041, 'w') +
             "\n#@# next line has nonblanks in left margin in column: 7\n" + std::string(59, 'w') +
             "\n"},
    };
    for (const int edge : {kReadAhead - kRawWindow, kReadAhead, 2 * kReadAhead - kRawWindow,
                           2 * kReadAhead, 3 * kReadAhead}) {
        for (const int before : {1, 5, 16, 64}) {
            for (const EdgeCase& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << c.why << ", " << before << " bytes before " << edge);
                std::string expected;
                const std::string in =
                    filler(static_cast<size_t>(edge - before), expected) + c.line + "       end\n";
                // Watched as folio-check watches lines, and as folio runs.
                for (const bool watched : {true, false}) {
                    for (const Converter::Reading reading : kBothReadings) {
                        ConvertSetup setup;
                        setup.watchLines = watched;
                        setup.reading = reading;
                        const Conversion r = convert(in, setup);
                        EXPECT_TRUE(r.output == expected + c.out + "end\n")
                            << watched << ", " << reading_name(reading);
                        EXPECT_EQ(r.error, RunResult::kNone);
                    }
                }
            }
        }
    }
}

// Counters hold more than 32 bits, and every figure is printed whole.
TEST(Counters, GoPastThirtyTwoBits) {
    ScanState s;
    s.split.lineCount = (int64_t{1} << 31) - 1;
    ReadAheadBuffer buffer;
    FragmentTable table;
    MemorySource source("a\n");
    Splitter splitter(buffer, table, source);
    EXPECT_EQ(splitter.next(s.split).lineNumber, int64_t{1} << 31);

    CheckFigures f;
    f.longLineCount = (int64_t{1} << 32) - 1;
    LineCheck check;
    check_width(f, 80, check);
    EXPECT_EQ(f.longLineCount, int64_t{1} << 32);

    s.pages.pageLines = (int64_t{1} << 32) + 1;
    const PageEnd page = close_page(s.pages);
    EXPECT_TRUE(page.tooLong);
    EXPECT_EQ(s.pages.longestPage, (int64_t{1} << 32) + 1);
    EXPECT_EQ(s.pages.longPageCount, 1);
}

// A stream of the C library serves as the input and the output as well as
// memory does.
TEST(Converter, ConvertsBetweenStreams) {
    const std::string doc = "       Title\r       _____\n" + repeat("       text\t\n", 3) + "\f\n";
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(doc.data(), 1, doc.size(), in);
    std::rewind(in);
    StreamSource source(in);
    StreamSink sink(out);
    Converter converter;
    const RunResult r = converter.convert(source, sink, ConvertOptions{});
    EXPECT_EQ(r.error, RunResult::kNone);
    EXPECT_SAME_BYTES(read_all(out), convert(doc).output);
    std::fclose(in);
    std::fclose(out);
}

// Two converters share nothing: converting on two threads at once gives what
// converting alone gives. Run under ThreadSanitizer in CI.
TEST(Converter, ConvertsOnTwoThreadsAtOnce) {
    std::string doc;
    for (int page = 0; page < 30; ++page) {
        doc += "  12   Heading\r  12   Heading\r       _______\n";
        doc += repeat("       text with a \t tab and a \x60grave\n", 60);
        doc += "   ab  " + std::string(100, 'w') + "\n\f";
    }
    const Conversion alone = convert(doc, true);
    Conversion results[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t) {
        threads[t] = std::thread([&doc, &results, t] {
            ConvertSetup setup;
            setup.pageLengths = true;
            setup.observe = true;
            for (int i = 0; i < 5; ++i) results[t] = convert(doc, setup);
        });
    }
    for (std::thread& t : threads) t.join();
    for (const Conversion& r : results) {
        EXPECT_TRUE(r.output == alone.output);
        EXPECT_EQ(r.state.chars.badCharCount, alone.state.chars.badCharCount);
        // And the form feed that ends the document, a last line without LF.
        // And the line numbers that the lines starting a page keep, and the
        // number of the line that teaches the margin.
        EXPECT_EQ(r.findings.size(), 30u * 60 * 2 + 30 * 2 + 30 + 1 + 29 + 1);
    }
}

}  // namespace

namespace {

/// A document of every kind of line, `buffers` output buffers long: plain,
/// overstruck, cut at the window without LF, with text in the margin, too
/// wide, with bytes to escape and translate, and pages of every length.
std::string every_kind_of_line(size_t buffers) {
    std::string doc;
    for (int page = 0; doc.size() < buffers * kOutputBufferSize; ++page) {
        doc += "  12   Heading\r  12   Heading\r       _______\n";
        doc += repeat("       text with a \t tab and a \x60grave\n\n", 20 + page % 50);
        doc += "   ab  " + std::string(100, 'w') + "\n";
        doc += "       \xff\x01 escaped\n" + std::string(3000, 'c') + "\n\f";
    }
    return doc;
}

/// Expects run `two` to have ended as run `one`: the same bytes, the same
/// error at the same line, the same findings and the same warnings; with
/// `figures`, the same input lines and pages counted.
void expect_same_end(const Conversion& two, const Conversion& one, bool figures) {
    EXPECT_SAME_BYTES(two.output, one.output);
    EXPECT_EQ(two.error, one.error);
    EXPECT_EQ(two.errorLine, one.errorLine);
    EXPECT_EQ(two.printed, one.printed);
    ASSERT_EQ(two.findings.size(), one.findings.size());
    for (size_t i = 0; i < one.findings.size(); ++i) {
        const Finding& a = one.findings[i];
        const Finding& b = two.findings[i];
        EXPECT_TRUE(a.kind == b.kind && a.line == b.line && a.column == b.column &&
                    a.value == b.value && a.runLine == b.runLine)
            << "finding " << i;
    }
    if (figures) {
        EXPECT_EQ(two.inputLines, one.inputLines);
        EXPECT_EQ(two.state.pages.closedPages, one.state.pages.closedPages);
        EXPECT_EQ(two.state.split.lineCount, one.state.split.lineCount);
    }
}

// The writer thread ends every run as the one thread does: a write failing
// in the first, a middle or the last buffer, at a buffer's edge or not, and
// a 50th CR or a read failure after it or alone, give the same bytes, the
// same error at the same line, the same findings and the same warnings. Run
// under ThreadSanitizer in CI.
TEST(WriterThread, EndsEveryRunAsTheOneThreadDoes) {
    const std::string doc = every_kind_of_line(3);
    const size_t capacities[] = {0,
                                 1,
                                 kOutputBufferSize - 1,
                                 kOutputBufferSize,
                                 kOutputBufferSize + 1,
                                 5 * kOutputBufferSize / 2,
                                 doc.size() - 1,
                                 size_t(-1)};
    struct Ending {
        const char* name;
        std::string tail;
        bool readFails;
    };
    const Ending endings[] = {
        {"the end", "last line without LF", false},
        {"a 50th CR", repeat("x\r", kMaxFragments) + "x\nnever\n", false},
        {"a read failure", "", true},
    };
    for (const Ending& ending : endings) {
        for (const size_t capacity : capacities) {
            SCOPED_TRACE(std::string(ending.name) + ", capacity " + std::to_string(capacity));
            ConvertSetup setup;
            setup.observe = true;
            setup.pageLengths = true;
            setup.readFails = ending.readFails;
            setup.outputCapacity = capacity;
            setup.writing = Converter::Writing::kOwnThread;
            const Conversion one = convert(doc + ending.tail, setup);
            setup.writing = Converter::Writing::kWriterThread;
            const Conversion two = convert(doc + ending.tail, setup);
            expect_same_end(two, one, one.error != RunResult::kWriteFailed);
        }
    }
}

// The reader thread ends every run as the run reading itself does: the
// input ending in the first piece, at a piece's edge, a byte past it or
// within a later piece; a read failing there; a 50th CR in the first piece,
// met while the next is read, or in a later one; a write failing while a
// piece is read. Each is run with the output written by the run and by the
// writer thread. Run under ThreadSanitizer in CI.
TEST(ReaderThread, EndsEveryRunAsTheOneThreadDoes) {
    const std::string doc = every_kind_of_line(3 * kReadAhead / kOutputBufferSize + 1);
    const std::string crs50 = repeat("x\r", kMaxFragments) + "x\nnever\n";
    const size_t piece = kReadAhead;
    ASSERT_GT(doc.size(), 3 * piece);
    struct Ending {
        const char* name;
        std::string input;
        bool readFails;
        size_t capacity;
    };
    const Ending endings[] = {
        {"the end in the first piece", doc.substr(0, piece / 2), false, size_t(-1)},
        {"the end at the first piece's edge", doc.substr(0, piece), false, size_t(-1)},
        {"the end a byte past it", doc.substr(0, piece + 1), false, size_t(-1)},
        {"the end at the second piece's edge", doc.substr(0, 2 * piece), false, size_t(-1)},
        {"the end in a later piece", doc + "last line without LF", false, size_t(-1)},
        {"a read failure at the first piece's edge", doc.substr(0, piece), true, size_t(-1)},
        {"a read failure at the third piece's edge", doc.substr(0, 3 * piece), true, size_t(-1)},
        {"a read failure in a later piece", doc, true, size_t(-1)},
        {"a 50th CR in the first piece", "       keep\n" + crs50 + doc, false, size_t(-1)},
        {"a 50th CR in a later piece", doc + crs50 + doc, false, size_t(-1)},
        {"a write failure at once", doc, false, 0},
        {"a write failure in the second buffer", doc, false, 3 * kOutputBufferSize / 2},
    };
    for (const Ending& ending : endings) {
        for (const Converter::Writing writing :
             {Converter::Writing::kOwnThread, Converter::Writing::kWriterThread}) {
            SCOPED_TRACE(testing::Message() << ending.name
                                            << (writing == Converter::Writing::kOwnThread
                                                    ? ", written by the run"
                                                    : ", written by the writer thread"));
            ConvertSetup setup;
            setup.observe = true;
            setup.pageLengths = true;
            setup.readFails = ending.readFails;
            setup.outputCapacity = ending.capacity;
            setup.writing = writing;
            setup.reading = Converter::Reading::kOwnThread;
            const Conversion one = convert(ending.input, setup);
            setup.reading = Converter::Reading::kReaderThread;
            const Conversion two = convert(ending.input, setup);
            // A failed write that the writer thread met is learnt a buffer late.
            expect_same_end(
                two, one,
                one.error != RunResult::kWriteFailed || writing == Converter::Writing::kOwnThread);
        }
    }
}

/// Converts the file open at `fd` through an FdSource given `size`, read by
/// the run or ahead; the output, with what the run gave back.
std::string convert_fd(int fd, int64_t size, Converter::Reading reading, RunResult& result) {
    std::string output;
    FdSource source(fd, size);
    MemorySink sink(output);
    Converter converter(Converter::kDefaultWriting, reading);
    result = converter.convert(source, sink, ConvertOptions{});
    return output;
}

// A regular file is read ahead to its end, whatever size it was opened with
// (0, as files of /proc give, one too few or too many), and ends where it
// ends: at a piece's edge, a byte past it, or within a later piece.
TEST(ReaderThread, ReadsARegularFileToItsEnd) {
    TempDir dir;
    const std::string doc = every_kind_of_line(2 * kReadAhead / kOutputBufferSize + 1);
    const fs::path file = dir.path() / "in.txt";
    for (const size_t size :
         {size_t(kReadAhead), size_t(kReadAhead) + 1, size_t(2 * kReadAhead), doc.size()}) {
        const std::string bytes = doc.substr(0, size);
        write_file(file, bytes);
        ConvertSetup setup;
        setup.reading = Converter::Reading::kOwnThread;
        const Conversion expected = convert(bytes, setup);
        const int64_t n = static_cast<int64_t>(size);
        for (const int64_t given : {n, int64_t(0), n - 1, n + 1, int64_t(-1)}) {
            for (const Converter::Reading reading : kBothReadings) {
                SCOPED_TRACE(testing::Message() << size << " bytes opened as " << given << ", "
                                                << reading_name(reading));
                const int fd = open(file.c_str(), O_RDONLY);
                ASSERT_GE(fd, 0);
                RunResult r;
                const std::string out = convert_fd(fd, given, reading, r);
                close(fd);
                EXPECT_EQ(r.error, RunResult::kNone);
                EXPECT_SAME_BYTES(out, expected.output);
                EXPECT_EQ(r.inputLines, expected.inputLines);
            }
        }
    }
}

// A pipe, as standard input or a FIFO is, is read no further than the run
// needs: a run that a 50th CR ends in the first piece has read that piece
// alone, and returns while the pipe is still open, whoever reads.
TEST(ReaderThread, ReadsAPipeNoFurtherThanTheRunNeeds) {
    const std::string first = "       keep\n" + repeat("x\r", kMaxFragments) + "x\n";
    const std::string after(4096, 'b');
    const std::string input = first + std::string(kReadAhead - first.size(), 'a') + after;
    for (const Converter::Reading reading : kBothReadings) {
        SCOPED_TRACE(reading_name(reading));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::mutex mutex;
        std::condition_variable done;
        bool returned = false;
        // The pipe stays open until the run has returned, or for ten seconds
        // at most where a run would wait for more.
        std::thread writer([&] {
            for (size_t at = 0; at < input.size();) {
                const ssize_t n = write(fds[1], input.data() + at, input.size() - at);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
            }
            std::unique_lock<std::mutex> lock(mutex);
            done.wait_for(lock, std::chrono::seconds(10), [&] { return returned; });
            close(fds[1]);
        });
        RunResult r;
        const std::string out = convert_fd(fds[0], -1, reading, r);
        std::string rest(after.size(), '\0');
        size_t got = 0;
        while (got < rest.size()) {
            const ssize_t n = read(fds[0], &rest[got], rest.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            returned = true;
        }
        done.notify_one();
        writer.join();
        close(fds[0]);
        EXPECT_EQ(r.error, RunResult::kTooManyFragments);
        EXPECT_EQ(r.errorLine, 2);
        EXPECT_EQ(out, "keep\n");
        EXPECT_EQ(rest.substr(0, got), after);
    }
}

/// Pauses on every fourth call once the run streams, far longer than a
/// waiting thread spins and than a piece takes to convert, so that the other
/// side of the run gives up spinning and sleeps.
void pause_now_and_then(int& calls) {
    if (++calls > kHandOversBeforeSpinning && calls % 4 == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

/// Memory read or written with such pauses.
class PausingSource : public ByteSource {
  public:
    explicit PausingSource(std::string_view bytes) : bytes_(bytes) {}
    Got read(unsigned char* to, size_t wanted) override {
        pause_now_and_then(calls_);
        return bytes_.read(to, wanted);
    }
    bool reads_ahead() const override { return true; }

  private:
    MemorySource bytes_;
    int calls_ = 0;
};
class PausingSink : public ByteSink {
  public:
    explicit PausingSink(std::string& bytes) : bytes_(bytes) {}
    bool write(const unsigned char* bytes, size_t size) override {
        pause_now_and_then(calls_);
        return bytes_.write(bytes, size);
    }

  private:
    MemorySink bytes_;
    int calls_ = 0;
};

// A run long enough to stream, whose reader and writer threads spin before
// they sleep, converts as one whose threads only sleep and as the one thread
// does: with a source and a sink that keep up, so that the spinning thread
// finds the other side ready, and with a source or a sink that pauses now
// and then, so that it gives up and sleeps until woken. Run under
// ThreadSanitizer in CI.
TEST(WaitingThreads, ConvertAsThreadsThatOnlySleep) {
    const std::string doc =
        every_kind_of_line((kHandOversBeforeSpinning + 8) * kReadAhead / kOutputBufferSize);
    ConvertSetup alone;
    alone.writing = Converter::Writing::kOwnThread;
    alone.reading = Converter::Reading::kOwnThread;
    const std::string expected = convert(doc, alone).output;
    enum Pausing { kNeither, kSource, kSink };
    for (const Converter::Waiting waiting :
         {Converter::Waiting::kSleep, Converter::Waiting::kSpinFirst}) {
        for (const Pausing pausing : {kNeither, kSource, kSink}) {
            SCOPED_TRACE(testing::Message()
                         << (waiting == Converter::Waiting::kSleep ? "sleeping" : "spinning first")
                         << ", pausing " << (pausing == kSource ? "source" : "")
                         << (pausing == kSink ? "sink" : "")
                         << (pausing == kNeither ? "none" : ""));
            Converter converter(Converter::Writing::kWriterThread,
                                Converter::Reading::kReaderThread, waiting);
            std::string output;
            PausingSource pausingSource(doc);
            PausingSink pausingSink(output);
            MemorySource source(doc);
            MemorySink sink(output);
            const RunResult r = converter.convert(
                pausing == kSource ? static_cast<ByteSource&>(pausingSource) : source,
                pausing == kSink ? static_cast<ByteSink&>(pausingSink) : sink, ConvertOptions{});
            EXPECT_EQ(r.error, RunResult::kNone);
            EXPECT_SAME_BYTES(output, expected);
        }
    }
}

}  // namespace
