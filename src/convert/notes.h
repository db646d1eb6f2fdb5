// The annotation lines of a run and the findings they stand for: a page too
// long (or, when asked, every page's length), text in the margin, a line too
// wide. Both routes of lines write them through here.
#pragma once

#include <cstdint>

#include "convert/compiler.h"
#include "convert/findings.h"
#include "convert/margin.h"
#include "convert/output.h"
#include "convert/pages.h"

namespace folio {

class Notes {
  public:
    /// With `pageLengths` every closed page is annotated with its length;
    /// `observer`, if not null, is told of every finding. With
    /// `watchLines` the routes tell the findings of each line themselves,
    /// the margin's and the width's with their figures, so the annotations
    /// here tell none; with `charColumns` too, their columns in characters.
    Notes(Output& output, bool pageLengths, FindingObserver* observer, bool watchLines = false,
          bool charColumns = false)
        : output_(output),
          pageLengths_(pageLengths),
          observer_(observer),
          watchLines_(watchLines && observer != nullptr),
          charColumns_(watchLines_ && charColumns) {}

    /// An observer is told of the findings of each line.
    bool watches_lines() const { return watchLines_; }
    /// And of their columns in characters.
    bool counts_characters() const { return charColumns_; }

    /// Closes the page of `pages` that a page break ends, and writes its
    /// annotation at `out`: it stands after the page it describes. Most
    /// pages have none, and are closed where the page break is met.
    [[nodiscard]] Output::Cursor page_break(Output::Cursor out, PageFigures& pages) const {
        if (pages.pageLines > kMaxPageLines || pageLengths_) {
            return annotated_page_break(out, pages);
        }
        close_page(pages);
        return out;
    }

    /// The margin and width annotations of a line of input line
    /// `inputLine`, in that order, written at `out` before the line.
    [[nodiscard]] FOLIO_NOINLINE Output::Cursor line_notes(Output::Cursor out, LineCheck check,
                                                           int64_t inputLine) const;

    /// Tells the observer of a finding that has no annotation, made where
    /// the output is at `at`, if it takes such findings.
    void tell(const Finding& finding, Output::Cursor at) const {
        if (observer_ != nullptr && observer_->takes(finding.kind) && output_.tells_at(at)) {
            observer_->on_finding(finding);
        }
    }

    /// Tells the observer of a repair, made where the output is at `at`.
    void tell_repair(const Repair& repair, Output::Cursor at) const {
        if (observer_ != nullptr && output_.tells_at(at)) observer_->on_repair(repair);
    }

    /// Tells the observer that a line at `at` starts a page, and whether it
    /// holds text.
    void page_started(bool holdsText, Output::Cursor at) const {
        if (observer_ != nullptr && output_.tells_at(at)) observer_->on_page_start(holdsText);
    }

  private:
    /// page_break for a page with an annotation.
    [[nodiscard]] FOLIO_NOINLINE Output::Cursor annotated_page_break(Output::Cursor out,
                                                                     PageFigures& pages) const;

    Output& output_;
    bool pageLengths_;
    FindingObserver* observer_;
    bool watchLines_;
    bool charColumns_;
};

}  // namespace folio
