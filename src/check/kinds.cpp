/*
 * Holds what is fixed about each kind of finding, and words the message of a single one. The table
 * kKinds has a row for each CheckKind with its name, severity, description, help and a function
 * that formats a finding's figures into a buffer of the caller's. Descriptions that name a limit
 * are put together at compile time from the layout's constants, so they change with them.
 * kind_info() uses the kind itself as the index into the table, which static assertions keep in
 * the enum's order, and find_kind() goes the other way, from a name to its kind.
 */
#include "check/kinds.h"

#include <cstdio>

#include "convert/byte_classes.h"
#include "convert/layout_limits.h"

namespace folio {

namespace {

// int64_t is long on some platforms and long long on others, while %lld takes long long alone, so
// the counts printed with it go through this cast.
long long whole(int64_t n) { return static_cast<long long>(n); }

/// The ending of a count of `n` things: "1 column", "2 columns".
const char* plural(int64_t n) { return n == 1 ? "" : "s"; }

// It is constexpr because translated_description() calls it at compile time, while the message
// functions call it at run time; both so use the same words for a byte.
constexpr const char* translation_name(unsigned char to) {
    return to == '\'' ? "an apostrophe" : to == '-' ? "a hyphen" : "another byte";
}

/// Appends to the message of `size` bytes at `to` whose first `at` bytes are
/// written; gives the bytes written then.
template <typename... Args>
size_t append(char* to, size_t size, size_t at, const char* format, Args... args) {
    // snprintf returns the length the text would have had, so after a cut `at` can be past `size`.
    // With size 100 and at 90, a piece of 20 characters gives 110, and the next call returns here;
    // without this test, size - at would wrap round to a huge room.
    if (at >= size) return at;
    const int n = std::snprintf(to + at, size - at, format, args...);
    // A failed or empty piece leaves `at` where it was, so the next piece takes its place.
    return n > 0 ? at + static_cast<size_t>(n) : at;
}

// The columns that the conversion adds are named, so that the user fixes
// their cause rather than the text.
void width_message(const CheckFinding& f, char* to, size_t size) {
    // The pieces follow one another through `at`, each left out when its count is 0, so a line
    // that is wide by its text alone gets the first piece only.
    size_t at =
        append(to, size, 0, "line is %lld columns wide (limit %d)", whole(f.value), kMaxColumns);
    if (f.escapeColumns > 0) {
        at = append(to, size, at, "; %lld of them are escapes", whole(f.escapeColumns));
    }
    // With 5 columns, `moved` and `formFeedFirst` set, this adds "; 5 of them are a page break
    // moved here, the form feed's own column and the margin it keeps".
    if (f.pageBreakColumns > 0) {
        at = append(to, size, at, "; %lld of them %s %s%s and the margin it keeps",
                    whole(f.pageBreakColumns), f.pageBreakColumns == 1 ? "is" : "are",
                    f.moved ? "a page break moved here" : "the page break",
                    f.formFeedFirst ? ", the form feed's own column" : "");
    }
    if (f.trailingBlanks > 0) {
        // The last piece, so the position that append() gives back is not needed.
        append(to, size, at, "; %lld of them %s", whole(f.trailingBlanks),
               f.trailingBlanks == 1 ? "is a trailing blank" : "are trailing blanks");
    }
}

// The column named is the annotation's, the last of the text in the margin;
// where that is a column of an escape, the byte it stands for is named too.
void margin_message(const CheckFinding& f, char* to, size_t size) {
    // Zero is a byte like another here, so only a negative value says that no escape is involved.
    if (f.escapedByte >= 0) {
        std::snprintf(to, size,
                      "left margin holds byte 0x%02x, written as an escape: folio's annotation "
                      "names column %lld; the line is kept whole",
                      static_cast<unsigned>(f.escapedByte), whole(f.value));
    } else {
        std::snprintf(to, size, "left margin holds text in column %lld; the line is kept whole",
                      whole(f.value));
    }
}

void character_message(const CheckFinding& f, char* to, size_t size) {
    // The value is a 64-bit count in other kinds but a byte in this one; %02x takes an unsigned
    // int, hence the cast.
    std::snprintf(to, size, "byte 0x%02x is not printable ASCII", static_cast<unsigned>(f.value));
}

// What is written is said as it is: 0xC4, which leads the characters from
// U+0100 to U+013F, is written as a hyphen.
void non_ascii_message(const CheckFinding& f, char* to, size_t size) {
    const unsigned codepoint = static_cast<unsigned>(f.codepoint);
    // A nonzero `to` means that the first byte is translated and the rest escaped. U+0100 is the
    // bytes C4 80: the message says that its first byte is written as a hyphen (0x2d), "the other
    // as an escape". A character of three bytes or more gets the plural.
    if (f.to != 0) {
        std::snprintf(to, size,
                      "character U+%04X is not ASCII; its first byte is written as %s (0x%02x), "
                      "%s as %s",
                      codepoint, translation_name(f.to), static_cast<unsigned>(f.to),
                      f.bytes == 2 ? "the other" : "the others",
                      f.bytes == 2 ? "an escape" : "escapes");
    } else {
        std::snprintf(to, size,
                      "character U+%04X is not ASCII; its %d bytes are written as escapes",
                      codepoint, static_cast<int>(f.bytes));
    }
}

void translated_message(const CheckFinding& f, char* to, size_t size) {
    // For the byte 0x60 this gives "byte 0x60 is written as an apostrophe (0x27)".
    std::snprintf(to, size, "byte 0x%02x is written as %s (0x%02x)", static_cast<unsigned>(f.value),
                  translation_name(f.to), static_cast<unsigned>(f.to));
}

void page_length_message(const CheckFinding& f, char* to, size_t size) {
    // Two figures are needed here: `page` is the number of the page and `value` the count of its
    // lines.
    std::snprintf(to, size, "page %lld has %lld lines (limit %d)", whole(f.page), whole(f.value),
                  kMaxPageLines);
}

// A line of one piece is a last line without LF; a longer one was cut by
// the read window.
void no_linefeed_message(const CheckFinding& f, char* to, size_t size) {
    // The value is the number of pieces. With 3 pieces and `atEnd` set, the other branch ends in
    // "cut into 3 pieces, the last without linefeed".
    if (f.value == 1) {
        std::snprintf(to, size, "last line has no linefeed");
    } else {
        std::snprintf(to, size, "no linefeed within %d bytes: the line is cut into %lld pieces%s",
                      kRawWindow, whole(f.value), f.atEnd ? ", the last without linefeed" : "");
    }
}

void overstrike_message(const CheckFinding&, char* to, size_t size) {
    // Carriage returns part the fragments of a line, so kMaxFragments fragments have one return
    // fewer between them, and the return numbered kMaxFragments is the first too many. The ending
    // "th" is fixed text: it suits a number such as 8 or 12, but not 21 or 22, so look at it when
    // the constant changes.
    std::snprintf(to, size,
                  "line has a %dth carriage return (limit %d); the file is checked no further",
                  kMaxFragments, kMaxFragments - 1);
}

void margin_digits_message(const CheckFinding& f, char* to, size_t size) {
    // In this kind `page` is no page but the margin to suggest, and `to` is the digit removed.
    // With page 4 the advice reads "if the text starts in column 5, use --margin=4". A margin that
    // was not learnt gets no such advice.
    if (f.learnt) {
        std::snprintf(to, size,
                      "margin of %lld column%s, learnt on this line, removes the digit '%c' of "
                      "the text; if the text starts in column %lld, use --margin=%lld",
                      whole(f.value), plural(f.value), f.to, whole(f.page) + 1, whole(f.page));
    } else {
        std::snprintf(to, size, "margin of %lld column%s removes the digit '%c' of the text",
                      whole(f.value), plural(f.value), f.to);
    }
}

void line_number_message(const CheckFinding& f, char* to, size_t size) {
    // Here the value is a flag: nonzero for a line that starts a page, zero for one that comes
    // before the margin is learnt.
    std::snprintf(to, size, "line number stays in the text: %s",
                  f.value != 0 ? "a line that starts a page is written whole"
                               : "a line before the margin is learnt is written whole");
}

void kept_margin_message(const CheckFinding& f, char* to, size_t size) {
    // The value is the number of blanks kept. `moved` tells that the form feed stands in the line
    // before, where the user has to look for it.
    std::snprintf(to, size,
                  "line starts a page and keeps its margin of %lld blank%s%s; put the form feed "
                  "on a line of its own",
                  whole(f.value), plural(f.value),
                  f.moved ? " (a form feed of the line before)" : "");
}

void form_feed_message(const CheckFinding& f, char* to, size_t size) {
    // The value is the line that the page break moves to, and 0 says that the break is lost. Only
    // then does `startsPage` choose between the two reasons, so this test has to come first.
    if (f.value != 0) {
        std::snprintf(to, size,
                      "form feed after the start of the line moves the page break to line %lld; "
                      "put it on a line of its own",
                      whole(f.value));
    } else if (f.startsPage) {
        std::snprintf(to, size,
                      "form feed after the start of the line loses its page break: the line "
                      "already starts a page; put it on a line of its own");
    } else {
        std::snprintf(to, size,
                      "form feed after the start of the line loses its page break: no line "
                      "follows");
    }
}

// The message has no figures, but the finding stays as an unnamed parameter, since the rows of
// kKinds hold all these functions by one pointer type.
void underline_blank_message(const CheckFinding&, char* to, size_t size) {
    std::snprintf(to, size,
                  "underline writes \"_\" where the text has no character; underline only the "
                  "words");
}

void backspaces_message(const CheckFinding&, char* to, size_t size) {
    std::snprintf(to, size,
                  "backspace overstrikes, as a formatter writes them for a terminal: give -b");
}

void escape_sequence_message(const CheckFinding&, char* to, size_t size) {
    std::snprintf(to, size, "a terminal escape sequence: groff writes none with -P-c");
}

void no_form_feed_message(const CheckFinding&, char* to, size_t size) {
    std::snprintf(to, size, "no form feed: the document is one page");
}

void margin_number_message(const CheckFinding& f, char* to, size_t size) {
    // The number is padded with zeros to `digitCount`, so that it reads as it does in the line:
    // digits 7 with a count of 3 prints '007'. The star takes an int, hence that cast. As in
    // margin_digits_message, `page` holds the margin to suggest.
    std::snprintf(to, size,
                  "a margin of %lld column%s counts '%0*lld' as a line number; if it is text, "
                  "use --margin=%lld",
                  whole(f.value), plural(f.value), static_cast<int>(f.digitCount), whole(f.digits),
                  whole(f.page));
}

/// A description made at compile time, so that it names the layout's limits
/// and the translations by their constants. A longer text than its room
/// fails to compile.
struct Description {
    // The terminator needs one of these bytes, so a description has at most 127 characters. The
    // initializers let a Description be made in a constant expression.
    char text[128] = {};
    size_t len = 0;

