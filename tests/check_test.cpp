// folio-check, run end to end: its findings on small documents, its exit
// statuses, its converted text against folio's golden outputs, and the JSON
// writer's escapes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check/json.h"
#include "check/kinds.h"

using namespace folio;

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string repeat(const std::string& unit, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += unit;
    return s;
}

/// A scratch folder, removed with the test.
class TempDir {
  public:
    TempDir() {
        std::string name = (fs::temp_directory_path() / "folio-check-XXXXXX").string();
        path_ = mkdtemp(name.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

struct Process {
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs folio-check in `dir` with `args`, `input` on its standard input;
/// with `merged`, standard error goes where standard output goes, as in a
/// CI log, and `out` holds both.
Process run_check(const fs::path& dir, const std::vector<std::string>& args,
                  const std::string& input = "", bool merged = false) {
    write_file(dir / ".stdin", input);
    std::vector<char*> argv;
    std::string program = FOLIO_CHECK_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies(args);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int in = open(".stdin", O_RDONLY);
        const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(merged ? out : err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    Process p;
    p.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    p.out = read_file(dir / ".stdout");
    p.err = read_file(dir / ".stderr");
    for (const char* scratch : {".stdin", ".stdout", ".stderr"}) fs::remove(dir / scratch);
    return p;
}

/// The closing count of a call that checked `files` files and printed
/// `findings`, or nothing if it printed none.
std::string closing_count(int files, const std::string& findings) {
    int errors = 0;
    int warnings = 0;
    for (size_t at = 0; (at = findings.find(": error: ", at)) != std::string::npos; ++at) ++errors;
    for (size_t at = 0; (at = findings.find(": warning: ", at)) != std::string::npos; ++at) {
        ++warnings;
    }
    if (errors + warnings == 0) return "";
    auto count = [](int n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    return "folio-check: " + count(files, "file") + " checked, " + (errors > 0 ? "1" : "0") +
           " with errors: " + count(errors, "error") + ", " + count(warnings, "warning") + "\n";
}

// ---------------------------------------------------------------------------
// The findings of small documents, line by line. The documents have a
// margin of three columns.

struct FindingCase {
    const char* name;
    std::string document;
    std::string findings;  ///< the whole standard output
    int status;
};

std::vector<FindingCase> finding_cases() {
    const std::string line = "   text\n";
    return {
        {"clean", "   Title\n\n   " + std::string(72, 'x') + "\n", "", 0},
        {"width after the margin is removed", "   " + std::string(73, 'x') + "\n",
         "doc.txt:1: error: line is 73 columns wide (limit 72) [width]\n", 1},
        {"margin learnt on a later line, line numbers before it",
         "\n  12\n   Title\n 7a line\n  8 kept\n",
         "doc.txt:4:3: error: left margin holds text in column 3; the line is kept whole "
         "[margin]\n",
         1},
        {"columns of the merged line", "   a\tb`c\xC4\n   Bold\r   Bold x\x01\n",
         "doc.txt:1:5: error: byte 0x09 is not printable ASCII [character]\n"
         "doc.txt:1:7: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n"
         "doc.txt:1:9: warning: byte 0xc4 is written as a hyphen (0x2d) [translated]\n"
         "doc.txt:2:10: error: byte 0x01 is not printable ASCII [character]\n",
         1},
        {"translated bytes only", "   `quoted'\n",
         "doc.txt:1:4: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n", 0},
        {"a closed page and the last page, at their 59th lines",
         repeat(line, 60) + "\f" + repeat(line, 59),
         "doc.txt:59: error: page 1 has 60 lines (limit 58) [page-length]\n"
         "doc.txt:119: error: page 2 has 59 lines (limit 58) [page-length]\n",
         1},
        {"a last page of 58 lines", repeat(line, 59) + "\f" + repeat(line, 57),
         "doc.txt:59: error: page 1 has 59 lines (limit 58) [page-length]\n", 1},
        {"a line cut into pieces keeps its number, the next line its columns",
         line + "   " + std::string(2100, 'a') + "\n   \tz\n",
         "doc.txt:2: error: line is 2045 columns wide (limit 72) [width]\n"
         "doc.txt:2:3: error: left margin holds text in column 3; the line is kept whole "
         "[margin]\n"
         "doc.txt:2: warning: no linefeed within 2048 bytes: the line is cut into 2 pieces "
         "[no-linefeed]\n"
         "doc.txt:3:4: error: byte 0x09 is not printable ASCII [character]\n",
         1},
        {"a byte in a later piece, at its column in the whole line",
         "   " + std::string(2100, 'a') + "\x7f\n",
         "doc.txt:1: error: line is 2045 columns wide (limit 72) [width]\n"
         "doc.txt:1:3: error: left margin holds text in column 3; the line is kept whole "
         "[margin]\n"
         "doc.txt:1:2104: error: byte 0x7f is not printable ASCII [character]\n"
         "doc.txt:1: warning: no linefeed within 2048 bytes: the line is cut into 2 pieces "
         "[no-linefeed]\n",
         1},
        {"a cut line that ends the input, each piece checked as a line",
         line + std::string(4100, 'b'),
         repeat("doc.txt:2:3: error: left margin holds text in column 3; the line is kept whole "
                "[margin]\n"
                "doc.txt:2: error: line is 2048 columns wide (limit 72) [width]\n",
                2) +
             "doc.txt:2:3: error: left margin holds text in column 3; the line is kept whole "
             "[margin]\n"
             "doc.txt:2: warning: no linefeed within 2048 bytes: the line is cut into 3 pieces, "
             "the last without linefeed [no-linefeed]\n",
         1},
        {"a last line without linefeed", line + "   end",
         "doc.txt:2: warning: last line has no linefeed [no-linefeed]\n", 0},
        {"an input that ends in a form feed", line + "\f", "", 0},
        {"the 50th carriage return ends the check",
         "   x" + repeat("\r", 49) + "\n   y" + repeat("\r", 50) + "\n   \t\n",
         "doc.txt:2: error: line has a 50th carriage return (limit 49); the file is checked no "
         "further [overstrike]\n",
         1},
    };
}

TEST(CheckFindings, ExactLinesOfEachKind) {
    TempDir dir;
    for (const FindingCase& c : finding_cases()) {
        SCOPED_TRACE(c.name);
        write_file(dir.path() / "doc.txt", c.document);
        const Process p = run_check(dir.path(), {"doc.txt"});
        EXPECT_EQ(p.out, c.findings);
        EXPECT_EQ(p.err, closing_count(1, c.findings));
        EXPECT_EQ(p.status, c.status);
    }
}

TEST(CheckFindings, StandardInputIsNamedStdin) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "   a\tb\n");
    const std::string input = "   `x\n";
    const std::string stdinFinding =
        "<stdin>:1:4: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n";
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-"}}) {
        const Process p = run_check(dir.path(), args, input);
        EXPECT_EQ(p.out, stdinFinding);
        EXPECT_EQ(p.status, 0);
    }
    const Process p = run_check(dir.path(), {"a.txt", "-"}, input);
    EXPECT_EQ(p.out,
              "a.txt:1:5: error: byte 0x09 is not printable ASCII [character]\n" + stdinFinding);
    EXPECT_EQ(p.status, 1);
}

// ---------------------------------------------------------------------------
// Exit statuses and messages.

struct StatusCase {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

TEST(CheckStatus, OfCleanErrorsWarningsUnreadableAndUsage) {
    TempDir dir;
    write_file(dir.path() / "clean.txt", "   clean\n");
    write_file(dir.path() / "bad.txt", "   \x80\n");
    write_file(dir.path() / "warn.txt", "   `\n");
    write_file(dir.path() / "-q", "   \x80\n");
    fs::create_directory(dir.path() / "folder");
    const std::string bad = "bad.txt:1:4: error: byte 0x80 is not printable ASCII [character]\n";
    const std::string warn =
        "warn.txt:1:4: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n";
    const std::string tryHelp = "Try 'folio-check --help' for more information.\n";
    const std::vector<StatusCase> cases = {
        {{"clean.txt"}, 0, "", ""},
        {{"clean.txt", "bad.txt"},
         1,
         bad,
         "folio-check: 2 files checked, 1 with errors: 1 error, 0 warnings\n"},
        {{"warn.txt", "clean.txt"},
         0,
         warn,
         "folio-check: 2 files checked, 0 with errors: 0 errors, 1 warning\n"},
        {{"bad.txt", "missing.txt", "warn.txt"},
         2,
         bad + warn,
         "folio-check: missing.txt: No such file or directory\n"
         "folio-check: 2 files checked, 1 with errors: 1 error, 1 warning\n"},
        {{"folder", "clean.txt"}, 2, "", "folio-check: folder: Is a directory\n"},
        {{"-q", "bad.txt", "warn.txt"}, 1, "", ""},
        {{"--quiet", "missing.txt"},
         2,
         "",
         "folio-check: missing.txt: No such file or directory\n"},
        {{"--", "-q"},
         1,
         "-q:1:4: error: byte 0x80 is not printable ASCII [character]\n",
         "folio-check: 1 file checked, 1 with errors: 1 error, 0 warnings\n"},
        {{"bad.txt", "--bogus"}, 2, "", "folio-check: unrecognized option '--bogus'\n" + tryHelp},
        {{"-x", "clean.txt"}, 2, "", "folio-check: invalid option -- 'x'\n" + tryHelp},
        {{"clean.txt", "-o"}, 2, "", "folio-check: option requires an argument -- 'o'\n" + tryHelp},
        {{"--format=xml", "clean.txt"},
         2,
         "",
         "folio-check: unknown format 'xml' (text, json, github or sarif)\n" + tryHelp},
        {{"-o", "out.txt", "clean.txt", "bad.txt"},
         2,
         "",
         "folio-check: --output takes one input file\n" + tryHelp},
        {{"--no-marks", "clean.txt"}, 2, "", "folio-check: --no-marks needs --output\n" + tryHelp},
        {{"-o", "/dev/full", "clean.txt"},
         2,
         "",
         "folio-check: /dev/full: No space left on device\n"},
        {{"-o", "nodir/out.txt", "clean.txt"},
         2,
         "",
         "folio-check: nodir/out.txt: No such file or directory\n"},
    };
    for (const StatusCase& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        const Process p = run_check(dir.path(), c.args);
        EXPECT_EQ(p.status, c.status);
        EXPECT_EQ(p.out, c.out);
        EXPECT_EQ(p.err, c.err);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));
}

TEST(CheckStatus, HelpAndVersion) {
    TempDir dir;
    for (const char* help : {"-h", "--help"}) {
        const Process p = run_check(dir.path(), {help, "--bogus-after-help-is-still-an-error"});
        EXPECT_EQ(p.status, 2);
        const Process q = run_check(dir.path(), {"missing.txt", help});
        EXPECT_EQ(q.status, 0);
        EXPECT_EQ(q.out.rfind("Usage: folio-check [OPTION]... [FILE]...\n", 0), 0u) << q.out;
        EXPECT_NE(q.out.find("--no-marks"), std::string::npos);
        for (size_t k = 0; k < kCheckKinds; ++k) {
            EXPECT_NE(q.out.find(kind_info(static_cast<CheckKind>(k)).name), std::string::npos);
        }
        EXPECT_EQ(q.err, "");
    }
    const Process v = run_check(dir.path(), {"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "folio-check (folio) " FOLIO_VERSION "\n");
}

/// Runs `folio-check -o out.txt -` in `dir` on `input` with standard output
/// on /dev/full, or closed if `closed`, and standard error discarded; its
/// exit status.
int run_without_stdout(const fs::path& dir, const char* input, bool closed) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int in = open(input, O_RDONLY);
        const int full = open("/dev/full", O_WRONLY);
        const int null = open("/dev/null", O_WRONLY);
        if (in < 0 || full < 0 || null < 0) _exit(127);
        dup2(in, 0);
        dup2(null, 2);
        if (closed) {
            close(1);
        } else {
            dup2(full, 1);
        }
        execl(FOLIO_CHECK_BINARY, FOLIO_CHECK_BINARY, "-o", "out.txt", "-",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

TEST(CheckStatus, LostStandardOutputFailsAndTakesNoFile) {
    TempDir dir;
    const std::string doc = "   \x80\n";
    write_file(dir.path() / "bad.txt", doc);
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "full");
        EXPECT_EQ(run_without_stdout(dir.path(), "bad.txt", closed), 2);
        // The findings went nowhere: not into the output opened in its place.
        EXPECT_EQ(read_file(dir.path() / "out.txt"), "#@80#\n");
    }
}

// ---------------------------------------------------------------------------
// The formats of lines, text and GitHub's, on the same documents; names
// with bytes that would end a line or a GitHub property.

TEST(CheckFormats, TextAndGithubLinesOfTheSameDocuments) {
    TempDir dir;
    const std::string doc = "   a\tb`c\n   " + std::string(73, 'x') + "\n";
    const std::vector<std::string> names = {"a.txt", "odd%,:name.txt", "new\nline\x1b\\.txt"};
    for (const std::string& name : names) write_file(dir.path() / name, doc);
    const auto lines = [](const std::string& text, const std::string& github) {
        return std::vector<std::string>{
            text + ":1:5: error: byte 0x09 is not printable ASCII [character]\n" + text +
                ":1:7: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n" +
                text + ":2: error: line is 73 columns wide (limit 72) [width]\n",
            "::error file=" + github +
                ",line=1,col=5,title=folio-check character::byte 0x09 is not printable ASCII\n"
                "::warning file=" +
                github +
                ",line=1,col=7,title=folio-check translated::byte 0x60 is written as an "
                "apostrophe (0x27)\n"
                "::error file=" +
                github + ",line=2,title=folio-check width::line is 73 columns wide (limit 72)\n"};
    };
    const std::vector<std::string> a = lines("a.txt", "a.txt");
    const std::vector<std::string> odd = lines("odd%,:name.txt", "odd%25%2C%3Aname.txt");
    const std::vector<std::string> cut = lines("new\\nline\\x1b\\\\.txt", "new%0Aline\x1b\\.txt");
    std::vector<std::string> args = names;
    const Process text = run_check(dir.path(), args);
    EXPECT_EQ(text.out, a[0] + odd[0] + cut[0]);
    EXPECT_EQ(text.err, "folio-check: 3 files checked, 3 with errors: 6 errors, 3 warnings\n");
    EXPECT_EQ(text.status, 1);
    args.push_back("--format=github");
    const Process github = run_check(dir.path(), args);
    EXPECT_EQ(github.out, a[1] + odd[1] + cut[1]);
    EXPECT_EQ(github.err, "");  // no closing count: the annotations are counted where shown
    EXPECT_EQ(github.status, 1);
}

// ---------------------------------------------------------------------------
// The controls: --max-warnings and --ignore.

TEST(CheckControls, StatusesOfMaxWarningsAndIgnore) {
    TempDir dir;
    write_file(dir.path() / "clean.txt", "   clean\n");
    write_file(dir.path() / "warn2.txt", "   `x`\n");
    write_file(dir.path() / "bad.txt", "   \x80\t\n");
    const std::string warn2 =
        "warn2.txt:1:4: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n"
        "warn2.txt:1:6: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n";
    const std::string twoWarnings =
        "folio-check: 1 file checked, 0 with errors: 0 errors, 2 warnings\n";
    const std::string tryHelp = "Try 'folio-check --help' for more information.\n";
    const std::string kinds =
        "(width, margin, character, translated, page-length, no-linefeed, overstrike)\n";
    const std::vector<StatusCase> cases = {
        {{"--max-warnings=2", "warn2.txt"}, 0, warn2, twoWarnings},
        {{"--max-warnings=1", "warn2.txt"}, 1, warn2, twoWarnings},
        {{"--max-warnings", "0", "clean.txt", "clean.txt"}, 0, "", ""},
        {{"-q", "--max-warnings=1", "warn2.txt"}, 1, "", ""},
        {{"--max-warnings=1", "warn2.txt", "missing.txt"},
         2,
         warn2,
         "folio-check: missing.txt: No such file or directory\n" + twoWarnings},
        {{"--ignore=translated", "--max-warnings=0", "warn2.txt"}, 0, "", ""},
        {{"--ignore=character", "bad.txt"}, 0, "", ""},
        {{"--ignore=width,character", "--ignore=translated", "bad.txt", "warn2.txt"}, 0, "", ""},
        {{"--format=json", "--ignore=translated", "warn2.txt"},
         0,
         "{\"file\":\"warn2.txt\",\"findings\":[],\"lines\":1,\"pages\":1,\"margin\":3,"
         "\"errors\":0,\"warnings\":0,\"read_error\":null}\n",
         ""},
        {{"--ignore=bogus", "bad.txt"},
         2,
         "",
         "folio-check: unknown kind 'bogus' " + kinds + tryHelp},
        {{"--ignore=width,", "bad.txt"}, 2, "", "folio-check: unknown kind '' " + kinds + tryHelp},
        {{"--max-warnings=-1", "bad.txt"},
         2,
         "",
         "folio-check: --max-warnings takes a number of 0 or more, not '-1'\n" + tryHelp},
        {{"--max-warnings=2x", "bad.txt"},
         2,
         "",
         "folio-check: --max-warnings takes a number of 0 or more, not '2x'\n" + tryHelp},
    };
    for (const StatusCase& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        const Process p = run_check(dir.path(), c.args);
        EXPECT_EQ(p.status, c.status);
        EXPECT_EQ(p.out, c.out);
        EXPECT_EQ(p.err, c.err);
    }
}

// ---------------------------------------------------------------------------
// Order and input: a log that merges both outputs reads in the order of the
// files; with no file named, a terminal on standard input is an error.

TEST(CheckOrder, MergedLogReadsInTheOrderOfTheFiles) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "   \x80\n");
    write_file(dir.path() / "b.txt", "   `\n");
    const Process p = run_check(dir.path(), {"a.txt", "gone\n.txt", "b.txt"}, "", true);
    EXPECT_EQ(p.out,
              "a.txt:1:4: error: byte 0x80 is not printable ASCII [character]\n"
              "folio-check: gone\\n.txt: No such file or directory\n"
              "b.txt:1:4: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n"
              "folio-check: 2 files checked, 1 with errors: 1 error, 1 warning\n");
    EXPECT_EQ(p.status, 2);
}

TEST(CheckInput, NoFileWithATerminalOnStandardInputIsAnError) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script";
    TempDir dir;
    const fs::path out = dir.path() / "out";
    // script(1) runs the program on a pseudo-terminal of its own.
    const std::string command = "script -q -e -c '" + std::string(FOLIO_CHECK_BINARY) +
                                "' /dev/null </dev/null >" + out.string() + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file(out), "folio-check: no input files (give - to read standard input)\r\n");
}

