// The margin and width checks: learns the left margin, decides how much of
// each converted line is removed, and checks what is left against the width.
#pragma once

#include "convert/scan.h"

/// Measures the converted line, learns the margin on the first line with
/// text, writes the margin and width annotations, and decides stripCols.
void quill_check_line(ScanState& state);

/// Leading bytes of the converted line that are not written.
int quill_strip_cols();
