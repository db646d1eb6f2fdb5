#include "check/check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "check/options.h"
#include "check/report.h"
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

void say(const char* name, const char* reason) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, name, reason);
}

/// Opens the output of -o, which must not be the input itself (through a
/// link): it is emptied only once that is known. -1 after saying why not.
int open_output(const char* name, int input) {
    if (std::strcmp(name, "-") == 0) {
        return STDOUT_FILENO;
    }
    struct stat out {};
    const int fd = open_unemptied(name, out);
    if (fd < 0) {
        say(name, std::strerror(errno));
        return -1;
    }
    struct stat in {};
    if (fstat(input, &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        say(name, "the output would overwrite the input");
        close(fd);
        return -1;
    }
    if (!empty_opened(fd, out)) {
        say(name, std::strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

/// Checks one input, and writes its converted text if the command line
/// asks for it.
Status check_file(Converter& converter, const char* arg, const CheckCommandLine& cl,
                  std::FILE* reportTo) {
    const bool fromStdin = std::strcmp(arg, "-") == 0;
    const char* const name = fromStdin ? kStdinName : arg;
    CheckedFile checked;
    const int input = fromStdin ? STDIN_FILENO : open(arg, O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        checked.readError = std::strerror(errno);
        say(name, checked.readError);
        FileReport(reportTo, cl.format, cl.quiet, name).finish(checked);
        return kFailed;
    }
    const int output = cl.output != nullptr ? open_output(cl.output, input) : -1;
    if (cl.output != nullptr && output < 0) {
        if (!fromStdin) close(input);
        return kFailed;  // nothing was checked, so there is no report
    }
    FileReport report(reportTo, cl.format, cl.quiet, name);

    FdSource source(input);
    FdSink writer(output);
    DiscardSink discard;
    ConvertOptions options;
    options.notes = cl.output != nullptr && !cl.noMarks;
    options.observer = &report;
    checked.run = converter.convert(
        source,
        cl.output != nullptr ? static_cast<ByteSink&>(writer) : static_cast<ByteSink&>(discard),
        options);
    if (!fromStdin) close(input);

    Status status = kClean;
    if (checked.run.error == RunResult::kReadFailed) {
        checked.readError = std::strerror(source.error());
        say(name, checked.readError);
        status = kFailed;
    }
    if (checked.run.error == RunResult::kWriteFailed) {
        say(cl.output, std::strerror(writer.error()));
        status = kFailed;
    }
    // Closing may be where the last bytes fail to reach the disk.
    if (output >= 0 && output != STDOUT_FILENO && close(output) != 0 &&
        checked.run.error != RunResult::kWriteFailed) {
        say(cl.output, std::strerror(errno));
        status = kFailed;
    }
    report.finish(checked);
    if (status == kClean && report.errors() > 0) {
        status = kErrors;
    }
    return status;
}

int run(int argc, char** argv) {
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
    // With the converted text on standard output, the findings go to
    // standard error, gathered as they would be on standard output.
    const bool textToStdout = cl.output != nullptr && std::strcmp(cl.output, "-") == 0;
    std::FILE* const reportTo = textToStdout ? stderr : stdout;
    static char errorBuffer[BUFSIZ];
    if (textToStdout) {
        std::setvbuf(stderr, errorBuffer, _IOFBF, sizeof errorBuffer);
    }
    Converter converter;
    int status = kClean;
    for (const char* file : cl.files) {
        const Status s = check_file(converter, file, cl, reportTo);
        status = s > status ? s : status;
    }
    return status;
}

}  // namespace

int check_command(int argc, char** argv) {
    // A closed standard descriptor would be taken by the first file opened,
    // and the findings written into it.
    guard_standard_descriptors();
    int status = run(argc, argv);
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
