// The text report: one line a finding, as compilers write theirs, and a
// closing count on standard error once the call has found something.
#include <string>

#include "check/printer.h"
#include "check/repairs.h"
#include "check/shown_name.h"

namespace folio {

namespace {

long long whole(int64_t n) { return static_cast<long long>(n); }

/// "1 error", "2 errors".
std::string count_of(int64_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

class TextPrinter : public Printer {
  public:
    explicit TextPrinter(const PrinterStreams& streams) : streams_(streams) {}

    void file_begins(const char* name) override { name_ = shown_name(name); }

    void finding(const PrintedFinding& f) override {
        const char* const severity = severity_name(f.kind->severity);
        if (f.column() != 0) {
            std::fprintf(streams_.report, "%s:%lld:%lld: %s: %s [%s]\n", name_.c_str(),
                         whole(f.line()), whole(f.column()), severity, f.message().text,
                         f.kind->name);
        } else {
            std::fprintf(streams_.report, "%s:%lld: %s: %s [%s]\n", name_.c_str(), whole(f.line()),
                         severity, f.message().text, f.kind->name);
        }
    }

    // A repaired file's repairs, counted on a closing line of its own, once
    // its findings are all written.
    void file_ends(const FileFigures& file) override {
        if (!file.repairing || file.readError != nullptr) return;
        const std::string count = repair_count(file.repairs);
        if (count.empty()) return;
        std::fflush(streams_.report);
        std::fprintf(streams_.messages, "folio-check: %s: %s\n", name_.c_str(), count.c_str());
    }

    // A clean call stays silent, as a clean file does. Notes are counted
    // where there are any, and the --max-warnings that the warnings pass
    // where it fails the call.
    void call_ends(const CallFigures& c) override {
        if (c.errors == 0 && c.warnings == 0 && c.notes == 0) {
            return;
        }
        std::string count = "folio-check: " + count_of(c.files, "file") + " checked, " +
                            std::to_string(c.filesWithErrors) +
                            " with errors: " + count_of(c.errors, "error") + ", " +
                            count_of(c.warnings, "warning");
        if (c.notes > 0) count += ", " + count_of(c.notes, "note");
        if (c.warningsOverLimit >= 0) {
            count += "; more warnings than --max-warnings=" + std::to_string(c.warningsOverLimit) +
                     " allows";
        }
        count += "\n";
        // After the last finding, even where the report is standard output.
        std::fflush(streams_.report);
        std::fputs(count.c_str(), streams_.messages);
    }

  private:
    PrinterStreams streams_;
    std::string name_;  ///< the file's name as the lines show it
};

}  // namespace

std::unique_ptr<Printer> make_text_printer(const PrinterStreams& streams) {
    return std::make_unique<TextPrinter>(streams);
}

}  // namespace folio
