// Page accounting: the lines of the current page, and the record of every
// page that a page break closes.
#pragma once

#include "convert/scan.h"

/// Records the page that the current line's page break ends, and writes its
/// annotation: always for a page over kMaxPageLines, with "-p" for any page.
void quill_close_page(ScanState& state);

/// Counts the current converted line on its page.
void quill_count_line(ScanState& state);
