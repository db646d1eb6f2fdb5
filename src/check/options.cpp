/*
 * Turns argv into a CheckCommandLine and prints the usage text. getopt_long drives one switch,
 * which stores plain flags itself and passes values with a syntax to small parsers; these return
 * false with the message in `error`, and the first failure ends the parse. Rules that join several
 * options are tested after the loop, since options may come in any order. The table of formats
 * feeds the lookup, the error message and the help alike, and the table of kinds does the same
 * through find_kind and kind_info.
 */
#include "check/options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "check/shown_name.h"

namespace folio {

// Each `usage` brings its own leading punctuation, because format_usage appends it straight to the
// name: "json" and ": one object a file". The words "(the default)" only describe; the default
// itself is the initializer of CheckCommandLine::makePrinter, so the two must be changed together.
const CheckFormat kCheckFormats[] = {
    {"text", make_text_printer, " (the default)"},
    {"json", make_json_printer, ": one object a file"},
    {"github", make_github_printer, ": GitHub Actions annotations"},
    {"sarif", make_sarif_printer, ": a SARIF 2.1.0 log"},
};
// Counted here because the header declares the array without a size.
const size_t kCheckFormatCount = sizeof kCheckFormats / sizeof kCheckFormats[0];

namespace {

// Options without a short letter get values from 256 up, beyond any character code, so that they
// cannot collide with 'b', 'h', 'o' or 'q' in the switch.
constexpr int kNoMarks = 256;
constexpr int kFormat = 257;
constexpr int kVersion = 258;
constexpr int kMaxWarnings = 259;
constexpr int kIgnore = 260;
constexpr int kMargin = 261;
constexpr int kColumnUnit = 262;
constexpr int kStdinName = 263;
constexpr int kFix = 264;
constexpr int kDiff = 265;

// With a null flag pointer getopt_long returns the last field, so a long option that carries a
// letter shares the case of its short form. The row of zeros ends the table. Unambiguous
// abbreviations are accepted too, so a new name can make one that worked ambiguous.
const option kLongOptions[] = {
    {"backspace", no_argument, nullptr, 'b'},
    {"column-unit", required_argument, nullptr, kColumnUnit},
    {"diff", no_argument, nullptr, kDiff},
    {"fix", no_argument, nullptr, kFix},
    {"format", required_argument, nullptr, kFormat},
    {"help", no_argument, nullptr, 'h'},
    {"ignore", required_argument, nullptr, kIgnore},
    {"margin", required_argument, nullptr, kMargin},
    {"max-warnings", required_argument, nullptr, kMaxWarnings},
    {"no-marks", no_argument, nullptr, kNoMarks},
    {"output", required_argument, nullptr, 'o'},
    {"quiet", no_argument, nullptr, 'q'},
    {"stdin-name", required_argument, nullptr, kStdinName},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

/// "text, json, github or sarif".
std::string format_names() {
    std::string list;
    for (size_t i = 0; i < kCheckFormatCount; ++i) {
        // With four formats, i of 1 and 2 put a comma in front and i of 3 puts " or ".
        if (i > 0) list += i + 1 == kCheckFormatCount ? " or " : ", ";
        list += kCheckFormats[i].name;
    }
    return list;
}

/// The names of the kinds in the table's order, separated by commas.
std::string kind_names() {
    std::string list;
    // The cast is valid because the enumerators count up from 0 without gaps and the loop stops
    // before kCount.
    for (size_t i = 0; i < kCheckKinds; ++i) {
        if (i > 0) list += ", ";
        list += kind_info(static_cast<CheckKind>(i)).name;
    }
    return list;
}

/// "text (the default); json: one object a file; ..."
std::string format_usage() {
    std::string list;
    for (const CheckFormat& f : kCheckFormats) {
        if (!list.empty()) list += "; ";
        list += std::string(f.name) + f.usage;
    }
    return list;
}

/// The widest line of the usage text, and the column in which the words of
/// an option go on.
constexpr size_t kUsageWidth = 78;
// An option padded to 21 columns, such as --margin=N, has its further lines two columns deeper
// than its first words.
constexpr size_t kUsageIndent = 23;

/// The line of an option: `option` in front of `words`, filled into lines of
/// at most kUsageWidth columns, those after the first indented to
/// kUsageIndent.
std::string usage_lines(const std::string& option, std::string_view words) {
    std::string lines = option;
    // `option` must end in its own padding, as no blank is put before the first word.
    size_t column = option.size();
    size_t start = 0;
    while (start < words.size()) {
        // The last word has no blank after it: find gives npos, which min cuts to the size, and
        // `start` then passes the end and stops the loop.
        const size_t end = std::min(words.find(' ', start), words.size());
        const std::string_view word = words.substr(start, end - start);
        // The first word stays beside the option whatever its width. At column 70 a word of 7
        // letters makes exactly 78 and stays, while one of 8 goes to the next line, the newline
        // and indent replacing the blank.
        if (start > 0 && column + 1 + word.size() > kUsageWidth) {
            lines += '\n';
            lines.append(kUsageIndent, ' ');
            column = kUsageIndent;
        } else if (start > 0) {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += word.size();
        start = end + 1;
    }
    return lines + '\n';
}

bool parse_format(const char* name, CheckCommandLine& cl, std::string& error) {
    for (const CheckFormat& f : kCheckFormats) {
        // The match is exact, case included. A later --format replaces an earlier one, and an
        // unknown name leaves the printer as it was.
        if (std::strcmp(name, f.name) == 0) {
            cl.makePrinter = f.make;
            return true;
        }
    }
    error = "unknown format '" + shown_name(name) + "' (" + format_names() + ")";
    return false;
}

/// --ignore=KIND[,KIND...]; may be given more than once.
bool parse_ignored(const char* list, CheckCommandLine& cl, std::string& error) {
    const std::string_view all(list);
    size_t start = 0;
    for (;;) {
        const size_t comma = all.find(',', start);
        // For "ab,cd" the first comma is at 2 and gives "ab"; then comma is npos, and substr cuts
        // the huge length to the end, giving "cd". After a trailing comma `start` equals the size,
        // which substr allows, so an empty name is looked up.
        const std::string_view name = all.substr(start, comma - start);
        CheckKind kind;
        if (!find_kind(name, kind)) {
            error = "unknown kind '" + shown_name(name) + "' (" + kind_names() + ")";
            return false;
        }
        // Ignored, it would make a file whose check stopped half way pass.
        if (kind == CheckKind::kOverstrike) {
            error = "overstrike cannot be ignored: the check of a file stops there";
            return false;
        }
        // Nothing is cleared first, so the kinds of repeated options add up. Those named before a
        // bad one are already set when false is returned.
        cl.ignored.set(static_cast<size_t>(kind));
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

/// The number of 0 to `most` that `option` takes, in `n`; false, with the
/// message, for anything else.
bool parse_count(const char* option, const char* text, int64_t most, int64_t& n,
                 std::string& error) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // The test of the first character refuses what strtoll would skip or accept, blanks and signs,
    // and also empty text, so the value is never negative. `end` catches a tail as in "12x".
    // Overflow shows only in errno, since strtoll then returns its maximum, which is not above a
    // `most` of INT64_MAX; errno is zeroed before because success does not reset it.
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || value > most) {
        const std::string range =
            most == INT64_MAX ? "of 0 or more" : "from 0 to " + std::to_string(most);
        error =
            std::string(option) + " takes a number " + range + ", not '" + shown_name(text) + "'";
        return false;
    }
    // Written only on success, so a caller's -1 for "not given" survives and can never come from
    // the command line.
    n = value;
    return true;
}

/// --column-unit=byte|char.
bool parse_column_unit(const char* unit, CheckCommandLine& cl, std::string& error) {
    if (std::strcmp(unit, "byte") == 0 || std::strcmp(unit, "char") == 0) {
        // Both units assign, so the last --column-unit wins.
        cl.charColumns = unit[0] == 'c';
        return true;
    }
    error = std::string("unknown column unit '") + unit + "' (byte or char)";
    return false;
}

}  // namespace

// Options not given keep the values `cl` came with, and files are appended, so it should arrive
// freshly constructed. After a false return it may be partly filled.
bool parse_check_command_line(int argc, char** argv, CheckCommandLine& cl, std::string& error) {
    // getopt names the program by argv[0] in its messages, and reorders the
    // arguments: it gets a copy that names the program as its messages should.
    std::vector<char*> args(argv, argv + argc);
    static char program[] = "folio-check";
    args[0] = program;
    // Only argc pointers were copied, so the null that ends an argument vector is put back.
    args.push_back(nullptr);
    // Both are getopt's globals: opterr lets it print its own messages, which the default case
    // below relies on, and optind starts the scan behind the program name.
    opterr = 1;
    optind = 1;
    for (;;) {
        const int c = getopt_long(argc, args.data(), "bho:q", kLongOptions, nullptr);
        if (c == -1) {
            break;
        }
        switch (c) {
            case 'h':
                cl.help = true;
                break;
            case 'o':
                if (*optarg == '\0') {
                    error = "--output takes a file name, not ''";
                    return false;
                }
                // Points into the caller's argument strings, as the file names do: the local
                // vector copies only pointers, so `cl` is valid as long as those strings are.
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
                if (!parse_format(optarg, cl, error)) return false;
                break;
            case kIgnore:
                if (!parse_ignored(optarg, cl, error)) return false;
                break;
            case kMaxWarnings:
                if (!parse_count("--max-warnings", optarg, INT64_MAX, cl.maxWarnings, error)) {
                    return false;
                }
                break;
            case kMargin:
                // 0 is a margin of none, unlike the default -1, which has the margin learnt.
                if (!parse_count("--margin", optarg, kMaxMargin, cl.margin, error)) return false;
                break;
            case 'b':
                cl.backspaces = true;
                break;
            case kFix:
                cl.fix = true;
                break;
            case kDiff:
                cl.diff = true;
                // The diff compares against the repaired text, so it turns the repair on; no
                // option turns it off again.
                cl.fix = true;
                break;
            case kColumnUnit:
                if (!parse_column_unit(optarg, cl, error)) return false;
                break;
            case kStdinName:
                if (*optarg == '\0') {
                    error = "--stdin-name takes a name, not ''";
                    return false;
                }
                cl.stdinName = optarg;
                break;
            default:  // getopt has said what is wrong
                return false;
        }
    }
    // Comes before the tests of combinations, so that help is given even beside options that
    // conflict. `files` stays empty then, but a bad option anywhere has already failed in the
    // loop.
    if (cl.help || cl.version) {
        return true;
    }
    for (int i = optind; i < argc; ++i) {
        // Taken from the copy, since only that was reordered: "a -q b" becomes "-q a b" with
        // optind at 2, and argv keeps its old order.
        cl.files.push_back(args[static_cast<size_t>(i)]);
    }
    if (cl.output != nullptr && cl.files.size() > 1) {
        error = "--output takes one input file";
        return false;
    }
    // The marks stand only in the converted text, which --diff also uses, so either option gives
    // --no-marks something to act on.
    if (cl.noMarks && cl.output == nullptr && !cl.diff) {
        error = "--no-marks needs --output";
        return false;
    }
    return true;
}

// Each piece ends in a newline of its own, as fputs adds none. The literal pieces are wrapped by
// hand; those with values from constants or tables go through usage_lines, which wraps them when
// run.
void print_check_usage(std::FILE* to) {
    std::fputs(
        "Usage: folio-check [OPTION]... [FILE]...\n"
        "Check printer-layout text against the IETF plain-text layout as folio converts\n"
        "it, and print each finding as FILE:LINE:COLUMN: SEVERITY: MESSAGE [KIND].\n"
        "With FILE -, or with no FILE and standard input not a terminal, read\n"
        "standard input.\n"
        "\n"
        "  -o, --output=FILE  also write the converted text to FILE (- for standard\n"
        "                       output, the findings then go to standard error);\n"
        "                       one input only\n"
        "      --no-marks     leave folio's annotation lines out of that text\n"
        "      --fix          repair what is mechanical rather than mark it: tabs,\n"
        "                       typographic characters, margins and line numbers left\n"
        "                       in the text, form feeds inside lines, underlines over\n"
        "                       blanks, trailing blanks; report the findings of the\n"
        "                       repaired text, and count the repairs\n"
        "      --diff         print a unified diff of the text as converted against\n"
        "                       the repaired text (--fix) instead of writing -o's FILE;\n"
        "                       exit with status 1 if they differ\n",
        to);
    std::fputs(usage_lines("      --margin=N     ",
                           "remove N columns from every line (0 to " + std::to_string(kMaxMargin) +
                               "; 0: none) instead of learning the margin from the first line "
                               "with text; the findings and the text of -o follow")
                   .c_str(),
               to);
    std::fputs(
        "  -b, --backspace    also merge strikes drawn with backspaces, as groff\n"
        "                       -Tascii -P-c writes bold and underline\n"
        "      --column-unit=UNIT  count a column in bytes (byte, the default, for\n"
        "                       vim) or in characters, a UTF-8 sequence one (char,\n"
        "                       for emacs)\n"
        "      --stdin-name=NAME  name standard input NAME in the findings\n",
        to);
    // The formats and the kinds as their tables give them.
    std::fputs(usage_lines("      --format=FMT   ", format_usage()).c_str(), to);
    // This option takes 31 columns, past the indent, so its first words begin further right than
    // the lines that follow.
    std::fputs(usage_lines("      --ignore=KIND[,KIND...]  ",
                           "neither report nor count findings of these kinds (" + kind_names() +
                               ") but overstrike, whose line ends the check")
                   .c_str(),
               to);
    std::fputs(
        "      --max-warnings=N  fail (status 1) on more than N warnings in all\n"
        "  -q, --quiet        print no findings: the exit status only\n"
        "  -h, --help         print this help and exit\n"
        "      --version      print the version and exit\n"
        "\n"
        "Exit status: 0 if no file has an error, 1 if one has or there are more\n"
        "warnings than --max-warnings allows, 2 if a file could not be read or the\n"
        "command line is wrong.\n",
        to);
}

}  // namespace folio
