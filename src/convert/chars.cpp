#include "convert/chars.h"

#include <cstring>

#include "convert/bytes16.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

constexpr ByteRule rule_of(unsigned c) {
    if (c == 0x60 || c == 0xC4) return ByteRule::kTranslate;
    if (c == '\f') return ByteRule::kPageBreak;
    if ((c >= 0x20 && c <= 0x7E) || c == '\n' || c == '\r') return ByteRule::kKeep;
    return ByteRule::kEscape;
}

constexpr ByteTable<ByteRule, rule_of> kRules;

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

ByteRule byte_rule(unsigned char c) { return kRules.of[c]; }

unsigned char translation_of(unsigned char c) { return c == 0x60 ? '\'' : '-'; }

ConvertedLine convert_line(const LineImage& image, unsigned char* buffer) {
    ConvertedLine line;
    line.pageBreak = image.pageBreak;
    if (image.plain) {
        // Nothing to convert: the line is written from where it lies.
        line.bytes = image.bytes;
        line.len = image.len;
        return line;
    }
    int len = 0;
    for (int i = 0; i < image.len; ++i) {
        const unsigned char c = image.bytes[i];
        const ByteRule rule = kRules.of[c];
        if (rule == ByteRule::kEscape) {
            std::memcpy(buffer + len, kEscapes.of[c], 8);
            len += kEscapeLen;
        } else {
            buffer[len++] = rule == ByteRule::kTranslate ? translation_of(c) : c;
        }
    }
    // Every other rule writes one byte for one: each escape made the line
    // four bytes longer.
    line.escapes = (len - image.len) / (kEscapeLen - 1);
    line.bytes = buffer;
    line.len = len;
    return line;
}
