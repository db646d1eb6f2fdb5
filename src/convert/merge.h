// The overstrike merge: lays the fragments of a raw line over each other into
// one line image, ends it with LF and puts the page break in front.
#pragma once

#include "convert/bytes16.h"
#include "convert/split.h"

namespace folio {

/// The line image and the room behind it that blocks may reach.
using ImageBuffer = unsigned char[kImageSize + kBlockSlack];

/// The image of one line: `len` bytes, the LF and any page break included.
struct LineImage {
    const unsigned char* bytes = nullptr;
    int len = 0;
    bool plain = false;       ///< no byte needs converting (a page break in front apart)
    bool pageBreak = false;   ///< bytes[0] is the page break
    bool backspaced = false;  ///< strikes drawn with backspaces were merged into it
};

/// Whether byte `c` of a later pass shows over `shown`, the byte a column
/// shows so far: over a blank anything does, over an underscore anything
/// but a blank. The rule of one column, which overlay16 applies to 16 at a
/// time; a test holds the two to each other for every pair of bytes.
inline bool strikes_through(unsigned char shown, unsigned char c) {
    return shown == ' ' || (shown == '_' && c != ' ');
}

/// Lays 16 bytes of a pass over 16 columns of an image, where `inside`
/// holds. The first non-blank byte on a column stays, except that an
/// underscore gives way to a later non-blank byte, so "abc\r___" and
/// "___\rabc" both read "abc". Laying the same bytes twice changes nothing.
inline void overlay16(unsigned char* columns, const unsigned char* bytes, Bytes16 inside) {
    const Bytes16 c = load16(bytes);
    Bytes16 d = load16(columns);
    const Bytes16 take =
        reinterpret_cast<Bytes16>((d == ' ') | ((d == '_') & ~(c == ' '))) & inside;
    d = (c & take) | (d & ~take);
    store16(columns, d);
}

/// How many of the `len` bytes at `bytes` come before the first blank or
/// underscore: laid on the first columns of an image, they are there to
/// stay, since a later pass changes only a blank or an underscore. The
/// blocks of 16 bytes that hold them must be readable.
inline int settled_columns(const unsigned char* bytes, int len) {
    for (int i = 0; i < len; i += 16) {
        const Bytes16 b = load16(bytes + i);
        const unsigned open = mask16(reinterpret_cast<Bytes16>((b == ' ') | (b == '_')));
        if (open != 0) {
            const int settled = i + __builtin_ctz(open);
            return settled < len ? settled : len;
        }
    }
    return len;
}

/// Whether the `len` bytes at `pass` are the first `len` of the first pass
/// at `first`: laid over an image of the first pass and any others after
/// it, they change nothing, since a byte that a pass of its own laid there
/// stays or gave way to one that stays. The blocks of 16 bytes that hold
/// them must be readable.
inline bool repeats_first_pass(const unsigned char* pass, const unsigned char* first, int len) {
    if (len < 16) {
        const unsigned rest = first_bytes(len);
        return (mask16(reinterpret_cast<Bytes16>(load16(pass) == load16(first))) & rest) == rest;
    }
    // Block by block, the last block ending with the pass: it may overlap
    // the one before, which is harmless for a comparison.
    const unsigned char* const lastPass = pass + len - 16;
    const unsigned char* const lastFirst = first + len - 16;
    for (; pass < lastPass; pass += 16, first += 16) {
        if (mask16(reinterpret_cast<Bytes16>(load16(pass) == load16(first))) != 0xFFFF) {
            return false;
        }
    }
    return mask16(reinterpret_cast<Bytes16>(load16(lastPass) == load16(lastFirst))) == 0xFFFF;
}

/// The columns of 16 that the bytes `c` of a later pass change, laid over
/// the bytes `shown`, by the rule of overlay16: a byte other than a blank
/// over a blank, and one other than a blank or an underscore over an
/// underscore.
inline unsigned changed_columns16(Bytes16 c, Bytes16 shown) {
    const Bytes16 blank = Bytes16{} + ' ';
    const Bytes16 underscore = Bytes16{} + '_';
    const Bytes16 nonBlank = ~reinterpret_cast<Bytes16>(c == blank);
    const Bytes16 changed = nonBlank & (reinterpret_cast<Bytes16>(shown == blank) |
                                        (reinterpret_cast<Bytes16>(shown == underscore) &
                                         ~reinterpret_cast<Bytes16>(c == underscore)));
    return mask16(changed);
}

/// Whether the `len` bytes at `pass`, laid over the first pass at `first`
/// (as long or longer), change nothing that the first pass shows, as an
/// underline under letters does: then they change nothing laid over an
/// image of the first pass and any others after it either, since a column
/// that the first pass settles stays, and one that a later pass changed
/// shows a byte that stays too. The blocks of 16 bytes that hold them must
/// be readable.
inline bool changes_nothing(const unsigned char* pass, const unsigned char* first, int len) {
    if (len < 16) {
        return (changed_columns16(load16(pass), load16(first)) & first_bytes(len)) == 0;
    }
    const unsigned char* const lastPass = pass + len - 16;
    const unsigned char* const lastFirst = first + len - 16;
    for (; pass < lastPass; pass += 16, first += 16) {
        if (changed_columns16(load16(pass), load16(first)) != 0) {
            return false;
        }
    }
    return changed_columns16(load16(lastPass), load16(lastFirst)) == 0;
}

/// The columns of 16 where the bytes `c` of a later pass, laid over the
/// bytes `shown`, do not show themselves: where `shown` is neither a blank
/// nor `c`, and is not an underscore that a byte other than a blank takes.
inline unsigned unshown_columns16(Bytes16 c, Bytes16 shown) {
    const Bytes16 blank = Bytes16{} + ' ';
    const Bytes16 underscore = Bytes16{} + '_';
    const Bytes16 stays =
        ~reinterpret_cast<Bytes16>(shown == blank) & ~reinterpret_cast<Bytes16>(shown == c) &
        (~reinterpret_cast<Bytes16>(shown == underscore) | reinterpret_cast<Bytes16>(c == blank));
    return mask16(stays);
}

/// Whether a pass laid over the `firstLen` bytes of the first pass at
/// `first`, and at least as long, shows itself in every column, as text
/// laid over an underline under its letters does: the image is then the
/// pass as it stands. The blocks of 16 bytes that hold them must be
/// readable.
inline bool replaces_first_pass(const unsigned char* pass, const unsigned char* first,
                                int firstLen) {
    if (firstLen < 16) {
        return (unshown_columns16(load16(pass), load16(first)) & first_bytes(firstLen)) == 0;
    }
    const unsigned char* const lastPass = pass + firstLen - 16;
    const unsigned char* const lastFirst = first + firstLen - 16;
    for (; pass < lastPass; pass += 16, first += 16) {
        if (unshown_columns16(load16(pass), load16(first)) != 0) {
            return false;
        }
    }
    return unshown_columns16(load16(lastPass), load16(lastFirst)) == 0;
}

/// 16 bytes of 0xFF, then 16 of 0: the 16 read from 16 - n are the first n
/// lanes of a block.
alignas(32) inline constexpr unsigned char kFirstLanes[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

/// Lays a pass of `len` bytes, fewer than 16 and maybe none, over the first
/// columns of an image whose columns up to `len` are laid or blank. The 16
/// bytes at `bytes` must be readable.
inline void overlay_short_pass(unsigned char* columns, const unsigned char* bytes, int len) {
    overlay16(columns, bytes, load16(kFirstLanes + 16 - len));
}

/// Lays a pass of `len` bytes over an image whose columns up to `len` are
/// laid or blank, 16 columns at a time. A pass of 16 bytes or more ends with
/// a block that overlaps the one before, which is harmless since laying
/// bytes again changes nothing; a shorter one takes only its own columns.
inline void overlay_pass(unsigned char* columns, const unsigned char* bytes, int len) {
    if (len == 0) {
        return;  // an empty pass, maybe one that never started
    }
    if (len < 16) {
        overlay_short_pass(columns, bytes, len);
        return;
    }
    const Bytes16 all = reinterpret_cast<Bytes16>(SignedBytes16{} == 0);
    for (int i = 0; i + 16 < len; i += 16) {
        overlay16(columns + i, bytes + i, all);
    }
    overlay16(columns + len - 16, bytes + len - 16, all);
}

/// Builds the image of `line` in `buffer`, or, for a single pass ended by
/// LF, finds it where the pass lies.
LineImage merge_fragments(const RawLine& line, ImageBuffer& buffer);

/// Moves a pass back one column, as a terminal's overstrikes do.
constexpr unsigned char kBackspace = 0x08;

/// Whether a pass of `line` holds a backspace.
bool holds_backspace(const RawLine& line);

/// Walks a pass whose backspaces each take it back a column (none before
/// the first): `strike(column, offset)` for each byte that lands on a
/// column, in order. Gives the furthest column the pass reached.
template <typename Strike>
int walk_backspaced(const Fragment& pass, Strike strike) {
    int col = 0;
    int reached = 0;
    for (int i = 0; i < pass.len; ++i) {
        if (pass.start[i] == kBackspace) {
            col -= col > 0 ? 1 : 0;
            continue;
        }
        strike(col, i);
        ++col;
        reached = col > reached ? col : reached;
    }
    return reached;
}

/// Builds the image of `line` in `buffer` as merge_fragments does, but a
/// backspace in a pass moves it back a column (none before the first), so
/// that "X\bX" and "_\bX" merge as passes over each other do. The image
/// is as wide as the furthest column a pass reaches, and holds no backspace.
LineImage merge_backspaced(const RawLine& line, ImageBuffer& buffer);

}  // namespace folio
