// folio-check's -o FILE, run end to end: a failed write loses no finding,
// the replaced file keeps what the old one had, a file that no rename can
// replace takes the text in place, two runs that make the file at once do
// not both replace it, and no ending of the process leaves anything behind.
// Rows that need another user, a mount or an ACL skip where the tests cannot
// have them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support.h"

namespace {

constexpr int kNobody = 65534;  ///< the user without rights, as Debian names it
constexpr int kOther = 12345;   ///< a user no process runs as

bool as_root() { return geteuid() == 0; }

bool have(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

int shell(const std::string& command) { return std::system(command.c_str()); }

/// A scratch folder that any user may enter, with a copy of folio-check
/// that any user may run in bin/ and the files of the test in work/.
class OpenFolder {
  public:
    OpenFolder() {
        fs::permissions(dir_.path(), fs::perms(0755));
        fs::create_directory(work());
        fs::create_directory(dir_.path() / "bin");
        fs::copy_file(FOLIO_CHECK_BINARY, program_);
        fs::permissions(program_, fs::perms(0755));
    }
    fs::path work() const { return dir_.path() / "work"; }
    const char* program() const { return program_.c_str(); }

  private:
    TempDir dir_;
    std::string program_ = (dir_.path() / "bin" / "folio-check").string();
};

/// Every extended attribute of `file`, ACLs among them: name to value.
std::map<std::string, std::string> attributes_of(const fs::path& file) {
    std::map<std::string, std::string> all;
    char names[4096];
    const ssize_t size = listxattr(file.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[4096];
        const ssize_t got = getxattr(file.c_str(), names + at, value, sizeof value);
        all[names + at] = std::string(value, got > 0 ? static_cast<size_t>(got) : 0);
    }
    return all;
}

struct stat stat_of(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
    return st;
}

/// The findings of "   a\t\n" as a.txt.
const std::string kTabFinding = "a.txt:1:5: error: byte 0x09 is not printable ASCII [character]\n";
const std::string kOneError = "folio-check: 1 file checked, 1 with errors: 1 error, 0 warnings\n";

// ---------------------------------------------------------------------------
// A failed write abandons the text, not the check.

/// A tmpfs of 64 KiB mounted on `at` for the test's lifetime, where the tests
/// may mount one.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const fs::path& at) : at_(at) {
        fs::create_directory(at_);
        mounted_ = mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) umount(at_.c_str());
    }
    bool mounted() const { return mounted_; }

  private:
    fs::path at_;
    bool mounted_ = false;
};

