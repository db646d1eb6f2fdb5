#include "check/kinds.h"

#include <cstdio>

#include "convert/layout_limits.h"

namespace folio {

namespace {

long long whole(int64_t n) { return static_cast<long long>(n); }

const char* translation_name(unsigned char to) {
    return to == '\'' ? "an apostrophe" : to == '-' ? "a hyphen" : "another byte";
}

void width_message(const CheckFinding& f, char* to, size_t size) {
    std::snprintf(to, size, "line is %lld columns wide (limit %d)", whole(f.value), kMaxColumns);
}

void margin_message(const CheckFinding& f, char* to, size_t size) {
    std::snprintf(to, size, "left margin holds text in column %lld; the line is kept whole",
                  whole(f.column));
}

void character_message(const CheckFinding& f, char* to, size_t size) {
    std::snprintf(to, size, "byte 0x%02x is not printable ASCII", static_cast<unsigned>(f.value));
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
