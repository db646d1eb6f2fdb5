#include "convert/pages.h"

namespace folio {

PageEnd close_page(ScanState& state) {
    PageEnd page = last_page(state);
    const int64_t n = page.lines;
    if (n < kPageTableSize) {
        ++state.pageLengthCounts[n];
    }
    if (n > state.longestPage) {
        state.longestPage = n;
        state.longestPageCount = 1;
    } else if (n == state.longestPage) {
        ++state.longestPageCount;
    }
    if (page.tooLong) {
        ++state.longPageCount;
    }
    ++state.closedPages;
    state.pageLines = 0;
    state.pageOverflowLine = 0;
    return page;
}

PageEnd last_page(const ScanState& state) {
    PageEnd page;
    page.lines = state.pageLines;
    page.number = state.closedPages + 1;
    page.overflowLine = state.pageOverflowLine;
    page.tooLong = state.pageLines > kMaxPageLines;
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
