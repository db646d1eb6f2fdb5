/*
 * Builds JSON text piece by piece at the end of a string the caller owns. Each key and value first
 * goes through separate(), which tells from two flags, first_ and afterKey_, whether a comma is
 * due; open() and close() set first_ for the level entered or returned to. No stack of levels is
 * kept and nesting is not checked, so the caller must balance the brackets and follow each key
 * with one value.
 */
#include "check/json.h"

#include "convert/utf8.h"

namespace folio {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

}  // namespace

void append_json_string(std::string& out, std::string_view bytes) {
    out += '"';
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            const Utf8Sequence sequence = utf8_sequence(
                reinterpret_cast<const unsigned char*>(bytes.data()) + i, bytes.size() - i);
            if (sequence.valid) {
                out.append(bytes, i, static_cast<size_t>(sequence.length));
            } else {
                out += kReplacement;
            }
            // An invalid sequence is passed over by its whole length, so it leaves one U+FFFD
            // however many bytes it has. The length must be at least 1, or the loop would not end.
            i += static_cast<size_t>(sequence.length);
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
    // In {"a":1,"b":2} the key b puts the comma and its colon sets afterKey_, so the 2 takes this
    // branch and puts none.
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
