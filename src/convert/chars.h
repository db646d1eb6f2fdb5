// The character conversion: turns the line image into the bytes written.
#pragma once

#include "convert/merge.h"

namespace folio {

/// What becomes of an image byte: kept, translated into another byte, or
/// written as an escape "#@%02x#"; the page break closes a page.
enum class ByteRule : unsigned char { kKeep, kTranslate, kEscape, kPageBreak };

/// The rule for byte `c`. 0xC4 is translated before the escape rule, so it is
/// never escaped.
ByteRule byte_rule(unsigned char c);

/// What a translated byte becomes: "'" for the grave accent, "-" for 0xC4.
unsigned char translation_of(unsigned char c);

/// The converted line: `len` bytes, ended by LF.
struct ConvertedLine {
    const unsigned char* bytes = nullptr;
    int len = 0;
    int64_t escapes = 0;     ///< bytes written as escapes
    bool pageBreak = false;  ///< the line begins with the page break, which closes a page
};

/// Converts `image` into `buffer` (kConvertedSize + kBlockSlack bytes). A line
/// with nothing to convert is not copied: it is read where the image lies.
ConvertedLine convert_line(const LineImage& image, unsigned char* buffer);

}  // namespace folio
