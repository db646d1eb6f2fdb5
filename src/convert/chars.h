// The character conversion: turns the line image into the bytes written.
#pragma once

#include "convert/byte_classes.h"
#include "convert/merge.h"

namespace folio {

/// The converted line at its worst and the room behind it that blocks may
/// reach.
using ConvertedBuffer = unsigned char[kConvertedSize + kBlockSlack];

/// The converted line: `len` bytes, ended by LF.
struct ConvertedLine {
    const unsigned char* bytes = nullptr;
    int len = 0;
    int64_t escapes = 0;     ///< bytes written as escapes
    bool pageBreak = false;  ///< the line begins with the page break, which closes a page
};

/// Converts `image` into `buffer`. A line with nothing to convert is not
/// copied: it is read where the image lies.
ConvertedLine convert_line(const LineImage& image, ConvertedBuffer& buffer);

}  // namespace folio
