#include "folio/folio.h"

#include <cstdio>
#include <cstdlib>

#include "convert/scan.h"
#include "folio/files.h"

bool plFlag = false;

namespace {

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

CommandLine folio_scan_options(int argc, const char* const* argv) {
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

namespace {

/// Everything the program does before its standard output is checked.
void folio_run(int argc, const char* const* argv) {
    const CommandLine cl = folio_scan_options(argc, argv);
    if (cl.firstName >= argc) {
        quill_show_synopsis();
        return;
    }
    plFlag = cl.pageLengths;
    CallFiles files(argv + cl.firstName, argc - cl.firstName);
    for (int i = cl.firstName; i < argc; ++i) {
        if (argv[i][0] == '\0') {
            quill_error_exit("Missing iuput filename");
        }
        quill_scan_file(argv[i], cl.verbose, &files, i - cl.firstName);
    }
}

}  // namespace

int folio_main(int argc, const char* const* argv) {
    folio_guard_standard_descriptors();
    folio_run(argc, argv);
    // The summaries are the program's result: if they could not be written,
    // the run did not succeed.
    return stdout_written() ? 0 : 1;
}
