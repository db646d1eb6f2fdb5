// The columns of an input line counted in characters, as an editor that
// counts characters opens them: a well-formed UTF-8 sequence is one
// character, and so is every other byte (a tab, a carriage return, a byte
// of no sequence). A line longer than the window comes in pieces; the
// characters of the earlier pieces are carried into the next, and a
// sequence that a cut splits is one character, of the piece it begins in.
#pragma once

#include <cstdint>

#include "convert/layout_limits.h"

namespace folio {

/// What the earlier pieces of an input line hand on to the next.
struct CharCarry {
    int64_t chars = 0;           ///< the characters that begin in them, before `tail`
    unsigned char tail[3] = {};  ///< the start of a sequence that the cut split
    int tailLen = 0;
};

/// The character columns of the bytes of one piece of an input line,
/// counted when they are first asked for and kept, so that asking for every
/// byte of the piece costs one pass over it.
class CharColumns {
  public:
    /// The piece of `len` bytes at `bytes`, after the earlier pieces' `carry`.
    CharColumns(const unsigned char* bytes, int len, const CharCarry& carry);
    CharColumns(const CharColumns&) = delete;
    CharColumns& operator=(const CharColumns&) = delete;

    /// The character column, from 1 in the whole input line, of the byte at
    /// `offset` of the piece (from 0; `len` names the byte after it).
    int64_t column_at(int offset);

    /// What this piece, cut at its end, hands on to the next.
    CharCarry carry_on();

  private:
    /// The bytes of the character that begins at `offset`: 1, or those of a
    /// well-formed sequence.
    int char_length(int offset) const;

    const unsigned char* bytes_;
    int len_;
    int64_t carried_;  ///< the characters of the earlier pieces, the split one included
    int filled_ = 0;   ///< before_[0, filled_) are counted
    int next_ = 0;     ///< the offset at which the next character begins
    int count_ = 0;    ///< the characters that begin before `filled_`, a split one included
    /// The characters before the one that each offset is of: the character
    /// column, less one, less the characters carried.
    uint16_t before_[kRawWindow + 1];
};

static_assert(kRawWindow < 65535, "a piece's characters are counted in 16 bits");

}  // namespace folio
