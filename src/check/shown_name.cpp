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

}  // namespace

std::string shown_name(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (const char byte : name) {
        const unsigned char c = static_cast<unsigned char>(byte);
        const char letter = escape_letter(c);
        if (letter != 0) {
            shown += '\\';
            shown += letter;
        } else if (c < 0x20 || c == 0x7F) {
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
