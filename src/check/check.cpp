#include "check/check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "check/options.h"
#include "check/output_file.h"
#include "check/printer.h"
#include "check/report.h"
#include "check/shown_name.h"
#include "check/unified_diff.h"
#include "convert/converter.h"
#include "files/files.h"

namespace folio {

#ifndef FOLIO_VERSION
#error "FOLIO_VERSION names the version of the build"
#endif

namespace {

constexpr char kProgram[] = "folio-check";
constexpr char kStdinName[] = "<stdin>";

enum Status { kClean = 0, kErrors = 1, kFailed = 2 };

/// Says on standard error what went wrong with `name`. Standard output is
/// flushed first, so that a log that merges both reads in the order of the
/// files.
void say(const char* name, const char* reason) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, shown_name(name).c_str(), reason);
}

/// What the checks of one call share.
struct Call {
    const CheckCommandLine& cl;
    ReportOptions reportOptions;  ///< what each file's report is asked
    std::FILE* reportTo;          ///< where the findings go
    Printer& printer;
    CallFigures figures;  ///< the closing count's
    bool stdinClosed;     ///< standard input was closed when the program began
    bool stdinRead;       ///< a check has read standard input
    std::string later;    ///< the messages that wait for the end of the report
};

/// Says what went wrong with `name`: at once, or where the findings go to
/// standard error too, once the call's report is whole, so as not to stand
/// inside it.
void tell(Call& call, const char* name, const char* reason) {
    if (call.reportTo != stderr) {
        say(name, reason);
        return;
    }
    call.later += std::string(kProgram) + ": " + shown_name(name) + ": " + reason + "\n";
}

/// The name of the output of -o in messages.
const char* output_label(const char* output) {
    return std::strcmp(output, "-") == 0 ? "standard output" : output;
}

/// Whether the converted text, or with --diff the diff, goes to standard
/// output, and the findings then to standard error.
bool text_to_stdout(const CheckCommandLine& cl) {
    return cl.diff || (cl.output != nullptr && std::strcmp(cl.output, "-") == 0);
}

/// Whether the input on `input` is the file that the run writes its findings
/// or its text to: reading it would read what the run writes, without end.
bool reads_its_own_stream(int input, const CheckCommandLine& cl, std::FILE* reportTo) {
    struct stat in {};
    if (fstat(input, &in) != 0) {
        return false;
    }
    const bool textToStdout = text_to_stdout(cl);
    return (!cl.quiet && is_regular_file_on(fileno(reportTo), in)) ||
           (textToStdout && is_regular_file_on(STDOUT_FILENO, in));
}

/// Opens the input `arg` ("-" for standard input, which is read once); -1,
/// with the reason in `why`, if it cannot be read.
int open_input(const char* arg, bool fromStdin, Call& call, const char*& why) {
    if (fromStdin && (call.stdinClosed || call.stdinRead)) {
        why = call.stdinClosed ? "standard input is closed" : "standard input already read";
        return -1;
    }
    const int input = fromStdin ? STDIN_FILENO : open(arg, O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        why = std::strerror(errno);
        return -1;
    }
    if (reads_its_own_stream(input, call.cl, call.reportTo)) {
        why = "input file is output file";
        if (!fromStdin) close(input);
        return -1;
    }
    call.stdinRead = call.stdinRead || fromStdin;
    return input;
}

/// Where the converted text goes: a descriptor whose first failed write is
/// kept, and every byte after it dropped. A failed write abandons the text,
/// not the check: the run goes on to the end of the input and tells every
/// finding.
class TextSink : public ByteSink {
  public:
    explicit TextSink(int fd) : fd_(fd) {}
    bool write(const unsigned char* bytes, size_t size) override {
        if (error_ == 0 && !fd_.write(bytes, size)) {
            error_ = fd_.error();
        }
        return true;
    }
    /// Why a write failed (an errno value), or 0.
    int error() const { return error_; }

  private:
    FdSink fd_;
    int error_ = 0;
};

/// The options of a run of the check.
ConvertOptions run_options(const CheckCommandLine& cl, bool notes) {
    ConvertOptions options;
    options.notes = notes && !cl.noMarks;
    options.margin = cl.margin;
    options.backspaces = cl.backspaces;
    options.repair = cl.fix;
    return options;
}

