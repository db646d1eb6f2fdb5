// The program's entry: the command line, the usage synopsis, the runs of the
// converter over the named files, and the one way folio ends the process on
// a fatal error.
#pragma once

#include <string>
#include <string_view>

#include "convert/converter.h"
#include "files/files.h"

namespace folio {

/// Set by option "p": every closed page gets an annotation with its length.
extern bool plFlag;

/// Prints "quill: MESSAGE" and "quill: Abnormal termination" on standard
/// output and ends the process with status 1.
[[noreturn]] void quill_error_exit(const char* message);

/// Prints the usage synopsis on standard output, one line at a time.
void quill_show_synopsis();

/// What the option scan found: the flags and where the file names begin.
struct CommandLine {
    bool pageLengths = false;  ///< option "p"
    bool verbose = false;      ///< option "v" or "V"
    int firstName = 1;         ///< index in argv of the first file name
};

/// Reads the options that precede the file names. Every argument that begins
/// with "-" is a group of option letters, read one by one; unknown letters are
/// ignored, so "--" is not special. The first argument without "-" ends the
/// scan, and from there on every argument is a file name.
CommandLine scan_options(int argc, const char* const* argv);

/// The output name: in the last path component, the first "." that does not
/// begin the component, and all after it, become "-o.txt"; without such a dot
/// "-o.txt" is appended. The folder part is kept as it is.
std::string output_name(std::string_view inputName);

/// Converts one file, the call's name at `index`, into its output with
/// `converter` and prints its summary on standard output. A fatal error ends
/// the process.
void quill_scan_file(Converter& converter, CallFiles& call, int index, const char* inputName,
                     bool verbose);

/// The whole program: options, then one conversion run per file name.
/// Returns the exit status: 0, or 1 when standard output could not be
/// written ("quill: Error writing standard output" on standard error).
int convert_command(int argc, const char* const* argv);

}  // namespace folio
