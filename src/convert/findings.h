// What the converter finds, as values: each annotation and escape it writes,
// handed to an observer that the caller may give.
#pragma once

#include <cstdint>

namespace folio {

enum class FindingKind : unsigned char {
    kWidth,           ///< a line wider than the limit; value: its width
    kPageLength,      ///< a page longer than the limit; value: its lines, page: its number
    kMargin,          ///< text in the removed margin; value: the annotation's column,
                      ///< escapedByte: the byte whose escape holds that column, or -1
    kEscapedByte,     ///< a byte written as an escape; value: the byte
    kTranslatedByte,  ///< a byte written as another; value: the byte, to: what it became
    kNoLinefeed,      ///< a piece of a raw line that ends without LF; value: 1 where the
                      ///< input ends, 0 where the window cuts the line; runLine: its
                      ///< number as the run counts lines; formFeedLast: its last byte is
                      ///< a form feed
    // What the conversion does to the text, told only to an observer that
    // asks for the findings of the lines.
    kMarginDigits,    ///< the removed margin ends in a digit that touches kept text;
                      ///< value: the margin, marginLearnt: learnt on this line,
                      ///< to: the digit, page: the column the digits begin in, from 0
    kLineNumber,      ///< a line written whole whose margin holds digits; value: 1 if it
                      ///< starts a page, 0 if it comes before the margin is learnt
    kKeptMargin,      ///< a line that starts a page keeps its blank margin; value: the
                      ///< margin
    kFormFeed,        ///< a form feed after the first byte of its line; value: the input
                      ///< line that the page break moves to, or 0 where the page break is
                      ///< lost: lineStartsPage if its line already starts a page, else no
                      ///< line follows
    kUnderlineBlank,  ///< an underline writes "_" where the text has no character
    kMarginNumber,    ///< the line that teaches the margin has digits in it, followed by a
                      ///< blank: value: the margin, page: the column the digits begin in,
                      ///< from 0, digits and digitCount: the digits
    kNonAscii,        ///< a well-formed UTF-8 character of more than one byte; value: its
                      ///< first byte, to: what that byte is written as where it is
                      ///< translated (0 where every byte is an escape)
};

/// One finding. Lines are the input's, counted by LF from 1, so the pieces of
/// a raw line longer than the window share one line number.
struct Finding {
    FindingKind kind = FindingKind::kWidth;
    int64_t line = 0;
    /// The byte of the input line that the finding is about, from 1, the
    /// bytes of earlier pieces counted; 0 where none applies.
    int64_t column = 0;
    /// The same byte's column in characters, a well-formed UTF-8 sequence
    /// one and every other byte one, where the run counts them (an observer
    /// that watches the lines asks for them), else the byte's; 0 where no
    /// column applies. kNoLinefeed: that of the byte after the piece.
    int64_t charColumn = 0;
    int64_t value = 0;
    int64_t page = 0;
    int64_t runLine = 0;  ///< the line as the run counts lines, each piece one (kNoLinefeed)
    unsigned char to = 0;
    bool formFeedLast = false;  ///< kNoLinefeed: the piece ends in a form feed
    bool marginLearnt = false;  ///< kMarginDigits: the margin was learnt on this line
    /// The column in the printed line, the merged passes, from 1; 0 where
    /// none applies. `column` is the byte in the input line that an editor
    /// opens, which differs in an overstruck line.
    int64_t printedColumn = 0;
    int32_t codepoint = -1;        ///< kNonAscii: the code point
    int32_t sequenceBytes = 1;     ///< kNonAscii: the bytes of the character
    int32_t escapedByte = -1;      ///< kMargin: see there
    int64_t escapeColumns = 0;     ///< kWidth: the columns of its escapes
    int64_t pageBreakColumns = 0;  ///< kWidth: the columns of a page break, the form feed's
                                   ///< own column if it was the line's first byte, and
                                   ///< the margin that it makes the line keep
    int64_t trailingBlanks = 0;    ///< kWidth: the blanks that end the line, where the line
                                   ///< is no wider than the limit without them; else 0
    /// kWidth, kKeptMargin: a form feed of the line before put the page break here
    bool pageBreakMoved = false;
    bool formFeedFirst = false;   ///< kWidth: the line's first byte is a form feed
    bool lineStartsPage = false;  ///< kFormFeed: see there
    int64_t margin = -1;          ///< the margin learnt, for the margin's findings
    int64_t digits = 0;           ///< kMarginNumber: the digits, as a number
    int32_t digitCount = 0;
};

/// What a run that repairs the text (`ConvertOptions::repair`) repairs, each
/// kind a step beside the stage it belongs to.
enum class RepairKind : unsigned char {
    kTab,             ///< a tab becomes the blanks to the next tab stop
    kTypographic,     ///< a typographic character becomes its ASCII form
    kLineNumber,      ///< the margin of a line that folio writes whole holds digits
    kKeptMargin,      ///< the margin of blanks that a line starting a page keeps
    kFormFeed,        ///< a form feed after the first byte of its line
    kFormFeedBlank,   ///< the blank folio writes in the column of a form feed that
                      ///< begins its line
    kUnderline,       ///< an underline's "_" where the text has no character
    kTrailingBlanks,  ///< the blanks that end a line
    kMargin,          ///< the margin learnt short of the digits that begin the text
};

/// One repair: where it is, what the text had there and what is written
/// instead. `was` is the text as folio writes it there, or as a repair made
/// before it on the same line left it; the bytes of both are valid only
/// while the observer is told.
struct Repair {
    RepairKind kind = RepairKind::kTab;
    int64_t line = 0;        ///< the input's line, counted by LF from 1
    int64_t column = 0;      ///< the byte of the input line, from 1, as for a finding
    int64_t charColumn = 0;  ///< the same byte's column in characters, as for a finding
    const unsigned char* was = nullptr;
    int32_t wasLen = 0;
    const unsigned char* written = nullptr;
    int32_t writtenLen = 0;
};

/// Receives every finding of a run that it takes, in the order of the
/// output.
class FindingObserver {
  public:
    virtual ~FindingObserver() = default;
    virtual void on_finding(const Finding& finding) = 0;
    /// Whether it is told of the findings of `kind`. A run whose output is
    /// written on a second thread waits for that thread before it tells of a
    /// finding (none is told past a line that failed to be written), so a
    /// finding that the observer does not take would cost that wait for
    /// nothing.
    virtual bool takes(FindingKind kind) const {
        (void)kind;
        return true;
    }
    /// Told, with the findings of the lines, of each line that starts a
    /// page: whether it holds a byte other than a blank.
    virtual void on_page_start(bool holdsText) { (void)holdsText; }
    /// Told of each repair of a run that repairs the text, in the order of
    /// its lines.
    virtual void on_repair(const Repair& repair) { (void)repair; }
};

}  // namespace folio
