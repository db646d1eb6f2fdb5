#include "convert/chars.h"

#include "convert/bytes16.h"
#include "convert/merge.h"
#include "convert/pages.h"

namespace {

unsigned char finalOBuf[kConvertedSize + kBlockSlack];
const unsigned char* converted = finalOBuf;
int outLen = 0;

constexpr char kHexDigits[] = "0123456789abcdef";

/// What becomes of an image byte, rule by rule: 0xC4 is translated before the
/// escape rule, so it is never escaped.
enum Rule : unsigned char { kKeep, kGrave, kDash, kEscape, kPageBreak };

constexpr Rule rule_of(unsigned c) {
    if (c == 0x60) return kGrave;
    if (c == 0xC4) return kDash;
    if (c == '\f') return kPageBreak;
    if ((c >= 0x20 && c <= 0x7E) || c == '\n' || c == '\r') return kKeep;
    return kEscape;
}

struct RuleTable {
    Rule of[256];
    constexpr RuleTable() : of() {
        for (unsigned c = 0; c < 256; ++c) of[c] = rule_of(c);
    }
};
constexpr RuleTable kRules;

}  // namespace

const unsigned char* quill_converted() { return converted; }
int quill_converted_len() { return outLen; }

void quill_convert_line(ScanState& state) {
    const unsigned char* image = quill_image();
    const int imageLen = quill_image_len();
    if (quill_image_plain()) {
        // Nothing to convert: the line is written from where it lies.
        if (image[0] == '\f') {
            quill_close_page(state);
        }
        converted = image;
        outLen = imageLen;
        return;
    }
    converted = finalOBuf;
    int len = 0;
    for (int i = 0; i < imageLen; ++i) {
        const unsigned char c = image[i];
        switch (kRules.of[c]) {
            case kKeep:
                finalOBuf[len++] = c;
                break;
            case kGrave:
                finalOBuf[len++] = '\'';
                break;
            case kDash:
                finalOBuf[len++] = '-';
                break;
            case kEscape:
                finalOBuf[len++] = '#';
                finalOBuf[len++] = '@';
                finalOBuf[len++] = static_cast<unsigned char>(kHexDigits[c >> 4]);
                finalOBuf[len++] = static_cast<unsigned char>(kHexDigits[c & 0x0F]);
                finalOBuf[len++] = '#';
                ++state.badCharCount;
                break;
            case kPageBreak:
                quill_close_page(state);
                finalOBuf[len++] = c;
                break;
        }
    }
    finalOBuf[len] = '\0';
    outLen = len;
}
