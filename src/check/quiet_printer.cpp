// The printer of -q: nothing at all, the exit status tells the result.
#include "check/printer.h"

namespace folio {

namespace {

class QuietPrinter : public Printer {
  public:
    void file_begins(const char*) override {}
    void finding(const PrintedFinding&) override {}
    void file_ends(const FileFigures&) override {}
    void call_ends(const CallFigures&) override {}
};

}  // namespace

std::unique_ptr<Printer> make_quiet_printer(const PrinterStreams&) {
    return std::make_unique<QuietPrinter>();
}

}  // namespace folio
