// Opening the files of a run: the input, and the output beside it, which is
// emptied only once it is known to be none of the files the call must keep.
// Files are told apart by their identity (device and inode), taken from the
// open descriptors, so that no link and no rename in between can fool the
// checks. Everything here deals in descriptors and plain values.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <vector>

namespace folio {

/// Opens /dev/null read-only onto each of descriptors 0, 1 and 2 that is
/// closed, so that no file the program opens takes their place; a write to a
/// lost standard output still fails and is reported. Ends the process with
/// status 1 if /dev/null cannot be opened in place of a closed one. Returns
/// the descriptors that were closed, bit 1 << fd for each.
unsigned guard_standard_descriptors();

/// Opens `name` for writing without emptying it, since it may turn out to be
/// a file to keep, and takes its identity into `file`; -1, with errno set, if
/// it cannot be opened or looked at.
int open_unemptied(const char* name, struct stat& file);

/// Empties an output that open_unemptied opened: only a regular file, since
/// the output may be a device, and only one that holds bytes, since
/// truncating a new file costs the file system work. False, with errno set,
/// if that fails.
bool empty_opened(int fd, const struct stat& file);

/// Takes an exclusive lock on an output that open_unemptied opened, held
/// until the descriptor is closed, so that two runs never write one file at
/// once. Only a regular file is locked, since a device such as /dev/null may
/// be every run's output; where the file system cannot lock, the run goes on
/// without. False if another run holds the lock.
bool lock_opened(int fd, const struct stat& file);

/// Whether descriptor `fd` is open on `file` and `file` is a regular file:
/// an output that is the file standard output or standard error already
/// writes to would be overwritten by them, or overwrite what they wrote. A
/// device such as /dev/null may be both.
bool is_regular_file_on(int fd, const struct stat& file);

/// The identities of one call's inputs, taken once before the first run, and
/// of the outputs the call has written so far.
class CallFiles {
  public:
    /// The record of no call: its runs are checked against their own input
    /// and the standard streams only.
    CallFiles() { note_standard_streams(); }
    /// The record of a call that converts `names`, in that order.
    CallFiles(const char* const* names, int count);

    enum class Failure { kNone, kInput, kOutput };
    /// The descriptors of a run, both open, or the one that failed and none.
    struct Opened {
        int input = -1;
        int output = -1;
        Failure failure = Failure::kNone;
        long long inputSize = -1;  ///< the input's size if it is a regular file
    };

    /// Opens the input of run `index` (the call's name at `index`) and its
    /// output, and empties the output, unless it is the input itself, the
    /// file of standard output or standard error, a file named as an input
    /// later in the call (at the start and still when the output is
    /// opened), or a file the call has written from another input.
    /// A folder is not an input. The output is locked before it is emptied,
    /// and refused if another run holds its lock. On failure nothing is
    /// left open and the output is unchanged. Allocates nothing.
    Opened open_run(int index, const char* inputName, const char* outputName);

  private:
    /// What tells files apart: the device and the inode.
    struct Identity {
        dev_t dev = 0;
        ino_t ino = 0;
        bool operator==(const Identity& other) const {
            return dev == other.dev && ino == other.ino;
        }
    };
    /// A file named as an input, and the last index it is named at.
    struct Input {
        Identity file;
        int last = -1;
        bool used = false;
    };
    /// A file the call has written, and the input it was written from.
    struct Output {
        Identity file;
        Identity from;
        bool used = false;
    };

    /// Whether a name of the call after `index` leads to `file` now. An
    /// output that has the identity a later input had at the start may be a
    /// new file that took it over: that input replaced by rename, its old
    /// file gone.
    bool named_later_now(int index, const Identity& file) const;
    /// Takes the files of standard output and standard error, once for the
    /// call: the file a descriptor is open on does not change, and a call of
    /// many small files would pay two more system calls for each.
    void note_standard_streams();
    /// Whether `file`, a regular file, is that of standard output or error.
    bool is_standard_stream(const Identity& file) const {
        return (standard_[0].regular && standard_[0].file == file) ||
               (standard_[1].regular && standard_[1].file == file);
    }

    /// The slot of `file` in `table`, or the free slot where it belongs.
    /// Tables are sized up front, never full, and never empty when searched.
    template <typename Slot>
    static Slot& slot_of(std::vector<Slot>& table, const Identity& file);

    /// Standard output and standard error, where each is a regular file.
    struct Stream {
        Identity file;
        bool regular = false;
    };
    Stream standard_[2];
    const char* const* names_ = nullptr;  ///< the call's names, which outlive it
    int count_ = 0;
    std::vector<Input> inputs_;
    std::vector<Output> outputs_;
};

}  // namespace folio
