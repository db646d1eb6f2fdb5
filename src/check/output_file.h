// The output of -o. A regular file is written through a new file, which
// takes its place only once the check has succeeded: a failed, refused or
// interrupted check leaves the file as it was, never emptied nor half
// written. The new file is made without a name where the system can, so
// that no ending of the process leaves it behind, and is renamed over the
// file, keeping the file's owner, group, mode and extended attributes. Where
// no rename can replace the file (its folder is not writable, a sticky
// folder keeps it from this user, it is a mount point), the new file is
// made in the temporary folder and copied into the file in place at the
// end. Anything else (a pipe, a terminal, /dev/null) is written directly,
// since it cannot be replaced.
#pragma once

#include <sys/stat.h>

#include <string>

namespace folio {

class OutputFile {
  public:
    OutputFile() = default;
    /// Removes a new file that was not put in place.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Opens the output `name` ("-" for standard output) of the check of the
    /// input open on `input`, and returns the descriptor to write. It is
    /// refused if it is the input, the file of standard output or standard
    /// error, or a file another run holds the lock of (a lock this run then
    /// holds, and on its new file too, until commit or discard). -1, with
    /// the reason in `why`, if it cannot be opened or is refused; nothing is
    /// changed then.
    int open(const char* name, int input, const char*& why);

    /// What a failure of open() is about: the output, or the
    /// folder that the new file could not be made in.
    const char* blamed() const { return blamed_.c_str(); }

    /// Puts what was written in place: gives the new file the output's
    /// name, copies it into the output, or closes the output written
    /// directly. False, with the reason in `why`, if that fails; a new file
    /// is removed then. An output that did not exist and that another run
    /// made meanwhile is kept as that run made it.
    bool commit(const char*& why);

    /// Removes the new file, if any; the output stays as it was.
    void discard();

  private:
    /// How the text reaches the output.
    enum class Way { kNone, kStdout, kDirect, kRename, kInPlace };

    /// Opens an output that is written in place, as a device is.
    int open_directly(const char* name, int input, const char*& why);
    /// Opens the new file that replaces the regular file `target_`, which
    /// `existing` describes.
    int open_existing(const struct stat& existing, int input, const char*& why);
    /// Opens the new file that becomes `target_`, which does not exist.
    int open_missing(const char*& why);
    /// Makes the new file in `folder`, with `mode`, locked; without a name
    /// where the system can make one so (and, if `toBeLinked`, give it one
    /// later). False, with errno set, if that fails.
    bool make_new(const std::string& folder, mode_t mode, bool toBeLinked);
    /// Gives the new file `target_`'s name.
    bool rename_new(const char*& why);
    /// Copies the new file into `target_`, in place.
    bool copy_new();

    Way way_ = Way::kNone;
    int fd_ = -1;           ///< the descriptor written
    int locked_ = -1;       ///< the existing output, held open for its lock
    int inPlace_ = -1;      ///< the existing output, open to copy the text into
    bool existed_ = false;  ///< the output existed when it was opened
    struct stat old_ {};    ///< what it is
    bool unnamed_ = false;  ///< the new file has no name until it is put in place
    std::string target_;    ///< the file the new file replaces, links followed
    std::string named_;     ///< the new file's name while it has one, not in place
    std::string blamed_;    ///< what a failure is about
};

/// Removes the new file of an output not yet in place, where it has a name;
/// safe in a signal handler, for a process that ends without returning.
void remove_unfinished_output();

}  // namespace folio
