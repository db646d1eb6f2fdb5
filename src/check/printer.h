// The printers of folio-check's reports, one for each format, behind one
// interface: a call's files begin and end, their findings come in between.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "check/kinds.h"
#include "check/repairs.h"

namespace folio {

/// The words of a finding's message.
struct FindingMessage {
    char text[256];
};

/// One finding as it is reported. Its message is worded only by the
/// printers that show it.
struct PrintedFinding {
    const KindInfo* kind;
    const CheckFinding* finding;
    bool charColumns;  ///< columns are counted in characters (--column-unit=char)

    int64_t line() const { return finding->line; }
    /// From 1, in the unit asked for; 0 where none applies.
    int64_t column() const { return charColumns ? finding->charColumn : finding->column; }
    /// From 1, in Unicode code points: a well-formed UTF-8 sequence is one,
    /// and so is every other byte. 0 where none applies.
    int64_t codepoint_column() const { return finding->charColumn; }
    FindingMessage message() const {
        FindingMessage m;
        kind->message(*finding, m.text, sizeof m.text);
        return m;
    }
};

/// One repair as it is reported.
struct PrintedRepair {
    const RepairInfo* kind;
    const Repair* repair;
    bool charColumns;  ///< columns are counted in characters (--column-unit=char)

    int64_t line() const { return repair->line; }
    /// From 1, in the unit asked for.
    int64_t column() const { return charColumns ? repair->charColumn : repair->column; }
};

/// What is known of a file once its check has ended.
struct FileFigures {
    int64_t lines = 0;  ///< the lines checked, counted by LF
    /// The pages closed by a page break, and the last page, unless it is
    /// only the line of its page break and holds nothing but blanks.
    int64_t pages = 0;
    int64_t margin = -1;  ///< the margin learnt, -1 if no line holds text
    int64_t errors = 0;
    int64_t warnings = 0;
    int64_t notes = 0;
    /// Why the file could not be read to its end, or null.
    const char* readError = nullptr;
    /// Why its converted text could not be written whole, or null.
    const char* writeError = nullptr;
    /// The output of -o that the text went to ("-" for standard output), or
    /// null.
    const char* output = nullptr;
    bool repairing = false;  ///< --fix: the text was repaired
    /// The repairs made, by kind, in the order of RepairKind.
    int64_t repairs[kRepairKinds] = {};
};

/// The figures of a whole call, as its closing count gives them.
struct CallFigures {
    int64_t files = 0;            ///< the files that were read
    int64_t filesWithErrors = 0;  ///< those of them with an error
    int64_t errors = 0;
    int64_t warnings = 0;
    int64_t notes = 0;
    bool failed = false;  ///< a file could not be read, or an output written
    /// The --max-warnings that the warnings are more than, and so decide
    /// the status of a call without errors; -1 if they decide nothing.
    int64_t warningsOverLimit = -1;
};

/// Receives a call's report, in this order: for each file, its beginning,
/// its findings and its end; then the end of the call.
class Printer {
  public:
    virtual ~Printer() = default;
    virtual void file_begins(const char* name) = 0;
    /// Whether it gives the columns in code points whatever the unit.
    virtual bool counts_code_points() const { return false; }
    virtual void finding(const PrintedFinding& finding) = 0;
    /// A repair of a check with --fix, between the file's beginning and end.
    virtual void repair(const PrintedRepair& repair) { (void)repair; }
    virtual void file_ends(const FileFigures& figures) = 0;
    virtual void call_ends(const CallFigures& figures) = 0;
};

/// Where a printer writes: the report, and the messages of the call (the
/// closing count), which go to standard error.
struct PrinterStreams {
    std::FILE* report;
    std::FILE* messages;
};

/// Makes the printer of a format.
using MakePrinter = std::unique_ptr<Printer> (*)(const PrinterStreams& streams);

/// FILE:LINE[:COLUMN]: SEVERITY: MESSAGE [KIND], and the closing count.
std::unique_ptr<Printer> make_text_printer(const PrinterStreams& streams);
/// One JSON object a file, on a line of its own.
std::unique_ptr<Printer> make_json_printer(const PrinterStreams& streams);
/// One GitHub Actions workflow command a finding.
std::unique_ptr<Printer> make_github_printer(const PrinterStreams& streams);
/// One SARIF 2.1.0 log for the whole call.
std::unique_ptr<Printer> make_sarif_printer(const PrinterStreams& streams);
/// Nothing at all: the exit status tells the result.
std::unique_ptr<Printer> make_quiet_printer(const PrinterStreams& streams);

}  // namespace folio
