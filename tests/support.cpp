/*
 * Gives the tests their shared tools: conversions in memory, programs run as child processes,
 * temporary folders, and comparisons that explain a difference. convert joins a memory source and
 * sink to a Converter and gathers output, warnings and findings in one Conversion. run_program
 * does the work behind run_folio, run_check and run_at_smallest_start, and a RunSetup tells it how
 * to arrange streams, limits and user. Results are read back only once the child has ended.
 */
#include "support.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "folio/summary.h"

using namespace folio;

// Reads from the start whatever the current position, so a caller can pass a stream it has just
// written. The flush pushes out buffered bytes first, and the stream is left at its end.
std::string read_all(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string bytes;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) {
        bytes.append(chunk, got);
    }
    return bytes;
}

namespace {

/// Prints folio's warnings, and gathers the findings if asked.
class Gather : public FindingObserver {
  public:
    // The findings vector is held by reference and must outlive this object; convert passes the
    // one inside its result. Warnings are printed whether or not keep is set.
    Gather(std::vector<Finding>& findings, bool keep, std::FILE* warnings)
        : findings_(findings), keep_(keep), warnings_(warnings, "in.txt") {}
    void on_finding(const Finding& f) override {
        warnings_.on_finding(f);
        if (keep_) findings_.push_back(f);
    }

  private:
    std::vector<Finding>& findings_;
    bool keep_;
    LinefeedWarnings warnings_;
};

}  // namespace

// Output and findings go straight into the result while the conversion runs; the warnings pass
// through a temporary file, which must be read before it is closed. The observer is set even when
// setup.observe is false, because the linefeed warnings depend on it.
Conversion convert(std::string_view input, const ConvertSetup& setup) {
    Conversion c;
    Converter converter(setup.writing, setup.reading);
    MemorySource source(input, setup.readFails);
    MemorySink sink(c.output, setup.outputCapacity);
    std::FILE* warnings = std::tmpfile();
    Gather gather(c.findings, setup.observe, warnings);
    ConvertOptions options;
    options.pageLengths = setup.pageLengths;
    options.notes = setup.notes;
    options.observer = &gather;
    options.byteFindings = setup.observe;
    options.margin = setup.margin;
    options.backspaces = setup.backspaces;
    options.lineFindings = setup.watchLines;
    const RunResult r = converter.convert(source, sink, options);
    c.printed = read_all(warnings);
    std::fclose(warnings);
    c.state = r.state;
    c.error = r.error;
    c.errorLine = r.errorLine;
    c.inputLines = r.inputLines;
    return c;
}

Conversion convert(std::string_view input, bool pageLengths) {
    ConvertSetup setup;
    setup.pageLengths = pageLengths;
    return convert(input, setup);
}

const std::string kAbnormal = "quill: Abnormal termination\n";

// Fits a run over one line of one column, with no form feeds, no errors and no columns removed.
std::string one_line_summary(const std::string& in, const std::string& out) {
    return "\nInput file:      " + in + "\nOutput file:     " + out +
           "\nCols removed:    0\n"
           "Total lines:     1\n"
           "Longest line:    1 columns on 1 lines\n"
           "Total pages:     0\n"
           "Longest page:    0 lines on 0 pages\n"
           "\nNO ERRORS\n\n";
}

