// What folio-check says about one file: each finding of its run, worded as
// its kind's row of the table says and handed to the printer as it comes,
// and the figures of the file at its end.
#pragma once

#include <bitset>

#include "check/kinds.h"
#include "check/printer.h"
#include "check/repairs.h"
#include "convert/converter.h"

namespace folio {

/// How a file's check ended, as the report needs it.
struct CheckedFile {
    RunResult run;  ///< the run, or a fresh value if the file was never read
    /// Why the file could not be read to its end, or null.
    const char* readError = nullptr;
    /// Why its converted text could not be written whole, or null.
    const char* writeError = nullptr;
    /// The output of -o ("-" for standard output), or null.
    const char* output = nullptr;
};

/// The kinds that --ignore leaves out, a bit for each.
using IgnoredKinds = std::bitset<kCheckKinds>;

/// What the command line asks of every file's report.
struct ReportOptions {
    IgnoredKinds ignored;           ///< --ignore
    bool backspacesMerged = false;  ///< -b: the run merges strikes drawn with backspaces
    bool charColumns = false;       ///< --column-unit=char
    bool repairing = false;         ///< --fix: the runs repair the text
};

/// The report of one file. It receives the run's findings as an observer
/// and hands each on at once, so that memory does not grow with them. Every
/// finding of a kind not ignored is counted, whatever the printer does. The
/// notes that findings call for follow them, once a file each.
class FileReport : public FindingObserver {
  public:
    FileReport(Printer& printer, const ReportOptions& options, const char* name);
    FileReport(const FileReport&) = delete;
    FileReport& operator=(const FileReport&) = delete;

    void on_finding(const Finding& finding) override;
    void on_repair(const Repair& repair) override;
    void on_page_start(bool holdsText) override { lastPageStartText_ = holdsText; }

    /// Adds what only the end of the run shows: the no-linefeed finding of a
    /// line still open, the 50th carriage return, the last page. Once only.
    void end_findings(const RunResult& run);

    /// Adds the findings of the end, unless end_findings() has, then ends
    /// the file's report.
    void finish(const CheckedFile& file);

    int64_t errors() const { return errors_; }
    int64_t warnings() const { return warnings_; }
    int64_t notes() const { return notes_; }

    /// Whether the findings need their columns in characters: the unit
    /// asks for them, or the printer counts in code points.
    bool counts_characters() const { return options_.charColumns || printer_.counts_code_points(); }

  private:
    /// Counts a finding and prints it, unless its kind is ignored.
    void report(const CheckFinding& f);
    /// The note of `kind` at the place of `f`, unless one was given.
    void note_once(CheckKind kind, const CheckFinding& f);
    /// Reports the no-linefeed finding of the line whose pieces were seen;
    /// `atEnd` if its last piece ends the input without LF.
    void report_cut_line(bool atEnd);

    Printer& printer_;
    const ReportOptions& options_;
    int64_t errors_ = 0;
    int64_t warnings_ = 0;
    int64_t notes_ = 0;
    std::bitset<kCheckKinds> noted_;      ///< the notes given
    int64_t cutCharColumn_ = 0;           ///< the character column of its second piece
    int64_t cutColumn_ = 0;               ///< the column of its second piece, where the run says it
    int64_t repairs_[kRepairKinds] = {};  ///< the repairs told, by kind
    /// The line whose pieces without LF are being counted, and how many.
    int64_t cutLine_ = 0;
    int64_t cutPieces_ = 0;
    bool cutAtEnd_ = false;         ///< its last piece seen ends the input
    bool cutFormFeedLast_ = false;  ///< and that piece ends in a form feed
    bool ended_ = false;            ///< the findings of the end are added
    /// The line that starts the last page holds text.
    bool lastPageStartText_ = false;
};

}  // namespace folio
