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

/// Moves on to the bytes read beyond the current line, where the next raw
/// line begins.
void quill_carry_move();

/// The fragment table: its first quill_fragment_count() entries are the
/// fragments of the current line; the rest are left over from earlier lines.
const Fragment* quill_fragments();

/// The number of fragments of the current line, an empty last one included.
int quill_fragment_count();

/// True if no byte of the current line needs converting: every byte of its
/// fragments is printable ASCII other than the grave accent (a form feed was
/// blanked).
bool quill_line_plain();

/// True if the current line ended with LF, which then follows its last
/// fragment in the buffer.
bool quill_line_ended_by_lf();
