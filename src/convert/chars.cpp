#include "convert/chars.h"

#include <cstring>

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

constexpr ByteTable<Rule, rule_of> kRules;

/// The escape of every byte, "#@%02x#", stored in 8 bytes so that it is
/// copied in one piece; the 3 bytes behind it are overwritten by what follows.
struct EscapeTable {
    unsigned char of[256][8];
    constexpr EscapeTable() : of() {
        for (unsigned c = 0; c < 256; ++c) {
            of[c][0] = '#';
            of[c][1] = '@';
            of[c][2] = static_cast<unsigned char>(kHexDigits[c >> 4]);
            of[c][3] = static_cast<unsigned char>(kHexDigits[c & 0x0F]);
            of[c][4] = '#';
        }
    }
};
constexpr EscapeTable kEscapes;
static_assert(kBlockSlack >= 8 - kEscapeLen, "room behind the line for a whole escape");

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
        const Rule rule = kRules.of[c];
        if (rule == kKeep) {
            finalOBuf[len++] = c;
        } else if (rule == kEscape) {
            std::memcpy(finalOBuf + len, kEscapes.of[c], 8);
            len += kEscapeLen;
        } else if (rule == kGrave) {
            finalOBuf[len++] = '\'';
        } else if (rule == kDash) {
            finalOBuf[len++] = '-';
        } else {
            quill_close_page(state);  // the page break, at column 0
            finalOBuf[len++] = c;
        }
    }
    // Every other rule writes one byte for one: each escape made the line
    // four bytes longer.
    state.badCharCount += (len - imageLen) / (kEscapeLen - 1);
    outLen = len;
}
