#include "convert/chars.h"

#include <cstring>

#include "convert/bytes16.h"
#include "convert/utf8.h"

namespace folio {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

/// What every byte is written as, stored in 8 bytes so that it is copied in
/// one piece whatever it is, and how many of them count: the byte itself, its
/// translation, or its escape "#@%02x#". The bytes behind are overwritten by
/// what follows.
struct WrittenTable {
    unsigned char of[256][8];
    unsigned char len[256];
    constexpr WrittenTable() : of(), len() {
        for (unsigned c = 0; c < 256; ++c) {
            if (kByteClasses.of[c].cls == ByteClass::kEscaped) {
                of[c][0] = '#';
                of[c][1] = '@';
                of[c][2] = static_cast<unsigned char>(kHexDigits[c >> 4]);
                of[c][3] = static_cast<unsigned char>(kHexDigits[c & 0x0F]);
                of[c][4] = '#';
                len[c] = kEscapeLen;
            } else {
                of[c][0] = kByteClasses.of[c].written;
                len[c] = 1;
            }
        }
    }
};
constexpr WrittenTable kWritten;
static_assert(kBlockSlack >= 8 - 1, "room behind the line for a whole table entry");

/// Writes what byte `c` is written as at `out`; the next byte goes after it.
inline unsigned char* write_byte(unsigned char* out, unsigned char c) {
    std::memcpy(out, kWritten.of[c], 8);
    return out + kWritten.len[c];
}

/// The bytes of the 16 at p that are written as escapes: the bytes that a
/// plain line cannot hold but the structural and the translated ones.
inline unsigned escaped_bytes(const unsigned char* p) {
    const Bytes16 b = load16(p);
    Bytes16 others = reinterpret_cast<Bytes16>((b == kLF) | (b == kCR) | (b == kFF));
    for (const Translation& t : kTranslations) {
        others |= reinterpret_cast<Bytes16>(b == t.from);
    }
    return special_bytes(p) & ~mask16(others);
}

/// Converts `image` into `buffer`; a plain line is written from where it
/// lies, where `kWritesPlainInPlace`.
template <bool kWritesPlainInPlace, size_t N>
ConvertedLine convert_into(const LineImage& image, unsigned char (&buffer)[N]) {
    ConvertedLine line;
    line.pageBreak = image.pageBreak;
    if (kWritesPlainInPlace && image.plain) {
        // Nothing to convert: the line is written from where it lies.
        line.bytes = image.bytes;
        line.len = image.len;
        return line;
    }
    const unsigned char* const in = image.bytes;
    unsigned char* out = buffer;
    int i = 0;
    for (; i + 16 <= image.len; i += 16) {
        if (escaped_bytes(in + i) == 0xFFFFu) {
            // A block of bytes all written as escapes, each five bytes on.
            for (int k = 0; k < 16; ++k) {
                std::memcpy(out + k * kEscapeLen, kWritten.of[in[i + k]], 8);
            }
            out += 16 * kEscapeLen;
            continue;
        }
        for (int k = 0; k < 16; ++k) {
            out = write_byte(out, in[i + k]);
        }
    }
    for (; i < image.len; ++i) {
        out = write_byte(out, in[i]);
    }
    const int len = static_cast<int>(out - buffer);
    // Every other rule writes one byte for one: each escape made the line
    // four bytes longer.
    line.escapes = (len - image.len) / (kEscapeLen - 1);
    line.bytes = buffer;
    line.len = len;
    return line;
}

}  // namespace

const unsigned char* written_form(unsigned char c, int& len) {
    len = kWritten.len[c];
    return kWritten.of[c];
}

ConvertedLine convert_line(const LineImage& image, ConvertedBuffer& buffer) {
    return convert_into<true>(image, buffer);
}

// The repaired line is copied even where it is plain: not the hot path, and
// a code of its own, which the compiler keeps apart from folio's, which then
// is taken into its one caller.
ConvertedLine convert_repaired_line(const LineImage& image, RepairedConvertedBuffer& buffer) {
    return convert_into<false>(image, buffer);
}

/// The typographic characters that a run that repairs the text writes in
/// ASCII: the dashes and hyphens, the quotation marks, the ellipsis, the
/// no-break space, the soft hyphen and the bullet.
constexpr TypographicForm kTypographicForms[] = {
    {0x00A0, " "},    // no-break space
    {0x00AD, ""},     // soft hyphen
    {0x2010, "-"},    // hyphen
    {0x2011, "-"},    // non-breaking hyphen
    {0x2012, "-"},    // figure dash
    {0x2013, "-"},    // en dash
    {0x2014, "--"},   // em dash
    {0x2015, "-"},    // horizontal bar
    {0x2018, "'"},    // left single quotation mark
    {0x2019, "'"},    // right single quotation mark
    {0x201C, "\""},   // left double quotation mark
    {0x201D, "\""},   // right double quotation mark
    {0x2022, "o"},    // bullet
    {0x2026, "..."},  // horizontal ellipsis
};

const TypographicForm* typographic_form(const unsigned char* p, size_t left, int& bytes) {
    const Utf8Sequence s = utf8_sequence(p, left);
    if (!s.valid) return nullptr;
    for (const TypographicForm& form : kTypographicForms) {
        if (form.codepoint == s.codepoint) {
            bytes = s.length;
            return &form;
        }
    }
    return nullptr;
}

}  // namespace folio
