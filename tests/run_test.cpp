// The program end to end: its command line, the files it leaves, and how it
// ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "folio/folio.h"
#include "support.h"

using namespace folio;

namespace {

const std::string kSynopsis =
    "usage: folio [-v] filename ...\n"
    "\n"
    "                   filename ::= < file_root.file_ext >\n"
    "              -v   Verbose log output mode\n"
    "              -p   Write number of lines on each output page\n"
    "\n"
    "       Converts contents of each specified file to ietf \n"
    "         format, converts characters, removes 1st 7 columns,\n"
    "         merges overstrike lines. \n"
    "       Writes converted file to file name with '-o' suffix  \n"
    "         e.g. if filename is 'foo.txt', output is 'foo-o.txt\n"
    "       Writes to stdout conversion information plus either  \n"
    "          'NO ERRORS' or 'ERRORS' with information.         \n"
    "       All errors are marked in the output with '#@'.       \n"
    "       Errors checked for:  illegal characters,             \n"
    "           lines > 72 columns, pages > 58 lines,\n"
    "           nonblanks except line numbers in first n columns, \n"
    "           where n is determined on the first nonempty line. \n"
    "\n"
    "Ex:    folio myfile.txt\n"
    "\n";

TEST(OutputName, IsDerivedInTheLastPathComponent) {
    const std::pair<const char*, const char*> cases[] = {
        {"myfile.txt", "myfile-o.txt"},
        {"foo", "foo-o.txt"},
        {"a.b.c", "a-o.txt"},
        {"./doc.txt", "./doc-o.txt"},
        {"docs.old/notes.txt", "docs.old/notes-o.txt"},
        {"docs.old/notes", "docs.old/notes-o.txt"},
        {"../up/a.txt", "../up/a-o.txt"},
        {".notes.txt", ".notes-o.txt"},
        {"/abs/x.y/..rc", "/abs/x.y/..rc-o.txt"},
        {"-v", "-v-o.txt"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(output_name(in), out) << in;
    }
}

TEST(CommandLine, PrintsTheSynopsisWhenNoFileIsNamed) {
    const std::vector<std::vector<std::string>> calls = {{}, {"-v"}, {"-p", "-"}, {"-pVx"}};
    for (const auto& args : calls) {
        TempDir dir;
        const Process p = run_folio(dir.path(), args);
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.out, kSynopsis);
        EXPECT_TRUE(folder_contents(dir.path()).empty());
    }
}

TEST(CommandLine, StopsAtAnEmptyNameAfterConvertingWhatCameBefore) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "a\n");
    write_file(dir.path() / "c.txt", "c\n");
    const Process p = run_folio(dir.path(), {"a.txt", "", "c.txt"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out,
              one_line_summary("a.txt", "a-o.txt") + "quill: Missing iuput filename\n" + kAbnormal);
    EXPECT_EQ(folder_contents(dir.path()),
              (Files{{"a-o.txt", "a\n"}, {"a.txt", "a\n"}, {"c.txt", "c\n"}}));
}

TEST(CommandLine, TakesEveryArgumentAfterTheFirstNameAsAName) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "a\n");
    write_file(dir.path() / "-v", "a\n");
    const Process p = run_folio(dir.path(), {"-x", "a.txt", "-v"});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, one_line_summary("a.txt", "a-o.txt") + one_line_summary("-v", "-v-o.txt"));
    EXPECT_EQ(read_file(dir.path() / "-v-o.txt"), "a\n");
}

TEST(Run, WritesTheOutputBesideItsInput) {
    TempDir dir;
    fs::create_directories(dir.path() / "docs.old");
    write_file(dir.path() / "doc.txt", "a\n");
    write_file(dir.path() / "docs.old" / "notes.txt", "a\n");
    const Process p = run_folio(dir.path(), {"./doc.txt", "docs.old/notes.txt"});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, one_line_summary("./doc.txt", "./doc-o.txt") +
                         one_line_summary("docs.old/notes.txt", "docs.old/notes-o.txt"));
    EXPECT_EQ(folder_contents(dir.path()), (Files{{"doc-o.txt", "a\n"},
                                                  {"doc.txt", "a\n"},
                                                  {"docs.old/", ""},
                                                  {"docs.old/notes-o.txt", "a\n"},
                                                  {"docs.old/notes.txt", "a\n"}}));
}

