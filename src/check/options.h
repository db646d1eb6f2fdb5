// folio-check's command line: its options, read the conventional way, and
// its usage text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace folio {

/// How the findings are reported.
enum class ReportFormat : unsigned char {
    kText,  ///< one line a finding, FILE:LINE[:COLUMN]: SEVERITY: MESSAGE [KIND]
    kJson,  ///< one JSON object a file
};

/// What the command line asks for.
struct CheckCommandLine {
    ReportFormat format = ReportFormat::kText;
    bool quiet = false;    ///< -q: the exit status only
    bool noMarks = false;  ///< --no-marks: the converted text without annotation lines
    bool help = false;
    bool version = false;
    /// -o: where the converted text goes, "-" for standard output; none if null.
    const char* output = nullptr;
    /// The inputs in their order, "-" being standard input; never empty
    /// after a successful parse.
    std::vector<const char*> files;
};

/// Reads the options and file names. Short and long options may stand
/// anywhere, "--" ends them. On a usage error returns false, with the message
/// in `error` unless getopt has printed its own on standard error.
bool parse_check_command_line(int argc, char** argv, CheckCommandLine& cl, std::string& error);

/// The usage text of --help.
void print_check_usage(std::FILE* to);

}  // namespace folio
