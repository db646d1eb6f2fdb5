// A JSON writer (RFC 8259) that appends to a string: objects, arrays,
// strings, integers, booleans and null, with commas and colons where they
// belong. The JSON and SARIF printers write with it, a finding at a time,
// rather than build a document in memory with a library: folio-check needs
// the standard library alone, and any bytes of a name make a valid string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace folio {

/// Appends `bytes` as a JSON string, quoted. Quote, backslash and the
/// control bytes are escaped; valid UTF-8 is kept as it is, and each
/// sequence that is not (the longest start of a valid sequence, or one byte)
/// becomes U+FFFD, so that any bytes make a valid string.
void append_json_string(std::string& out, std::string_view bytes);

/// Writes one JSON value, made of nested objects and arrays, into `out`.
class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    /// The name of the next member of an object; its value follows.
    void key(std::string_view name);
    void string(std::string_view bytes);
    void number(int64_t n);
    void null();
    void boolean(bool b);
    /// A value already written as JSON text.
    void value_text(std::string_view json);
    /// Makes the next value a new one, with no comma before it: the next
    /// line of JSON Lines.
    void restart() {
        first_ = true;
        afterKey_ = false;
    }

  private:
    void open(char bracket);
    void close(char bracket);
    /// Puts the comma that separates a value from the one before it.
    void separate();

    std::string& out_;
    bool first_ = true;      ///< the next value is the first of its object or array
    bool afterKey_ = false;  ///< the next value is a member's, after its name
};

}  // namespace folio
