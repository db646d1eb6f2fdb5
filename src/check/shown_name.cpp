#include "check/shown_name.h"

namespace folio {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

/// The letter of the C escape of `c`, or 0 where C has none.
char escape_letter(unsigned char c) {
    switch (c) {
        case '\a':
            return 'a';
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\v':
            return 'v';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        case '\\':
            return '\\';
        default:
            return 0;
    }
}

/// Whether the colon at `at` of `name` could make the line it stands in read
/// as another finding: one that starts the line (a workflow command begins
/// with "::") or one that a line number follows.
bool forging_colon(std::string_view name, size_t at) {
    return name[at] == ':' &&
           (at == 0 || (at + 1 < name.size() && name[at + 1] >= '0' && name[at + 1] <= '9'));
}

}  // namespace

std::string shown_name(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (size_t at = 0; at < name.size(); ++at) {
        const char byte = name[at];
        const unsigned char c = static_cast<unsigned char>(byte);
        const char letter = escape_letter(c);
        if (letter != 0) {
            shown += '\\';
            shown += letter;
        } else if (c < 0x20 || c == 0x7F || forging_colon(name, at)) {
            shown += "\\x";
            shown += kHexDigits[c >> 4];
            shown += kHexDigits[c & 0x0F];
        } else {
            shown += byte;
        }
    }
    return shown;
}

}  // namespace folio