    // Ends the text again after each character, so it is a complete C string at any moment. The
    // 128th character would put its terminator at text[128], which a constant expression may not
    // do.
    constexpr void put(char c) {
        text[len] = c;
        text[++len] = '\0';  // out of bounds, and so not a constant, past the room
    }
};

// Takes the description by value and returns the longer copy, so that calls chain in one constant
// expression and leave the description they began with as it was.
constexpr Description operator<<(Description d, const char* words) {
    while (*words != '\0') d.put(*words++);
    return d;
}

// A char given to << would come here too, promoted to int, and be written as its code; single
// characters go through put() instead.
constexpr Description operator<<(Description d, int n) {
    char digits[12] = {};
    int count = 0;
    // The digits come last first, so 132 is stored as 2, 3, 1 and read back from the end. The loop
    // runs once before its test, so that 0 gives "0". The number must not be negative: its
    // remainder would be negative too and give no digit.
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) d.put(digits[--count]);
    return d;
}

/// "0xC4".
constexpr Description hex_byte(Description d, unsigned char c) {
    // Upper case, unlike the lower case that %02x gives in the messages.
    constexpr char kHex[] = "0123456789ABCDEF";
    d = d << "0x";
    // The high four bits come first: 0xC4 gives 12 and 4, so C and 4.
    d.put(kHex[c >> 4]);
    d.put(kHex[c & 0x0F]);
    return d;
}

/// "A byte written as another, not as an escape: 0x60 as an apostrophe, 0xC4
/// as a hyphen."
constexpr Description translated_description() {
    Description d = Description() << "A byte written as another, not as an escape:";
    // A blank after the colon for the first translation, a comma and a blank before each later
    // one.
    const char* separator = " ";
    for (const Translation& t : kTranslations) {
        // Each turn adds one piece, such as ", 0xC4 as a hyphen", so the text grows with
        // kTranslations, and a table too long for the room of a Description stops the build.
        d = hex_byte(d << separator, t.from) << " as " << translation_name(t.to);
        separator = ", ";
    }
    return d << ".";
}

// These texts are named constants, not temporaries, because kKinds keeps pointers into them: they
// have static storage, so the pointers are constant and stay valid as long as the program runs.
constexpr Description kWidthText = Description() << "A line is wider than " << kMaxColumns
                                                 << " columns once the margin is removed.";
constexpr Description kTranslatedText = translated_description();
constexpr Description kPageLengthText = Description()
                                        << "A page has more than " << kMaxPageLines << " lines.";
// Both cases of no_linefeed_message are described, the line cut by the window and the last line of
// a file.
constexpr Description kNoLinefeedText =
    Description() << "A line without a linefeed within " << kRawWindow
                  << " bytes, cut into pieces, or a last line without linefeed.";
constexpr Description kOverstrikeText = Description()
                                        << "A line holds a " << kMaxFragments
                                        << "th carriage return; the file is checked no further.";

constexpr Description kPageLengthHelp =
    Description() << "Put a form feed before the page's line " << kMaxPageLines + 1
                  << ", or have the formatter make pages of at most " << kMaxPageLines << " lines.";
constexpr Description kNoLinefeedHelp = Description() << "End every line with a linefeed, within "
                                                      << kRawWindow << " bytes of its start.";
// One less than the number in kOverstrikeText, which names the first return that is too many; this
// is the most a line may have.
constexpr Description kOverstrikeHelp = Description()
                                        << "Draw the line in fewer passes: at most "
                                        << kMaxFragments - 1 << " carriage returns a line.";
constexpr Description kNoFormFeedText =
    Description() << "A document without a form feed, and so one page, is longer than "
                  << kMaxPageLines << " lines.";
// The "v" follows the number with no blank, so that the request can be typed as it is shown: a
// limit of 60 would give ".pl 60v".
constexpr Description kNoFormFeedHelp =
    Description() << "Put a form feed between pages; groff writes them with -P-f, on pages "
                  << "of " << kMaxPageLines << " lines with .pl " << kMaxPageLines << "v.";

constexpr Severity kError = Severity::kError;
constexpr Severity kWarning = Severity::kWarning;
constexpr Severity kNote = Severity::kNote;

// In the order of CheckKind, a row for each kind.
constexpr KindInfo kKinds[] = {
    {CheckKind::kWidth, "width", kError, kWidthText.text,
     "Shorten the line; columns that escapes or a page break add go with their cause.",
     width_message},
    {CheckKind::kMargin, "margin", kError,
     "The removed left margin holds something other than blanks and digits.",
     "Move the text out of the margin, or give the margin with --margin=N where the text "
     "rightly starts in it.",
     margin_message},
    {CheckKind::kCharacter, "character", kError,
     "A byte that is not printable ASCII nor part of a UTF-8 character, written as an escape.",
     "Write printable ASCII instead: blanks for a tab, nothing for a stray byte.",
     character_message},
    {CheckKind::kNonAscii, "non-ascii", kError,
     "A well-formed UTF-8 character, which is not ASCII; its bytes are written as escapes.",
     "Write the character in ASCII, or accept characters outside it, as in names, with "
     "--ignore=non-ascii.",
     non_ascii_message},
    {CheckKind::kTranslated, "translated", kWarning, kTranslatedText.text,
     "Write the byte it becomes where that is meant, or accept the translation with "
     "--ignore=translated.",
     translated_message},
    {CheckKind::kPageLength, "page-length", kError, kPageLengthText.text, kPageLengthHelp.text,
     page_length_message},
    {CheckKind::kNoLinefeed, "no-linefeed", kWarning, kNoLinefeedText.text, kNoLinefeedHelp.text,
     no_linefeed_message},
    {CheckKind::kOverstrike, "overstrike", kError, kOverstrikeText.text, kOverstrikeHelp.text,
     overstrike_message},
    {CheckKind::kMarginDigits, "margin-digits", kError,
     "The removed margin ends in a digit that the text goes on from with a digit or a mark "
     "such as '.': the margin took the start of the text.",
     "Give the margin with --margin=N, the columns before the text, so that its digits stay "
     "with it.",
     margin_digits_message},
    {CheckKind::kLineNumber, "line-number", kError,
     "A line written whole, as it starts a page or comes before the margin is learnt, keeps the "
     "digits of its margin.",
     "Put the form feed on a line of its own, and no line number before the first line with "
     "text, or give the margin with --margin=N.",
     line_number_message},
    {CheckKind::kKeptMargin, "kept-margin", kWarning,
     "A line that starts a page keeps its margin, since the form feed shares its line.",
     "Put the form feed on a line of its own.", kept_margin_message},
    {CheckKind::kFormFeed, "form-feed", kWarning,
     "A form feed that is not the first byte of its line moves the page break to the next line, "
     "or loses it.",
     "Put the form feed on a line of its own.", form_feed_message},
    {CheckKind::kUnderlineBlank, "underline-blank", kWarning,
     "An underline writes an underscore where the text has no character: between words, past "
     "them, over indentation.",
     "Underline the words alone, not the blanks between or around them.", underline_blank_message},
    {CheckKind::kBackspaces, "backspaces", kNote,
     "Backspaces without -b: the bold and underline of a formatter's text for a terminal, each "
     "written as an escape.",
     "Give -b, which merges the strikes drawn with backspaces as the passes of a line.",
     backspaces_message},
    {CheckKind::kEscapeSequence, "escape-sequence", kNote,
     "An escape byte, which begins a terminal's escape sequence, as groff writes for bold and "
     "underline without -P-c.",
     "Format with groff's -P-c, which draws bold and underline with backspaces, and check with "
     "-b.",
     escape_sequence_message},
    {CheckKind::kNoFormFeed, "no-form-feed", kNote, kNoFormFeedText.text, kNoFormFeedHelp.text,
     no_form_feed_message},
    {CheckKind::kMarginNumber, "margin-number", kNote,
     "The line that teaches the margin holds digits and a blank before its text, which the "
     "margin takes as a line number.",
     "If the digits are text, give the margin with --margin=N, the columns before the digits.",
     margin_number_message},
};

// Finds what the count of rows cannot: with the rows of kTranslated and kPageLength exchanged the
// count is still right, but kind_info() would give each the other's name, severity and message
// function.
constexpr bool rows_in_order() {
    for (size_t i = 0; i < sizeof kKinds / sizeof kKinds[0]; ++i) {
        if (kKinds[i].kind != static_cast<CheckKind>(i)) return false;
    }
    return true;
}
// kKinds takes its size from its rows, so a kind added to the count without a row fails here,
// rather than being read past the end of the table.
static_assert(sizeof kKinds / sizeof kKinds[0] == kCheckKinds, "a row for each kind");
static_assert(rows_in_order(), "the rows in the order of CheckKind");

}  // namespace

const char* severity_name(Severity severity) {
    // With no default, a compiler can warn of a new severity that has no case. kNote leaves the
    // switch for the return at the end, so that every path returns a string.
    switch (severity) {
        case Severity::kError:
            return "error";
        case Severity::kWarning:
            return "warning";
        case Severity::kNote:
            break;
    }
    return "note";
}

// The index is not checked, so `kind` must be one of the enumerators. The row is static, and the
// reference can be kept.
const KindInfo& kind_info(CheckKind kind) { return kKinds[static_cast<size_t>(kind)]; }

// The name must match a row's exactly, case included: "width" gives kWidth, "Width" gives false.
// When nothing matches, `kind` is left as it was.
bool find_kind(std::string_view name, CheckKind& kind) {
    for (size_t i = 0; i < kCheckKinds; ++i) {
        if (name == kKinds[i].name) {
            // The index is the kind itself, by the order that rows_in_order() proves.
            kind = static_cast<CheckKind>(i);
            return true;
        }
    }
    return false;
}

}  // namespace folio
