// UTF-8 as folio's findings and folio-check's JSON strings read it: one
// decoder of the sequences of more than one byte, well-formed only as the
// standard defines them (no overlong form, no surrogate, nothing above
// U+10FFFF).
#pragma once

#include <cstddef>
#include <cstdint>

namespace folio {

/// What begins at a byte of 0x80 or more.
struct Utf8Sequence {
    bool valid = false;
    /// The bytes of a well-formed sequence; else of its longest start that a
    /// well-formed one could have (at least 1), which is replaced as one.
    int length = 1;
    int32_t codepoint = -1;  ///< of a well-formed sequence, else -1
};

/// The sequence of two to four bytes at `p`, of which `left` (at least 1)
/// are there. A byte below 0x80 is a character of its own, not such a
/// sequence.
inline Utf8Sequence utf8_sequence(const unsigned char* p, size_t left) {
    const unsigned char lead = p[0];
    int continuations = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    int32_t bits = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        bits = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        bits = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        bits = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {};
    }
    Utf8Sequence s;
    for (; s.length <= continuations && static_cast<size_t>(s.length) < left; ++s.length) {
        const unsigned char c = p[s.length];
        if (s.length == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) break;
        bits = (bits << 6) | (c & 0x3F);
    }
    if (s.length == continuations + 1) {
        s.valid = true;
        s.codepoint = bits;
    }
    return s;
}

}  // namespace folio
