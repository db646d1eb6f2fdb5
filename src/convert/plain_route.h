// The route of plain lines: lines without a byte to convert, ended by LF,
// taken many at a time in a tight loop with the same steps as every other
// line. It hands what it took back as one value.
#pragma once

#include <cstdint>

#include "convert/merge.h"
#include "convert/notes.h"
#include "convert/output.h"
#include "convert/scan_state.h"
#include "convert/split.h"

namespace folio {

/// What the route works with: the run's fragment table and image buffer,
/// which it fills as the general route does, its notes and output, and the
/// parts of the run's state that it writes: the pages it counts and closes,
/// and the figures of the checks, which it copies in and out whole.
struct PlainRoute {
    FragmentTable& fragments;
    ImageBuffer& image;
    const Notes& notes;
    Output& output;
    PageFigures& pages;
    CheckFigures& checks;
    bool avx2;  ///< the processor classifies 32 bytes at a time
    /// An observer watches the lines: each line that may_have_findings lets
    /// through on what the route knows of it is handed to it too, on a path
    /// of its own.
    bool watched = false;
};

/// What the route took and wrote.
struct [[nodiscard]] PlainTake {
    Taken taken;         ///< for the splitter: lines ended by LF from the window's start
    Output::Cursor out;  ///< the output's cursor after the lines written
    bool written;        ///< false if the output failed
};

/// Takes the plain lines at the start of `window`, the first of input line
/// `firstInputLine`: merges those with passes, checks, counts and writes
/// them at `out`. Stops at the first line that needs more: one with a byte
/// to convert, a form feed after its first byte, a 50th CR, no LF in its
/// window, or a window not yet read whole. A line that a page break of the
/// line before begins is not for this route.
PlainTake take_plain_lines(const PlainRoute& route, ReadWindow window, int64_t firstInputLine,
                           Output::Cursor out);

}  // namespace folio
