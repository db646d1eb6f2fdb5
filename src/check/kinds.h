// The kinds of finding folio-check reports: each one's name, severity,
// description and message, stated once in one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace folio {

/// A kind of finding, the index of its row in the table. A kind without a
/// row fails to compile.
enum class CheckKind : unsigned char {
    kWidth,
    kMargin,
    kCharacter,
    kNonAscii,
    kTranslated,
    kPageLength,
    kNoLinefeed,
    kOverstrike,
    kMarginDigits,
    kLineNumber,
    kKeptMargin,
    kFormFeed,
    kUnderlineBlank,
    // Notes: where the input looks like a formatter's output read the wrong
    // way, said once a file.
    kBackspaces,
    kEscapeSequence,
    kNoFormFeed,
    kMarginNumber,
    kCount,  ///< the number of kinds, not a kind
};
constexpr size_t kCheckKinds = static_cast<size_t>(CheckKind::kCount);

/// How much a finding of a kind weighs: an error fails the check, a warning
/// only with --max-warnings, a note never: it is a hint.
enum class Severity : unsigned char { kError, kWarning, kNote };

/// "error", "warning", "note": the name that every format gives a severity
/// (GitHub's commands name a note "notice").
const char* severity_name(Severity severity);

/// One finding of a file, before it is worded.
struct CheckFinding {
    CheckKind kind = CheckKind::kWidth;
    int64_t line = 0;
    int64_t column = 0;  ///< the byte of the input line, from 1; 0 where none applies
    /// The same place counted in characters, a well-formed UTF-8 sequence
    /// one and every other byte one; 0 where none applies.
    int64_t charColumn = 0;
    int64_t printedColumn = 0;  ///< the column in the printed line, from 1; 0 where none applies
    /// The width, the byte, the page's lines, the pieces of a line, the
    /// margin, the line a page break moves to, or the annotated column of
    /// text in the margin.
    int64_t value = 0;
    int64_t page = 0;  ///< the page; for margin-digits the column its digits begin in, from 0
    /// What a translated byte becomes, or the first byte of a non-ascii
    /// character (0 where it is an escape); the digit a margin takes.
    unsigned char to = 0;
    bool atEnd = false;          ///< a cut line whose last piece ends the input
    bool learnt = false;         ///< margin-digits: the margin was learnt on this line
    bool moved = false;          ///< a form feed of the line before put the page break here
    bool formFeedFirst = false;  ///< width: the line's first byte is a form feed
    bool startsPage = false;     ///< form-feed, its page break lost: its line starts a page
    int32_t codepoint = -1;      ///< non-ascii: the code point
    int32_t bytes = 1;           ///< non-ascii: the bytes of the character
    int32_t escapedByte = -1;    ///< margin: the byte whose escape the annotation names, or -1
    int64_t escapeColumns = 0;   ///< width: the columns of escapes
    /// width: the columns of the page break, of its form feed if the line
    /// begins with one, and of the margin it keeps
    int64_t pageBreakColumns = 0;
    int64_t trailingBlanks = 0;  ///< width: the trailing blanks that make it too wide, or 0
    int64_t margin = -1;         ///< the margin's findings: the margin learnt
    /// margin-number: the digits that the margin takes for a line number, and
    /// how many there are.
    int64_t digits = 0;
    int32_t digitCount = 0;
};

/// A row of the table.
struct KindInfo {
    CheckKind kind;    ///< the row's own, which the table's order is checked against
    const char* name;  ///< as the reports show it
    Severity severity;
    const char* description;  ///< one sentence saying what it finds
    const char* help;         ///< what to do about it, a sentence or two
    /// Writes the finding's message into `to`.
    void (*message)(const CheckFinding& finding, char* to, size_t size);
};

/// The row of `kind`.
const KindInfo& kind_info(CheckKind kind);

/// The kind named `name`; false if there is none.
bool find_kind(std::string_view name, CheckKind& kind);

}  // namespace folio
