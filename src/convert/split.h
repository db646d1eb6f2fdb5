// The splitter: takes the input apart into raw lines, and each raw line into
// its CR-separated overstrike fragments.
#pragma once

#include <cstdint>

#include "convert/scan.h"

/// One overstrike pass of a raw line, in place in the chunk buffer. The CR or
/// LF that ends it is not part of it.
struct Fragment {
    const unsigned char* start = nullptr;  ///< null while the entry is free
    int32_t len = 0;
};

/// Forgets the bytes carried from an earlier run; called when a run starts.
void quill_split_reset();

/// Reads the next raw line and fills the fragment table. Returns false when
/// the input is exhausted. Form feeds are blanked and become page-break marks.
/// The fragments stay valid until quill_carry_move.
bool quill_split_line(ScanState& state, const char* inputName);

/// Moves the bytes read beyond the current line to the front of the buffer,
/// where the next raw line begins.
void quill_carry_move();

/// The fragment table of the current line: kMaxFragments entries, the used
/// ones first.
const Fragment* quill_fragments();
