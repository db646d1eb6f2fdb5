// Page accounting: the lines of the current page, and the record of every
// page that a page break closes.
#pragma once

#include "convert/findings.h"
#include "convert/scan_state.h"

namespace folio {

/// A page as it ends.
struct PageEnd {
    int64_t lines = 0;
    int64_t number = 0;        ///< counted from 1
    int64_t overflowLine = 0;  ///< input line of its first line over the limit, or 0
    bool tooLong = false;      ///< over kMaxPageLines
};

/// The page that is still open when the input ends; a page break never
/// closed it, so it is in no figure yet.
inline PageEnd last_page(const PageFigures& pages) {
    PageEnd page;
    page.lines = pages.pageLines;
    page.number = pages.closedPages + 1;
    page.overflowLine = pages.pageOverflowLine;
    page.tooLong = pages.pageLines > kMaxPageLines;
    return page;
}

/// Records the page that a page break ends, and starts the next one.
inline PageEnd close_page(PageFigures& pages) {
    PageEnd page = last_page(pages);
    const int64_t n = page.lines;
    if (n < kPageTableSize) {
        ++pages.pageLengthCounts[n];
    }
    if (n > pages.longestPage) {
        pages.longestPage = n;
        pages.longestPageCount = 1;
    } else if (n == pages.longestPage) {
        ++pages.longestPageCount;
    }
    if (page.tooLong) {
        ++pages.longPageCount;
    }
    ++pages.closedPages;
    pages.pageLines = 0;
    pages.pageOverflowLine = 0;
    return page;
}

/// The finding for a page that is too long.
Finding page_finding(const PageEnd& page);

/// Counts a converted line of input line `inputLine` on its page.
inline void count_line(PageFigures& pages, int64_t inputLine) {
    if (++pages.pageLines == kMaxPageLines + 1) {
        pages.pageOverflowLine = inputLine;
    }
}

/// Counts `lines` converted lines, the first of input line `firstInputLine`
/// and each of the next input line.
inline void count_lines(PageFigures& pages, int64_t lines, int64_t firstInputLine) {
    const int64_t before = pages.pageLines;
    pages.pageLines += lines;
    if (before <= kMaxPageLines && pages.pageLines > kMaxPageLines) {
        pages.pageOverflowLine = firstInputLine + (kMaxPageLines - before);
    }
}

}  // namespace folio
