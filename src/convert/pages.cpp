#include "convert/pages.h"

namespace folio {

PageEnd close_page(PageFigures& pages) {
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

PageEnd last_page(const PageFigures& pages) {
    PageEnd page;
    page.lines = pages.pageLines;
    page.number = pages.closedPages + 1;
    page.overflowLine = pages.pageOverflowLine;
    page.tooLong = pages.pageLines > kMaxPageLines;
    return page;
}

Finding page_finding(const PageEnd& page) {
    Finding f;
    f.kind = FindingKind::kPageLength;
    f.line = page.overflowLine;
    f.value = page.lines;
    f.page = page.number;
    return f;
}

}  // namespace folio