// ---------------------------------------------------------------------------
// The converted text: byte for byte what folio writes, as its golden cases
// hold it (those run with -p also have the length of every page, which
// folio-check never writes).

std::string without_lines_starting(const std::string& text, const std::string& prefix) {
    std::string kept;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) {
            kept += line;
            if (!in.eof()) kept += '\n';
        }
    }
    return kept;
}

/// Each input of the golden cases that folio converted, with the output
/// folio wrote for it.
struct GoldenOutput {
    fs::path input;
    std::string expected;
};

std::vector<GoldenOutput> golden_outputs() {
    std::vector<GoldenOutput> found;
    for (const auto& caseDir : fs::directory_iterator(FOLIO_GOLDEN_DIR)) {
        if (!fs::exists(caseDir.path() / "out")) continue;
        const bool pageLengths = read_file(caseDir.path() / "args").find("-p\n") == 0;
        for (const auto& in : fs::directory_iterator(caseDir.path() / "in")) {
            const fs::path out = caseDir.path() / "out" / (in.path().stem().string() + "-o.txt");
            if (!fs::exists(out)) continue;  // folio stopped before it
            std::string expected = read_file(out);
            if (pageLengths) expected = without_lines_starting(expected, "#@# this page has ");
            found.push_back({in.path(), expected});
        }
    }
    return found;
}

