/*
 * Checks the text that quill_report_file prints for a given ScanState, and the linefeed warnings
 * of a whole conversion. Most tests fill in counters by hand, without running a conversion, and
 * search the printed report for exact lines, so spacing matters as much as numbers. The last test
 * goes through convert instead and compares the two ways of numbering lines, by input line and by
 * piece.
 */
#include "folio/summary.h"

#include <gtest/gtest.h>

#include "support.h"

using namespace folio;

namespace {

// Prints into a temporary file because the report function takes a FILE*. The text has to be read
// before fclose, which deletes the file.
std::string report(const ScanState& s, bool verbose = false) {
    std::FILE* to = std::tmpfile();
    quill_report_file(to, s, "in.txt", "in-o.txt", verbose);
    std::string printed = read_all(to);
    std::fclose(to);
    return printed;
}

constexpr char kNames[] = "\nInput file:      in.txt\nOutput file:     in-o.txt\n";

// Compares the whole report, so an added, lost or moved line fails here, while the other tests
// look for parts only. An untouched state reports -1 removed columns.
TEST(Summary, ReportsAnEmptyInput) {
    EXPECT_EQ(report(ScanState{}, true), std::string(kNames) +
                                             "Cols removed:   -1\n"
                                             "Total lines:     0\n"
                                             "Longest line:    0 columns on 0 lines\n"
                                             "Total pages:     0\n"
                                             "Longest page:    0 lines on 0 pages\n"
                                             "\nNO ERRORS\n\n"
                                             "\nFormfeeds=0\n"
                                             "Max_Raw_Len=0\n"
                                             "Max_Fragment_Len=-7\n"
                                             "Max_Fragments=0\n");
}

// Numbers are right-aligned in four places after the label's own spacing: 7 takes three blanks, 12
// takes two, and 123456 pushes the line wider instead of being cut. The form feed count of 12
// appears twice, as the total pages and as Formfeeds. Max_Fragment_Len is printed 7 below the
// stored value, so 5 gives -2.
TEST(Summary, PadsToFourColumnsAndPrintsWideNumbersWhole) {
    ScanState s;
    s.checks.leftMargin = 7;
    s.split.lineCount = 123456;
    s.checks.longestLine = 10241;
    s.checks.longestLineCount = 3;
    s.split.formfeedCount = 12;
    s.split.maxFragmentLen = 5;
    s.split.maxRawLen = 2048;
    s.split.maxFragments = 50;
    const std::string printed = report(s, true);
    EXPECT_NE(printed.find("Cols removed:    7\n"), std::string::npos);
    EXPECT_NE(printed.find("Total lines:  123456\n"), std::string::npos);
    EXPECT_NE(printed.find("Longest line: 10241 columns on 3 lines\n"), std::string::npos);
    EXPECT_NE(printed.find("Total pages:    12\n"), std::string::npos);
    EXPECT_NE(printed.find("\nFormfeeds=12\nMax_Raw_Len=2048\nMax_Fragment_Len=-2\n"
                           "Max_Fragments=50\n"),
              std::string::npos);
}

// 2^32 bad bytes are errors, not "NO ERRORS", and 2^31 lines are not
// negative: counters are printed whole.
TEST(Summary, PrintsCountersPastThirtyTwoBitsWhole) {
    // Each value would go wrong in 32 bits: 2^31 would turn negative, 2^32 would become 0 and hide
    // the errors, and 2^32 + 3 would shrink to a believable 3.
    ScanState s;
    s.checks.leftMargin = 7;
    s.split.lineCount = int64_t{1} << 31;
    s.chars.badCharCount = int64_t{1} << 32;
    s.checks.longestLineCount = (int64_t{1} << 32) + 3;
    const std::string printed = report(s);
    EXPECT_NE(printed.find("Total lines:  2147483648\n"), std::string::npos);
    EXPECT_NE(printed.find("Longest line:    0 columns on 4294967299 lines\n"), std::string::npos);
    EXPECT_NE(printed.find("Number of bad characters: 4294967296\n"), std::string::npos);
    EXPECT_EQ(printed.find("NO ERRORS"), std::string::npos);
}

// The index of pageLengthCounts is a page length and the value is how many pages have it. Length
// 58 has a count too, but it is the longest page and must not come up again among the others;
// lengths with a count of 0 get no line.
TEST(Summary, ListsOtherPagesFromTheLongestDown) {
    ScanState s;
    s.pages.pageLengthCounts[55] = 2;
    s.pages.pageLengthCounts[58] = 1;
    s.pages.pageLengthCounts[40] = 1;
    s.pages.longestPage = 58;
    s.pages.longestPageCount = 1;
    EXPECT_NE(report(s).find("Longest page:   58 lines on 1 pages\n"
                             "Other pages:    55 lines on 2 pages\n"
                             "Other pages:    40 lines on 1 pages\n"
                             "\nNO ERRORS\n"),
              std::string::npos);
}

// The longest page, 150, lies above the first length listed, so the list starts at 99 itself and
// not at one below the longest.
TEST(Summary, StartsOtherPagesAt99AfterAVeryLongPage) {
    ScanState s;
    s.pages.pageLengthCounts[99] = 1;
    s.pages.pageLengthCounts[3] = 2;
    s.pages.longestPage = 150;
    s.pages.longestPageCount = 1;
    s.pages.longPageCount = 2;
    EXPECT_NE(report(s).find("Longest page:  150 lines on 1 pages\n"
                             "Other pages:    99 lines on 1 pages\n"
                             "Other pages:     3 lines on 2 pages\n"),
              std::string::npos);
}

TEST(Summary, CountsOnlyTheKindsOfErrorThatOccurred) {
    ScanState one;
    one.chars.badCharCount = 1;
    const std::string printed = report(one);
    EXPECT_NE(printed.find("\n\n*** ERRORS *** (search for '#@' in output file)\n"
                           "Number of bad characters: 1\n\n"),
              std::string::npos);
    // This prefix covers both the long-line count and the margin count. The blank line expected
    // right after the bad character count already rules out a further count there.
    EXPECT_EQ(printed.find("Number of lines"), std::string::npos);
    EXPECT_EQ(printed.find("NO ERRORS"), std::string::npos);

    ScanState all;
    all.checks.leftMargin = 7;
    all.chars.badCharCount = 4;
    all.checks.longLineCount = 3;
    all.pages.longPageCount = 2;
    all.checks.marginErrorCount = 1;
    EXPECT_NE(report(all).find("*** ERRORS *** (search for '#@' in output file)\n"
                               "Number of bad characters: 4\n"
                               "Number of lines > 72 columns: 3\n"
                               "Number of pages > 58 lines: 2\n"
                               "Number of lines with nonblanks in 1st 7 columns: 1\n\n"),
              std::string::npos);
}

// The run tells of each line without linefeed with its number as the run
// counts lines, each 2048-byte piece one; folio words the warning.
TEST(Summary, WarnsOfEachLineWithoutLinefeedByTheRunsNumber) {
    const std::string text = "a\n" + std::string(2100, 'x') + "\nb";
    EXPECT_EQ(convert(text).printed,
              "Warning no linefeed - line '2' in 'in.txt'\n"
              "Warning no linefeed - line '4' in 'in.txt'\n");
    ConvertSetup setup;
    setup.observe = true;
    std::vector<int64_t> inputLines;
    std::vector<int64_t> runLines;
    for (const Finding& f : convert(text, setup).findings) {
        // Observing also turns on byteFindings, so findings of other kinds are passed over here.
        if (f.kind != FindingKind::kNoLinefeed) continue;
        inputLines.push_back(f.line);
        runLines.push_back(f.runLine);
    }
    EXPECT_EQ(inputLines, (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(runLines, (std::vector<int64_t>{2, 4}));
}

}  // namespace
