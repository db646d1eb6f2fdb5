// folio's own words about a run: the warning of a line without linefeed, as
// the run meets it, and the summary when the run is over.
#pragma once

#include <cstdint>
#include <cstdio>

#include "convert/findings.h"
#include "convert/scan_state.h"

namespace folio {

/// Prints the warning of a line without linefeed on `to`: `runLine` is the
/// line's number as the run counts lines, each 2048-byte piece one.
void quill_warn_no_linefeed(std::FILE* to, int64_t runLine, const char* inputName);

/// Prints the warning of every line without linefeed of a run as the run
/// tells of it, unless the line's last byte is a form feed; every other
/// finding is folio's to annotate, not to print.
class LinefeedWarnings : public FindingObserver {
  public:
    LinefeedWarnings(std::FILE* to, const char* inputName) : to_(to), inputName_(inputName) {}
    void on_finding(const Finding& finding) override {
        if (finding.kind == FindingKind::kNoLinefeed && !finding.formFeedLast) {
            quill_warn_no_linefeed(to_, finding.runLine, inputName_);
        }
    }
    /// The others need not be told, nor waited for.
    bool takes(FindingKind kind) const override { return kind == FindingKind::kNoLinefeed; }

  private:
    std::FILE* to_;
    const char* inputName_;
};

/// Prints the file's summary on `to`: names, margin, line and page figures,
/// then "NO ERRORS" or the count of each kind of error, and with `verbose`
/// the raw-input measures.
void quill_report_file(std::FILE* to, const ScanState& state, const char* inputName,
                       const char* outName, bool verbose);

}  // namespace folio