// Names far longer than any fixed field are converted and reported whole,
// blanks and all.
TEST(Run, ReportsLongNamesWhole) {
    TempDir dir;
    std::string folder;
    for (int i = 0; i < 19; ++i) {
        folder += std::string(200, static_cast<char>('a' + i)) + "/";
    }
    const std::string stem = folder + std::string(165, 'n') + " with blanks";
    const std::string name = stem + ".txt";
    ASSERT_EQ(name.size(), 4000u);
    fs::create_directories(dir.path() / folder);
    write_file(dir.path() / name, "a\n");
    Process p = run_folio(dir.path(), {name});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, one_line_summary(name, stem + "-o.txt"));
    EXPECT_EQ(read_file(dir.path() / (stem + "-o.txt")), "a\n");

    const std::string missing = stem + " missing.txt";
    p = run_folio(dir.path(), {missing});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "quill: Error opening input file '" + missing + "'\n" + kAbnormal);
}

TEST(Run, LeavesNoOutputForAnInputItCannotOpen) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder.txt");
    write_file(dir.path() / "later.txt", "a\n");
    for (const std::string name : {"missing.txt", "folder.txt"}) {
        SCOPED_TRACE(name);
        const Process p = run_folio(dir.path(), {name, "later.txt"});
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.out, "quill: Error opening input file '" + name + "'\n" + kAbnormal);
        EXPECT_EQ(folder_contents(dir.path()), (Files{{"folder.txt/", ""}, {"later.txt", "a\n"}}));
    }
}

TEST(Run, FailsWhenTheOutputCannotBeOpened) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "a\n");
    fs::create_directory(dir.path() / "a-o.txt");
    const Process p = run_folio(dir.path(), {"a.txt"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "quill: Error opening output file 'a-o.txt'\n" + kAbnormal);
}

// Opening the output for writing would empty the input first.
TEST(Run, RefusesAnOutputThatIsItsInput) {
    for (const bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        TempDir dir;
        write_file(dir.path() / "a.txt", "       keep me\n");
        if (symbolic) {
            fs::create_symlink("a.txt", dir.path() / "a-o.txt");
        } else {
            fs::create_hard_link(dir.path() / "a.txt", dir.path() / "a-o.txt");
        }
        const Process p = run_folio(dir.path(), {"a.txt"});
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.out, "quill: Error opening output file 'a-o.txt'\n" + kAbnormal);
        EXPECT_EQ(read_file(dir.path() / "a.txt"), "       keep me\n");
    }
}

// A folder no one may create files in, not even the superuser.
TEST(Run, FailsWhenTheOutputFolderIsNotWritable) {
    TempDir dir;
    const Process p = run_folio(dir.path(), {"/proc/version"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "quill: Error opening output file '/proc/version-o.txt'\n" + kAbnormal);
}

// The summaries are the result of a run: losing them is not a success.
TEST(Run, FailsWhenStandardOutputCannotBeWritten) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "a\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"a.txt"}, std::vector<std::string>{}}) {
        const Process p = run_folio(dir.path(), args, "/dev/full");
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.err, "quill: Error writing standard output\n");
    }
    EXPECT_EQ(read_file(dir.path() / "a-o.txt"), "a\n");
}

// Under a limit of address space that lets the loader start the program but
// not the converter take its buffers, the start fails as a fatal error. The
// limit is raised step by step from one the loader cannot start under; a
// machine where no step falls between the two skips the test.
TEST(Run, RunningOutOfMemoryAtStartIsFatal) {
#ifdef FOLIO_UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
    TempDir dir;
    write_file(dir.path() / "a.txt", "a\n");
    long kib = 0;
    const Process p = run_at_smallest_start(FOLIO_BINARY, dir.path(), {"a.txt"}, kib);
    if (kib == 0) GTEST_SKIP() << "the program starts under no limit tried";
    if (p.status == 0) {
        GTEST_SKIP() << "converted under the smallest limit that starts it: " << kib << " KiB";
    }
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "quill: Out of memory\n" + kAbnormal);
    EXPECT_EQ(p.err, "");
    EXPECT_FALSE(fs::exists(dir.path() / "a-o.txt"));
}

