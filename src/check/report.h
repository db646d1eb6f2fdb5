// What folio-check says about one file: each finding of its run, told as it
// comes, as a line of text or as a member of the file's JSON object, and the
// figures of the file at its end.
#pragma once

#include <cstdio>
#include <string>

#include "check/json.h"
#include "check/options.h"
#include "convert/converter.h"

namespace folio {

/// How a file's check ended, as the report needs it.
struct CheckedFile {
    RunResult run;  ///< the run, or a fresh value if the file was never read
    /// Why the file could not be read to its end, or null.
    const char* readError = nullptr;
};

/// The report of one file. It receives the run's findings as an observer
/// and writes each at once, so that memory does not grow with them. Every
/// finding is counted, even in quiet mode, which writes nothing.
class FileReport : public FindingObserver {
  public:
    FileReport(std::FILE* to, ReportFormat format, bool quiet, const char* name);
    FileReport(const FileReport&) = delete;
    FileReport& operator=(const FileReport&) = delete;

    void on_finding(const Finding& finding) override;

    /// Adds what only the end of the run shows: the no-linefeed finding of a
    /// line still open, the 50th carriage return, the last page; then closes
    /// the report.
    void finish(const CheckedFile& file);

    int64_t errors() const { return errors_; }
    int64_t warnings() const { return warnings_; }

  private:
    /// One finding as it is reported.
    struct Reported {
        const char* kind;
        bool error;
        int64_t line;
        int64_t column;  ///< from 1; 0 where none applies
        char message[128];
    };

    /// Counts a finding and writes it, unless quiet.
    void report(const Reported& r);
    /// The message of a finding that the converter made.
    static void write_message(const Finding& f, char* to, size_t size);
    /// Reports the no-linefeed finding of the line whose pieces were seen;
    /// `atEnd` if its last piece ends the input without LF.
    void report_cut_line(bool atEnd);

    std::FILE* to_;
    ReportFormat format_;
    bool quiet_;
    const char* name_;
    int64_t errors_ = 0;
    int64_t warnings_ = 0;
    /// The line whose pieces without LF are being counted, and how many.
    int64_t cutLine_ = 0;
    int64_t cutPieces_ = 0;
    bool cutAtEnd_ = false;         ///< its last piece seen ends the input
    bool cutFormFeedLast_ = false;  ///< and that piece ends in a form feed
    std::string jsonText_;          ///< JSON text not yet written
    JsonWriter json_{jsonText_};    ///< the file's object, open until finish()
};

}  // namespace folio
