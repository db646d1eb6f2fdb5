// The run summary: what one run did and found.
#pragma once

#include <cstdio>

#include "convert/scan_state.h"

namespace folio {

/// Prints the file's summary on `to`: names, margin, line and page figures,
/// then "NO ERRORS" or the count of each kind of error, and with `verbose`
/// the raw-input measures.
void quill_report_file(std::FILE* to, const ScanState& state, const char* inputName,
                       const char* outName, bool verbose);

}  // namespace folio
