// The margin and width checks: learns the left margin, decides how much of
// each converted line is removed, and checks what is left against the width.
// The small steps are inline, so that the route of plain lines takes them too.
#pragma once

#include "convert/bytes16.h"
#include "convert/chars.h"
#include "convert/scan_state.h"

namespace folio {

/// What the checks decided for one converted line.
struct LineCheck {
    int stripCols = 0;     ///< leading bytes that are not written
    int marginColumn = 0;  ///< the annotated column of text in the margin, from 1; 0 if none
    int64_t width = 0;     ///< the width after removal, without the LF
    bool tooWide = false;  ///< over kMaxColumns
};

/// The margin that a line teaches: its first column of text, or -1 for a
/// line of margin bytes only (blanks, digits, the page break).
int64_t learn_margin(const unsigned char* line, int visibleLen);

/// Whether `c` is a decimal digit, a byte that a margin may hold.
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

/// Whether text that begins with byte `c` goes on from a number before it:
/// a digit, or a mark that follows a number in a section number, a list, a
/// date, a time, a fraction or a percentage. A letter does not: a line
/// number glued to its text ("1Network") is no part of the text.
inline bool goes_on_from_number(unsigned char c) {
    switch (c) {
        case '.':
        case ',':
        case ':':
        case ';':
        case ')':
        case ']':
        case '-':
        case '/':
        case '%':
        case '+':
            return true;
        default:
            return is_digit(c);
    }
}

/// The margin that a line teaches in a run that repairs the text, from the
/// `len` columns at `own`, the line's own (no page break in front): its
/// first column of text, as learn_margin finds it, but short of the digits
/// just before that column where the text goes on from them, which begin
/// the text (a section number, a date); -1 for a line of margin bytes only.
/// `firstText` gets that first column of text, or -1. The line has room for
/// a block behind it.
inline int64_t learn_repaired_margin(const unsigned char* own, int len, int64_t& firstText) {
    firstText = learn_margin(own, len);
    if (firstText <= 0 || !goes_on_from_number(own[firstText])) return firstText;
    int64_t from = firstText;
    while (from > 0 && is_digit(own[from - 1])) --from;
    return from;
}

/// The blocks that tell the margin's bytes: made once by a loop that tests
/// many lines, since a vector constant is built anew wherever it is used.
struct MarginBlocks {
    Bytes16 blank = Bytes16{} + ' ';
    /// Shifted by it, the digits are the ten lowest signed bytes.
    Bytes16 shift = Bytes16{} + 0x50;
    SignedBytes16 aboveDigits = SignedBytes16{} - 118;

    /// Hides the blocks' values from the compiler, which would otherwise
    /// build them again at each use rather than keep them.
    void keep_built() {
#if defined(__GNUC__) && defined(__SSE2__)
        __asm__("" : "+x"(blank), "+x"(shift), "+x"(aboveDigits));
#endif
    }
};

/// The bytes among the first 16 of the line that are neither a blank nor a
/// digit, one bit each. The line has room for a block behind it.
inline unsigned margin_text(const unsigned char* line, const MarginBlocks& blocks = {}) {
    const Bytes16 b = load16(line);
    const SignedBytes16 shifted = reinterpret_cast<SignedBytes16>(b + blocks.shift);
    return ~mask16(reinterpret_cast<Bytes16>(b == blocks.blank) |
                   reinterpret_cast<Bytes16>(shifted < blocks.aboveDigits));
}

/// The first column, from the right, of the first `cols` bytes of the line
/// that holds anything but a blank or a digit; -1 if there is none. The line
/// has room for a block behind it, so a narrow margin is looked at in one
/// block.
inline int margin_intrusion(const unsigned char* line, int cols) {
    if (cols <= 16) {
        const unsigned text = margin_text(line) & first_bytes(cols);
        return text == 0 ? -1 : 31 - __builtin_clz(text);
    }
    for (int col = cols - 1; col >= 0; --col) {
        if (line[col] != ' ' && !is_digit(line[col])) {
            return col;
        }
    }
    return -1;
}

/// Decides what is removed of a line that does not begin a page, and checks
/// that the margin holds only blanks and digits. Nothing is removed before
/// the margin is learnt, and a line whose margin holds text is written whole.
inline void check_margin(CheckFigures& f, const unsigned char* line, int visibleLen,
                         LineCheck& check) {
    const int strip = f.leftMargin < visibleLen ? static_cast<int>(f.leftMargin) : visibleLen;
    if (strip > 0) {
        const int col = margin_intrusion(line, strip);
        if (col >= 0) {
            ++f.marginErrorCount;
            check.marginColumn = col + 1;
            return;
        }
        check.stripCols = strip;
    }
}

/// Measures the line as it is written and checks it against the width.
inline void check_width(CheckFigures& f, int64_t width, LineCheck& check) {
    check.width = width;
    if (width >= f.longestLine) {
        if (width > f.longestLine) {
            f.longestLine = width;
            f.longestLineCount = 0;
        }
        ++f.longestLineCount;
    }
    if (width > kMaxColumns) {
        ++f.longLineCount;
        check.tooWide = true;
    }
}

/// All checks of a converted line of `visibleLen` bytes without its LF:
/// learns the margin on the first line with text, decides stripCols, and
/// measures what is left. A line that starts a page is written whole, its
/// margin included.
inline LineCheck check_figures(CheckFigures& f, const unsigned char* line, int visibleLen,
                               bool pageBreak) {
    LineCheck check;
    if (f.leftMargin == -1 && visibleLen > 0) {
        f.leftMargin = learn_margin(line, visibleLen);
    }
    if (!pageBreak) {
        check_margin(f, line, visibleLen, check);
    }
    check_width(f, visibleLen - check.stripCols, check);
    return check;
}

/// The test of an ordinary line, made from the figures once and again only
/// when they change: a line that does not begin a page, wider than the
/// learnt margin, no wider than the limit and the longest line so far, with
/// nothing but blanks and digits in a margin of at most 16 columns. Such a
/// line needs no annotation, and of the figures it changes only the count of
/// the longest lines, if it is one of them: check_figures would only remove
/// its margin. The margin and the width are one test.
struct OrdinaryLine {
    int margin = 0;           ///< the columns removed
    unsigned marginBits = 0;  ///< the margin's bits in margin_text
    unsigned widthBelow = 0;  ///< the width less one is below this; 0 where no line is ordinary
    int64_t longest = 0;      ///< the width of the longest lines, which are counted
    /// The bytes of the longest ordinary line without its LF, its margin
    /// included.
    int widest = 0;
    /// The bytes of an ordinary line as wide as the longest lines, its
    /// margin included, if less than kRawWindow; kRawWindow and more are too
    /// many for any line of one pass.
    int longestLen = 0;