TEST(CheckOutput, IsFolioOutputOnTheGoldenCases) {
    const std::vector<GoldenOutput> cases = golden_outputs();
    ASSERT_GE(cases.size(), 5u);
    TempDir dir;
    for (const GoldenOutput& c : cases) {
        SCOPED_TRACE(c.input.string());
        fs::copy_file(c.input, dir.path() / "in.txt", fs::copy_options::overwrite_existing);
        const Process file = run_check(dir.path(), {"-o", "got.txt", "in.txt"});
        EXPECT_EQ(read_file(dir.path() / "got.txt"), c.expected);
        EXPECT_EQ(file.err, closing_count(1, file.out));
        // To standard output, with the same findings on standard error.
        const Process piped = run_check(dir.path(), {"--output=-", "in.txt"});
        EXPECT_EQ(piped.out, c.expected);
        EXPECT_EQ(piped.err, file.out + file.err);
        EXPECT_EQ(piped.status, file.status);
        // From standard input too.
        const Process fromStdin = run_check(dir.path(), {"-o", "-", "-q"}, read_file(c.input));
        EXPECT_EQ(fromStdin.out, c.expected);
        EXPECT_EQ(fromStdin.err, "");
    }
}

TEST(CheckOutput, NoMarksLeavesOutTheAnnotationsOnly) {
    TempDir dir;
    const fs::path caseDir = fs::path(FOLIO_GOLDEN_DIR) / "every-error";
    fs::copy_file(caseDir / "in" / "marks.txt", dir.path() / "marks.txt");
    const Process p = run_check(dir.path(), {"--no-marks", "-o", "clean.txt", "marks.txt"});
    EXPECT_EQ(p.status, 1);
    EXPECT_NE(p.out, "");
    const std::string got = read_file(dir.path() / "clean.txt");
    EXPECT_EQ(got, without_lines_starting(read_file(caseDir / "out" / "marks-o.txt"), "#@# "));
    EXPECT_NE(got.find("#@09#"), std::string::npos);  // escapes stay
}

