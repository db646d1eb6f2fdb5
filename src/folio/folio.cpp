// folio itself: the option scan, one conversion run for each file named, in
// the order given (small inputs read and converted ahead by workers), the
// fatal messages and the exit status.
#include "folio/folio.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "folio/inputs_ahead.h"
#include "folio/summary.h"

namespace folio {

bool plFlag = false;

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
                    cl.pageLengths = true;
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

/// One file's turn in the call. The workers that read ahead, if any, are
/// stopped before a fatal error, so that nothing is opened after it.
struct Turn {
    CallFiles& call;
    int index;
    const char* inputName;
    bool verbose;
    InputsAhead* ahead;
};

/// Ends the process with a fatal message, once no worker is left to open a
/// file.
[[noreturn]] void fatal(InputsAhead* ahead, const char* message) {
    if (ahead != nullptr) {
        ahead->stop();
    }
    quill_error_exit(message);
}

/// Formats a fatal message, however long the names in it, and ends the
/// process with it.
[[noreturn]] void fail(InputsAhead* ahead, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

void fail(InputsAhead* ahead, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> message(static_cast<size_t>(n > 0 ? n : 0) + 1);
    std::vsnprintf(message.data(), message.size(), format, again);
    va_end(again);
    fatal(ahead, message.data());
}

/// Opens the turn's input and output, or only the output of an input read
/// ahead.
CallFiles::Opened open_files(const Turn& turn, const std::string& outName,
                             const ConvertedAhead* converted) {
    errno = 0;
    return converted != nullptr
               ? turn.call.open_run_on(turn.index, -1, converted->opened, outName.c_str())
               : turn.call.open_run(turn.index, turn.inputName, outName.c_str());
}

/// Opens the turn's files; a failure is fatal. The descriptors that the
/// workers hold for a moment must not be what fails a run: where the
/// process runs out of them, the workers are stopped and the files opened
/// again, as they would have been without them.
CallFiles::Opened open_turn(const Turn& turn, const std::string& outName,
                            const ConvertedAhead* converted = nullptr) {
    CallFiles::Opened files = open_files(turn, outName, converted);
    if (files.failure != CallFiles::Failure::kNone && (errno == EMFILE || errno == ENFILE) &&
        turn.ahead != nullptr) {
        turn.ahead->stop();
        files = open_files(turn, outName, converted);
    }
    if (files.failure == CallFiles::Failure::kInput) {
        fail(turn.ahead, "Error opening input file '%s'", turn.inputName);
    }
    if (files.failure == CallFiles::Failure::kOutput) {
        fail(turn.ahead, "Error opening output file '%s'", outName.c_str());
    }
    return files;
}

/// Closes the turn's files and ends it as `run` ended, whichever way it was
/// converted: with its fatal error, or with its summary.
void end_turn(const Turn& turn, const CallFiles::Opened& files, const RunResult& run,
              const std::string& outName) {
    if (files.input >= 0) {
        close(files.input);
    }
    // Closing may be where the last bytes fail to reach the disk.
    const bool closed = close(files.output) == 0;
    switch (run.error) {
        case RunResult::kTooManyFragments:
            fail(turn.ahead, "Error too many fragments - line '%lld' in '%s'",
                 static_cast<long long>(run.errorLine), turn.inputName);
        case RunResult::kReadFailed:
            fail(turn.ahead, "Error reading input file '%s'", turn.inputName);
        case RunResult::kWriteFailed:
            fail(turn.ahead, "Error writing output - line '%lld' file '%s'",
                 static_cast<long long>(run.errorLine), outName.c_str());
        case RunResult::kNone:
            break;
    }
    if (!closed) {
        fail(turn.ahead, "Error writing output - line '%lld' file '%s'",
             static_cast<long long>(run.state.split.lineCount), outName.c_str());
    }
    quill_report_file(stdout, run.state, turn.inputName, outName.c_str(), turn.verbose);
}

/// The one-file way: converts the opened input into the opened output.
void convert_turn(Converter& converter, const Turn& turn, const CallFiles::Opened& files,
                  const std::string& outName) {
    FdSource source(files.input, files.inputSize);
    FdSink sink(files.output);
    LinefeedWarnings warnings(stdout, turn.inputName);
    const RunResult run = converter.convert(source, sink, folio_run_options(plFlag, &warnings));
    end_turn(turn, files, run, outName);
}

/// The turn of an input converted ahead: the warnings the run told of, then
/// its bytes in one write, as the one-file way prints and writes a run whose
/// output fits in one buffer. A failed write names the run's last line, as
/// the one-file way does where the run's only write fails.
void write_turn(const Turn& turn, const CallFiles::Opened& files, const ConvertedAhead& converted,
                const std::string& outName) {
    for (int i = 0; i < converted.warningCount; ++i) {
        quill_warn_no_linefeed(stdout, converted.warnings[i], turn.inputName);
    }
    FdSink sink(files.output);
    RunResult run = converted.run;
    // After a 50th CR the run's error stands, whether its prefix was written
    // or not.
    if (!sink.write(converted.bytes, converted.size) && run.error == RunResult::kNone) {
        run.error = RunResult::kWriteFailed;
        run.errorLine = run.state.split.lineCount;
    }
    end_turn(turn, files, run, outName);
}

}  // namespace

void quill_scan_file(Converter& converter, CallFiles& call, int index, const char* inputName,
                     bool verbose) {
    const Turn turn{call, index, inputName, verbose, nullptr};
    const std::string outName = output_name(inputName);
    convert_turn(converter, turn, open_turn(turn, outName), outName);
}

namespace {

/// Everything the program does before its standard output is checked.
void run_files(int argc, const char* const* argv) {
    const CommandLine cl = scan_options(argc, argv);
    if (cl.firstName >= argc) {
        quill_show_synopsis();
        return;
    }
    plFlag = cl.pageLengths;
    // Everything a call needs is made before its first run.
    Converter converter;
    const char* const* names = argv + cl.firstName;
    const int count = argc - cl.firstName;
    CallFiles files(names, count, CallFiles::Later{});
    const std::unique_ptr<InputsAhead> ahead = InputsAhead::start(files, names, count, plFlag);
    if (ahead != nullptr) {
        ahead->take_identities();
    } else {
        files.take_identities(0, count);
    }
    files.index_identities();
    for (int i = 0; i < count; ++i) {
        if (names[i][0] == '\0') {
            // Scripts match this message as it is, its spelling included.
            fatal(ahead.get(), "Missing iuput filename");
        }
        const Turn turn{files, i, names[i], cl.verbose, ahead.get()};
        const ConvertedAhead* converted = ahead != nullptr ? ahead->take(i) : nullptr;
        const std::string outName = output_name(names[i]);
        const CallFiles::Opened opened = open_turn(turn, outName, converted);
        if (converted != nullptr) {
            write_turn(turn, opened, *converted, outName);
        } else {
            convert_turn(converter, turn, opened, outName);
        }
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
