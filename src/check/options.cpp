#include "check/options.h"

#include <getopt.h>

#include <cstring>

namespace folio {

namespace {

constexpr int kNoMarks = 256;
constexpr int kFormat = 257;
constexpr int kVersion = 258;

const option kLongOptions[] = {
    {"format", required_argument, nullptr, kFormat},
    {"help", no_argument, nullptr, 'h'},
    {"no-marks", no_argument, nullptr, kNoMarks},
    {"output", required_argument, nullptr, 'o'},
    {"quiet", no_argument, nullptr, 'q'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

bool parse_check_command_line(int argc, char** argv, CheckCommandLine& cl, std::string& error) {
    // getopt names the program by argv[0] in its messages, and reorders the
    // arguments: it gets a copy that names the program as its messages should.
    std::vector<char*> args(argv, argv + argc);
    static char program[] = "folio-check";
    args[0] = program;
    args.push_back(nullptr);
    opterr = 1;
    optind = 1;
    for (;;) {
        const int c = getopt_long(argc, args.data(), "ho:q", kLongOptions, nullptr);
        if (c == -1) {
            break;
        }
        switch (c) {
            case 'h':
                cl.help = true;
                break;
            case 'o':
                cl.output = optarg;
                break;
            case 'q':
                cl.quiet = true;
                break;
            case kNoMarks:
                cl.noMarks = true;
                break;
            case kVersion:
                cl.version = true;
                break;
            case kFormat:
                if (std::strcmp(optarg, "text") == 0) {
                    cl.format = ReportFormat::kText;
                } else if (std::strcmp(optarg, "json") == 0) {
                    cl.format = ReportFormat::kJson;
                } else {
                    error = std::string("unknown format '") + optarg + "' (text or json)";
                    return false;
                }
                break;
            default:  // getopt has said what is wrong
                return false;
        }
    }
    if (cl.help || cl.version) {
        return true;
    }
    for (int i = optind; i < argc; ++i) {
        cl.files.push_back(args[static_cast<size_t>(i)]);
    }
    if (cl.files.empty()) {
        cl.files.push_back("-");
    }
    if (cl.output != nullptr && cl.files.size() > 1) {
        error = "--output takes one input file";
        return false;
    }
    if (cl.noMarks && cl.output == nullptr) {
        error = "--no-marks needs --output";
        return false;
    }
    return true;
}

void print_check_usage(std::FILE* to) {
    std::fputs(
        "Usage: folio-check [OPTION]... [FILE]...\n"
        "Check printer-layout text against the IETF plain-text layout as folio converts\n"
        "it, and print each finding as FILE:LINE:COLUMN: SEVERITY: MESSAGE [KIND].\n"
        "With no FILE, or when FILE is -, read standard input.\n"
        "\n"
        "  -o, --output=FILE  also write the converted text to FILE (- for standard\n"
        "                       output, the findings then go to standard error);\n"
        "                       one input only\n"
        "      --no-marks     leave folio's annotation lines out of that text\n"
        "      --format=FMT   text (the default), or json: one object a file\n"
        "  -q, --quiet        print no findings: the exit status only\n"
        "  -h, --help         print this help and exit\n"
        "      --version      print the version and exit\n"
        "\n"
        "Exit status: 0 if no file has an error, 1 if one has, 2 if a file could not\n"
        "be read or the command line is wrong.\n",
        to);
}

}  // namespace folio
