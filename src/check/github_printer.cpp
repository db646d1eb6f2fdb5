// The GitHub Actions report: one workflow command a finding, which a run
// shows on the line it names,
//   ::error file=F,line=L,col=C,title=folio-check KIND::MESSAGE
#include <string>
#include <string_view>

#include "check/printer.h"

namespace folio {

namespace {

long long whole(int64_t n) { return static_cast<long long>(n); }

/// Escapes what would end the command, its message or, where `property`, a
/// property value, as GitHub reads them back.
std::string github_escaped(std::string_view text, bool property) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '%') {
            escaped += "%25";
        } else if (c == '\r') {
            escaped += "%0D";
        } else if (c == '\n') {
            escaped += "%0A";
        } else if (property && c == ':') {
            escaped += "%3A";
        } else if (property && c == ',') {
            escaped += "%2C";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

class GithubPrinter : public Printer {
  public:
    explicit GithubPrinter(const PrinterStreams& streams) : to_(streams.report) {}

    void file_begins(const char* name) override { file_ = github_escaped(name, true); }

    void finding(const PrintedFinding& f) override {
        const std::string message = github_escaped(f.message, false);
        const std::string title = github_escaped(std::string("folio-check ") + f.kind->name, true);
        std::fprintf(to_, "::%s file=%s,line=%lld", f.kind->error ? "error" : "warning",
                     file_.c_str(), whole(f.line));
        if (f.column != 0) {
            std::fprintf(to_, ",col=%lld", whole(f.column));
        }
        std::fprintf(to_, ",title=%s::%s\n", title.c_str(), message.c_str());
    }

    void file_ends(const FileFigures&) override {}
    void call_ends(const CallFigures&) override {}

  private:
    std::FILE* to_;
    std::string file_;  ///< the file's name as a property value
};

}  // namespace

std::unique_ptr<Printer> make_github_printer(const PrinterStreams& streams) {
    return std::make_unique<GithubPrinter>(streams);
}

}  // namespace folio
