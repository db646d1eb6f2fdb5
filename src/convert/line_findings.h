// The findings of one converted line for an observer that asks for them:
// the margin and the width with their figures, the bytes written as escapes
// or translated, and what the conversion changes in the author's text (the
// start of the text taken with the margin, a line number kept, a margin
// kept by a page break, an underline where the text has no character, a
// page break lost). Nothing here runs without such an observer.
//
// Which lines may have one of these findings is stated once, here: the
// facts of a line (LineFacts), each with the findings it guards, and
// may_have_findings, whether any of them holds. The general route hands
// every line it takes to tell_line_findings, which decides on each finding.
// The route of plain lines hands only the lines that may_have_findings lets
// through on what the route knows of them where it decides their way (an
// ordinary line is known not to be too wide, not to start a page, ...), as a
// fast search proposes what a matcher confirms. So a new finding of a line
// needs its fact here, or the route of plain lines misses it: add the fact
// to LineFacts, true by default, so that the route hands every line until it
// is taught the fact. CI compares the findings of a build that sends every
// line the general way with the default build's, which shows a finding that
// no fact guards. The findings that only the general route's lines can have
// (a line without LF, a form feed that moves the page break to the next
// line or loses it) are the general route's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
    bool formFeedFirst = false;   ///< its first byte is a form feed, a blank in the image
    /// The byte of the line, from 0 (the pieces before not counted), of its
    /// first form feed after its first byte, which moves the page break to
    /// the next line or loses it; -1 if none, or if it ends the last page.
    int lateFormFeed = -1;
    /// The input line that form feed moves the page break to; 0 where the
    /// page break is lost (the line already starts a page, or none follows).
    int64_t pageBreakTo = 0;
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
/// text may go on from (a superset of the lines with the margin's digits).
inline bool margin_ends_in_digit(const unsigned char* text, int strip) {
    return strip > 0 && is_digit(text[strip - 1]);
}

/// What is known of a line when it is asked whether it may have a finding,
/// each fact with the findings it guards. Each is true unless it is known to
/// be false: a route that does not know one leaves it true, and a route that
/// knows it for every line it asks about sets it as a constant, which the
/// compiler folds.
struct LineFacts {
    /// No line before this one taught the margin, which this one may: a line
    /// number, and the note on a number in the margin that the line teaches.
    bool marginUnlearnt = true;
    /// It begins a page: a line number, a kept margin, and the page's start
    /// that the observer is told of.
    bool pageStart = true;
    /// More than one pass, and an underscore shows: an underline where the
    /// text has no character (one pass strikes each column once, so it
    /// overstrikes nothing).
    bool underscoreStruck = true;
    /// The columns removed end in a digit: the margin's digits, where the
    /// text goes on from them.
    bool marginEndsInDigit = true;
    /// Its margin holds text, so it is written whole: the margin.
    bool marginText = true;
    /// Wider than the limit: the width.
    bool tooWide = true;
    /// A byte to escape or translate, and their findings asked for: the bytes.
    bool bytesToConvert = true;
};

/// Whether the line may have a finding of tell_line_findings: whether any
/// of its facts holds.
constexpr bool may_have_findings(const LineFacts& f) {
    return f.marginUnlearnt || f.pageStart || f.underscoreStruck || f.marginEndsInDigit ||
           f.marginText || f.tooWide || f.bytesToConvert;
}

/// Whether the `len` bytes (0 or more) of an overstruck line's image at
/// `text` show an underscore, which an underline may have written where the
/// text has no character.
inline bool shows_underscore(const unsigned char* text, int len) {
    return std::memchr(text, '_', static_cast<size_t>(len)) != nullptr;
}

/// The facts of a line once it is checked as `check`: its merged `image`
/// (the page break in front if `pageBreak`), `marginBefore` the margin before
/// it, -1 if none was learnt yet.
inline LineFacts checked_line_facts(const unsigned char* image, const LineCheck& check,
                                    int64_t marginBefore, bool pageBreak, bool underscoreStruck,
                                    bool bytesToConvert) {
    LineFacts f;
    f.marginUnlearnt = marginBefore == -1;
    f.pageStart = pageBreak;
    f.marginText = check.marginColumn != 0;
    f.tooWide = check.tooWide;
    f.marginEndsInDigit = margin_ends_in_digit(image, check.stripCols);
    f.underscoreStruck = underscoreStruck;
    f.bytesToConvert = bytesToConvert;
    return f;
}

/// A line of a run that repairs the text, as the findings know it: `line`
/// is the text written, its margin not yet removed (`check.stripCols`
/// counts the columns removed after the page break), and each of its
/// columns comes from the column `imageColumn[i]` of the merged line, whose
/// byte of the input the findings name.
struct RepairedWatchedLine {
    WatchedLine line;
    const int16_t* imageColumn = nullptr;
};

/// Tells `notes`' observer of every finding of `line`, in the order of their
/// columns in the printed line, and of the page it starts, if it starts
/// one. Of findings in one column, the margin's comes first, then the
/// width's, the margin's digits, a number the margin takes for a line
/// number, a line number, the bytes, an underline and a form feed; a kept
/// margin, which has no column, before them all.
/// `byteFindings` as the run's options say.
FOLIO_NOINLINE void tell_line_findings(const WatchedLine& line, const Notes& notes,
                                       bool byteFindings);

/// The same for a repaired line, whose findings are those of the text
/// written: a line number, a kept margin, a form feed and an underline where
/// the text has no character are never among them.
FOLIO_NOINLINE void tell_repaired_line_findings(const RepairedWatchedLine& line, const Notes& notes,
                                                bool byteFindings);

}  // namespace folio
