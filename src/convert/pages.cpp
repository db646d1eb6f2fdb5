#include "convert/pages.h"

#include "folio/folio.h"

void quill_close_page(ScanState& state) {
    const int32_t n = state.pageLines;
    if (n < kPageTableSize) {
        ++state.pageLengthCounts[n];
    }
    if (n > state.longestPage) {
        state.longestPage = n;
        state.longestPageCount = 1;
    } else if (n == state.longestPage) {
        ++state.longestPageCount;
    }
    // The annotation goes out while the line with the page break is being
    // converted, so it stands after the page it describes. A failing stream
    // is caught by the write of the line.
    if (n > kMaxPageLines) {
        ++state.longPageCount;
        quill_write_note("#@# this page exceeds %d lines: %d\n", kMaxPageLines, n);
    } else if (plFlag) {
        quill_write_note("#@# this page has %d lines\n", n);
    }
    state.pageLines = 0;
}

void quill_count_line(ScanState& state) { ++state.pageLines; }