/// The size of the file open at `fd` if it is a regular file, else -1: a
/// regular file is read ahead.
int64_t regular_file_size(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

/// Converts the opened input, into `output` unless it is -1, telling
/// `report` each finding, and notes what failed.
Status convert_opened(Converter& converter, int input, int output, const CheckCommandLine& cl,
                      FileReport& report, CheckedFile& checked) {
    FdSource source(input, regular_file_size(input));
    TextSink writer(output);
    DiscardSink discard;
    ConvertOptions options = run_options(cl, output >= 0);
    options.observer = &report;
    options.charColumns = report.counts_characters();
    checked.run = converter.convert(
        source, output >= 0 ? static_cast<ByteSink&>(writer) : static_cast<ByteSink&>(discard),
        options);
    Status status = kClean;
    if (checked.run.error == RunResult::kReadFailed) {
        checked.readError = std::strerror(source.error());
        status = kFailed;
    }
    if (writer.error() != 0) {
        checked.writeError = std::strerror(writer.error());
        status = kFailed;
    }
    return status;
}

/// A source that keeps every byte it reads, so that the input can be
/// converted again from memory: --diff converts it twice, and standard
/// input can be read only once, while a file may change between two reads.
class KeptSource : public ByteSource {
  public:
    explicit KeptSource(ByteSource& from) : from_(from) {}
    Got read(unsigned char* to, size_t wanted) override {
        const Got got = from_.read(to, wanted);
        kept_.append(reinterpret_cast<const char*>(to), got.size);
        return got;
    }
    const std::string& kept() const { return kept_; }

  private:
    ByteSource& from_;
    std::string kept_;
};

/// --diff: converts the opened input as -o writes it without --fix, then
/// the same bytes again repaired, telling `report` the findings of the
/// repaired text, and writes the diff of the two texts on standard output
/// under the headers of the -o file, or else of `name`. Notes what failed,
/// and in `differs` whether the texts differ.
Status diff_opened(Converter& converter, int input, const CheckCommandLine& cl, FileReport& report,
                   CheckedFile& checked, const char* name, bool& differs) {
    FdSource fd(input);
    KeptSource source(fd);
    std::string converted;
    MemorySink convertedSink(converted);
    ConvertOptions asConverted = run_options(cl, true);
    asConverted.repair = false;
    const bool readFailed =
        converter.convert(source, convertedSink, asConverted).error == RunResult::kReadFailed;
    // The repaired text fails where the input did, with the findings before.
    MemorySource again(source.kept(), readFailed);
    std::string repaired;
    MemorySink repairedSink(repaired);
    ConvertOptions options = run_options(cl, true);
    options.observer = &report;
    options.charColumns = report.counts_characters();
    checked.run = converter.convert(again, repairedSink, options);
    if (readFailed) {
        checked.readError = std::strerror(fd.error());
        return kFailed;
    }
    const std::string shown =
        shown_name(cl.output != nullptr && std::strcmp(cl.output, "-") != 0 ? cl.output : name);
    differs = write_unified_diff(stdout, converted, repaired, shown + " (as converted)",
                                 shown + " (repaired)");
    return kClean;
}

/// Puts the text of a check that did not fail in the place of the output,
/// once every finding of the check is written: a failed read or write, or
/// findings lost, leave the output as it was. Notes what failed.
Status put_text_in_place(OutputFile& output, const Call& call, CheckedFile& checked,
                         Status status) {
    const bool reported = std::fflush(call.reportTo) == 0 && std::ferror(call.reportTo) == 0;
    if (status == kFailed || !reported) {
        output.discard();
        return kFailed;
    }
    if (!output.commit(checked.writeError)) {
        return kFailed;
    }
    return status;
}

/// Says why the file `name` could not be read to its end, and why its text
/// could not be written.
void tell_failures(Call& call, const char* name, const CheckedFile& checked) {
    if (checked.run.error == RunResult::kReadFailed) {
        tell(call, name, checked.readError);
    }
    if (checked.writeError != nullptr) {
        tell(call, output_label(call.cl.output), checked.writeError);
    }
}

/// Checks one input, and writes its converted text if the command line
/// asks for it.
Status check_file(Converter& converter, const char* arg, Call& call) {
    const CheckCommandLine& cl = call.cl;
    const bool fromStdin = std::strcmp(arg, "-") == 0;
    const char* const stdinName = cl.stdinName != nullptr ? cl.stdinName : kStdinName;
    const char* const name = fromStdin ? stdinName : arg;
    CheckedFile checked;
    // Messages about standard input itself name it as the command line does,
    // or as --stdin-name does.
    const bool stdinGone = fromStdin && (call.stdinClosed || call.stdinRead);
    const int input = open_input(arg, fromStdin, call, checked.readError);
    // A file that is not read still gets its report, with the reason.
    if (input < 0) {
        tell(call, stdinGone && cl.stdinName == nullptr ? "-" : name, checked.readError);
        FileReport(call.printer, call.reportOptions, name).finish(checked);
        return kFailed;
    }
    // With --diff, the output only names the texts.
    const bool writes = cl.output != nullptr && !cl.diff;
    OutputFile output;
    checked.output = writes ? cl.output : nullptr;
    const int outputFd = writes ? output.open(cl.output, input, checked.readError) : -1;
    if (writes && outputFd < 0) {
        tell(call, output.blamed(), checked.readError);
        FileReport(call.printer, call.reportOptions, name).finish(checked);
        if (!fromStdin) close(input);
        return kFailed;
    }
    FileReport report(call.printer, call.reportOptions, name);
    bool differs = false;
    Status status = cl.diff ? diff_opened(converter, input, cl, report, checked, name, differs)
                            : convert_opened(converter, input, outputFd, cl, report, checked);
    if (!fromStdin) close(input);
    report.end_findings(checked.run);
    if (writes) {
        status = put_text_in_place(output, call, checked, status);
    }
    tell_failures(call, name, checked);
    report.finish(checked);
    ++call.figures.files;
    call.figures.filesWithErrors += report.errors() > 0 ? 1 : 0;
    call.figures.errors += report.errors();
    call.figures.warnings += report.warnings();
    call.figures.notes += report.notes();
    if (status == kClean && (report.errors() > 0 || differs)) {
        status = kErrors;
    }
    return status;
}

[[noreturn]] void out_of_memory() {
    remove_unfinished_output();
    std::fprintf(stderr, "%s: out of memory\n", kProgram);
    std::exit(kFailed);
}

/// With no file named, standard input is read, unless it is a terminal: that
/// is a user who forgot the files, or a shell's expansion that matched none,
/// and waiting for typed text would end in a silent pass. False after saying
/// so.
bool read_stdin_if_no_file(CheckCommandLine& cl) {
    if (!cl.files.empty()) {
        return true;
    }
    if (isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "%s: no input files (give - to read standard input)\n", kProgram);
        return false;
    }
    cl.files.push_back("-");
    return true;
}

