// folio-check's no-linefeed finding, worked out from the pieces that the run
// tells of: one warning a line, with its true number of pieces, wherever
// the input and the read-ahead end and whatever the pieces' last bytes are.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "check/printer.h"
#include "check/report.h"
#include "convert/converter.h"
#include "convert/layout_limits.h"

using namespace folio;

namespace {

/// The no-linefeed warnings of folio-check's text report on `input`.
std::string cut_line_warnings(const std::string& input) {
    std::FILE* to = std::tmpfile();
    CheckedFile checked;
    {
        // Both of the printer's streams are the one scratch file. The block ends the report and
        // the printer before that file is rewound and read.
        const std::unique_ptr<Printer> printer = make_text_printer({to, to});
        const ReportOptions none;
        FileReport report(*printer, none, "in.txt");
        Converter converter;
        MemorySource source(input);
        DiscardSink sink;
        ConvertOptions options;
        // The report hears of the pieces while the conversion runs, so it must be set here before
        // convert(), and finish() comes after the run's result is stored.
        options.observer = &report;
        checked.run = converter.convert(source, sink, options);
        report.finish(checked);
    }
    std::rewind(to);
    std::string warnings;
    char line[512];
    while (std::fgets(line, sizeof line, to) != nullptr) {
        const std::string text = line;
        // The long rows also draw findings of other kinds, such as width, which are dropped here
        // so that a row states its no-linefeed warnings alone.
        if (text.find("[no-linefeed]") != std::string::npos) warnings += text;
    }
    std::fclose(to);
    return warnings;
}

std::string cut(int line, int pieces, bool lastWithoutLinefeed) {
    // At the first byte of the second piece.
    return "in.txt:" + std::to_string(line) +
           ":2049: warning: no linefeed within 2048 bytes: the line is cut into " +
           std::to_string(pieces) + " pieces" +
           (lastWithoutLinefeed ? ", the last without linefeed" : "") + " [no-linefeed]\n";
}

// This warning names a line but no column, unlike that of a cut line.
std::string last(int line) {
    return "in.txt:" + std::to_string(line) +
           ": warning: last line has no linefeed [no-linefeed]\n";
}

/// `n` lines of one letter.
std::string repeat_lines(int n) {
    std::string s;
    // Two bytes a line, which the count of filler lines relies on.
    for (int i = 0; i < n; ++i) s += "a\n";
    return s;
}

struct CutCase {
    const char* why;
    std::string in;
    std::string warnings;
};

TEST(CheckReport, CountsThePiecesOfEveryLineWithoutLinefeed) {
    // One byte short of the window, so the next byte a row adds is the window's last: x + "xyz" is
    // cut into a full window and "yz".
    const std::string x(kRawWindow - 1, 'x');
    // Fills the read-ahead up to its last window, so that the window of 'x' after these lines ends
    // exactly where the first fill does.
    const int fillerLines = (kReadAhead - kRawWindow) / 2;
    // A linefeed just past a full window is a piece of its own: x + "\f", a window of 'y' and "\n"
    // make three. A form feed that ends the input leaves no piece without linefeed.
    const CutCase cases[] = {
        {"a read-ahead of one line, ending the input", std::string(kReadAhead, 'x'),
         cut(1, kReadAhead / kRawWindow, true)},
        {"a last line of one window, ending the first fill",
         repeat_lines(fillerLines) + std::string(kRawWindow, 'x'), last(fillerLines + 1)},
        {"two windows, ending the input", std::string(2 * kRawWindow, 'x'), cut(1, 2, true)},
        {"a last piece shorter than the window", x + "xyz", cut(1, 2, true)},
        {"a window ended by LF right after it", x + "x\n", cut(1, 2, false)},
        {"a window whose last byte is a form feed", x + "\fy\n", cut(1, 2, false)},
        {"a form feed at the end of the first of three pieces",
         x + "\f" + std::string(kRawWindow, 'y') + "\n", cut(1, 3, false)},
        {"a page over the limit that closes inside the last line",
         std::string(kMaxPageLines + 1, '\n') + "\fy", last(kMaxPageLines + 2)},
        {"a last line without linefeed", "a\nb", last(2)},
        {"a bare form feed at the end", "a\n\f", ""},
        {"a cut line that a form feed ends with the input", x + "xab\f", cut(1, 2, false)},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(cut_line_warnings(c.in), c.warnings);
    }
}

}  // namespace
