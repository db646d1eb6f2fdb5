/*
 * Opens a run's input and output and decides whether the output may be overwritten. The
 * constructor records which file each input name leads to, in a hash table keyed by device and
 * inode; open_run looks the opened output up there and among the outputs already written, and only
 * then locks, empties and records it. Opening comes before emptying because the identity is read
 * from the descriptor and a refused file must keep its bytes.
 */
#include "files/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace folio {

unsigned guard_standard_descriptors() {
    unsigned closed = 0;
    // Descriptors below fd are open, so /dev/null is opened as fd itself.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            if (open("/dev/null", O_RDONLY) != fd) {
                std::_Exit(1);
            }
            closed |= 1u << fd;
        }
    }
    return closed;
}

int open_unemptied(const char* name, struct stat& file) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0 && fstat(fd, &file) != 0) {
        // close may change errno, and the caller is to see why fstat failed.
        const int why = errno;
        close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

bool empty_opened(int fd, const struct stat& file) {
    return !S_ISREG(file.st_mode) || file.st_size == 0 || ftruncate(fd, 0) == 0;
}

bool lock_opened(int fd, const struct stat& file) {
    if (!S_ISREG(file.st_mode)) {
        return true;
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // An interrupted call is tried again. EWOULDBLOCK means that the lock is held elsewhere;
        // any other error lets the run go on unlocked.
        if (errno != EINTR) {
            return errno != EWOULDBLOCK;
        }
    }
    return true;
}

bool is_regular_file_on(int fd, const struct stat& file) {
    struct stat st;
    return S_ISREG(file.st_mode) && fstat(fd, &st) == 0 && st.st_dev == file.st_dev &&
           st.st_ino == file.st_ino;
}

void CallFiles::note_standard_streams() {
    const int fds[2] = {STDOUT_FILENO, STDERR_FILENO};
    for (int i = 0; i < 2; ++i) {
        struct stat st;
        if (fstat(fds[i], &st) == 0 && S_ISREG(st.st_mode)) {
            standard_[i] = Stream{Identity{st.st_dev, st.st_ino}, true};
        }
    }
}

CallFiles::CallFiles(const char* const* names, int count)
    : names_(names), count_(count > 0 ? count : 0) {
    note_standard_streams();
    if (count_ == 0) {
        return;
    }
    // At most three quarters full, with the outputs of every run.
    size_t size = 1;
    // A power of two lets slot_of mask instead of divide, and the spare slots end its probing: 6
    // names ask for 6 + 2 + 1 = 9 and get 16.
    while (size < static_cast<size_t>(count_) + static_cast<size_t>(count_) / 3 + 1) {
        size *= 2;
    }
    inputs_.resize(size);
    outputs_.resize(size);
    for (int i = 0; i < count_; ++i) {
        struct stat st;
        if (stat(names[i], &st) == 0) {
            const Identity file{st.st_dev, st.st_ino};
            // A file named again overwrites its slot, so its last index is the highest: for the
            // names a, b, a it is 2.
            slot_of(inputs_, file) = Input{file, i, true};
        }
    }
}

template <typename Slot>
Slot& CallFiles::slot_of(std::vector<Slot>& table, const Identity& file) {
    uint64_t h =
        static_cast<uint64_t>(file.ino) * 0x9E3779B97F4A7C15u ^ static_cast<uint64_t>(file.dev);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    h ^= h >> 32;
    const size_t mask = table.size() - 1;
    size_t at = static_cast<size_t>(h) & mask;
    // Entries are not removed, so the first free slot on the way proves that the file is not in
    // the table.
    while (table[at].used && !(table[at].file == file)) {
        at = (at + 1) & mask;
    }
    return table[at];
}

bool CallFiles::named_later_now(int index, const Identity& file) const {
    for (int i = index + 1; i < count_; ++i) {
        struct stat st;
        if (stat(names_[i], &st) == 0 && Identity{st.st_dev, st.st_ino} == file) {
            return true;
        }
    }
    return false;
}

namespace {

/// Closes what a run opened and says what failed.
CallFiles::Opened failed(CallFiles::Opened run, CallFiles::Failure failure) {
    if (run.input >= 0) {
        close(run.input);
    }
    if (run.output >= 0) {
        close(run.output);
    }
    return CallFiles::Opened{-1, -1, failure};
}

}  // namespace

CallFiles::Opened CallFiles::open_run(int index, const char* inputName, const char* outputName) {
    Opened run;
    struct stat in;
    run.input = open(inputName, O_RDONLY | O_CLOEXEC);
    if (run.input < 0 || fstat(run.input, &in) != 0 || S_ISDIR(in.st_mode)) {
        return failed(run, Failure::kInput);
    }
    struct stat out;
    run.output = open_unemptied(outputName, out);
    if (run.output < 0) {
        return failed(run, Failure::kOutput);
    }
    const Identity input{in.st_dev, in.st_ino};
    const Identity output{out.st_dev, out.st_ino};
    const bool inCall = index >= 0 && index < count_;
    const Input* named = inCall ? &slot_of(inputs_, output) : nullptr;
    Output* written = inCall ? &slot_of(outputs_, output) : nullptr;
    // An input last named before this run does not block the output. For a later one the recorded
    // identity is compared first, so names are looked up again only on a match. Writing an output
    // again from the same input is allowed.
    const bool keep = output == input ||
                      (named != nullptr && named->used && named->last > index &&
                       named_later_now(index, output)) ||
                      (written != nullptr && written->used && !(written->from == input)) ||
                      (S_ISREG(out.st_mode) && is_standard_stream(output));
    // The lock must come before the emptying, which could otherwise cut a file that another run is
    // writing.
    if (keep || !lock_opened(run.output, out) || !empty_opened(run.output, out)) {
        return failed(run, Failure::kOutput);
    }
    // Recorded only now, so a refused output leaves no entry; the pointer still holds because the
    // tables keep their size after construction.
    if (written != nullptr) {
        *written = Output{output, input, true};
    }
    if (S_ISREG(in.st_mode)) {
        run.inputSize = static_cast<long long>(in.st_size);
    }
    return run;
}

}  // namespace folio
