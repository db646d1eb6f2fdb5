// The character conversion: turns the line image into the bytes written.
#pragma once

#include "convert/scan.h"

/// Converts the line image into the converted line. The grave accent and 0xC4
/// are translated; every other byte outside printable ASCII, LF and FF apart,
/// becomes an escape and is counted. The page break closes the page first.
void quill_convert_line(ScanState& state);

/// The converted line: outLen bytes, ended by LF. A line with nothing to
/// convert is not copied: it is read where the image lies.
const unsigned char* quill_converted();
int quill_converted_len();