// The text goes to a file system that fills up after 64 KiB of a 1 MB text,
// or to /dev/full, which takes nothing: every finding is reported, up to the
// last line, with the write's reason (JSON's write_error, a SARIF
// notification at the output), status 2, and the file is as it was.
TEST(CheckOutputFile, AFailedWriteLosesNoFinding) {
    TempDir dir;
    const std::string big = "   \x01 first\n" + repeat("   a line\n", 100000) + "   last\tline\n";
    write_file(dir.path() / "big.txt", big);
    const std::string findings =
        "big.txt:1:4: error: byte 0x01 is not printable ASCII [character]\n"
        "big.txt:100002:8: error: byte 0x09 is not printable ASCII [character]\n"
        "big.txt:59: error: page 1 has 100002 lines (limit 58) [page-length]\n"
        "big.txt:59: note: no form feed: the document is one page [no-form-feed]\n";
    const std::string json =
        "{\"file\":\"big.txt\",\"findings\":[{\"line\":1,\"column\":4,\"severity\":\"error\","
        "\"kind\":\"character\",\"message\":\"byte 0x01 is not printable ASCII\","
        "\"printed_column\":4,\"byte\":1},{\"line\":100002,\"column\":8,\"severity\":\"error\","
        "\"kind\":\"character\",\"message\":\"byte 0x09 is not printable ASCII\","
        "\"printed_column\":8,\"byte\":9},{\"line\":59,\"column\":null,\"severity\":\"error\","
        "\"kind\":\"page-length\",\"message\":\"page 1 has 100002 lines (limit 58)\","
        "\"printed_column\":null,\"page\":1,\"lines\":100002,\"limit\":58},{\"line\":59,"
        "\"column\":null,\"severity\":\"note\",\"kind\":\"no-form-feed\",\"message\":\"no form "
        "feed: the document is one page\",\"printed_column\":null}],\"lines\":100002,"
        "\"pages\":1,\"margin\":3,\"errors\":3,\"warnings\":0,\"notes\":1,\"read_error\":null,"
        "\"write_error\":\"No space left on device\"}\n";
    const std::string count =
        "folio-check: 1 file checked, 1 with errors: 3 errors, 0 warnings, 1 note\n";
    const SmallFileSystem small(dir.path() / "full");
    for (const std::string output : {"/dev/full", "full/out.txt"}) {
        SCOPED_TRACE(output);
        const bool onTmpfs = output != "/dev/full";
        if (onTmpfs && !small.mounted()) {
            std::cout << "no tmpfs could be mounted: the full file system is not tried\n";
            continue;
        }
        if (onTmpfs) write_file(dir.path() / output, "keep\n");
        const std::string full = "folio-check: " + output + ": No space left on device\n";
        Process p = run_check(dir.path(), {"-o", output, "big.txt"});
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.out, findings);
        EXPECT_EQ(p.err, full + count);
        p = run_check(dir.path(), {"--format=json", "-o", output, "big.txt"});
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.out, json);
        EXPECT_EQ(p.err, full);
        p = run_check(dir.path(), {"--format=sarif", "-o", output, "big.txt"});
        EXPECT_EQ(p.status, 2);
        size_t results = 0;
        for (size_t at = 0; (at = p.out.find("\"ruleId\":", at)) != std::string::npos; ++at) {
            ++results;
        }
        EXPECT_EQ(results, 4u);
        const std::string location = onTmpfs ? "{\"uri\":\"full/out.txt\"}"
                                             : "{\"uri\":\"dev/full\",\"uriBaseId\":\"ROOT\"}";
        EXPECT_NE(p.out.find("\"invocations\":[{\"executionSuccessful\":false,"
                             "\"toolExecutionNotifications\":[{\"level\":\"error\",\"message\":{"
                             "\"text\":\"No space left on device\"},\"locations\":[{"
                             "\"physicalLocation\":{\"artifactLocation\":" +
                             location + "}}]}]}]"),
                  std::string::npos)
            << p.out;
        if (onTmpfs) {
            EXPECT_EQ(read_file(dir.path() / output), "keep\n");
            EXPECT_EQ(names_in(dir.path() / "full"), std::vector<std::string>{"out.txt"});
        }
    }
}

// ---------------------------------------------------------------------------
// What the replaced file keeps.

