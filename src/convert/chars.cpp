#include "convert/chars.h"

#include "convert/merge.h"
#include "convert/pages.h"

namespace {

unsigned char finalOBuf[kConvertedSize];
int outLen = 0;

constexpr char kHexDigits[] = "0123456789abcdef";

/// Bytes written as they are: printable ASCII, LF, CR and FF.
bool passes(unsigned char c) {
    return (c >= 0x20 && c <= 0x7E) || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

const unsigned char* quill_converted() { return finalOBuf; }
int quill_converted_len() { return outLen; }

void quill_convert_line(ScanState& state) {
    const unsigned char* image = quill_image();
    const int imageLen = quill_image_len();
    outLen = 0;
    for (int i = 0; i < imageLen; ++i) {
        const unsigned char c = image[i];
        // 0xC4 is translated before the escape rule, so it is never escaped.
        if (c == 0x60) {
            finalOBuf[outLen++] = '\'';
        } else if (c == 0xC4) {
            finalOBuf[outLen++] = '-';
        } else if (!passes(c)) {
            finalOBuf[outLen++] = '#';
            finalOBuf[outLen++] = '@';
            finalOBuf[outLen++] = static_cast<unsigned char>(kHexDigits[c >> 4]);
            finalOBuf[outLen++] = static_cast<unsigned char>(kHexDigits[c & 0x0F]);
            finalOBuf[outLen++] = '#';
            ++state.badCharCount;
        } else {
            if (c == '\f') {
                quill_close_page(state);
            }
            finalOBuf[outLen++] = c;
        }
    }
    finalOBuf[outLen] = '\0';
}
