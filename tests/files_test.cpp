// The files of a call end to end: no run empties a file that the call must
// keep, however the names and links fall, and no file takes the place of a
// closed standard descriptor.
#include "files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "support.h"

using namespace folio;

namespace {

std::string refused(const std::string& output) {
    return "quill: Error opening output file '" + output + "'\n" + kAbnormal;
}

struct Link {
    std::string name;
    std::string target;
    bool symbolic;
};

struct CallCase {
    const char* what;
    Files files;  ///< made first
    std::vector<Link> links;
    std::vector<std::string> args;
    int status;
    std::string out;
    Files after;  ///< the whole folder after the call
};

// An output is emptied only if it is not a file the call has written from
// another input, nor one it names as an input later; earlier inputs and the
// run's own input named again do not count.
TEST(CallFiles, NeverEmptiesAFileTheCallMustKeep) {
    const std::string keep = "       keep\n";
    const CallCase cases[] = {
        {"two inputs share an output",
         {{"draft.v1.txt", "a\n"}, {"draft.v2.txt", "b\n"}},
         {},
         {"draft.v1.txt", "draft.v2.txt"},
         1,
         one_line_summary("draft.v1.txt", "draft-o.txt") + refused("draft-o.txt"),
         {{"draft-o.txt", "a\n"}, {"draft.v1.txt", "a\n"}, {"draft.v2.txt", "b\n"}}},
        {"an output hard-linked to an earlier output",
         {{"x-o.txt", "old\n"}, {"x.txt", "a\n"}, {"y.txt", "b\n"}},
         {{"y-o.txt", "x-o.txt", false}},
         {"x.txt", "y.txt"},
         1,
         one_line_summary("x.txt", "x-o.txt") + refused("y-o.txt"),
         {{"x-o.txt", "a\n"}, {"x.txt", "a\n"}, {"y-o.txt", "a\n"}, {"y.txt", "b\n"}}},
        {"an output that links to an earlier output",
         {{"x.txt", "a\n"}, {"y.txt", "b\n"}},
         {{"y-o.txt", "x-o.txt", true}},
         {"x.txt", "y.txt"},
         1,
         one_line_summary("x.txt", "x-o.txt") + refused("y-o.txt"),
         {{"x-o.txt", "a\n"}, {"x.txt", "a\n"}, {"y-o.txt", "a\n"}, {"y.txt", "b\n"}}},
        {"an output that is a later input",
         {{"b-o.txt", keep}, {"b.txt", "a\n"}},
         {},
         {"b.txt", "b-o.txt"},
         1,
         refused("b-o.txt"),
         {{"b-o.txt", keep}, {"b.txt", "a\n"}}},
        {"an output hard-linked to a later input",
         {{"a.txt", "a\n"}, {"notes.txt", keep}},
         {{"a-o.txt", "notes.txt", false}},
         {"a.txt", "notes.txt"},
         1,
         refused("a-o.txt"),
         {{"a-o.txt", keep}, {"a.txt", "a\n"}, {"notes.txt", keep}}},
        {"an output that links to a later input",
         {{"a.txt", "a\n"}, {"notes.txt", keep}},
         {{"a-o.txt", "notes.txt", true}},
         {"a.txt", "notes.txt"},
         1,
         refused("a-o.txt"),
         {{"a-o.txt", keep}, {"a.txt", "a\n"}, {"notes.txt", keep}}},
        {"an earlier input named again later",
         {{"b-o.txt", "c\n"}, {"b.txt", "a\n"}},
         {},
         {"b-o.txt", "b.txt", "b-o.txt"},
         1,
         one_line_summary("b-o.txt", "b-o-o.txt") + refused("b-o.txt"),
         {{"b-o-o.txt", "c\n"}, {"b-o.txt", "c\n"}, {"b.txt", "a\n"}}},
        {"the same input twice",
         {{"a.txt", "a\n"}},
         {},
         {"a.txt", "a.txt"},
         0,
         one_line_summary("a.txt", "a-o.txt") + one_line_summary("a.txt", "a-o.txt"),
         {{"a-o.txt", "a\n"}, {"a.txt", "a\n"}}},
        {"the same input under another name",
         {{"a.txt", "a\n"}},
         {{"a.md", "a.txt", false}},
         {"a.txt", "./a.md"},
         0,
         one_line_summary("a.txt", "a-o.txt") + one_line_summary("./a.md", "./a-o.txt"),
         {{"a-o.txt", "a\n"}, {"a.md", "a\n"}, {"a.txt", "a\n"}}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const auto& [name, bytes] : c.files) {
            write_file(dir.path() / name, bytes);
        }
        for (const Link& l : c.links) {
            if (l.symbolic) {
                fs::create_symlink(l.target, dir.path() / l.name);
            } else {
                fs::create_hard_link(dir.path() / l.target, dir.path() / l.name);
            }
        }
        const Process p = run_folio(dir.path(), c.args);
        EXPECT_EQ(p.status, c.status);
        EXPECT_EQ(p.out, c.out);
        EXPECT_EQ(folder_contents(dir.path()), c.after);
    }
}

// A later input replaced by rename leaves its old file's identity free, and
// a new output may get it: the output is then no input of the call. Here
// the old file stays under the output's name, as if the system had given
// its identity to the new output; a later name that still leads to it is
// refused.
TEST(CallFiles, AnOutputWithTheOldIdentityOfARenamedLaterInputIsNoInput) {
    for (const bool renamed : {true, false}) {
        SCOPED_TRACE(renamed ? "b.txt replaced by rename" : "b.txt as it was");
        TempDir dir;
        const std::string a = (dir.path() / "a.txt").string();
        const std::string b = (dir.path() / "b.txt").string();
        write_file(a, "a\n");
        write_file(b, "b\n");
        const char* const names[] = {a.c_str(), b.c_str()};
        CallFiles call(names, 2);
        fs::create_hard_link(b, dir.path() / "a-o.txt");
        if (renamed) {
            write_file(dir.path() / "new.txt", "new b\n");
            fs::rename(dir.path() / "new.txt", b);
        }
        const CallFiles::Opened run = call.open_run(0, a.c_str(), (dir.path() / "a-o.txt").c_str());
        EXPECT_EQ(run.failure, renamed ? CallFiles::Failure::kNone : CallFiles::Failure::kOutput);
        for (const int fd : {run.input, run.output}) {
            if (fd >= 0) close(fd);
        }
        EXPECT_EQ(read_file(b), renamed ? "new b\n" : "b\n");
    }
}

// As `folio *.txt` run twice over a folder: the second listing puts a-o.txt
// before a.txt, so a-o.txt is converted before a.txt's run replaces it.
TEST(CallFiles, ConvertsAFolderByItsListingAgainAndAgain) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "a\n");
    write_file(dir.path() / "b.txt", "b\n");
    const auto listing = [&dir] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    Process p = run_folio(dir.path(), listing());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, one_line_summary("a.txt", "a-o.txt") + one_line_summary("b.txt", "b-o.txt"));

    EXPECT_EQ(listing(), (std::vector<std::string>{"a-o.txt", "a.txt", "b-o.txt", "b.txt"}));
    p = run_folio(dir.path(), listing());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out,
              one_line_summary("a-o.txt", "a-o-o.txt") + one_line_summary("a.txt", "a-o.txt") +
                  one_line_summary("b-o.txt", "b-o-o.txt") + one_line_summary("b.txt", "b-o.txt"));
    EXPECT_EQ(folder_contents(dir.path()), (Files{{"a-o-o.txt", "a\n"},
                                                  {"a-o.txt", "a\n"},
                                                  {"a.txt", "a\n"},
                                                  {"b-o-o.txt", "b\n"},
                                                  {"b-o.txt", "b\n"},
                                                  {"b.txt", "b\n"}}));
}

