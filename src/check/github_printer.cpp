// The GitHub Actions report: one workflow command a finding, which a run
// shows on the line it names,
//   ::error file=F,line=L,col=C,title=folio-check KIND::MESSAGE
#include <string_view>

#include "check/printer.h"

namespace folio {

namespace {

long long whole(int64_t n) { return static_cast<long long>(n); }

/// The escape of `c` that GitHub reads back, or null if it stands as it
/// is: % and the line ends everywhere, and in a property value also what
/// would end the value or the properties.
const char* github_escape(char c, bool property) {
    switch (c) {
        case '%':
            return "%25";
        case '\r':
            return "%0D";
        case '\n':
            return "%0A";
        case ':':
            return property ? "%3A" : nullptr;
        case ',':
            return property ? "%2C" : nullptr;
        default:
            return nullptr;
    }
}

/// Writes `text` escaped, a message's or, where `property`, a property
/// value's: the runs between escapes in one write each.
void put_escaped(std::FILE* to, std::string_view text, bool property) {
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* const escape = github_escape(text[i], property);
        if (escape != nullptr) {
            std::fwrite(text.data() + run, 1, i - run, to);
            std::fputs(escape, to);
            run = i + 1;
        }
    }
    std::fwrite(text.data() + run, 1, text.size() - run, to);
}

/// The workflow command of a severity: GitHub names a note a notice.
const char* command_of(Severity severity) {
    return severity == Severity::kNote ? "notice" : severity_name(severity);
}

class GithubPrinter : public Printer {
  public:
    explicit GithubPrinter(const PrinterStreams& streams) : to_(streams.report) {}

    void file_begins(const char* name) override { name_ = name; }

    void finding(const PrintedFinding& f) override {
        std::fprintf(to_, "::%s file=", command_of(f.kind->severity));
        put_escaped(to_, name_, true);
        std::fprintf(to_, ",line=%lld", whole(f.line()));
        if (f.column() != 0) {
            std::fprintf(to_, ",col=%lld", whole(f.column()));
        }
        std::fputs(",title=folio-check ", to_);
        put_escaped(to_, f.kind->name, true);
        std::fputs("::", to_);
        put_escaped(to_, f.message().text, false);
        std::fputc('\n', to_);
    }

    void file_ends(const FileFigures&) override {}
    void call_ends(const CallFigures&) override {}

  private:
    std::FILE* to_;
    const char* name_ = nullptr;  ///< the file's name, which outlives its report
};

}  // namespace

std::unique_ptr<Printer> make_github_printer(const PrinterStreams& streams) {
    return std::make_unique<GithubPrinter>(streams);
}

}  // namespace folio
