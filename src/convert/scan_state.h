// What one conversion run counts and remembers.
#pragma once

#include <cstdint>

#include "convert/layout_limits.h"

namespace folio {

/// Everything one run counts and remembers. A fresh value holds the start
/// values, so each file starts from zero. Each field has one writer, the
/// stage named above it; the summary reads them all at the end.
struct ScanState {
    // The splitter.
    int64_t lineCount = 0;       ///< raw lines taken from the input (2048-byte pieces count)
    int64_t formfeedCount = 0;   ///< form-feed bytes met
    int64_t maxRawLen = 0;       ///< longest raw line, its LF included
    int64_t maxFragmentLen = 0;  ///< longest overstrike fragment
    int64_t maxFragments = 0;    ///< most fragments in one raw line
    bool pageBreakHere = false;  ///< the current line begins a page
    bool pageBreakNext = false;  ///< the line after the current one does

    // The character conversion.
    int64_t badCharCount = 0;  ///< bytes written as escapes

    // The page accounting.
    int64_t pageLines = 0;                          ///< converted lines since the last page break
    int64_t pageLengthCounts[kPageTableSize] = {};  ///< closed pages by length
    int64_t longestPage = 0;
    int64_t longestPageCount = 0;
    int64_t longPageCount = 0;     ///< closed pages over kMaxPageLines
    int64_t closedPages = 0;       ///< pages closed by a page break
    int64_t pageOverflowLine = 0;  ///< input line of the current page's first line over the
                                   ///< limit; 0 while the page is within it

    // The margin and width checks.
    int64_t leftMargin = -1;  ///< learnt margin width; -1 while not learnt
    int64_t marginErrorCount = 0;
    int64_t longestLine = 0;       ///< set when the run ends
    int64_t longestLineCount = 0;  ///< set when the run ends
    int64_t longLineCount = 0;     ///< lines wider than kMaxColumns
};

}  // namespace folio
