#include "convert/line_findings.h"

#include "convert/byte_classes.h"
#include "convert/utf8.h"

namespace folio {

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

/// The first column of the merged line that is the line's own: a page break
/// in front is not.
int first_column(const WatchedLine& line) { return line.pageBreak ? 1 : 0; }

/// The character column of the byte of the input line in `column`, from 1.
int64_t char_column(const WatchedLine& line, int64_t column) {
    if (column == 0 || line.chars == nullptr) return column;
    return line.chars->column_at(static_cast<int>(column - 1 - line.pieceColumn));
}

/// A finding of `kind` at column `index` of the merged line.
Finding at_column(const WatchedLine& line, FindingKind kind, int index) {
    Finding f;
    f.kind = kind;
    f.line = line.inputLine;
    f.column = input_column(line, index);
    f.charColumn = char_column(line, f.column);
    f.printedColumn = index + 1 - first_column(line);
    f.margin = line.marginAfter;
    return f;
}

/// The margin that a line starting a page keeps, counted in columns of its
/// own: the learnt margin if those columns hold only blanks and digits, else 0.
int64_t kept_margin(const WatchedLine& line) {
    if (!line.pageBreak || line.marginAfter <= 0 || line.marginAfter >= line.imageLen) {
        return 0;
    }
    for (int i = 1; i < 1 + line.marginAfter; ++i) {
        if (line.image[i] != ' ' && !is_digit(line.image[i])) return 0;
    }
    return line.marginAfter;
}

/// Text in the removed margin, at the first of its bytes that is neither a
/// blank nor a digit; the annotation names the last.
void tell_margin(const WatchedLine& line, const Notes& notes) {
    const int strip =
        line.marginAfter < line.imageLen ? static_cast<int>(line.marginAfter) : line.imageLen;
    int at = 0;
    while (at < strip - 1 && (line.image[at] == ' ' || is_digit(line.image[at]))) ++at;
    Finding f = at_column(line, FindingKind::kMargin, at);
    f.value = line.check.marginColumn;
    notes.tell(f, line.at);
}

/// A line too wide, at the byte that fills the first column over the limit,
/// with the columns that escapes and a page break add to it.
void tell_width(const WatchedLine& line, const Notes& notes) {
    const int64_t target = line.check.stripCols + kMaxColumns;  // from 0
    int64_t filled = 0;
    int at = 0;
    for (; at < line.imageLen; ++at) {
        const bool escaped =
            !(line.pageBreak && at == 0) && byte_class(line.image[at]) == ByteClass::kEscaped;
        filled += escaped ? kEscapeLen : 1;
        if (filled > target) break;
    }
    Finding f = at_column(line, FindingKind::kWidth, at < line.imageLen ? at : line.imageLen - 1);
    f.value = line.check.width;
    f.escapeColumns = line.escapes * kEscapeLen;
    f.pageBreakColumns = line.pageBreak ? 1 + kept_margin(line) : 0;
    f.pageBreakMoved = line.pageBreakMoved;
    notes.tell(f, line.at);
}

/// The removed margin ends in a digit and the kept text goes on from it.
void tell_margin_digits(const WatchedLine& line, const Notes& notes) {
    const int edge = line.check.stripCols - 1;
    if (edge < 0 || line.check.marginColumn != 0 || !is_digit(line.image[edge]) ||
        edge + 1 >= line.imageLen || line.image[edge + 1] == ' ') {
        return;
    }
    int digitsFrom = edge;
    while (digitsFrom > 0 && is_digit(line.image[digitsFrom - 1])) --digitsFrom;
    Finding f = at_column(line, FindingKind::kMarginDigits, edge);
    f.value = line.marginAfter;
    f.marginLearnt = line.marginBefore == -1;
    f.to = line.image[edge];
    f.page = digitsFrom;
    notes.tell(f, line.at);
}

/// The line that teaches the margin holds a number and blanks before its
/// text: the margin takes the number for a line number, which it may not be
/// (a date, a heading's number set apart). Digits that touch the text are
/// the margin's digits, not a line number.
void tell_margin_number(const WatchedLine& line, const Notes& notes) {
    if (line.marginBefore != -1 || line.marginAfter <= 0 || line.pageBreak) return;
    const int margin = static_cast<int>(line.marginAfter);
    int from = 0;
    while (from < margin && line.image[from] == ' ') ++from;
    int to = from;
    while (to < margin && is_digit(line.image[to])) ++to;
    constexpr int kMostDigits = 18;  // what an int64_t holds
    if (to == from || to == margin || to - from > kMostDigits) return;
    for (int i = to; i < margin; ++i) {
        if (line.image[i] != ' ') return;
    }
    Finding f = at_column(line, FindingKind::kMarginNumber, from);
    f.value = margin;
    f.page = from;
    f.digitCount = to - from;
    for (int i = from; i < to; ++i) f.digits = f.digits * 10 + (line.image[i] - '0');
    notes.tell(f, line.at);
}

/// A line written whole, margin and all, whose margin holds a digit.
void tell_line_number(const WatchedLine& line, const Notes& notes) {
    int from = 0;
    int to = 0;
    if (line.marginAfter == -1) {
        to = line.imageLen;  // nothing but margin bytes, before any text
    } else if (line.pageBreak) {
        from = 1;
        to = line.marginAfter < line.imageLen ? static_cast<int>(1 + line.marginAfter)
                                              : line.imageLen;
    }
    for (int i = from; i < to; ++i) {
        if (is_digit(line.image[i])) {
            Finding f = at_column(line, FindingKind::kLineNumber, i);
            f.value = line.pageBreak ? 1 : 0;
            notes.tell(f, line.at);
            return;
        }
    }
}

/// A line starting a page that keeps a margin of blanks in front of text.
void tell_kept_margin(const WatchedLine& line, const Notes& notes) {
    const int64_t margin = kept_margin(line);
    if (margin == 0) return;
    bool blank = true;
    bool text = false;
    for (int i = 1; i < line.imageLen; ++i) {
        if (i < 1 + margin) {
            blank = blank && line.image[i] == ' ';
        } else if (line.image[i] != ' ') {
            text = true;
            break;
        }
    }
    if (!blank || !text) return;
    Finding f;
    f.kind = FindingKind::kKeptMargin;
    f.line = line.inputLine;
    f.value = margin;
    f.margin = margin;
    f.pageBreakMoved = line.pageBreakMoved;
    notes.tell(f, line.at);
}

/// Each byte written as an escape or translated, and each UTF-8 sequence as
/// one character.
void tell_bytes(const WatchedLine& line, const Notes& notes) {
    for (int i = first_column(line); i < line.imageLen; ++i) {
        const unsigned char c = line.image[i];
        const ByteClass cls = byte_class(c);
        if (cls != ByteClass::kEscaped && cls != ByteClass::kTranslated) continue;
        Finding f = at_column(
            line,
            cls == ByteClass::kEscaped ? FindingKind::kEscapedByte : FindingKind::kTranslatedByte,
            i);
        f.value = c;
        if (cls == ByteClass::kTranslated) {
            f.to = written_as(c);
        } else {
            const Utf8Sequence sequence =
                utf8_sequence(line.image + i, static_cast<size_t>(line.imageLen - i));
            if (sequence.valid) {
                f.codepoint = sequence.codepoint;
                f.sequenceBytes = sequence.length;
                i += sequence.length - 1;
            }
        }
        notes.tell(f, line.at);
    }
}

/// Whether pass `p` holds text: a byte other than a blank or an underscore.
bool holds_text(const Fragment& p) {
    for (int i = 0; i < p.len; ++i) {
        if (p.start[i] != ' ' && p.start[i] != '_') return true;
    }
    return false;
}

/// Whether the text passes have a blank at column `col`, and no underscore.
bool text_blank(const WatchedLine& line, const bool* text, int col) {
    for (int n = 0; n < line.passCount; ++n) {
        if (text[n] && col < line.passes[n].len && line.passes[n].start[col] != ' ') return false;
    }
    return true;
}

/// Underscores that an underline pass writes over the blanks between words
/// of the text passes: one finding for each run of them.
void tell_underline_blanks(const WatchedLine& line, const Notes& notes) {
    // An underline over a blank shows as an underscore in the merged line,
    // and most overstruck lines show none.
    if (!shows_underscore(line.image + first_column(line), line.imageLen - first_column(line))) {
        return;
    }
    // Most overstruck lines are bold, with no pass of underscores alone.
    bool text[kMaxFragments];
    bool underline = false;
    for (int n = 0; n < line.passCount; ++n) {
        text[n] = holds_text(line.passes[n]);
        underline = underline || !text[n];
    }
    if (!underline) return;
    int textFirst = line.imageLen;
    int textLast = -1;
    for (int n = 0; n < line.passCount; ++n) {
        const Fragment& p = line.passes[n];
        if (!text[n]) continue;
        int from = 0;
        while (p.start[from] == ' ') ++from;  // a text pass has a byte that is not a blank
        int to = p.len - 1;
        while (p.start[to] == ' ') --to;
        textFirst = from < textFirst ? from : textFirst;
        textLast = to > textLast ? to : textLast;
    }
    const int first = first_column(line);
    bool inRun = false;
    for (int col = textFirst + 1; col < textLast; ++col) {
        const bool struck = line.image[first + col] == '_' && text_blank(line, text, col);
        if (struck && !inRun) {
            notes.tell(at_column(line, FindingKind::kUnderlineBlank, first + col), line.at);
        }
        inRun = struck;
    }
}

}  // namespace

