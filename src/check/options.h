// folio-check's command line: its options, read the conventional way, and
// its usage text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "check/printer.h"
#include "check/report.h"
#include "convert/layout_limits.h"

namespace folio {

/// A format of --format: its name, its printer, and the words that follow its
/// name in the usage text.
struct CheckFormat {
    const char* name;
    MakePrinter make;
    const char* usage;
};

/// The formats of --format, the default first.
extern const CheckFormat kCheckFormats[];
extern const size_t kCheckFormatCount;

/// The widest --margin: no line is wider than a piece of the read window, so
/// a wider margin would remove nothing more.
constexpr int64_t kMaxMargin = kRawWindow;

/// What the command line asks for.
struct CheckCommandLine {
    /// --format: the printer of the findings.
    MakePrinter makePrinter = make_text_printer;
    bool quiet = false;    ///< -q: the exit status only
    bool noMarks = false;  ///< --no-marks: the converted text without annotation lines
    bool help = false;
    bool version = false;
    /// -o: where the converted text goes, "-" for standard output; none if null.
    const char* output = nullptr;
    /// --max-warnings: the most warnings of a call that pass; -1 for any.
    int64_t maxWarnings = -1;
    IgnoredKinds ignored;  ///< --ignore: the kinds neither reported nor counted
    /// --margin: the columns removed from every line; -1 to learn them.
    int64_t margin = -1;
    bool fix = false;         ///< --fix: repair what is mechanical rather than mark it
    bool diff = false;        ///< --diff: a diff of the text as converted against the repaired text
    bool backspaces = false;  ///< -b: merge the strikes drawn with backspaces
    bool charColumns = false;  ///< --column-unit=char: columns counted in characters
    /// --stdin-name: the name of standard input in the findings; null for
    /// "<stdin>".
    const char* stdinName = nullptr;
    /// The inputs in their order, "-" being standard input; empty if none
    /// is named.
    std::vector<const char*> files;
};

/// Reads the options and file names. Short and long options may stand
/// anywhere, "--" ends them. On a usage error returns false, with the message
/// in `error` unless getopt has printed its own on standard error.
bool parse_check_command_line(int argc, char** argv, CheckCommandLine& cl, std::string& error);

/// The usage text of --help.
void print_check_usage(std::FILE* to);

}  // namespace folio
