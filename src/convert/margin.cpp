#include "convert/margin.h"

#include "convert/bytes16.h"
#include "convert/chars.h"

namespace {

int stripCols = 0;

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

/// Bytes that may fill the margin without being text.
bool is_margin_byte(unsigned char c) { return c == ' ' || c == '\f' || is_digit(c); }

/// Learns the margin from the first column of text, once per file. A line of
/// margin bytes only teaches nothing.
void learn_margin(ScanState& state, const unsigned char* line, int visibleLen) {
    for (int col = 0; col < visibleLen; ++col) {
        if (!is_margin_byte(line[col])) {
            state.leftMargin = col;
            return;
        }
    }
}

/// The first column, from the right, of the margin that holds anything but a
/// blank or a digit; -1 if there is none. The converted line has room for a
/// block behind it, so a narrow margin is looked at in one block.
int margin_intrusion(const unsigned char* line, int cols) {
    if (cols <= 16) {
        // Shifted by 0x50, the digits are the ten lowest signed bytes.
        const Bytes16 b = load16(line);
        const SignedBytes16 shifted = reinterpret_cast<SignedBytes16>(b + 0x50);
        const unsigned text = ~mask16(reinterpret_cast<Bytes16>(b == ' ') |
                                      reinterpret_cast<Bytes16>(shifted < -118)) &
                              first_bytes(cols);
        return text == 0 ? -1 : 31 - __builtin_clz(text);
    }
    for (int col = cols - 1; col >= 0; --col) {
        if (line[col] != ' ' && !is_digit(line[col])) {
            return col;
        }
    }
    return -1;
}

}  // namespace

int quill_strip_cols() { return stripCols; }

void quill_check_line(ScanState& state) {
    const unsigned char* line = quill_converted();
    int visibleLen = quill_converted_len() - 1;  // without the LF

    if (state.leftMargin == -1 && visibleLen > 0) {
        learn_margin(state, line, visibleLen);
    }

    // A line that starts a page is written whole, its margin included.
    if (state.leftMargin == -1 || (visibleLen > 0 && line[0] == '\f')) {
        stripCols = 0;
    } else {
        stripCols = state.leftMargin < visibleLen ? state.leftMargin : visibleLen;
    }

    if (stripCols > 0) {
        const int col = margin_intrusion(line, stripCols);
        if (col >= 0) {
            quill_write_note("#@# next line has nonblanks in left margin in column: %d\n", col + 1);
            ++state.marginErrorCount;
            stripCols = 0;  // measured and written whole
        }
    }
    visibleLen -= stripCols;

    if (visibleLen > state.longestLine) {
        state.longestLine = visibleLen;
        state.longestLineCount = 1;
    } else if (visibleLen == state.longestLine) {
        ++state.longestLineCount;
    }
    if (visibleLen > kMaxColumns) {
        ++state.longLineCount;
        quill_write_note("#@# next line is > %d characters: %d\n", kMaxColumns, visibleLen);
    }
}
