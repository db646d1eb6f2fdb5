/*
 * Feeds byte strings through Splitter and compares the raw lines, fragments, counters and warnings
 * with written-out expectations. split_all drives each run: it calls next until the status is no
 * longer kLine, copies the fragments into strings and rebuilds the warning text from the line's
 * flags. The ScanState returned beside them holds the splitter's running counts and maxima. The
 * tests concentrate on the edges: the 2048-byte limit of a piece, CR and FF in last place, and
 * bytes carried over between lines.
 */
#include "convert/split.h"

#include <gtest/gtest.h>

#include "support.h"

using namespace folio;

namespace {

using Lines = std::vector<std::vector<std::string>>;

struct Split {
    Lines lines;  // the used fragment entries of each raw line
    ScanState state;
    std::string printed;
};

Split split_all(std::string_view input) {
    Split s;
    ReadAheadBuffer buffer;
    FragmentTable table;
    MemorySource source(input);
    Splitter splitter(buffer, table, source);
    for (RawLine line = splitter.next(s.state.split); line.status == RawLine::kLine;
         line = splitter.next(s.state.split)) {
        // The bytes are copied out before the next call to next, so the comparison does not depend
        // on how long the storage behind f.start keeps them.
        std::vector<std::string> fragments;
        for (int i = 0; i < line.fragmentCount; ++i) {
            const Fragment& f = line.fragments[i];
            // An empty last fragment, after a CR that ends the data, never starts.
            fragments.emplace_back(f.start == nullptr ? "" : reinterpret_cast<const char*>(f.start),
                                   static_cast<size_t>(f.len));
        }
        s.lines.push_back(fragments);
        // A line cut at 2048 bytes has no linefeed and so counts as a warning too, unless its last
        // byte was a form feed.
        if (!line.endedByLF && !line.formFeedLast) {
            s.printed += "Warning no linefeed - line '" + std::to_string(line.lineNumber) +
                         "' in 'in.txt'\n";
        }
    }
    return s;
}

std::string x(size_t n) { return std::string(n, 'x'); }

std::string warning(int line) {
    return "Warning no linefeed - line '" + std::to_string(line) + "' in 'in.txt'\n";
}

struct SplitCase {
    const char* why;
    std::string in;
    Lines lines;
    int maxRawLen;
    int maxFragments;
    int formfeeds;
    std::string printed;
};

TEST(Splitter, CutsRawLinesAndFragmentsAtTheirEdges) {
    const std::string crs49 = repeat("a\r", 49) + "a\n";
    const SplitCase cases[] = {
        {"empty input", "", {}, 0, 0, 0, ""},
        {"one line", "abc\n", {{"abc"}}, 4, 1, 0, ""},
        {"empty lines", "\n\n", {{""}, {""}}, 1, 1, 0, ""},
        {"an overstrike pass", "abc\r___\n", {{"abc", "___"}}, 8, 2, 0, ""},
        {"CR right before LF", "abc\r\n", {{"abc", ""}}, 5, 2, 0, ""},
        {"CR as the last byte", "abc\r", {{"abc", ""}}, 4, 2, 0, warning(1)},
        {"no LF at the end", "ab\ncd", {{"ab"}, {"cd"}}, 3, 1, 0, warning(2)},
        {"form feeds are blanked", "a\fb\f\n", {{"a b "}}, 5, 1, 2, ""},
        {"FF as the last byte warns not", "a\n\f", {{"a"}, {" "}}, 2, 1, 1, ""},
        {"2047 bytes", x(2047) + "\n", {{x(2047)}}, 2048, 1, 0, ""},
        {"2048 bytes before LF", x(2048) + "\n", {{x(2048)}, {""}}, 2048, 1, 0, warning(1)},
        {"2049 bytes", x(2049) + "\n", {{x(2048)}, {"x"}}, 2048, 1, 0, warning(1)},
        {"3000 bytes", x(3000) + "\n", {{x(2048)}, {x(952)}}, 2048, 1, 0, warning(1)},
        {"a piece ending in FF", x(2047) + "\fy\n", {{x(2047) + " "}, {"y"}}, 2048, 1, 1, ""},
        {"49 CRs", crs49, {std::vector<std::string>(50, "a")}, 100, 50, 0, ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.why);
        const Split s = split_all(c.in);
        EXPECT_EQ(s.lines, c.lines);
        EXPECT_EQ(s.state.split.lineCount, static_cast<int>(c.lines.size()));
        EXPECT_EQ(s.state.split.maxRawLen, c.maxRawLen);
        EXPECT_EQ(s.state.split.maxFragments, c.maxFragments);
        EXPECT_EQ(s.state.split.formfeedCount, c.formfeeds);
        EXPECT_EQ(s.printed, c.printed);
    }
}

TEST(Splitter, KeepsTheLongestFragment) {
    const Split s = split_all("ab\rabcdef\rabc\nabcd\n");
    EXPECT_EQ(s.state.split.maxFragmentLen, 6);
}

// After a short line nearly the whole buffer is carried, and the carry
// overlaps itself on the way to the front.
TEST(Splitter, CarriesBytesAcrossLinesWithoutDamage) {
    // The repeating alphabet makes a shifted or overwritten byte visible, which a run of one
    // letter would hide.
    std::string longLine;
    for (int i = 0; i < 2000; ++i) {
        longLine += static_cast<char>('a' + i % 26);
    }
    const Split s = split_all("0123456789\n" + longLine + "\n" + longLine + "\rz\nend");
    EXPECT_EQ(s.lines, (Lines{{"0123456789"}, {longLine}, {longLine, "z"}, {"end"}}));
    EXPECT_EQ(s.printed, warning(4));
}

}  // namespace