// The replaced file has the old one's mode and every extended attribute it
// had, its ACL among them, byte for byte; a folder's default ACL gives no
// ACL to a file that had none.
TEST(CheckOutputFile, KeepsTheModeAttributesAndAclOfTheFileItReplaces) {
    if (!have("setfacl") || !have("getfacl")) GTEST_SKIP() << "no setfacl or getfacl";
    TempDir dir;
    const fs::path& d = dir.path();
    write_file(d / "a.txt", "   a\n");
    write_file(d / "acl.txt", "keep\n");
    write_file(d / "plain.txt", "keep\n");
    fs::permissions(d / "acl.txt", fs::perms(0640));
    fs::permissions(d / "plain.txt", fs::perms(0604));
    if (setxattr((d / "acl.txt").c_str(), "user.folio", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
    }
    const std::string in = "cd '" + d.string() + "' && ";
    if (shell(in + "setfacl -m u:" + std::to_string(kOther) + ":r acl.txt") != 0 ||
        shell(in + "setfacl -d -m u:" + std::to_string(kOther) + ":rw .") != 0) {
        GTEST_SKIP() << "no ACLs here";
    }
    ASSERT_EQ(attributes_of(d / "acl.txt").count("system.posix_acl_access"), 1u);
    ASSERT_EQ(attributes_of(d / "acl.txt").count("user.folio"), 1u);
    for (const char* file : {"acl.txt", "plain.txt"}) {
        SCOPED_TRACE(file);
        const auto attributes = attributes_of(d / file);
        const mode_t mode = stat_of(d / file).st_mode;
        shell(in + "getfacl " + file + " > before.acl");
        const Process p = run_check(d, {"-o", file, "a.txt"});
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(read_file(d / file), "a\n");
        EXPECT_EQ(attributes_of(d / file), attributes);
        EXPECT_EQ(stat_of(d / file).st_mode, mode);
        shell(in + "getfacl " + file + " > after.acl");
        EXPECT_EQ(read_file(d / "after.acl"), read_file(d / "before.acl"));
    }
}

// A new file is made as folio makes its output, with the mode that the
// umask or the folder's default ACL gives.
TEST(CheckOutputFile, ANewFileHasTheModeOfFoliosOutput) {
    for (const bool defaultAcl : {false, true}) {
        SCOPED_TRACE(defaultAcl ? "a default ACL" : "the umask");
        TempDir dir;
        const fs::path& d = dir.path();
        write_file(d / "a.txt", "   a\n");
        if (defaultAcl && (!have("setfacl") || shell("setfacl -d -m u:" + std::to_string(kOther) +
                                                     ":rw,g::r,o::- '" + d.string() + "'") != 0)) {
            std::cout << "no ACLs here: the default ACL is not tried\n";
            continue;
        }
        ASSERT_EQ(run_folio(d, {"a.txt"}).status, 0);
        const Process p = run_check(d, {"-o", "b.txt", "a.txt"});
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(read_file(d / "b.txt"), "a\n");
        EXPECT_EQ(stat_of(d / "b.txt").st_mode, stat_of(d / "a-o.txt").st_mode);
        EXPECT_EQ(attributes_of(d / "b.txt"), attributes_of(d / "a-o.txt"));
        EXPECT_EQ(attributes_of(d / "b.txt").count("system.posix_acl_access"),
                  defaultAcl ? 1u : 0u);
    }
}

// A setuid and setgid file: root gives the new file its owner and group,
// and keeps both bits, as does the owner of its own; a user who may give
// neither makes the new file its own, without them.
TEST(CheckOutputFile, KeepsTheOwnerOfASetuidFileOrDropsSetuid) {
    if (!as_root()) GTEST_SKIP() << "only root can make files of another owner";
    const OpenFolder folder;
    const fs::path work = folder.work();
    fs::permissions(work, fs::perms(0777));
    write_file(work / "a.txt", "   a\n");
    fs::permissions(work / "a.txt", fs::perms(0644));
    const struct {
        int user;
        uid_t ownerBefore;
        mode_t before;
        uid_t owner;
        mode_t after;
    } rows[] = {
        {-1, kOther, 06755, kOther, 06755},
        {kNobody, kNobody, 06755, kNobody, 06755},
        {kNobody, kOther, 06777, kNobody, 0777},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.user) + " on a file of " + std::to_string(row.ownerBefore));
        write_file(work / "out.txt", "keep\n");
        ASSERT_EQ(chown((work / "out.txt").c_str(), row.ownerBefore, row.ownerBefore), 0);
        ASSERT_EQ(chmod((work / "out.txt").c_str(), row.before), 0);
        RunSetup setup;
        setup.user = row.user;
        const Process p = run_program(folder.program(), work, {"-o", "out.txt", "a.txt"}, setup);
        EXPECT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(read_file(work / "out.txt"), "a\n");
        const struct stat st = stat_of(work / "out.txt");
        EXPECT_EQ(st.st_uid, row.owner);
        EXPECT_EQ(st.st_gid, row.owner);
        EXPECT_EQ(st.st_mode & 07777, row.after);
    }
}

// ---------------------------------------------------------------------------
// Where no rename can replace the file.