int run(int argc, char** argv, bool stdinClosed) {
    CheckCommandLine cl;
    std::string error;
    if (!parse_check_command_line(argc, argv, cl, error)) {
        if (!error.empty()) {
            std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        }
        std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
        return kFailed;
    }
    if (cl.help) {
        print_check_usage(stdout);
        return kClean;
    }
    if (cl.version) {
        std::printf("%s (folio) %s\n", kProgram, FOLIO_VERSION);
        return kClean;
    }
    if (!read_stdin_if_no_file(cl)) {
        return kFailed;
    }
    // With the converted text on standard output, the findings go to
    // standard error, gathered as they would be on standard output.
    const bool textToStdout = text_to_stdout(cl);
    std::FILE* const reportTo = textToStdout ? stderr : stdout;
    static char errorBuffer[BUFSIZ];
    if (textToStdout) {
        std::setvbuf(stderr, errorBuffer, _IOFBF, sizeof errorBuffer);
    }
    const MakePrinter make = cl.quiet ? make_quiet_printer : cl.makePrinter;
    const std::unique_ptr<Printer> printer = make({reportTo, stderr});
    // Without -o nothing is written, so no thread is started to write it;
    // --diff writes its texts into memory.
    Converter converter(cl.output != nullptr && !cl.diff ? Converter::kDefaultWriting
                                                         : Converter::Writing::kOwnThread);
    Call call{cl,
              ReportOptions{cl.ignored, cl.backspaces, cl.charColumns, cl.fix},
              reportTo,
              *printer,
              CallFigures{},
              stdinClosed,
              false,
              std::string()};
    int status = kClean;
    for (const char* file : cl.files) {
        const Status s = check_file(converter, file, call);
        status = s > status ? s : status;
    }
    call.figures.failed = status == kFailed;
    // Where the warnings alone fail the call, the closing count says so.
    if (cl.maxWarnings >= 0 && call.figures.warnings > cl.maxWarnings && status == kClean) {
        call.figures.warningsOverLimit = cl.maxWarnings;
        status = kErrors;
    }
    printer->call_ends(call.figures);
    std::fputs(call.later.c_str(), stderr);
    // Findings lost on standard error are lost as on standard output; there
    // is nowhere left to say so.
    if (textToStdout && (std::fflush(stderr) != 0 || std::ferror(stderr))) {
        status = kFailed;
    }
    return status;
}

}  // namespace

int check_command(int argc, char** argv) {
    // A closed standard descriptor would be taken by the first file opened,
    // and the findings written into it.
    const unsigned closed = guard_standard_descriptors();
    // Where memory runs out, even an exception may find none, so the handler
    // ends the process itself.
    std::set_new_handler(out_of_memory);
    int status = run(argc, argv, (closed & 1u) != 0);
    // The findings are the program's result: if they could not be written,
    // it did not succeed.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int why = errno;
        std::fprintf(stderr, "%s: standard output: %s\n", kProgram, std::strerror(why));
        status = kFailed;
    }
    std::fflush(stderr);
    return status;
}

}  // namespace folio
