#include "check/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "files/files.h"

namespace folio {

namespace {

/// The new file of the output while it is not in place, for the signal
/// handler to remove.
std::atomic<const char*> unfinished{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free,
              "a signal handler reads the name of the new file");

/// The signals that end a check from outside, as a user or a closed pipe
/// does.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void remove_and_end(int signal) {
    remove_unfinished_output();
    // Ended by the signal's own default action, as if it had not been caught.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

/// The ending signals, to block or to catch.
sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kEndingSignals) {
        sigaddset(&set, s);
    }
    return set;
}

/// Catches each ending signal that is not ignored (as nohup and background
/// jobs have them), to remove the new file before the process ends.
void catch_ending_signals() {
    for (const int s : kEndingSignals) {
        struct sigaction was {};
        if (sigaction(s, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction act {};
        act.sa_handler = remove_and_end;
        act.sa_mask = ending_signals();
        sigaction(s, &act, nullptr);
    }
}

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
    if (std::strcmp(name, "-") == 0) {
        toStdout_ = true;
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
    return open_beside(exists ? &named : nullptr, input, why);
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
    return fd_ = fd;
}

int OutputFile::open_beside(const struct stat* existing, int input, const char*& why) {
    why = nullptr;
    mode_t mode = 0;
    if (existing != nullptr) {
        // Held open for its lock; its identity is the one opened.
        locked_ = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        struct stat out = *existing;
        if (locked_ >= 0 && fstat(locked_, &out) != 0) {
            out = *existing;
        }
        why = refusal(out, input, locked_);
        // A file its owner made read-only stays so, as when it was written
        // in place.
        if (why == nullptr && access(target_.c_str(), W_OK) != 0) {
            why = std::strerror(errno);
        }
        mode = out.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (why == nullptr && !make_fresh(mode)) {
        why = std::strerror(errno);
    }
    if (why != nullptr) {
        const char* const reason = why;
        discard();
        why = reason;
        return -1;
    }
    return fd_;
}

bool OutputFile::make_fresh(mode_t mode) {
    fresh_ = folder_of(target_) + "/.folio-check-XXXXXX";
    // No signal may come between making the new file and noting it.
    const sigset_t ending = ending_signals();
    sigset_t was;
    catch_ending_signals();
    sigprocmask(SIG_BLOCK, &ending, &was);
    fd_ = mkostemp(fresh_.data(), O_CLOEXEC);
    const int made = errno;
    if (fd_ >= 0) {
        unfinished.store(fresh_.c_str());
    } else {
        fresh_.clear();  // the name may be another's file, never to be removed
    }
    sigprocmask(SIG_SETMASK, &was, nullptr);
    errno = made;
    return fd_ >= 0 && fchmod(fd_, mode) == 0;
}

bool OutputFile::commit() {
    if (toStdout_ || fd_ < 0) {
        return true;
    }
    // Closing may be where the last bytes fail to reach the disk.
    bool done = close(fd_) == 0;
    fd_ = -1;
    if (done && !fresh_.empty()) {
        done = rename(fresh_.c_str(), target_.c_str()) == 0;
        if (done) {
            unfinished.store(nullptr);
            fresh_.clear();
        }
    }
    const int why = errno;
    discard();
    errno = why;
    return done;
}

void OutputFile::discard() {
    if (fd_ >= 0 && !toStdout_) {
        close(fd_);
    }
    fd_ = -1;
    if (!fresh_.empty()) {
        unlink(fresh_.c_str());
        // The handler no longer looks at the name once it is no longer noted.
        unfinished.store(nullptr);
        fresh_.clear();
    }
    if (locked_ >= 0) {
        close(locked_);
        locked_ = -1;
    }
}

}  // namespace folio