// A racer links the output name to the input and unlinks it again, as fast
// as it can, while runs go on: a run that opens its output while the link
// stands must refuse it, and no run may ever empty the input. It takes two
// processors for the racer to strike between a check and an opening; where
// it never does, the test is skipped, since it has shown nothing.
TEST(CallFiles, AnOutputLinkedToItsInputWhileItIsOpenedIsRefused) {
    TempDir dir;
    const fs::path input = dir.path() / "a.txt";
    const fs::path output = dir.path() / "a-o.txt";
    const std::string text = "       keep me\n";
    write_file(input, text);
    const Process clean = run_folio(dir.path(), {"a.txt"});
    ASSERT_EQ(clean.status, 0);
    fs::remove(output);

    std::atomic<bool> stop{false};
    std::thread racer([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            link(input.c_str(), output.c_str());
            unlink(output.c_str());
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int runs = 0;
    int refusals = 0;
    bool kept = true;
    while (kept && std::chrono::steady_clock::now() < end) {
        const Process p = run_folio(dir.path(), {"a.txt"});
        ++runs;
        kept = read_file(input) == text;
        refusals += p.status == 1;
        const bool told =
            (p.status == 0 && p.out == clean.out) || (p.status == 1 && p.out == refused("a-o.txt"));
        if (kept && !told) {
            ADD_FAILURE() << "status " << p.status << ":\n" << p.out;
            break;
        }
    }
    stop = true;
    racer.join();
    EXPECT_TRUE(kept) << "the input was overwritten in run " << runs;
    if (kept && refusals == 0) {
        GTEST_SKIP() << "in " << runs << " runs the link never stood when a run opened its output";
    }
}

// The file of standard output or standard error as the output would get the
// conversion and the summary over each other. A device may be both.
TEST(CallFiles, RefusesTheFileOfAStandardStream) {
    const std::string keep = "       keep\n";
    const struct {
        const char* names;
        const char* redirect;
        int status;
        std::string output;  ///< a-o.txt after the call
    } rows[] = {
        {"a.txt", "> a-o.txt", 1, refused("a-o.txt")},
        {"a.txt", ">> a-o.txt", 1, keep + refused("a-o.txt")},
        {"a.txt", "2>> a-o.txt > /dev/null", 1, keep},
        {"b.txt a.txt", "2>> a-o.txt > /dev/null", 1, keep},  // the streams are the call's
        {"a.txt", "> /dev/null 2>&1", 0, "a\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.names) + " " + row.redirect);
        TempDir dir;
        write_file(dir.path() / "a.txt", "a\n");
        write_file(dir.path() / "b.txt", "b\n");
        write_file(dir.path() / "a-o.txt", keep);
        const std::string command = "cd '" + dir.path().string() + "' && '" FOLIO_BINARY "' " +
                                    row.names + " " + row.redirect;
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, row.status);
        EXPECT_EQ(read_file(dir.path() / "a-o.txt"), row.output);
    }
}

// As `xargs -P 2 -n 1 folio draft.v1.txt draft.v2.txt`: two runs started at
// once write one output. Each either writes its whole conversion or is
// refused, so the output is always one of the two, never a mixture.
TEST(CallFiles, TwoRunsAtOnceNeverMixTheirOutput) {
    TempDir dir;
    const std::string v1 = repeat("first draft\n", 200000);
    const std::string v2 = repeat("second draft\n", 200000);
    write_file(dir.path() / "draft.v1.txt", v1);
    write_file(dir.path() / "draft.v2.txt", v2);
    const Process alone = run_folio(dir.path(), {"draft.v1.txt"});
    ASSERT_EQ(alone.status, 0);
    const int refusals = expect_whole_outputs_of_runs_at_once(
        [&] { return run_folio(dir.path(), {"draft.v1.txt"}); },
        [&] { return run_folio(dir.path(), {"draft.v2.txt"}); }, dir.path() / "draft-o.txt", v1, v2,
        [&](const Process& p) {
            return p.status == 0 || (p.status == 1 && p.out == refused("draft-o.txt"));
        },
        [](const Process& p) { return p.status == 1; });
    RecordProperty("refusals", refusals);
}

// An output whose lock another run holds is refused and left as it is; a
// device is never locked, since it may be every run's output.
TEST(CallFiles, RefusesAnOutputAnotherRunHolds) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "a\n");
    write_file(dir.path() / "a-o.txt", "another run's\n");
    const int held = open((dir.path() / "a-o.txt").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    Process p = run_folio(dir.path(), {"a.txt"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, refused("a-o.txt"));
    EXPECT_EQ(read_file(dir.path() / "a-o.txt"), "another run's\n");
    close(held);
    p = run_folio(dir.path(), {"a.txt"});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(read_file(dir.path() / "a-o.txt"), "a\n");

    write_file(dir.path() / "b.txt", "b\n");
    fs::create_symlink("/dev/null", dir.path() / "b-o.txt");
    const int device = open("/dev/null", O_RDONLY);
    ASSERT_EQ(flock(device, LOCK_EX), 0);
    p = run_folio(dir.path(), {"b.txt"});
    close(device);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, one_line_summary("b.txt", "b-o.txt"));
}

// A file opened in place of a closed standard output would receive what
// standard output is sent while it is open: here the warnings of a long line
// without linefeeds, 2048 bytes a piece, more than a buffer of them.
TEST(StandardDescriptors, NoFileTakesTheirPlace) {
    TempDir dir;
    const std::string piece(kRawWindow, 'x');
    write_file(dir.path() / "k.txt", repeat(piece, 100));
    const std::string converted =
        repeat("#@# next line is > 72 characters: 2048\n" + piece + "\n", 100);
    std::string printed;
    for (int line = 1; line <= 100; ++line) {
        printed += "Warning no linefeed - line '" + std::to_string(line) + "' in 'k.txt'\n";
    }
    printed +=
        "\nInput file:      k.txt"
        "\nOutput file:     k-o.txt"
        "\nCols removed:    0\n"
        "Total lines:   100\n"
        "Longest line: 2048 columns on 100 lines\n"
        "Total pages:     0\n"
        "Longest page:    0 lines on 0 pages\n"
        "\n*** ERRORS *** (search for '#@' in output file)\n"
        "Number of lines > 72 columns: 100\n\n";
    const std::string lost = "quill: Error writing standard output\n";
    const struct {
        std::vector<int> closed;
        int status;
        std::string out;
        std::string err;
    } rows[] = {
        {{}, 0, printed, ""},  {{0}, 0, printed, ""},  {{1}, 1, "", lost},
        {{0, 1}, 1, "", lost}, {{0, 1, 2}, 1, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.closed));
        fs::remove(dir.path() / "k-o.txt");
        const Process p = run_folio(dir.path(), {"k.txt"}, nullptr, row.closed);
        EXPECT_EQ(p.status, row.status);
        EXPECT_EQ(p.out, row.out);
        EXPECT_EQ(p.err, row.err);
        EXPECT_SAME_BYTES(read_file(dir.path() / "k-o.txt"), converted);
    }
}

}  // namespace