// The folder is not writable, a sticky folder keeps another's file from
// this user, or the file is a mount point: the check runs, and its text is
// copied into the file in place, which keeps its identity, owner and mode.
// A new file in a folder that is not writable is refused before the check,
// naming the folder.
TEST(CheckOutputFile, CopiesTheTextInPlaceWhereNoRenameCanReplaceTheFile) {
    const OpenFolder folder;
    const fs::path work = folder.work();
    write_file(work / "a.txt", "   a\t\n");
    fs::permissions(work / "a.txt", fs::perms(0644));
    // The user who may not write the folders: nobody where the tests run as
    // root, whom permissions do not stop.
    const int user = as_root() ? kNobody : -1;
    fs::create_directory(work / "ro");
    fs::create_directory(work / "sticky");
    fs::create_directory(work / "mount");
    write_file(work / "mounted.txt", "keep\n");
    const struct {
        const char* output;
        bool root;  ///< only root can set it up
    } rows[] = {{"ro/out.txt", false}, {"sticky/out.txt", true}, {"mount/out.txt", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.output);
        if (row.root && !as_root()) {
            std::cout << "not root: " << row.output << " is not tried\n";
            continue;
        }
        const fs::path out = work / row.output;
        write_file(out, "keep\n");
        fs::permissions(out, fs::perms(0666));
        if (row.root) {
            ASSERT_EQ(chown(out.c_str(), kOther, kOther), 0);
        }
        bool mounted = false;
        if (std::string(row.output) == "mount/out.txt") {
            fs::permissions(work / "mounted.txt", fs::perms(0666));
            mounted =
                mount((work / "mounted.txt").c_str(), out.c_str(), nullptr, MS_BIND, nullptr) == 0;
            if (!mounted) {
                std::cout << "no bind mount here: " << row.output << " is not tried\n";
                continue;
            }
        }
        fs::permissions(work / "ro", fs::perms(0555));
        fs::permissions(work / "sticky", fs::perms(01777));
        const struct stat before = stat_of(out);
        RunSetup setup;
        setup.user = std::string(row.output) == "mount/out.txt" ? -1 : user;
        const Process p = run_program(folder.program(), work, {"-o", row.output, "a.txt"}, setup);
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.out, kTabFinding);
        EXPECT_EQ(p.err, kOneError);
        EXPECT_EQ(read_file(out), "a#@09#\n");
        const struct stat after = stat_of(out);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (mounted) {
            umount(out.c_str());
            EXPECT_EQ(read_file(work / "mounted.txt"), "a#@09#\n");
        }
        EXPECT_EQ(names_in(out.parent_path()), std::vector<std::string>{"out.txt"});
    }
    RunSetup setup;
    setup.user = user;
    const Process p = run_program(folder.program(), work, {"-o", "ro/new.txt", "a.txt"}, setup);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "folio-check: ro: Permission denied\n");
    EXPECT_EQ(names_in(work / "ro"), std::vector<std::string>{"out.txt"});
    fs::permissions(work / "ro", fs::perms(0755));
}

// ---------------------------------------------------------------------------
// Checks held half way.

/// folio-check started in `dir` with `args`, reading the FIFO in.txt of
/// `dir` that the test holds open: once start() returns it has read most of
/// a megabyte of lines, its new file is open, and it waits for more.
class HalfWayCheck {
  public:
    struct Setup {
        const char* preload = nullptr;  ///< a library preloaded into it
        rlim_t fileSizeLimit = 0;       ///< its limit of file size, 0 for none
    };