// Builds the expected closing line by counting severities in the findings text. Two files with one
// error and two warnings give "folio-check: 2 files checked, 1 with errors: 1 error, 2 warnings";
// notes are added only if there are some, and no findings at all give an empty string. The number
// of files with errors is 0 or 1, so all errors must come from a single file.
std::string closing_count(int files, const std::string& findings) {
    const auto occurrences = [&findings](const char* severity) {
        int n = 0;
        for (size_t at = 0; (at = findings.find(severity, at)) != std::string::npos; ++at) ++n;
        return n;
    };
    const int errors = occurrences(": error: ");
    const int warnings = occurrences(": warning: ");
    const int notes = occurrences(": note: ");
    if (errors + warnings + notes == 0) return "";
    auto count = [](int n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    return "folio-check: " + count(files, "file") + " checked, " + (errors > 0 ? "1" : "0") +
           " with errors: " + count(errors, "error") + ", " + count(warnings, "warning") +
           (notes > 0 ? ", " + count(notes, "note") : "") + "\n";
}

std::string repeat(std::string_view unit, size_t count) {
    std::string s;
    s.reserve(unit.size() * count);
    for (size_t i = 0; i < count; ++i) {
        s += unit;
    }
    return s;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "folio-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable string. Without a folder the run
    // stops, since later steps would otherwise work on an empty path.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary folder";
        std::abort();
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports a failed removal in ec instead of throwing it out of a
    // destructor, which would end the program.
    fs::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike to the caller.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting makes the names comparable with a written
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::pair<std::string, std::string>> folder_contents(const fs::path& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).generic_string();
        if (entry.is_directory()) {
            // The trailing slash keeps an empty folder apart from an empty file of the same name.
            files.emplace_back(name + "/", "");
        } else {
            files.emplace_back(name, read_file(entry.path()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Forks, sets up the streams in the child, executes the program in dir and waits for it. A status
// of 127 means that the folder, a stream or the program could not be opened, 126 that the change
// of user failed, and -1 that the child did not exit normally; the program's own exit codes share
// this range.
Process run_program(const char* program, const fs::path& dir, const std::vector<std::string>& args,
                    const RunSetup& setup) {
    Process p;
    // Files, unlike pipes, cannot fill up and stall the child, so the parent can wait first and
    // read afterwards.
    std::FILE* inFile = std::tmpfile();
    std::FILE* outFile = std::tmpfile();
    std::FILE* errFile = std::tmpfile();
    if (inFile == nullptr || outFile == nullptr || errFile == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return p;
    }
    std::fwrite(setup.input.data(), 1, setup.input.size(), inFile);
    std::fflush(inFile);
    // The child's standard input shares this file's offset, so the bytes must be flushed and the
    // offset set back to 0 before the fork, or the child would start at the end.
    std::rewind(inFile);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    // execv finds the end of the arguments by this null pointer. The others point into program and
    // args, which stay alive throughout the call.
    argv.push_back(nullptr);

    if (setup.streamsInFolder) {
        write_file(dir / ".stdin", setup.input);
    }
    // The child inherits a copy of the stdio buffers. Flushing leaves no pending output in them,
    // and the child leaves by _exit, which does not flush.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        // This branch executes the program itself, so stdoutFile, merged, closed, addressSpaceKiB
        // and user have no effect together with streamsInFolder. The names are relative and rely
        // on the chdir above.
        if (setup.streamsInFolder) {
            const int mode = O_WRONLY | O_CREAT | O_TRUNC;
            // If open fails it returns -1, which dup2 rejects, so one test covers both calls.
            if (dup2(open(".stdin", O_RDONLY), STDIN_FILENO) < 0 ||
                dup2(open(".stdout", mode, 0644), STDOUT_FILENO) < 0 ||
                dup2(open(".stderr", mode, 0644), STDERR_FILENO) < 0) {
                _exit(127);
            }
            execv(program, argv.data());
            _exit(127);
        }
        int out = fileno(outFile);
        // Opened without O_CREAT, so the target must already exist; a relative name is looked up
        // in dir. Output sent there is not collected, and p.out stays empty.
        if (setup.stdoutFile != nullptr && (out = open(setup.stdoutFile, O_WRONLY)) < 0) {
            _exit(127);
        }
        dup2(fileno(inFile), STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        // When merged, both streams share one file offset, so their text stands in the order
        // written, all of it in p.out, and p.err is empty.
        dup2(setup.merged ? out : fileno(errFile), STDERR_FILENO);
        // Closing comes after the redirections, so that the standard descriptors themselves can be
        // listed and stay closed in the program.
        for (const int fd : setup.closed) {
            close(fd);
        }
        if (setup.addressSpaceKiB > 0) {
            const rlim_t bytes = static_cast<rlim_t>(setup.addressSpaceKiB) * 1024;
            const struct rlimit limit = {bytes, bytes};
            // The limit survives execv and so also covers loading the program; too small a value
            // shows up as a failed start.
            setrlimit(RLIMIT_AS, &limit);
        }
        const uid_t user = static_cast<uid_t>(setup.user);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. The group gets the same number as the user, and a negative user leaves both as
        // they are.
        if (setup.user >= 0 &&
            (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) {
            _exit(126);
        }
        execv(program, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    p.out = read_all(outFile);
    p.err = read_all(errFile);
    if (setup.streamsInFolder) {
        p.out = read_file(dir / ".stdout");
        p.err = read_file(dir / ".stderr");
        // The stream files are removed so that a later listing of the folder shows only what the
        // test and the program put there.
        for (const char* stream : {".stdin", ".stdout", ".stderr"}) {
            fs::remove(dir / stream);
        }
    }
    for (std::FILE* f : {inFile, outFile, errFile}) {
        std::fclose(f);
    }
    return p;
}

// Raises the address space from 1000 KiB in steps of 100 and returns the first run whose status is
// not 127, even if that run failed in another way. kib then holds the limit used; if no run up to
// 16000 gets that far, it is 0 and the Process is a default one.
Process run_at_smallest_start(const char* program, const fs::path& dir,
                              const std::vector<std::string>& args, long& kib) {
    RunSetup setup;
    for (kib = 1000; kib <= 16000; kib += 100) {
        setup.addressSpaceKiB = kib;
        const Process p = run_program(program, dir, args, setup);
        if (p.status != 127) {  // 127: the loader could not map the program
            return p;
        }
    }
    kib = 0;
    return Process{};
}

Process run_folio(const fs::path& dir, const std::vector<std::string>& args, const char* stdoutFile,
                  const std::vector<int>& closed) {
    RunSetup setup;
    setup.stdoutFile = stdoutFile;
    setup.closed = closed;
    return run_program(FOLIO_BINARY, dir, args, setup);
}

Process run_check(const fs::path& dir, const std::vector<std::string>& args,
                  const std::string& input, bool merged) {
    RunSetup setup;
    setup.input = input;
    setup.merged = merged;
    return run_program(FOLIO_CHECK_BINARY, dir, args, setup);
}

namespace {

/// `bytes` from `from`, at most `count` of them, with every byte that is not
/// printable ASCII escaped.
std::string excerpt(std::string_view bytes, size_t from, size_t count) {
    std::string shown;
    char hex[8];
    for (size_t i = from; i < bytes.size() && i < from + count; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The backslash is escaped as well, so a literal \x0a in the text cannot be mistaken for
        // an escaped newline.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += hex;
        }
    }
    return shown;
}

}  // namespace

// Takes the two expression texts before the values, as GoogleTest's EXPECT_PRED_FORMAT2 requires.
// mismatch stops at the shorter end, so the strings are equal only if that point is the end of
// both: "abc" against "abcd" differs at offset 3.
testing::AssertionResult SameBytes(const char* gotExpr, const char* expectedExpr,
                                   std::string_view got, std::string_view expected) {
    const auto differ = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    const size_t at = static_cast<size_t>(differ.first - got.begin());
    if (at == got.size() && at == expected.size()) {
        return testing::AssertionSuccess();
    }
    constexpr size_t kBefore = 24;
    constexpr size_t kShown = 56;
    // Starts up to 24 bytes before the difference without letting the unsigned subtraction wrap:
    // offset 100 shows bytes 76 to 131, offset 10 starts at 0.
    const size_t from = at > kBefore ? at - kBefore : 0;
    return testing::AssertionFailure()
           << gotExpr << " (" << got.size() << " bytes) and " << expectedExpr << " ("
           << expected.size() << " bytes) differ first at offset " << at << "; from offset " << from
           << ":\n  got:      \"" << excerpt(got, from, kShown) << "\"\n  expected: \""
           << excerpt(expected, from, kShown) << "\"";
}

// Races two runs that write the same output, for 20 rounds, and requires the file to be exactly v1
// or v2 each time. Every run must also satisfy told. The number of refused runs is returned, so
// the caller can judge whether the runs ever collided; a mixture ends the rounds early with the
// count so far.
int expect_whole_outputs_of_runs_at_once(const std::function<Process()>& first,
                                         const std::function<Process()>& second,
                                         const fs::path& output, const std::string& v1,
                                         const std::string& v2,
                                         const std::function<bool(const Process&)>& told,
                                         const std::function<bool(const Process&)>& refused) {
    int refusals = 0;
    for (int round = 0; round < 20; ++round) {
        Process runs[2];
        std::thread other([&] { runs[1] = second(); });
        runs[0] = first();
        // Each thread writes its own element of runs, and the join makes both results and the
        // output file final before they are examined.
        other.join();
        const std::string written = read_file(output);
        for (const Process& p : runs) {
            EXPECT_TRUE(told(p)) << p.status << ":\n" << p.out << p.err;
            refusals += refused(p);
        }
        if (written != v1 && written != v2) {
            ADD_FAILURE() << "a mixture in round " << round;
            return refusals;
        }
        // A refused run must leave the other's output standing, so a refusal of the first run
        // demands v2. If neither is refused, either text is accepted, since the order of finishing
        // is open.
        if (refused(runs[0])) {
            EXPECT_TRUE(written == v2);
        }
        if (refused(runs[1])) {
            EXPECT_TRUE(written == v1);
        }
        EXPECT_FALSE(refused(runs[0]) && refused(runs[1])) << "both refused in round " << round;
    }
    return refusals;
}