// The 50th CR of a raw line is fatal the moment it is read; the lines before
// it stay in the output.
TEST(Run, EndsAtTheFiftiethCarriageReturn) {
    const std::string crs50 = repeat("x\r", kMaxFragments);
    const std::string inputs[] = {crs50 + "x\nnever\n", crs50, crs50 + "\n"};
    for (const std::string& tail : inputs) {
        TempDir dir;
        write_file(dir.path() / "cr.txt", "       keep\n" + tail);
        const Process p = run_folio(dir.path(), {"cr.txt"});
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.out, "quill: Error too many fragments - line '2' in 'cr.txt'\n" + kAbnormal);
        EXPECT_EQ(read_file(dir.path() / "cr-o.txt"), "keep\n");
    }
}

// Reading the process's own memory at offset 0 fails with an I/O error.
TEST(Run, FailsOnAReadError) {
    TempDir dir;
    fs::create_symlink("/proc/self/mem", dir.path() / "mem.txt");
    const Process p = run_folio(dir.path(), {"mem.txt"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "quill: Error reading input file 'mem.txt'\n" + kAbnormal);
    EXPECT_EQ(read_file(dir.path() / "mem-o.txt"), "");
}

// A run ends on the first failing read or write, after keeping what it
// wrote. Each line tops the window up to its full size, so the first line
// whose window reaches past the data meets a read failure: every line before
// it was written whole.
TEST(Converter, EndsOnAFailingEndAndKeepsWhatItWrote) {
    const std::string line = "       line\n";
    const std::string input = repeat(line, 30000);  // several read-ahead fills
    const int64_t lines = 30000;

    ConvertSetup readFails;
    readFails.readFails = true;
    Conversion r = convert(input, readFails);
    const int64_t before = (static_cast<int64_t>(input.size()) - kRawWindow) / 12 + 1;
    EXPECT_EQ(r.error, RunResult::kReadFailed);
    EXPECT_EQ(r.errorLine, before + 1);
    EXPECT_TRUE(r.output == repeat("line\n", static_cast<size_t>(before)));

    // The output takes 40,000 bytes and no more: the first piece handed on
    // past that fails, and the line being written is the one reported.
    ConvertSetup writeFails;
    writeFails.outputCapacity = 40000;
    r = convert(input, writeFails);
    EXPECT_EQ(r.error, RunResult::kWriteFailed);
    const int64_t gathered = static_cast<int64_t>(kOutputBufferSize) / 5;  // lines of "line\n"
    const int64_t pieces = 40000 / (gathered * 5) + 1;  // the piece that does not fit
    EXPECT_EQ(r.errorLine, pieces * gathered < lines ? pieces * gathered + 1 : lines);
    EXPECT_SAME_BYTES(r.output, repeat("line\n", 8000));
}

// An annotation that finds the output buffer nearly full hands it on first;
// when that fails, the line it stands before is the one reported, and
// nothing after it is converted.
TEST(Converter, ReportsAWriteFailureThatAnAnnotationMet) {
    const size_t shortLines = (kOutputBufferSize - kLongestNote + 8) / 2;
    const std::string input =
        repeat("a\n", shortLines) + std::string(80, 'w') + "\n" + repeat("a\n", 10);
    ConvertSetup setup;
    setup.outputCapacity = 0;
    const Conversion r = convert(input, setup);
    EXPECT_EQ(r.error, RunResult::kWriteFailed);
    EXPECT_EQ(r.errorLine, static_cast<int64_t>(shortLines) + 1);
    EXPECT_EQ(r.output, "");
}

// A write that takes nothing, as a FUSE file system may answer, would be
// tried again for ever: it is a failed write, reported on the line written.
TEST(Converter, TakesAWriteThatTakesNothingForAFailure) {
    class TakesNothing : public FdSink {
      public:
        TakesNothing() : FdSink(-1) {}
        int calls = 0;

      protected:
        ssize_t write_some(const unsigned char*, size_t) override {
            ++calls;
            return 0;
        }
    };
    TakesNothing sink;
    EXPECT_FALSE(sink.write(reinterpret_cast<const unsigned char*>("a\n"), 2));
    EXPECT_EQ(sink.error(), EIO);
    EXPECT_EQ(sink.calls, 1);

    TakesNothing runSink;
    Converter converter;
    MemorySource source("       a\n       b\n");
    const RunResult r = converter.convert(source, runSink, ConvertOptions{});
    EXPECT_EQ(r.error, RunResult::kWriteFailed);
    EXPECT_EQ(r.errorLine, 2);
    EXPECT_EQ(runSink.calls, 1);
}

// A regular file is read to its end whatever the size it was opened with
// says: a read that comes short before that size, or past it, asks again.
TEST(Converter, ReadsAFileToItsEndWhateverItsSizeWasAtOpening) {
    TempDir dir;
    const std::string bytes = repeat("       line\n", 1000);
    write_file(dir.path() / "in.txt", bytes);
    for (const int64_t size : {int64_t(-1), int64_t(0), int64_t(100), int64_t(bytes.size()),
                               int64_t(bytes.size() + 1)}) {
        SCOPED_TRACE(size);
        const int fd = open((dir.path() / "in.txt").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        FdSource source(fd, size);
        std::string got(2 * bytes.size(), '\0');
        const ByteSource::Got read =
            source.read(reinterpret_cast<unsigned char*>(&got[0]), got.size());
        close(fd);
        EXPECT_FALSE(read.failed);
        EXPECT_EQ(got.substr(0, read.size), bytes);
    }
}

// A 50th CR ends the run with an error the caller reports; the lines before
// it are in the output.
TEST(Converter, ReturnsTheFiftiethCarriageReturnAsAnError) {
    // 50 passes that repeat the first, and 50 that differ; the lines watched
    // as folio-check watches them, and as folio runs.
    const std::string fifty[] = {repeat("       x\r", kMaxFragments),
                                 repeat("       y\r       _\r", kMaxFragments / 2)};
    for (const std::string& passes : fifty) {
        for (const bool watched : {true, false}) {
            SCOPED_TRACE(testing::Message() << passes.substr(0, 18) << watched);
            ConvertSetup setup;
            setup.watchLines = watched;
            const Conversion r = convert("       keep\n" + passes + "x\nnever\n", setup);
            EXPECT_EQ(r.error, RunResult::kTooManyFragments);
            EXPECT_EQ(r.errorLine, 2);
            EXPECT_EQ(r.output, "keep\n");
        }
    }
}

TEST(Run, FailsWhenTheOutputCannotBeWritten) {
    TempDir dir;
    // Small enough to stay in the stream buffer until the output is closed.
    write_file(dir.path() / "small.txt", "a\nb\n");
    fs::create_symlink("/dev/full", dir.path() / "small-o.txt");
    Process p = run_folio(dir.path(), {"small.txt"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "quill: Error writing output - line '2' file 'small-o.txt'\n" + kAbnormal);

    const std::string big = repeat("a line of the document\n", 100000);
    write_file(dir.path() / "big.txt", big);
    fs::create_symlink("/dev/full", dir.path() / "big-o.txt");
    p = run_folio(dir.path(), {"big.txt"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out.rfind("quill: Error writing output - line '", 0), 0u) << p.out;
    EXPECT_NE(p.out.find("' file 'big-o.txt'\n" + kAbnormal), std::string::npos) << p.out;
    EXPECT_EQ(p.out.find("Input file:"), std::string::npos);
    EXPECT_SAME_BYTES(read_file(dir.path() / "big.txt"), big);
}

// A call of many files, one converter and one record of the call's files
// for all its runs, must print and leave exactly what one call for each
// file, one after the other, would, up to the first that fails.

/// Inputs of every kind a run meets: many small ones, a large one, one whose
/// output is five times its size, an empty one.
Files many_inputs() {
    Files files;
    for (int i = 0; i < 24; ++i) {
        files.emplace_back("doc" + std::to_string(i) + ".txt",
                           repeat("       line " + std::to_string(i) + "\n", i * 7 + 1));
    }
    files.emplace_back("nolf.txt", "       first\n       no linefeed at the end");
    files.emplace_back("pieces.txt", std::string(5000, 'x') + "\n" + std::string(3000, 'y'));
    files.emplace_back("struck.txt", "       bold\r       bold\r       ____\n\f       page two\n");
    files.emplace_back("faults.txt",
                       "  12   text\n   x  margin\n" + repeat("       l\t\x01\n", 70));
    files.emplace_back("formfeeds.txt", "\f\f       a\f\n\f");
    files.emplace_back("empty.txt", "");
    files.emplace_back("large.txt", repeat("       a line of a large document\n", 3000));
    files.emplace_back("wide.txt", std::string(40000, '\xff') + "\n");
    return files;
}

void make_files(const fs::path& dir, const Files& files) {
    for (const auto& [name, content] : files) {
        write_file(dir / name, content);
    }
}

/// Runs folio on each of `names` alone, one call after the other in `dir`,
/// up to the first that fails; what they printed, and how the last ended.
Process one_call_each(const fs::path& dir, const std::vector<std::string>& options,
                      const std::vector<std::string>& names) {
    Process all;
    for (const std::string& name : names) {
        std::vector<std::string> args = options;
        args.push_back(name);
        const Process p = run_folio(dir, args);
        all.out += p.out;
        all.err += p.err;
        all.status = p.status;
        if (p.status != 0) {
            break;
        }
    }
    return all;
}

/// Runs folio on `names` in one call in `one`, and on each alone in `each`,
/// and expects the same of both.
void expect_as_one_call_each(const fs::path& one, const fs::path& each,
                             const std::vector<std::string>& options,
                             const std::vector<std::string>& names, int status) {
    std::vector<std::string> args = options;
    args.insert(args.end(), names.begin(), names.end());
    const Process p = run_folio(one, args);
    const Process expected = one_call_each(each, options, names);
    EXPECT_EQ(p.status, status);
    EXPECT_EQ(expected.status, status);
    EXPECT_SAME_BYTES(p.out, expected.out);
    EXPECT_EQ(p.err, expected.err);
}

TEST(ManyFiles, PrintAndWriteWhatOneCallForEachWould) {
    const Files inputs = many_inputs();
    std::vector<std::string> names;
    for (const auto& file : inputs) {
        names.push_back(file.first);
    }
    // The same file again, beside the others and at once after itself.
    names.insert(names.begin() + 5, "doc9.txt");
    names.push_back("doc3.txt");
    names.push_back("doc3.txt");
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"-pv"}}) {
        SCOPED_TRACE(options.empty() ? "no options" : options[0]);
        TempDir one;
        TempDir each;
        make_files(one.path(), inputs);
        make_files(each.path(), inputs);
        expect_as_one_call_each(one.path(), each.path(), options, names, 0);
        const Files written = folder_contents(one.path());
        EXPECT_EQ(written.size(), 2 * inputs.size());
        EXPECT_TRUE(written == folder_contents(each.path()));
    }
}

/// A file that ends a call with a fatal error, and what makes it fail.
struct FatalCase {
    const char* what;
    std::string message;  ///< the start of what folio prints for it
    std::function<void(const fs::path&)> make;
};

// After a fatal error the call opens, empties and writes nothing more: the
// outputs of the later files keep their bytes or stay absent.
TEST(ManyFiles, AFatalErrorInTheMiddleTouchesNothingAfterIt) {
    const FatalCase cases[] = {
        {"an input that is missing", "quill: Error opening input file 'bad.txt'",
         [](const fs::path&) {}},
        {"an output that is a folder", "quill: Error opening output file 'bad-o.txt'",
         [](const fs::path& dir) {
             write_file(dir / "bad.txt", "       a\n");
             fs::create_directory(dir / "bad-o.txt");
         }},
        {"a 50th carriage return",
         "Warning no linefeed - line '2' in 'bad.txt'\n"
         "quill: Error too many fragments - line '4' in 'bad.txt'",
         [](const fs::path& dir) {
             write_file(dir / "bad.txt", "       kept\n" + std::string(kRawWindow + 9, 'z') + "\n" +
                                             repeat("x\r", kMaxFragments) + "x\nnever\n");
         }},
        {"an output that cannot be written", "Warning no linefeed - line '2' in 'bad.txt'",
         [](const fs::path& dir) {
             write_file(dir / "bad.txt", "       a\n       b");
             fs::create_symlink("/dev/full", dir / "bad-o.txt");
         }},
        {"an input that cannot be read", "quill: Error reading input file 'bad.txt'",
         [](const fs::path& dir) { fs::create_symlink("/proc/self/mem", dir / "bad.txt"); }},
    };
    Files inputs = many_inputs();
    std::vector<std::string> names;
    for (size_t i = 0; i < inputs.size(); ++i) {
        names.push_back(inputs[i].first);
        if (i == 10) {
            names.push_back("bad.txt");
        }
    }
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir one;
        TempDir each;
        for (const fs::path& dir : {one.path(), each.path()}) {
            make_files(dir, inputs);
            c.make(dir);
            // Outputs of later files that hold bytes already.
            write_file(dir / "doc12-o.txt", "old\n");
            write_file(dir / "large-o.txt", "old\n");
        }
        expect_as_one_call_each(one.path(), each.path(), {}, names, 1);
        const Process p = run_folio(each.path(), {"bad.txt"});
        EXPECT_NE(p.out.find(c.message), std::string::npos) << p.out;
        for (const fs::path& dir : {one.path(), each.path()}) {
            // The links lead to files that cannot be read to an end.
            if (fs::is_symlink(dir / "bad.txt")) fs::remove(dir / "bad.txt");
            if (fs::is_symlink(dir / "bad-o.txt")) fs::remove(dir / "bad-o.txt");
        }
        EXPECT_EQ(read_file(one.path() / "doc12-o.txt"), "old\n");
        EXPECT_EQ(read_file(one.path() / "large-o.txt"), "old\n");
        EXPECT_FALSE(fs::exists(one.path() / "doc11-o.txt"));
        EXPECT_TRUE(folder_contents(one.path()) == folder_contents(each.path()));
    }
}

// An input that does not exist when the call starts may be the output of an
// earlier run of the call: it is read at its turn, as that run left it.
TEST(ManyFiles, ReadAnInputThatAnEarlierRunWrote) {
    TempDir one;
    TempDir each;
    const Files inputs = many_inputs();
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) {
        names.push_back(inputs[static_cast<size_t>(i)].first);
    }
    for (const char* name :
         {"nolf.txt", "nolf-o.txt", "nolf-o-o.txt", "faults.txt", "faults-o.txt"}) {
        names.push_back(name);
    }
    for (const fs::path& dir : {one.path(), each.path()}) {
        make_files(dir, inputs);
    }
    expect_as_one_call_each(one.path(), each.path(), {}, names, 0);
    const std::string once = read_file(one.path() / "faults-o.txt");
    EXPECT_EQ(once, convert(read_file(one.path() / "faults.txt")).output);
    EXPECT_EQ(read_file(one.path() / "faults-o-o.txt"), convert(once).output);
    EXPECT_EQ(read_file(one.path() / "nolf-o-o-o.txt"),
              convert(read_file(one.path() / "nolf-o-o.txt")).output);
    EXPECT_TRUE(folder_contents(one.path()) == folder_contents(each.path()));
}

}  // namespace
