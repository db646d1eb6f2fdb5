/*
 * Turns a page's record into a finding placed at its first line over the limit.
 */
#include "convert/pages.h"

namespace folio {

Finding page_finding(const PageEnd& page) {
    Finding f;
    f.kind = FindingKind::kPageLength;
    f.line = page.overflowLine;
    f.value = page.lines;
    f.page = page.number;
    return f;
}

}  // namespace folio
