// The output of -o. A regular file is written through a new file in its
// folder, which is renamed over it only once the check has succeeded: a
// failed, refused or interrupted check leaves the file as it was, never
// emptied nor half written. Anything else (a pipe, a terminal, /dev/null) is
// written directly, since it cannot be replaced.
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
    /// holds until commit or discard). -1, with the reason in `why`, if it
    /// cannot be opened or is refused; nothing is changed then.
    int open(const char* name, int input, const char*& why);

    /// Puts what was written in place: renames the new file over the output,
    /// or closes the output written directly. False, with errno set, if that
    /// fails; a new file is removed then.
    bool commit();

    /// Removes the new file, if any; the output stays as it was.
    void discard();

  private:
    /// Opens an output that is written in place, as a device is.
    int open_directly(const char* name, int input, const char*& why);
    /// Opens the new file beside the regular or missing file `target_`.
    int open_beside(const struct stat* existing, int input, const char*& why);
    /// Makes the new file beside `target_`, with `mode`, and notes it for the
    /// signal handler. False, with errno set, if that fails.
    bool make_fresh(mode_t mode);

    int fd_ = -1;      ///< the descriptor written
    int locked_ = -1;  ///< the existing output, held open for its lock
    bool toStdout_ = false;
    std::string target_;  ///< the file the new file replaces, links followed
    std::string fresh_;   ///< the new file, while it is not in place
};

/// Removes the new file of an output not yet in place; safe in a signal
/// handler, for a process that ends without returning.
void remove_unfinished_output();

}  // namespace folio
