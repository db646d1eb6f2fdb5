/*
 * Writes annotations through the output's cursor, passing it from each write to the next, and
 * tells the observer of a finding only after its annotation.
 */
#include "convert/notes.h"

namespace folio {

Output::Cursor Notes::annotated_page_break(Output::Cursor out, PageFigures& pages) const {
    // Closing zeroes the page's counters, so the length is read from the returned record.
    const PageEnd page = close_page(pages);
    if (page.tooLong) {
        out = output_.note(out, "#@# this page exceeds ", int64_t{kMaxPageLines},
                           " lines: ", page.lines, "\n");
        // Reached even when annotations are left out: note() then just returns the cursor
        // unchanged.
        tell(page_finding(page), out);
    } else if (pageLengths_) {
        out = output_.note(out, "#@# this page has ", page.lines, " lines\n");
    }
    return out;
}

Output::Cursor Notes::line_notes(Output::Cursor out, LineCheck check, int64_t inputLine) const {
    Finding f;
    f.line = inputLine;
    if (check.marginColumn != 0) {
        out = output_.note(out, "#@# next line has nonblanks in left margin in column: ",
                           int64_t{check.marginColumn}, "\n");
        f.kind = FindingKind::kMargin;
        f.value = check.marginColumn;
        if (!watchLines_) tell(f, out);
    }
    // Not an else: one line can have both findings, and f keeps its line number for the second.
    if (check.tooWide) {
        out = output_.note(out, "#@# next line is > ", int64_t{kMaxColumns},
                           " characters: ", check.width, "\n");
        f.kind = FindingKind::kWidth;
        f.value = check.width;
        if (!watchLines_) tell(f, out);
    }
    return out;
}

}  // namespace folio
