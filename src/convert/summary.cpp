/*
 * Prints the counters of a scan as a plain-text report in fixed order: names and line figures,
 * pages, errors, and on request the raw-input measures. The one entry point calls two file-local
 * helpers for pages and errors. The state is only read, so the report shows the counters as they
 * stand at the call.
 */
#include "convert/summary.h"

namespace folio {

namespace {

/// Counters are printed whole, whatever their size.
long long whole(int64_t n) { return static_cast<long long>(n); }

void report_pages(std::FILE* to, const ScanState& s) {
    // The width 4 is a minimum and never cuts a figure: 7 is padded to four characters, 12345
    // takes five.
    std::fprintf(to, "Total pages:  %4lld\n", whole(s.formfeedCount));
    std::fprintf(to, "Longest page: %4lld lines on %lld pages\n", whole(s.longestPage),
                 whole(s.longestPageCount));
    // The longest length is on the line above; longer pages are not in the table.
    const int64_t top = s.longestPage < kPageTableSize ? s.longestPage : kPageTableSize;
    // Starts one below the longest page, which is already printed: with 66 lines, inside the
    // table, the first index is 65. A longest page of 0 gives -1, so nothing is printed.
    for (int64_t len = top - 1; len >= 0; --len) {
        if (s.pageLengthCounts[len] != 0) {
            std::fprintf(to, "Other pages:  %4lld lines on %lld pages\n", whole(len),
                         whole(s.pageLengthCounts[len]));
        }
    }
}

void report_errors(std::FILE* to, const ScanState& s) {
    // All four counts must be zero, or a kind of error would pass as none; below, each kind gets a
    // line only if it occurred.
    if (s.badCharCount == 0 && s.longLineCount == 0 && s.marginErrorCount == 0 &&
        s.longPageCount == 0) {
        std::fprintf(to, "\nNO ERRORS\n\n");
        return;
    }
    std::fprintf(to, "\n*** ERRORS *** (search for '#@' in output file)\n");
    if (s.badCharCount > 0) {
        std::fprintf(to, "Number of bad characters: %lld\n", whole(s.badCharCount));
    }
    if (s.longLineCount > 0) {
        std::fprintf(to, "Number of lines > %d columns: %lld\n", kMaxColumns,
                     whole(s.longLineCount));
    }
    if (s.longPageCount > 0) {
        std::fprintf(to, "Number of pages > %d lines: %lld\n", kMaxPageLines,
                     whole(s.longPageCount));
    }
    if (s.marginErrorCount > 0) {
        std::fprintf(to, "Number of lines with nonblanks in 1st %lld columns: %lld\n",
                     whole(s.leftMargin), whole(s.marginErrorCount));
    }
    std::fprintf(to, "\n");
}

}  // namespace

void quill_report_file(std::FILE* to, const ScanState& s, const char* inputName,
                       const char* outName, bool verbose) {
    std::fprintf(to, "\nInput file:      %s\n", inputName);
    std::fprintf(to, "Output file:     %s\n", outName);
    std::fprintf(to, "Cols removed: %4lld\n", whole(s.leftMargin));
    std::fprintf(to, "Total lines:  %4lld\n", whole(s.lineCount));
    std::fprintf(to, "Longest line: %4lld columns on %lld lines\n", whole(s.longestLine),
                 whole(s.longestLineCount));
    report_pages(to, s);
    report_errors(to, s);
    if (verbose) {
        // The fragment figure is reported 7 below the longest fragment.
        std::fprintf(to, "\nFormfeeds=%lld\n", whole(s.formfeedCount));
        std::fprintf(to, "Max_Raw_Len=%lld\nMax_Fragment_Len=%lld\nMax_Fragments=%lld\n",
                     whole(s.maxRawLen), whole(s.maxFragmentLen - 7), whole(s.maxFragments));
    }
}

}  // namespace folio
