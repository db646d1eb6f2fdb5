#include "convert/margin.h"

namespace folio {

int64_t learn_margin(const unsigned char* line, int visibleLen) {
    // Sixteen columns at a time: the line has room for a block behind it.
    for (int col = 0; col < visibleLen; col += 16) {
        const Bytes16 b = load16(line + col);
        // Shifted by 0x50, the digits are the ten lowest signed bytes.
        const SignedBytes16 shifted = reinterpret_cast<SignedBytes16>(b + 0x50);
        const unsigned margin =
            mask16(reinterpret_cast<Bytes16>(b == ' ') | reinterpret_cast<Bytes16>(b == '\f') |
                   reinterpret_cast<Bytes16>(shifted < -118));
        const unsigned text = ~margin & 0xFFFFu;
        if (text != 0) {
            const int at = col + __builtin_ctz(text);
            return at < visibleLen ? at : -1;
        }
    }
    return -1;
}

LineCheck check_line(CheckFigures& checks, const ConvertedLine& line) {
    return check_figures(checks, line.bytes, line.len - 1, line.pageBreak);
}

}  // namespace folio
