/*
 * Prints a conversion's figures as text on a stream that the caller gives. The summary reads a
 * ScanState that the scan has already filled and changes nothing in it, so it belongs after the
 * run; the linefeed warning needs only a line number and a name, and can be printed while the run
 * goes on. quill_report_file writes the names and line figures itself, then leaves pages and
 * errors to two local helpers, called in the order their parts appear.
 */
#include "folio/summary.h"

namespace folio {

namespace {

/// Counters are printed whole, whatever their size.
long long whole(int64_t n) { return static_cast<long long>(n); }

void report_pages(std::FILE* to, const ScanState& s) {
    std::fprintf(to, "Total pages:  %4lld\n", whole(s.split.formfeedCount));
    std::fprintf(to, "Longest page: %4lld lines on %lld pages\n", whole(s.pages.longestPage),
                 whole(s.pages.longestPageCount));
    // The longest length is on the line above; longer pages are not in the table.
    const int64_t top = s.pages.longestPage < kPageTableSize ? s.pages.longestPage : kPageTableSize;
    // Lengths go from long to short, and those that no page has are skipped. With a longest page
    // of 58 lines and a larger table the loop starts at 57; with a longest page of 0 it does not
    // run.
    for (int64_t len = top - 1; len >= 0; --len) {
        if (s.pages.pageLengthCounts[len] != 0) {
            std::fprintf(to, "Other pages:  %4lld lines on %lld pages\n", whole(len),
                         whole(s.pages.pageLengthCounts[len]));
        }
    }
}

void report_errors(std::FILE* to, const ScanState& s) {
    // These four counters are the ones printed below. A new kind of error has to be added in both
    // places, or a file with only that error is reported as having none.
    if (s.chars.badCharCount == 0 && s.checks.longLineCount == 0 &&
        s.checks.marginErrorCount == 0 && s.pages.longPageCount == 0) {
        std::fprintf(to, "\nNO ERRORS\n\n");
        return;
    }
    std::fprintf(to, "\n*** ERRORS *** (search for '#@' in output file)\n");
    if (s.chars.badCharCount > 0) {
        std::fprintf(to, "Number of bad characters: %lld\n", whole(s.chars.badCharCount));
    }
    if (s.checks.longLineCount > 0) {
        std::fprintf(to, "Number of lines > %d columns: %lld\n", kMaxColumns,
                     whole(s.checks.longLineCount));
    }
    if (s.pages.longPageCount > 0) {
        std::fprintf(to, "Number of pages > %d lines: %lld\n", kMaxPageLines,
                     whole(s.pages.longPageCount));
    }
    if (s.checks.marginErrorCount > 0) {
        std::fprintf(to, "Number of lines with nonblanks in 1st %lld columns: %lld\n",
                     whole(s.checks.leftMargin), whole(s.checks.marginErrorCount));
    }
    std::fprintf(to, "\n");
}

}  // namespace

void quill_warn_no_linefeed(std::FILE* to, int64_t runLine, const char* inputName) {
    std::fprintf(to, "Warning no linefeed - line '%lld' in '%s'\n", whole(runLine), inputName);
}

void quill_report_file(std::FILE* to, const ScanState& s, const char* inputName,
                       const char* outName, bool verbose) {
    std::fprintf(to, "\nInput file:      %s\n", inputName);
    std::fprintf(to, "Output file:     %s\n", outName);
    std::fprintf(to, "Cols removed: %4lld\n", whole(s.checks.leftMargin));
    std::fprintf(to, "Total lines:  %4lld\n", whole(s.split.lineCount));
    std::fprintf(to, "Longest line: %4lld columns on %lld lines\n", whole(s.checks.longestLine),
                 whole(s.checks.longestLineCount));
    report_pages(to, s);
    report_errors(to, s);
    if (verbose) {
        // The fragment figure is reported 7 below the longest fragment, as
        // scripts that read it expect: the offset is kept exactly.
        std::fprintf(to, "\nFormfeeds=%lld\n", whole(s.split.formfeedCount));
        // A longest fragment of 47 is printed as 40; the other two figures are printed as counted.
        std::fprintf(to, "Max_Raw_Len=%lld\nMax_Fragment_Len=%lld\nMax_Fragments=%lld\n",
                     whole(s.split.maxRawLen), whole(s.split.maxFragmentLen - 7),
                     whole(s.split.maxFragments));
    }
}

}  // namespace folio
