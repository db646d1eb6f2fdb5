// The program's entry: the command line, the usage synopsis, the runs of the
// converter over the named files, and the one way folio ends the process on
// a fatal error.
#pragma once

#include <string>
#include <string_view>

#include "convert/converter.h"
#include "files/files.h"

namespace folio {

/// Prints "quill: MESSAGE" and "quill: Abnormal termination" on standard
/// output and ends the process with status 1.
[[noreturn]] void quill_error_exit(const char* message);

/// Prints the usage synopsis on standard output, one line at a time.
void quill_show_synopsis();

/// folio's options, as the option scan found them: the flags, fixed for the
/// whole call and handed to each of its runs, and where the file names begin.
struct CommandLine {
    bool plFlag = false;   ///< option "p": every closed page is annotated with its length
    bool verbose = false;  ///< option "v" or "V": the summaries add the raw input's figures
    int firstName = 1;     ///< index in argv of the first file name
};

/// Reads the options that precede the file names. Every argument that begins
/// with "-" is a group of option letters, read one by one; unknown letters are
/// ignored, so "--" is not special. The first argument without "-" ends the
/// scan, and from there on every argument is a file name.
CommandLine scan_options(int argc, const char* const* argv);

/// The options of each run of folio with `options`: pages annotated with
/// their lengths under "p", `observer` told of the findings that folio
/// prints (the warnings of lines without linefeed), and none of the findings
/// that only folio-check reports.
ConvertOptions folio_run_options(const CommandLine& options, FindingObserver* observer);

/// The output name: in the last path component, the first "." that does not
/// begin the component, and all after it, become "-o.txt"; without such a dot
/// "-o.txt" is appended. The folder part is kept as it is.
std::string output_name(std::string_view inputName);

/// Converts one file, the call's name at `index`, into its output with
/// `converter` as the call's `options` say and prints its summary on
/// standard output. A fatal error ends the process.
void quill_scan_file(Converter& converter, CallFiles& call, int index, const char* inputName,
                     const CommandLine& options);

/// The whole program: options, then one conversion run per file name.
/// Returns the exit status: 0, or 1 when standard output could not be
/// written ("quill: Error writing standard output" on standard error).
int convert_command(int argc, const char* const* argv);

}  // namespace folio