    explicit OrdinaryLine(const CheckFigures& f) {
        if (f.leftMargin < 0 || f.leftMargin > 16) {
            return;
        }
        margin = static_cast<int>(f.leftMargin);
        marginBits = first_bytes(margin);
        longest = f.longestLine;
        widthBelow = static_cast<unsigned>(longest < kMaxColumns ? longest : kMaxColumns);
        widest = margin + static_cast<int>(widthBelow);
        longestLen = margin + static_cast<int>(longest < kRawWindow ? longest : kRawWindow);
    }

    /// Whether the line of `visibleLen` bytes without its LF is ordinary.
    bool is(const unsigned char* line, int visibleLen, const MarginBlocks& blocks) const {
        const unsigned widthLess1 = static_cast<unsigned>(visibleLen - margin - 1);
        return (widthLess1 < widthBelow) & ((margin_text(line, blocks) & marginBits) == 0);
    }

    /// Whether the line of `visibleLen` bytes without its LF, as many as the
    /// margin's or fewer, holds margin bytes alone: check_figures would
    /// remove it whole and change no figure, once there is a longest line.
    bool is_margin_only(const unsigned char* line, int visibleLen,
                        const MarginBlocks& blocks) const {
        return visibleLen <= margin && (margin_text(line, blocks) & first_bytes(visibleLen)) == 0;
    }

    /// Counts an ordinary line of `visibleLen` bytes among the longest, if
    /// it is as wide as they are.
    void count(CheckFigures& f, int visibleLen) const {
        if (__builtin_expect(visibleLen - margin == longest, 0)) {
            // A branch, not a sum of the comparison: few lines are the
            // longest, and the loop of ordinary lines is short of registers.
            __asm__("");
            ++f.longestLineCount;
        }
    }
};

/// The same for a converted line.
LineCheck check_line(CheckFigures& checks, const ConvertedLine& line);

/// What a run that repairs the text decides for a converted line.
struct RepairedCheck {
    LineCheck check;         ///< stripCols counts the columns removed after the page break
    int trailingBlanks = 0;  ///< the blanks that end the line, removed
};

/// The checks of a run that repairs the text, on a converted line of
/// `visibleLen` bytes without its LF, the page break in front if
/// `pageBreak`, once the margin is learnt or given. The margin is removed
/// from every line whose margin holds only blanks and digits, a line that
/// starts a page included, and all of a line before any text taught the
/// margin, which can hold nothing else; but from none that `continues` an
/// input line after a form feed, which has no margin. Then the blanks that
/// end the line are removed, and what is left is measured, the page break
/// one column.
inline RepairedCheck check_repaired(CheckFigures& f, const unsigned char* line, int visibleLen,
                                    bool pageBreak, bool continues) {
    RepairedCheck r;
    const int first = pageBreak ? 1 : 0;
    const unsigned char* const own = line + first;
    const int ownLen = visibleLen - first;
    if (continues) {
        // Nothing is removed.
    } else if (f.leftMargin == -1) {
        r.check.stripCols = ownLen;
    } else {
        check_margin(f, own, ownLen, r.check);
    }
    int end = ownLen;
    while (end > r.check.stripCols && own[end - 1] == ' ') --end;
    r.trailingBlanks = ownLen - end;
    check_width(f, first + end - r.check.stripCols, r.check);
    return r;
}

}  // namespace folio