    HalfWayCheck(const fs::path& dir, const std::vector<std::string>& args, const Setup& setup)
        : dir_(dir), err_(std::tmpfile()) {
        const fs::path pipe = dir / "in.txt";
        EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        std::vector<char*> argv{const_cast<char*>(FOLIO_CHECK_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(const_cast<char*>("in.txt"));
        argv.push_back(nullptr);
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int null = open("/dev/null", O_WRONLY);
            if (chdir(dir.c_str()) != 0 || dup2(null, 1) < 0 || dup2(fileno(err_), 2) < 0) {
                _exit(127);
            }
            const struct rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            if (setup.fileSizeLimit > 0) {
                const struct rlimit size = {setup.fileSizeLimit, setup.fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &size);
            }
            if (setup.preload != nullptr) {
                setenv("LD_PRELOAD", setup.preload, 1);
                setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
            }
            execv(FOLIO_CHECK_BINARY, argv.data());
            _exit(127);
        }
        // A check that ends early must fail the test, not end it.
        wasPipe_ = std::signal(SIGPIPE, SIG_IGN);
        writer_ = open(pipe.c_str(), O_WRONLY);
        EXPECT_GE(writer_, 0);
    }

    ~HalfWayCheck() {
        if (writer_ >= 0) close(writer_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        std::signal(SIGPIPE, wasPipe_);
        std::fclose(err_);
    }

    /// Writes the lines; true once the check holds a new file in `dir_`.
    bool start() {
        const std::string lines = repeat("   a line\n", 100000);
        if (write(writer_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) {
            return false;
        }
        for (int tries = 0; tries < 500; ++tries) {
            if (holds_a_new_file()) return true;
            usleep(10000);
        }
        return false;
    }

    /// Ends the input, or sends `signal` if it is not 0, and waits for the
    /// end: the wait status.
    int end(int signal = 0) {
        if (signal != 0) kill(pid_, signal);
        close(writer_);
        writer_ = -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    std::string err() const { return read_all(err_); }

    /// Whether the new file is locked, as another run that opens it once it
    /// is in place finds it.
    bool new_file_locked() const {
        const int fd = open(new_file().c_str(), O_RDONLY);
        const bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0) close(fd);
        return locked;
    }

  private:
    /// The name in /proc of the file the check has open in `dir_` that has
    /// no name, or the name of folio-check's new files; empty if none.
    std::string new_file() const {
        std::error_code ec;
        const fs::path fds = "/proc/" + std::to_string(pid_) + "/fd";
        for (const auto& fd : fs::directory_iterator(fds, ec)) {
            const std::string file = fs::read_symlink(fd.path(), ec).string();
            if (file.rfind(dir_.string() + "/", 0) == 0 &&
                (file.find("(deleted)") != std::string::npos ||
                 file.find("/.folio-check-") != std::string::npos)) {
                return fd.path().string();
            }
        }
        return "";
    }

    bool holds_a_new_file() const { return !new_file().empty(); }

    fs::path dir_;
    std::FILE* err_;
    pid_t pid_ = -1;
    int writer_ = -1;
    void (*wasPipe_)(int) = SIG_DFL;
};

// A check ended half way by any signal whose default action ends a process,
// SIGKILL and an abort among them, or by the limit of file size, leaves the
// output as it was and nothing beside it, and ends as that signal ends it.
// Where the new file cannot be made without a name (a library preloaded
// into the check says so), a handler removes it, for every signal but
// SIGKILL, which none can catch.
TEST(CheckOutputFile, NoEndingHalfWayLeavesAFileBehind) {
    const int signals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGABRT, SIGKILL, 0};
    for (const char* preload : {static_cast<const char*>(nullptr), FOLIO_NO_TMPFILE_LIBRARY}) {
        for (const int signal : signals) {
            if (preload != nullptr && signal == SIGKILL) continue;
            const bool byLimit = signal == 0;
            SCOPED_TRACE(std::string(preload != nullptr ? "named, " : "unnamed, ") +
                         (byLimit ? "ulimit -f" : strsignal(signal)));
            TempDir dir;
            write_file(dir.path() / "keep.txt", "keep\n");
            HalfWayCheck::Setup setup;
            setup.preload = preload;
            setup.fileSizeLimit = byLimit ? 64 * 1024 : 0;
            HalfWayCheck check(dir.path(), {"-o", "keep.txt"}, setup);
            if (byLimit) {
                check.start();  // ended by the limit, it may not take every line
            } else {
                EXPECT_TRUE(check.start());
                // The preloaded library makes the new file take a name.
                EXPECT_EQ(names_in(dir.path()).size(), preload != nullptr ? 3u : 2u);
            }
            const int status = check.end(byLimit ? 0 : signal);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == (byLimit ? SIGXFSZ : signal))
                << status;
            EXPECT_EQ(read_file(dir.path() / "keep.txt"), "keep\n");
            EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.txt", "keep.txt"}));
        }
    }
}

// Two checks make a missing file at once: the one that ends second finds it
// made, is told so, and leaves it as the first made it. The new file is
// locked from the start, so that a run that opens it once it is in place
// waits for its maker to end.
TEST(CheckOutputFile, OfTwoRunsThatMakeTheFileAtOnceOneIsTold) {
    for (const char* preload : {static_cast<const char*>(nullptr), FOLIO_NO_TMPFILE_LIBRARY}) {
        SCOPED_TRACE(preload != nullptr ? "named" : "unnamed");
        TempDir dir;
        write_file(dir.path() / "b.txt", "   b\n");
        HalfWayCheck::Setup setup;
        setup.preload = preload;
        HalfWayCheck first(dir.path(), {"-o", "out.txt"}, setup);
        ASSERT_TRUE(first.start());
        EXPECT_TRUE(first.new_file_locked());
        const Process second = run_check(dir.path(), {"-o", "out.txt", "b.txt"});
        EXPECT_EQ(second.status, 0);
        EXPECT_EQ(second.err, "");
        const int status = first.end();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        // Its 100,000 lines are one page, too long, without a form feed.
        EXPECT_EQ(first.err(),
                  "folio-check: out.txt: in use by another run\n"
                  "folio-check: 1 file checked, 1 with errors: 1 error, 0 warnings, 1 note\n");
        EXPECT_EQ(read_file(dir.path() / "out.txt"), "b\n");
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"b.txt", "in.txt", "out.txt"}));
    }
}

}  // namespace