namespace {

/// The byte of the line that shows in column `col` of a line whose strikes
/// drawn with backspaces were merged, by the merge's rule, a backspace
/// taking its pass back a column. Counted from 0.
int64_t struck_byte(const WatchedLine& line, int col) {
    int64_t at = -1;
    unsigned char shown = ' ';
    for (int n = 0; n < line.passCount; ++n) {
        const Fragment& p = line.passes[n];
        walk_backspaced(p, [&](int here, int i) {
            if (here == col && strikes_through(shown, p.start[i])) {
                at = (p.start - line.passes[0].start) + i;
                shown = p.start[i];
            }
        });
    }
    return at < 0 ? col : at;
}

}  // namespace

int64_t input_column(const WatchedLine& line, int index) {
    int col = index;
    if (line.pageBreak) {
        if (index == 0) return line.pageBreakMoved ? 0 : line.pieceColumn + 1;
        col = index - 1;
    }
    if (line.backspaced) {
        return line.pieceColumn + struck_byte(line, col) + 1;
    }
    // The merge's rule, pass by pass: the first non-blank byte of a column
    // stays, an underscore gives way to a later non-blank byte.
    int stayed = -1;
    unsigned char shown = ' ';
    for (int n = 0; n < line.passCount; ++n) {
        const Fragment& p = line.passes[n];
        if (col >= p.len) continue;
        const unsigned char b = p.start[col];
        if (stayed < 0 || (b != shown && strikes_through(shown, b))) {
            stayed = n;
            shown = b;
        }
    }
    const int64_t offset = stayed < 0 ? 0 : line.passes[stayed].start - line.passes[0].start;
    return line.pieceColumn + offset + col + 1;
}

void tell_line_findings(const WatchedLine& line, const Notes& notes, bool byteFindings) {
    if (line.check.marginColumn != 0) tell_margin(line, notes);
    if (line.check.tooWide) tell_width(line, notes);
    tell_margin_digits(line, notes);
    tell_margin_number(line, notes);
    tell_line_number(line, notes);
    tell_kept_margin(line, notes);
    if (byteFindings && !line.plain) tell_bytes(line, notes);
    if (line.passCount > 1) tell_underline_blanks(line, notes);
}

}  // namespace folio
