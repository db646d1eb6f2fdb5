#include "convert/margin.h"

int64_t learn_margin(const unsigned char* line, int visibleLen) {
    for (int col = 0; col < visibleLen; ++col) {
        const unsigned char c = line[col];
        if (c != ' ' && c != '\f' && (c < '0' || c > '9')) {
            return col;
        }
    }
    return -1;
}

LineCheck check_line(ScanState& state, const ConvertedLine& line) {
    LineCheck check;
    CheckFigures f = CheckFigures::of(state);
    const int visibleLen = line.len - 1;  // without the LF
    if (f.leftMargin == -1 && visibleLen > 0) {
        f.leftMargin = learn_margin(line.bytes, visibleLen);
    }
    // A line that starts a page is written whole, its margin included.
    if (!line.pageBreak) {
        check_margin(f, line.bytes, visibleLen, check);
    }
    check_width(f, visibleLen - check.stripCols, check);
    f.store(state);
    return check;
}
