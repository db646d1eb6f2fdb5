#include "check/json.h"

namespace folio {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

/// The length of the valid UTF-8 sequence at `at`, or, if it is not valid,
/// minus the length of its longest valid start (at least 1).
int utf8_sequence(std::string_view bytes, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    int continuations = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return -1;
    }
    int length = 1;
    for (; length <= continuations && at + length < bytes.size(); ++length) {
        const unsigned char c = static_cast<unsigned char>(bytes[at + length]);
        if (length == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) {
            break;
        }
    }
    return length == continuations + 1 ? length : -length;
}

}  // namespace

void append_json_string(std::string& out, std::string_view bytes) {
    out += '"';
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            const int n = utf8_sequence(bytes, i);
            if (n > 0) {
                out.append(bytes, i, static_cast<size_t>(n));
                i += static_cast<size_t>(n);
            } else {
                out += kReplacement;
                i += static_cast<size_t>(-n);
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHexDigits[c >> 4];
                    out += kHexDigits[c & 0x0F];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
    } else if (!first_) {
        out_ += ',';
    }
    first_ = false;
}

void JsonWriter::open(char bracket) {
    separate();
    out_ += bracket;
    first_ = true;
}

// The container just closed is a value of the one around it, so whatever
// follows it there needs a comma.
void JsonWriter::close(char bracket) {
    out_ += bracket;
    first_ = false;
}

void JsonWriter::key(std::string_view name) {
    separate();
    append_json_string(out_, name);
    out_ += ':';
    afterKey_ = true;
}

void JsonWriter::string(std::string_view bytes) {
    separate();
    append_json_string(out_, bytes);
}

void JsonWriter::number(int64_t n) {
    separate();
    out_ += std::to_string(n);
}

void JsonWriter::null() {
    separate();
    out_ += "null";
}

void JsonWriter::boolean(bool b) {
    separate();
    out_ += b ? "true" : "false";
}

void JsonWriter::value_text(std::string_view json) {
    separate();
    out_ += json;
}

}  // namespace folio
