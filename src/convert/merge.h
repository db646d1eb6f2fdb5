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

/// Moves a pass back one column, as a terminal's overstrikes do.
constexpr unsigned char kBackspace = 0x08;

/// Whether a pass of `line` holds a backspace.
bool holds_backspace(const RawLine& line);

/// Builds the image of `line` in `buffer` as merge_fragments does, but a
/// backspace in a pass moves it back a column (none before the first), so
/// that "X\bX" and "_\bX" merge as passes over each other do. The image
/// is as wide as the furthest column a pass reaches, and holds no backspace.
LineImage merge_backspaced(const RawLine& line, ImageBuffer& buffer);

}  // namespace folio
