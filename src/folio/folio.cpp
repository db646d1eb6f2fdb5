// folio itself: the option scan, one conversion run for each file named, in
// the order given, the fatal messages and the exit status.
#include "folio/folio.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "folio/summary.h"

namespace folio {

namespace {

// Scripts read this synopsis: it is kept exactly as it stands, blanks and all.
const char* const folio_synopsis[] = {
    "usage: folio [-v] filename ...",
    "",
    "                   filename ::= < file_root.file_ext >",
    "              -v   Verbose log output mode",
    "              -p   Write number of lines on each output page",
    "",
    "       Converts contents of each specified file to ietf ",
    "         format, converts characters, removes 1st 7 columns,",
    "         merges overstrike lines. ",
    "       Writes converted file to file name with '-o' suffix  ",
    "         e.g. if filename is 'foo.txt', output is 'foo-o.txt",
    "       Writes to stdout conversion information plus either  ",
    "          'NO ERRORS' or 'ERRORS' with information.         ",
    "       All errors are marked in the output with '#@'.       ",
    "       Errors checked for:  illegal characters,             ",
    "           lines > 72 columns, pages > 58 lines,",
    "           nonblanks except line numbers in first n columns, ",
    "           where n is determined on the first nonempty line. ",
    "",
    "Ex:    folio myfile.txt",
    "",
    nullptr,
};

constexpr char kOutputSuffix[] = "-o.txt";

constexpr char kStdoutFailed[] = "quill: Error writing standard output\n";

/// Flushes standard output; says so on standard error if that fails.
bool stdout_written() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs(kStdoutFailed, stderr);
        return false;
    }
    return true;
}

}  // namespace

void quill_error_exit(const char* message) {
    // Scripts look for the "quill" prefix of these two lines: it stays.
    std::printf("quill: %s\n", message);
    std::printf("quill: Abnormal termination\n");
    stdout_written();
    std::exit(1);
}

void quill_show_synopsis() {
    for (const char* const* line = folio_synopsis; *line != nullptr; ++line) {
        std::printf("%s\n", *line);
    }
}

CommandLine scan_options(int argc, const char* const* argv) {
    CommandLine cl;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        for (const char* letter = argv[i] + 1; *letter != '\0'; ++letter) {
            switch (*letter) {
                case 'p':
                    cl.plFlag = true;
                    break;
                case 'v':
                case 'V':
                    cl.verbose = true;
                    break;
                default:  // unknown letters are ignored without a word
                    break;
            }
        }
    }
    cl.firstName = i;
    return cl;
}

ConvertOptions folio_run_options(const CommandLine& options, FindingObserver* observer) {
    ConvertOptions run;
    run.pageLengths = options.plFlag;
    run.observer = observer;
    run.byteFindings = false;
    run.lineFindings = false;
    return run;
}

std::string output_name(std::string_view inputName) {
    const size_t slash = inputName.rfind('/');
    size_t base = slash == std::string_view::npos ? 0 : slash + 1;
    // Dots that begin the last component are part of its name (".notes").
    while (base < inputName.size() && inputName[base] == '.') {
        ++base;
    }
    const size_t dot = inputName.find('.', base);
    std::string name(inputName.substr(0, dot));
    name += kOutputSuffix;
    return name;
}

namespace {

/// Formats a fatal message, however long the names in it, and ends the
/// process with it.
[[noreturn]] void fail(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

void fail(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> message(static_cast<size_t>(n > 0 ? n : 0) + 1);
    std::vsnprintf(message.data(), message.size(), format, again);
    va_end(again);
    quill_error_exit(message.data());
}

}  // namespace

void quill_scan_file(Converter& converter, CallFiles& call, int index, const char* inputName,
                     const CommandLine& options) {
    const std::string outName = output_name(inputName);
    const CallFiles::Opened files = call.open_run(index, inputName, outName.c_str());
    if (files.failure == CallFiles::Failure::kInput) {
        fail("Error opening input file '%s'", inputName);
    }
    if (files.failure == CallFiles::Failure::kOutput) {
        fail("Error opening output file '%s'", outName.c_str());
    }
    FdSource source(files.input, files.inputSize);
    FdSink sink(files.output);
    LinefeedWarnings warnings(stdout, inputName);
    const RunResult run = converter.convert(source, sink, folio_run_options(options, &warnings));
    close(files.input);
    // Closing may be where the last bytes fail to reach the disk.
    const bool closed = close(files.output) == 0;
    switch (run.error) {
        case RunResult::kTooManyFragments:
            fail("Error too many fragments - line '%lld' in '%s'",
                 static_cast<long long>(run.errorLine), inputName);
        case RunResult::kReadFailed:
            fail("Error reading input file '%s'", inputName);
        case RunResult::kWriteFailed:
            fail("Error writing output - line '%lld' file '%s'",
                 static_cast<long long>(run.errorLine), outName.c_str());
        case RunResult::kNone:
            break;
    }
    if (!closed) {
        fail("Error writing output - line '%lld' file '%s'",
             static_cast<long long>(run.state.split.lineCount), outName.c_str());
    }
    quill_report_file(stdout, run.state, inputName, outName.c_str(), options.verbose);
}

namespace {

/// Everything the program does before its standard output is checked.
void run_files(int argc, const char* const* argv) {
    const CommandLine cl = scan_options(argc, argv);
    if (cl.firstName >= argc) {
        quill_show_synopsis();
        return;
    }
    // Everything a call needs is made before its first run.
    Converter converter;
    CallFiles files(argv + cl.firstName, argc - cl.firstName);
    for (int i = cl.firstName; i < argc; ++i) {
        if (argv[i][0] == '\0') {
            // Scripts match this message as it is, its spelling included.
            quill_error_exit("Missing iuput filename");
        }
        quill_scan_file(converter, files, i - cl.firstName, argv[i], cl);
    }
}

}  // namespace

int convert_command(int argc, const char* const* argv) {
    guard_standard_descriptors();
    // Memory is taken before the first run (the converter's buffers, the
    // call's identities) and for each name, never while a file is converted.
    // Where it runs out, even an exception may find none, so the handler
    // ends the process itself.
    std::set_new_handler([] { quill_error_exit("Out of memory"); });
    run_files(argc, argv);
    // The summaries are the program's result: if they could not be written,
    // the run did not succeed.
    return stdout_written() ? 0 : 1;
}

}  // namespace folio
