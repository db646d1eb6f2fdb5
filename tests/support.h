// Helpers shared by the tests of both programs: byte streams, whole-pipeline
// runs, scratch folders, runs of the real programs, and a comparison of large
// byte strings.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/converter.h"
#include "convert/findings.h"
#include "convert/layout_limits.h"

using namespace folio;

namespace fs = std::filesystem;
using namespace std::string_view_literals;

/// Everything from the start of `stream` to its end.
std::string read_all(std::FILE* stream);

/// What one run of the converter over an input leaves behind.
struct Conversion {
    std::string output;   ///< the converted file
    std::string printed;  ///< the warnings, as folio prints them
    ScanState state;
    RunResult::Error error = RunResult::kNone;
    int64_t errorLine = 0;
    int64_t inputLines = 0;
    std::vector<Finding> findings;
};

/// How a test run is set up: by default the input is read whole from memory
/// and the output gathered in memory.
struct ConvertSetup {
    bool pageLengths = false;
    bool notes = true;
    bool readFails = false;              ///< reading past the input fails instead of ending it
    size_t outputCapacity = size_t(-1);  ///< the output fails past this many bytes
    bool observe = false;                ///< gather the findings
    int64_t margin = -1;                 ///< the margin given, -1 to learn it
    bool backspaces = false;             ///< merge the strikes drawn with backspaces
    bool watchLines = true;              ///< the observer looks at the lines, as folio-check's does
    Converter::Writing writing = Converter::kDefaultWriting;
    Converter::Reading reading = Converter::kDefaultReading;
};

/// Converts `input` as the file "in.txt", without the summary.
Conversion convert(std::string_view input, const ConvertSetup& setup);
Conversion convert(std::string_view input, bool pageLengths = false);

/// `count` copies of `unit`.
std::string repeat(std::string_view unit, size_t count);

/// A scratch folder for one test, removed with it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

std::string read_file(const fs::path& file);
void write_file(const fs::path& file, std::string_view bytes);

/// The names in `dir`, in order.
std::vector<std::string> names_in(const fs::path& dir);

/// The files of a folder, name to content (sub-folders listed with "/", a
/// symbolic link under its own name with the content of its target).
std::vector<std::pair<std::string, std::string>> folder_contents(const fs::path& dir);

/// What folio prints after a fatal message.
extern const std::string kAbnormal;

/// The summary of a file of one line of one letter.
std::string one_line_summary(const std::string& in, const std::string& out);

/// The closing count of a call that checked `files` files and printed
/// `findings`, or nothing if it printed none; notes are counted where there
/// are any.
std::string closing_count(int files, const std::string& findings);

/// A folder's files, name and content, as folder_contents lists them.
using Files = std::vector<std::pair<std::string, std::string>>;

/// One run of a program.
struct Process {
    int status = -1;  ///< exit status, or -1 if it did not exit
    std::string out;  ///< standard output
    std::string err;  ///< standard error
};

/// How a program is run: in which folder, with what on its standard input,
/// where its standard output goes, which descriptors it starts without.
struct RunSetup {
    std::string input;                 ///< its standard input, read from a file
    const char* stdoutFile = nullptr;  ///< a file for its standard output, else captured
    std::vector<int> closed;           ///< descriptors closed in it from its start
    /// Its standard streams are the files .stdin, .stdout and .stderr of its
    /// folder, so that it may be given them by name; they are removed after.
    bool streamsInFolder = false;
    /// Its standard error goes where its standard output goes, as in a CI
    /// log, and `out` holds both.
    bool merged = false;
    long addressSpaceKiB = 0;  ///< a limit of its address space, or 0 for none
    /// The user it runs as, with the group of the same number and no other,
    /// where the tests run as root; -1 for the tests' own.
    int user = -1;
};

/// Runs `program` with `args` in folder `dir`.
Process run_program(const char* program, const fs::path& dir, const std::vector<std::string>& args,
                    const RunSetup& setup = {});

/// Runs `program` under the smallest limit of address space under which
/// the loader starts it, raised in steps of 100 KiB from 1000 KiB to
/// 16000 KiB; `kib` is that limit, or 0 if the program started under none.
Process run_at_smallest_start(const char* program, const fs::path& dir,
                              const std::vector<std::string>& args, long& kib);

/// Runs folio with `args` in folder `dir`. With `stdoutFile`, its standard
/// output goes to that file instead of being captured. The descriptors in
/// `closed` are closed in the program from its start.
Process run_folio(const fs::path& dir, const std::vector<std::string>& args,
                  const char* stdoutFile = nullptr, const std::vector<int>& closed = {});

/// Runs folio-check with `args` in folder `dir`, `input` on its standard
/// input; with `merged`, its standard error goes to its standard output.
Process run_check(const fs::path& dir, const std::vector<std::string>& args,
                  const std::string& input = "", bool merged = false);

/// Two runs of a program started at once, 20 rounds of them, that write one
/// output: `first` writes `v1` there, `second` writes `v2`. Each round
/// expects every run to be `told` as it should, the output to be one of the
/// two whole, never a mixture (the rounds stop at the first), a run that was
/// `refused` to have left the other's, and never both refused. Gives the
/// number of refusals in all rounds.
int expect_whole_outputs_of_runs_at_once(const std::function<Process()>& first,
                                         const std::function<Process()>& second,
                                         const fs::path& output, const std::string& v1,
                                         const std::string& v2,
                                         const std::function<bool(const Process&)>& told,
                                         const std::function<bool(const Process&)>& refused);

/// Compares two byte strings of any size; where they differ, says at which
/// offset and shows some bytes of each around it, escaped, instead of both
/// whole. Use as EXPECT_PRED_FORMAT2(SameBytes, got, expected).
testing::AssertionResult SameBytes(const char* gotExpr, const char* expectedExpr,
                                   std::string_view got, std::string_view expected);

#define EXPECT_SAME_BYTES(got, expected) EXPECT_PRED_FORMAT2(SameBytes, got, expected)
