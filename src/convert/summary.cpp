#include "convert/summary.h"

namespace {

void report_pages(const ScanState& s) {
    std::printf("Total pages:  %4d\n", s.formfeedCount);
    std::printf("Longest page: %4d lines on %d pages\n", s.longestPage, s.longestPageCount);
    // The longest length is on the line above; longer pages are not in the table.
    const int top = s.longestPage < kPageTableSize ? s.longestPage : kPageTableSize;
    for (int len = top - 1; len >= 0; --len) {
        if (s.pageLengthCounts[len] != 0) {
            std::printf("Other pages:  %4d lines on %d pages\n", len, s.pageLengthCounts[len]);
        }
    }
}

void report_errors(const ScanState& s) {
    if (s.badCharCount == 0 && s.longLineCount == 0 && s.marginErrorCount == 0 &&
        s.longPageCount == 0) {
        std::printf("\nNO ERRORS\n\n");
        return;
    }
    std::printf("\n*** ERRORS *** (search for '#@' in output file)\n");
    if (s.badCharCount > 0) {
        std::printf("Number of bad characters: %d\n", s.badCharCount);
    }
    if (s.longLineCount > 0) {
        std::printf("Number of lines > %d columns: %d\n", kMaxColumns, s.longLineCount);
    }
    if (s.longPageCount > 0) {
        std::printf("Number of pages > %d lines: %d\n", kMaxPageLines, s.longPageCount);
    }
    if (s.marginErrorCount > 0) {
        std::printf("Number of lines with nonblanks in 1st %d columns: %d\n", s.leftMargin,
                    s.marginErrorCount);
    }
    std::printf("\n");
}

}  // namespace

void quill_report_file(const ScanState& s, const char* inputName, const char* outName,
                       bool verbose) {
    std::printf("\nInput file:      %s\n", inputName);
    std::printf("Output file:     %s\n", outName);
    std::printf("Cols removed: %4d\n", s.leftMargin);
    std::printf("Total lines:  %4d\n", s.lineCount);
    std::printf("Longest line: %4d columns on %d lines\n", s.longestLine, s.longestLineCount);
    report_pages(s);
    report_errors(s);
    if (verbose) {
        // The fragment figure is reported 7 below the longest fragment.
        std::printf("\nFormfeeds=%ld\n", static_cast<long>(s.formfeedCount));
        std::printf("Max_Raw_Len=%d\nMax_Fragment_Len=%d\nMax_Fragments=%d\n", s.maxRawLen,
                    s.maxFragmentLen - 7, s.maxFragments);
    }
}