TEST(CheckOutput, NeverOverwritesItsInput) {
    TempDir dir;
    const std::string doc = "   text\t\n";
    write_file(dir.path() / "doc.txt", doc);
    fs::create_symlink("doc.txt", dir.path() / "link.txt");
    const Process p = run_check(dir.path(), {"-o", "link.txt", "doc.txt"});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "folio-check: link.txt: the output would overwrite the input\n");
    EXPECT_EQ(read_file(dir.path() / "doc.txt"), doc);
}

// ---------------------------------------------------------------------------
// The JSON writer's strings: whatever the bytes, valid JSON, with each
// sequence that is not UTF-8 replaced by one U+FFFD.

TEST(CheckJson, StringEscapes) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain/name.txt", "\"plain/name.txt\""},
        {"q\"b\\s", "\"q\\\"b\\\\s\""},
        {std::string("\b\f\n\r\t\x01\x1f\x7f", 8), "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
        {std::string("nul\0!", 5), "\"nul\\u0000!\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"\xFF\xFE", "\"" + fffd + fffd + "\""},
        {"\xE2\x82(", "\"" + fffd + "(\""},                             // a cut sequence is one
        {"\xC0\xAF", "\"" + fffd + fffd + "\""},                        // overlong
        {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},             // a surrogate
        {"\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},  // past U+10FFFF
        {"end\xF0\x9F\x98", "\"end" + fffd + "\""},
    };
    for (const auto& [bytes, json] : cases) {
        std::string out;
        append_json_string(out, bytes);
        EXPECT_EQ(out, json);
    }
}

TEST(CheckJson, WriterSeparatesMembersAndElements) {
    std::string out;
    JsonWriter json(out);
    json.begin_object();
    json.key("a");
    json.begin_array();
    json.begin_object();
    json.key("x");
    json.null();
    json.end_object();
    json.number(-1);
    json.begin_array();
    json.end_array();
    json.end_array();
    json.key("b");
    json.string("");
    json.end_object();
    EXPECT_EQ(out, "{\"a\":[{\"x\":null},-1,[]],\"b\":\"\"}");
}

}  // namespace
