#include "check/kinds.h"

#include <cstdio>

#include "convert/layout_limits.h"

namespace folio {

namespace {

long long whole(int64_t n) { return static_cast<long long>(n); }

const char* translation_name(unsigned char to) {
    return to == '\'' ? "an apostrophe" : to == '-' ? "a hyphen" : "another byte";
}

// The columns that the conversion adds are named, so that the user fixes
// their cause rather than the text.
void width_message(const CheckFinding& f, char* to, size_t size) {
    const int n = std::snprintf(to, size, "line is %lld columns wide (limit %d)", whole(f.value),
                                kMaxColumns);
    size_t at = n > 0 && static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size;
    if (f.escapeColumns > 0 && at < size) {
        const int m =
            std::snprintf(to + at, size - at, "; %lld of them are escapes", whole(f.escapeColumns));
        at += m > 0 ? static_cast<size_t>(m) : 0;
    }
    if (f.pageBreakColumns > 0 && at < size) {
        std::snprintf(to + at, size - at, "; %lld of them are %s and the margin it keeps",
                      whole(f.pageBreakColumns),
                      f.moved ? "a page break moved here" : "the page break");
    }
}

// The column named is the annotation's, the last of the text in the margin.
void margin_message(const CheckFinding& f, char* to, size_t size) {
    std::snprintf(to, size, "left margin holds text in column %lld; the line is kept whole",
                  whole(f.value));
}

void character_message(const CheckFinding& f, char* to, size_t size) {
    if (f.codepoint >= 0) {
        std::snprintf(to, size,
                      "character U+%04X is not ASCII; its %d bytes are written as escapes",
                      static_cast<unsigned>(f.codepoint), static_cast<int>(f.bytes));
    } else {
        std::snprintf(to, size, "byte 0x%02x is not printable ASCII",
                      static_cast<unsigned>(f.value));
    }
}

void translated_message(const CheckFinding& f, char* to, size_t size) {
    std::snprintf(to, size, "byte 0x%02x is written as %s (0x%02x)", static_cast<unsigned>(f.value),
                  translation_name(f.to), static_cast<unsigned>(f.to));
}

void page_length_message(const CheckFinding& f, char* to, size_t size) {
    std::snprintf(to, size, "page %lld has %lld lines (limit %d)", whole(f.page), whole(f.value),
                  kMaxPageLines);
}

// A line of one piece is a last line without LF; a longer one was cut by
// the read window.
void no_linefeed_message(const CheckFinding& f, char* to, size_t size) {
    if (f.value == 1) {
        std::snprintf(to, size, "last line has no linefeed");
    } else {
        std::snprintf(to, size, "no linefeed within %d bytes: the line is cut into %lld pieces%s",
                      kRawWindow, whole(f.value), f.atEnd ? ", the last without linefeed" : "");
    }
}

void overstrike_message(const CheckFinding&, char* to, size_t size) {
    std::snprintf(to, size,
                  "line has a %dth carriage return (limit %d); the file is checked no further",
                  kMaxFragments, kMaxFragments - 1);
}

void margin_digits_message(const CheckFinding& f, char* to, size_t size) {
    if (f.learnt) {
        std::snprintf(to, size,
                      "margin of %lld columns, learnt on this line, removes the digit '%c' of the "
                      "text; if the text starts in column %lld, use --margin=%lld",
                      whole(f.value), f.to, whole(f.page) + 1, whole(f.page));
    } else {
        std::snprintf(to, size, "margin of %lld columns removes the digit '%c' of the text",
                      whole(f.value), f.to);
    }
}

void line_number_message(const CheckFinding& f, char* to, size_t size) {
    std::snprintf(to, size, "line number stays in the text: %s",
                  f.value != 0 ? "a line that starts a page is written whole"
                               : "a line before the margin is learnt is written whole");
}

void kept_margin_message(const CheckFinding& f, char* to, size_t size) {
    std::snprintf(to, size,
                  "line starts a page and keeps its margin of %lld blanks%s; put the form feed on "
                  "a line of its own",
                  whole(f.value), f.moved ? " (a form feed of the line before)" : "");
}

void form_feed_message(const CheckFinding& f, char* to, size_t size) {
    std::snprintf(to, size,
                  "form feed after the start of the line moves the page break to line %lld; put "
                  "it on a line of its own",
                  whole(f.value));
}

void underline_blank_message(const CheckFinding&, char* to, size_t size) {
    std::snprintf(to, size,
                  "underline strikes the blank between two words: \"_\" is written where the text "
                  "has a blank");
}

// In the order of CheckKind.
constexpr KindInfo kKinds[kCheckKinds] = {
    {"width", true, "A line is wider than 72 columns once the margin is removed.", width_message},
    {"margin", true, "The removed left margin holds something other than blanks and digits.",
     margin_message},
    {"character", true, "A byte that is not printable ASCII, written as an escape.",
     character_message},
    {"translated", false, "A grave accent or the byte 0xC4, written as an apostrophe or a hyphen.",
     translated_message},
    {"page-length", true, "A page has more than 58 lines.", page_length_message},
    {"no-linefeed", false,
     "A line without a linefeed within 2048 bytes, cut into pieces, or a last line without "
     "linefeed.",
     no_linefeed_message},
    {"overstrike", true, "A line holds a 50th carriage return; the file is checked no further.",
     overstrike_message},
    {"margin-digits", true,
     "The removed margin ends in a digit that the text goes on from: the margin took the start "
     "of the text.",
     margin_digits_message},
    {"line-number", true,
     "A line written whole, as it starts a page or comes before the margin is learnt, keeps the "
     "digits of its margin.",
     line_number_message},
    {"kept-margin", false,
     "A line that starts a page keeps its margin, since the form feed shares its line.",
     kept_margin_message},
    {"form-feed", false,
     "A form feed that is not the first byte of its line moves the page break to the next line.",
     form_feed_message},
    {"underline-blank", false,
     "An underline pass strikes a blank between two words, and an underscore is written there.",
     underline_blank_message},
};

}  // namespace

const KindInfo& kind_info(CheckKind kind) { return kKinds[static_cast<size_t>(kind)]; }

bool find_kind(std::string_view name, CheckKind& kind) {
    for (size_t i = 0; i < kCheckKinds; ++i) {
        if (name == kKinds[i].name) {
            kind = static_cast<CheckKind>(i);
            return true;
        }
    }
    return false;
}

}  // namespace folio
