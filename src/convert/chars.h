// The character conversion: turns the line image into the bytes written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/byte_classes.h"
#include "convert/layout_limits.h"
#include "convert/merge.h"

namespace folio {

/// The converted line at its worst and the room behind it that blocks may
/// reach.
using ConvertedBuffer = unsigned char[kConvertedSize + kBlockSlack];

/// The converted line: `len` bytes, ended by LF.
struct ConvertedLine {
    const unsigned char* bytes = nullptr;
    int len = 0;
    int64_t escapes = 0;     ///< bytes written as escapes
    bool pageBreak = false;  ///< the line begins with the page break, which closes a page
};

/// Converts `image` into `buffer`. A line with nothing to convert is not
/// copied: it is read where the image lies.
ConvertedLine convert_line(const LineImage& image, ConvertedBuffer& buffer);

/// What byte `c` is written as, `len` bytes: itself, its translation or its
/// escape.
const unsigned char* written_form(unsigned char c, int& len);

// The repairs of the characters, made by a run that repairs the text
// before it converts a line: the typographic characters of a table become
// their ASCII form, and tabs become blanks.

/// A tab reaches the next multiple of this many columns.
constexpr int kTabStop = 8;

/// The repaired line at its worst: every column a tab that reaches a whole
/// tab stop, the page break and the LF.
constexpr int kRepairedImageSize = kRawWindow * kTabStop + 2;
static_assert(kTabStop >= kEscapeLen, "a repaired line converted is no longer than its tabs");

/// The repaired line, converted, at its worst, and the room behind it.
using RepairedConvertedBuffer = unsigned char[kRepairedImageSize + 1 + kBlockSlack];

/// Converts the repaired `image` into `buffer`, as convert_line does, but
/// into `buffer` whatever the line holds.
ConvertedLine convert_repaired_line(const LineImage& image, RepairedConvertedBuffer& buffer);

/// A typographic character, as a formatter writes it in a UTF-8 locale, and
/// the ASCII that a run that repairs the text writes for it.
struct TypographicForm {
    int32_t codepoint;
    char ascii[4];  ///< ended by a NUL
};

/// The form of the well-formed UTF-8 character of the table of typographic
/// characters that begins at `p`, of which `left` bytes are there; null if
/// none begins there.
const TypographicForm* typographic_form(const unsigned char* p, size_t left, int& bytes);

/// A column of a repaired line and the column of the merged line it comes
/// from: a step that repairs the characters hands on a map of them.
using ColumnMap = int16_t[kRepairedImageSize];

/// Writes the `len` columns at `in`, column `base + i` of the merged line
/// each, into `out` with every typographic character of the table in its
/// ASCII form, and the column of the merged line each comes from into
/// `outFrom`; calls `told(i, bytes, form)` for the character at `in[i]`.
/// Gives the columns written, no more than `len`.
template <typename Told>
int replace_typographic(const unsigned char* in, int len, int base, unsigned char* out,
                        int16_t* outFrom, Told told) {
    int n = 0;
    for (int i = 0; i < len;) {
        int bytes = 1;
        const TypographicForm* form =
            in[i] >= 0x80 ? typographic_form(in + i, static_cast<size_t>(len - i), bytes) : nullptr;
        if (form == nullptr) {
            outFrom[n] = static_cast<int16_t>(base + i);
            out[n++] = in[i++];
            continue;
        }
        told(i, bytes, *form);
        for (const char* a = form->ascii; *a != '\0'; ++a) {
            outFrom[n] = static_cast<int16_t>(base + i);
            out[n++] = static_cast<unsigned char>(*a);
        }
        i += bytes;
    }
    return n;
}

/// The blanks that a tab in column `column` of the line's own columns
/// reaches to, with `margin` the margin removed (-1 if none is learnt):
/// the next multiple of kTabStop of the line as it is written, once the
/// margin is removed. A tab inside the margin reaches the next multiple of
/// the line as it is printed, but no further than the margin's end.
inline int tab_blanks(int column, int64_t margin) {
    if (margin >= 0 && column >= margin) {
        return kTabStop - static_cast<int>((column - margin) % kTabStop);
    }
    const int printed = (column / kTabStop + 1) * kTabStop;
    return static_cast<int>(margin >= 0 && printed > margin ? margin : printed) - column;
}

/// Writes the `len` columns at `in` into `out` with each tab as its blanks,
/// and the column of the merged line each comes from into `outFrom`; calls
/// `told(i, blanks)` for the tab at `in[i]`. Gives the columns written.
template <typename Told>
int expand_tabs(const unsigned char* in, const int16_t* from, int len, int64_t margin,
                unsigned char* out, int16_t* outFrom, Told told) {
    int n = 0;
    for (int i = 0; i < len; ++i) {
        if (in[i] != '\t') {
            outFrom[n] = from[i];
            out[n++] = in[i];
            continue;
        }
        const int blanks = tab_blanks(n, margin);
        told(i, blanks);
        for (int b = 0; b < blanks; ++b) {
            outFrom[n] = from[i];
            out[n++] = ' ';
        }
    }
    return n;
}

}  // namespace folio
