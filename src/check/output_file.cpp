#include "check/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check/file_attributes.h"
#include "convert/byte_io.h"
#include "files/files.h"

namespace folio {

namespace {

/// The new file of the output while it has a name and is not in place, for
/// the signal handler to remove.
std::atomic<const char*> unfinished{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free,
              "a signal handler reads the name of the new file");

/// The signals whose default action ends the process. While the new file
/// has a name, a handler catches each of them to remove it; SIGKILL alone
/// cannot be caught. They are blocked where the new file takes its place.
sigset_t ending_signals() {
    static constexpr int kEnding[] = {
        SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
        SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
        SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
#ifdef SIGPOLL
        SIGPOLL,
#endif
#ifdef SIGPWR
        SIGPWR,
#endif
    };
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kEnding) {
        sigaddset(&set, s);
    }
#ifdef SIGRTMIN
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        sigaddset(&set, s);
    }
#endif
    return set;
}

void remove_and_end(int signal) {
    remove_unfinished_output();
    // Ended by the signal's own default action, as if it had not been caught.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

/// Catches each ending signal that is not ignored (as nohup and background
/// jobs have some), to remove the new file before the process ends.
void catch_ending_signals() {
    const sigset_t ending = ending_signals();
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction was {};
        if (sigismember(&ending, s) != 1 || sigaction(s, nullptr, &was) != 0 ||
            was.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction act {};
        act.sa_handler = remove_and_end;
        act.sa_mask = ending;
        sigaction(s, &act, nullptr);
    }
}

/// Blocks the ending signals for its lifetime, so that a step is never cut
/// half way by one that a handler could catch.
class EndingSignalsBlocked {
  public:
    EndingSignalsBlocked() {
        const sigset_t ending = ending_signals();
        sigprocmask(SIG_BLOCK, &ending, &was_);
    }
    ~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &was_, nullptr); }
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

  private:
    sigset_t was_;
};

