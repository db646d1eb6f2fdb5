// What one conversion run counts and remembers, in parts by the stage that
// writes them.
#pragma once

#include <cstdint>

#include "convert/layout_limits.h"

namespace folio {

/// The measures of the raw input. Written by the splitter alone; the lines
/// that the route of plain lines takes reach them through the splitter too.
struct SplitMeasures {
    int64_t lineCount = 0;       ///< raw lines taken (each 2048-byte piece counts)
    int64_t formfeedCount = 0;   ///< form-feed bytes met
    int64_t maxRawLen = 0;       ///< longest raw line, its LF included
    int64_t maxFragmentLen = 0;  ///< longest overstrike fragment
    int64_t maxFragments = 0;    ///< most fragments in one raw line
};

/// Written by the character conversion.
struct CharCounts {
    int64_t badCharCount = 0;  ///< bytes written as escapes
};

/// Written by the page accounting.
struct PageFigures {
    int64_t pageLines = 0;                          ///< converted lines since the last page break
    int64_t pageLengthCounts[kPageTableSize] = {};  ///< closed pages by length
    int64_t longestPage = 0;
    int64_t longestPageCount = 0;
    int64_t longPageCount = 0;     ///< closed pages over kMaxPageLines
    int64_t closedPages = 0;       ///< pages closed by a page break
    int64_t pageOverflowLine = 0;  ///< input line of the current page's first line over the
                                   ///< limit; 0 while the page is within it
};

/// Written by the margin and width checks; a route that checks many lines in
/// a row copies them out and back whole.
struct CheckFigures {
    int64_t leftMargin = -1;  ///< learnt margin width; -1 while not learnt
    int64_t marginErrorCount = 0;
    int64_t longestLine = 0;
    int64_t longestLineCount = 0;
    int64_t longLineCount = 0;  ///< lines wider than kMaxColumns
};

/// Everything one run counts and remembers. A fresh value holds the start
/// values, so each file starts from zero; the summary reads it all at the
/// end.
struct ScanState {
    SplitMeasures split;
    CharCounts chars;
    PageFigures pages;
    CheckFigures checks;
};

}  // namespace folio
