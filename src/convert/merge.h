// The overstrike merge: lays the fragments of a raw line over each other into
// one line image, ends it with LF and puts the page break in front.
#pragma once

#include "convert/split.h"

namespace folio {

/// The line image and the room behind it that blocks may reach.
using ImageBuffer = unsigned char[kImageSize + kBlockSlack];

/// The image of one line: `len` bytes, the LF and any page break included.
struct LineImage {
    const unsigned char* bytes = nullptr;
    int len = 0;
    bool plain = false;      ///< no byte needs converting (a page break in front apart)
    bool pageBreak = false;  ///< bytes[0] is the page break
};

/// Builds the image of `line` in `buffer`, or, for a single pass ended by
/// LF, finds it where the pass lies.
LineImage merge_fragments(const RawLine& line, ImageBuffer& buffer);

}  // namespace folio