/// `name` with every symbolic link of its last component followed, so that
/// the file it names can be replaced and a link stays a link. False, with
/// errno set, if a link cannot be read or they loop.
bool follow_links(const char* name, std::string& path) {
    path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return true;
        }
        // Links of /proc give no size.
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<size_t>(n) == link.size()) {
            errno = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link.resize(static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        path =
            link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    errno = ELOOP;
    return false;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

/// The folder for files of the moment: $TMPDIR if it names one from the
/// root, else /tmp.
std::string temporary_folder() {
    const char* const named = std::getenv("TMPDIR");
    return named != nullptr && named[0] == '/' ? named : "/tmp";
}

/// `folder`/.folio-check- and six letters or digits, drawn at random.
std::string random_name(const std::string& folder) {
    static constexpr char kSymbols[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        bits = static_cast<uint64_t>(now.tv_nsec) << 24 ^ static_cast<uint64_t>(now.tv_sec) ^
               static_cast<uint64_t>(getpid()) << 44;
    }
    std::string name = folder + "/.folio-check-";
    for (int i = 0; i < 6; ++i) {
        name += kSymbols[bits % (sizeof kSymbols - 1)];
        bits /= sizeof kSymbols - 1;
    }
    return name;
}

/// The name by which the file open on `fd`, which has none of its own, is
/// given one.
std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

/// Gives the file open on `fd`, which has no name, the name `to`; fails
/// with EEXIST if `to` exists.
bool link_unnamed(int fd, const std::string& to) {
    return linkat(AT_FDCWD, descriptor_path(fd).c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) ==
           0;
}

/// Renames `from` to `to` unless `to` exists (EEXIST then), where the file
/// system can tell; one that cannot replaces it.
bool rename_unless_there(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    return (errno == EINVAL || errno == ENOSYS) && rename(from.c_str(), to.c_str()) == 0;
}

/// Why the output `out` is refused for the input open on `input`, or null.
/// `lockable` is open on it, to take its lock, or -1.
const char* refusal(const struct stat& out, int input, int lockable) {
    struct stat in {};
    if (fstat(input, &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        return "the output would overwrite the input";
    }
    // Text written into the file of the findings would be mixed with them.
    if (is_regular_file_on(STDOUT_FILENO, out)) {
        return "the output is the standard output";
    }
    if (is_regular_file_on(STDERR_FILENO, out)) {
        return "the output is the standard error";
    }
    if (lockable >= 0 && !lock_opened(lockable, out)) {
        return "in use by another run";
    }
    return nullptr;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// Whether `file`, which `st` describes in `folder`, is the root of a mount
/// (a file mounted over another, as a bind mount makes), which no rename
/// replaces.
bool is_mount_point(const std::string& file, const struct stat& st, const struct stat& folder) {
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx sx {};
    if (statx(AT_FDCWD, file.c_str(), 0, STATX_INO, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
#endif
    return st.st_dev != folder.st_dev;
}

/// Whether a new file in `folder` can be renamed over `file`, which `st`
/// describes: the folder is writable, a sticky folder lets this user remove
/// the file (it owns the file or the folder, or is root), and the file is no
/// mount point.
bool can_rename_over(const std::string& folder, const std::string& file, const struct stat& st) {
    struct stat dir {};
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 ||
        stat(folder.c_str(), &dir) != 0) {
        return false;
    }
    const uid_t me = geteuid();
    if ((dir.st_mode & S_ISVTX) != 0 && st.st_uid != me && dir.st_uid != me && me != 0) {
        return false;
    }
    return !is_mount_point(file, st, dir);
}

}  // namespace

void remove_unfinished_output() {
    const int saved = errno;
    const char* const name = unfinished.load();
    if (name != nullptr) {
        unlink(name);
    }
    errno = saved;
}

OutputFile::~OutputFile() { discard(); }

int OutputFile::open(const char* name, int input, const char*& why) {
    blamed_ = name;
    if (std::strcmp(name, "-") == 0) {
        way_ = Way::kStdout;
        return fd_ = STDOUT_FILENO;
    }
    struct stat named {};
    const bool exists = stat(name, &named) == 0;
    if (!exists && errno != ENOENT) {
        why = std::strerror(errno);
        return -1;
    }
    if (exists && !S_ISREG(named.st_mode)) {
        return open_directly(name, input, why);
    }
    if (!follow_links(name, target_)) {
        why = std::strerror(errno);
        return -1;
    }
    // A name whose links do not lead plainly to the file (as those of /proc
    // do) is written through as it is.
    struct stat found {};
    const bool foundExists = stat(target_.c_str(), &found) == 0;
    if (foundExists != exists || (exists && !same_file(found, named))) {
        return open_directly(name, input, why);
    }
    const int fd = exists ? open_existing(named, input, why) : open_missing(why);
    if (fd < 0) {
        const char* const reason = why;
        discard();
        why = reason;
    }
    return fd;
}

int OutputFile::open_directly(const char* name, int input, const char*& why) {
    struct stat out {};
    const int fd = open_unemptied(name, out);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    why = refusal(out, input, fd);
    if (why == nullptr && !empty_opened(fd, out)) {
        why = std::strerror(errno);
    }
    if (why != nullptr) {
        close(fd);
        return -1;
    }
    way_ = Way::kDirect;
    return fd_ = fd;
}

int OutputFile::open_existing(const struct stat& existing, int input, const char*& why) {
    existed_ = true;
    // Held open for its lock and its attributes; its identity is the one
    // opened.
    locked_ = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat& out = old_;
    out = existing;
    if (locked_ >= 0 && fstat(locked_, &out) != 0) {
        out = existing;
    }
    why = refusal(out, input, locked_);
    if (why != nullptr) {
        return -1;
    }
    // A file its owner made read-only stays so, as when it was written in
    // place.
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
        why = std::strerror(errno);
        return -1;
    }
    const std::string folder = folder_of(target_);
    if (can_rename_over(folder, target_, out)) {
        way_ = Way::kRename;
        if (!make_new(folder, 0600, true)) {
            blamed_ = folder;
            why = std::strerror(errno);
            return -1;
        }
        return fd_;
    }
    way_ = Way::kInPlace;
    inPlace_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (inPlace_ < 0) {
        why = std::strerror(errno);
        return -1;
    }
    // A file this user may write but not read is locked through this one.
    if (locked_ < 0 && !lock_opened(inPlace_, out)) {
        why = "in use by another run";
        return -1;
    }
    const std::string temporary = temporary_folder();
    if (!make_new(temporary, 0600, false)) {
        blamed_ = temporary;
        why = std::strerror(errno);
        return -1;
    }
    return fd_;
}

int OutputFile::open_missing(const char*& why) {
    way_ = Way::kRename;
    // Made as any new file is, so that the umask, or the folder's default
    // ACL, gives its mode.
    const std::string folder = folder_of(target_);
    if (!make_new(folder, 0666, true)) {
        // A folder that is missing is a name that leads nowhere.
        if (errno != ENOENT && errno != ENOTDIR) blamed_ = folder;
        why = std::strerror(errno);
        return -1;
    }
    return fd_;
}

bool OutputFile::make_new(const std::string& folder, mode_t mode, bool toBeLinked) {
#ifdef O_TMPFILE
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd_ >= 0 && toBeLinked && access(descriptor_path(fd_).c_str(), F_OK) != 0) {
        close(fd_);  // without /proc it could never be given a name
        fd_ = -1;
        errno = EOPNOTSUPP;
    }
    unnamed_ = fd_ >= 0;
    // Where the file system or the system has no such file, it gets a name.
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return false;
    }
#endif
    if (fd_ < 0) {
        catch_ending_signals();
        for (int tries = 0; tries < 100 && fd_ < 0; ++tries) {
            std::string name = random_name(folder);
            // No signal may come between making the file and noting it.
            const EndingSignalsBlocked blocked;
            fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
            if (fd_ >= 0) {
                named_ = std::move(name);
                unfinished.store(named_.c_str());
            } else if (errno != EEXIST) {
                break;  // the name may be another's file, never to be removed
            }
        }
        if (fd_ < 0) {
            return false;
        }
    }
    // Its lock is held until the end, so that a run that opens the output
    // once it is in place waits for this one to end.
    flock(fd_, LOCK_EX | LOCK_NB);
    return true;
}

bool OutputFile::commit(const char*& why) {
    why = nullptr;
    bool done = true;
    switch (way_) {
        case Way::kNone:
        case Way::kStdout:
            return true;
        case Way::kDirect:
            done = close(fd_) == 0;
            fd_ = -1;
            break;
        case Way::kRename:
            done = rename_new(why);
            break;
        case Way::kInPlace:
            done = copy_new();
            break;
    }
    if (!done && why == nullptr) {
        why = std::strerror(errno);
    }
    discard();
    return done;
}

bool OutputFile::rename_new(const char*& why) {
    // What the old file has is given once the text is written, since a
    // write takes setuid and file capabilities away.
    if (locked_ >= 0 && fstat(locked_, &old_) != 0) {
        return false;
    }
    if (existed_ && !keep_attributes(locked_, target_.c_str(), old_, fd_)) {
        return false;
    }
    // Closing may be where the last bytes fail to reach the disk; a file
    // without a name is closed once it has one.
    if (!unnamed_) {
        const bool closed = close(fd_) == 0;
        fd_ = -1;
        if (!closed) return false;
    }
    bool done = false;
    {
        // No signal may come between giving the file a name and putting it
        // in place.
        const EndingSignalsBlocked blocked;
        if (!existed_) {
            done = unnamed_ ? link_unnamed(fd_, target_) : rename_unless_there(named_, target_);
        } else if (!unnamed_) {
            done = rename(named_.c_str(), target_.c_str()) == 0;
        } else {
            const std::string folder = folder_of(target_);
            for (int tries = 0; tries < 100 && !done; ++tries) {
                const std::string name = random_name(folder);
                if (link_unnamed(fd_, name)) {
                    done = rename(name.c_str(), target_.c_str()) == 0;
                    const int error = errno;
                    if (!done) unlink(name.c_str());
                    errno = error;
                    break;
                }
                if (errno != EEXIST) break;
            }
        }
        if (done && !named_.empty()) {
            unfinished.store(nullptr);
            named_.clear();
        }
    }
    // A missing output that is there now was made by another run meanwhile:
    // it stays as that run made it.
    if (!done && !existed_ && errno == EEXIST) {
        why = "in use by another run";
    }
    return done;
}

bool OutputFile::copy_new() {
    // Only this copy can leave the output half written: no signal that a
    // handler could catch cuts it.
    const EndingSignalsBlocked blocked;
    if (lseek(fd_, 0, SEEK_SET) != 0 || ftruncate(inPlace_, 0) != 0) {
        return false;
    }
    FdSource text(fd_);
    FdSink into(inPlace_);
    unsigned char buffer[1 << 16];
    for (;;) {
        const ByteSource::Got got = text.read(buffer, sizeof buffer);
        if (got.size > 0 && !into.write(buffer, got.size)) {
            errno = into.error();
            return false;
        }
        if (got.failed) {
            errno = text.error();
            return false;
        }
        if (got.size < sizeof buffer) break;
    }
    const bool closed = close(inPlace_) == 0;
    inPlace_ = -1;
    return closed;
}

void OutputFile::discard() {
    if (fd_ >= 0 && way_ != Way::kStdout) {
        close(fd_);
    }
    fd_ = -1;
    if (!named_.empty()) {
        unlink(named_.c_str());
        // The handler no longer looks at the name once it is no longer noted.
        unfinished.store(nullptr);
        named_.clear();
    }
    for (int* const fd : {&locked_, &inPlace_}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

}  // namespace folio
