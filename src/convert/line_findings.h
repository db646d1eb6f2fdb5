// The findings of one converted line for an observer that asks for them:
// the margin and the width with their figures, the bytes written as escapes
// or translated, and what the conversion changes in the author's text (the
// start of the text taken with the margin, a line number kept, a margin
// kept by a page break, an underline over a blank). Both routes of lines hand each line here in the
// same form, and only when an observer watches; without one nothing here runs.
#pragma once

#include <cstdint>

#include "convert/char_columns.h"
#include "convert/compiler.h"
#include "convert/margin.h"
#include "convert/notes.h"
#include "convert/split.h"

namespace folio {

/// A line as both routes know it once it is checked.
struct WatchedLine {
    const Fragment* passes = nullptr;  ///< the passes; passes[0] begins at the line's first byte
    int passCount = 0;
    const unsigned char* image = nullptr;  ///< the merged line, the page break in front
    int imageLen = 0;                      ///< without the LF
    bool pageBreak = false;
    bool pageBreakMoved = false;  ///< a form feed of the line before asked for the page break
    bool plain = false;           ///< no byte to convert
    bool backspaced = false;      ///< its strikes drawn with backspaces were merged
    LineCheck check;
    int64_t marginBefore = -1;  ///< the margin before the line; -1 if not learnt
    int64_t marginAfter = -1;
    int64_t escapes = 0;  ///< bytes written as escapes
    int64_t inputLine = 0;
    int64_t pieceColumn = 0;  ///< bytes of the input line in earlier pieces
    /// The character columns of the line's bytes, counted as findings ask;
    /// if null, the byte columns stand for them.
    CharColumns* chars = nullptr;
    /// Where the output stands when the line is told: a finding past a line
    /// that failed to be written is not told.
    Output::Cursor at{};
};

/// Whether the `strip` columns removed from `text` end in a digit, which the
/// text may go on from.
inline bool margin_ends_in_digit(const unsigned char* text, int strip) {
    return strip > 0 && text[strip - 1] >= '0' && text[strip - 1] <= '9';
}

/// Whether a line of the route of plain lines may have a finding, looked at
/// before anything is made for it: most lines have none. `underlined`: an
/// overstruck line that shows an underscore, which may stand over a blank.
inline bool worth_a_look(const unsigned char* text, const LineCheck& check, int64_t marginBefore,
                         bool pageBreak, bool underlined) {
    return marginBefore == -1 || pageBreak || underlined ||
           margin_ends_in_digit(text, check.stripCols) || check.marginColumn != 0 || check.tooWide;
}

/// Tells `notes`' observer of every finding of `line`, in the order of its
/// columns by kind: margin, width, the margin's digits, bytes, underlines.
/// `byteFindings` as the run's options say.
FOLIO_NOINLINE void tell_line_findings(const WatchedLine& line, const Notes& notes,
                                       bool byteFindings);

/// The byte of the input line, from 1, that put column `index` of the
/// merged line (the page break in front counted) into the printed line: in
/// an overstruck line, the byte of the pass that stayed. 0 for a page break
/// that a form feed of the line before asked for.
int64_t input_column(const WatchedLine& line, int index);

}  // namespace folio
