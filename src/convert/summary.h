// The run summary: what one run did and found, on standard output.
#pragma once

#include "convert/scan.h"

/// Prints the file's summary: names, margin, line and page figures, then
/// "NO ERRORS" or the count of each kind of error, and with `verbose` the
/// raw-input measures.
void quill_report_file(const ScanState& state, const char* inputName, const char* outName,
                       bool verbose);
