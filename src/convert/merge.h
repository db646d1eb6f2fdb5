// The overstrike merge: lays the fragments of a raw line over each other into
// one line image, ends it with LF and puts the page break in front.
#pragma once

#include "convert/scan.h"

/// Builds the image of the current line from the splitter's fragments.
void quill_merge_fragments(ScanState& state);

/// The line image: imageLen bytes, the LF and any page break included.
const unsigned char* quill_image();
int quill_image_len();

/// True if no byte of the image needs converting (a page break in front
/// apart).
bool quill_image_plain();
