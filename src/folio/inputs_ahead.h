// The small inputs of a call of many files, read and converted ahead into
// memory on worker threads, while the main thread opens, writes and reports
// the files one by one in the order of the command line. A worker touches no
// output and prints nothing: whatever it cannot do, the file's turn does the
// one-file way, as if the worker had never looked at it.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "convert/converter.h"
#include "files/files.h"

namespace folio {

/// The largest input that is read ahead; a larger one is converted at its
/// turn, so that memory stays bounded whatever the files' sizes.
constexpr long long kAheadInputLimit = 64 * 1024;

/// The options of every run of folio, with `observer` told of its findings.
ConvertOptions folio_run_options(bool pageLengths, FindingObserver* observer);

/// Opens the call's name at `index`, `name`, to read it ahead: a descriptor
/// on the file that the name led to before the first run, if that is a
/// regular file of 1 to kAheadInputLimit bytes and not the file of standard
/// output or error, with what fstat() says of it in `opened`;
/// otherwise -1, and the input is read at its turn.
int open_to_read_ahead(const CallFiles& call, int index, const char* name, struct stat& opened);

/// What a worker made of one input: the converted bytes, how the run ended,
/// and the warnings of lines without linefeed that it told of, in order.
struct ConvertedAhead {
    struct stat opened;  ///< what fstat() said of the input, which is closed
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    RunResult run;
    const int64_t* warnings = nullptr;  ///< each warning's line, as the run counts lines
    int warningCount = 0;
};

/// The workers and the fixed buffers they fill, all made before the first
/// run. A worker reads an input only if the descriptor it opens is on the
/// file that the name led to before the first run, a regular file of 1 to
/// kAheadInputLimit bytes, and not the file of standard output or
/// error: any file that a run of the call writes is then either refused as
/// that run's output or written only after the input's turn, so the bytes
/// read ahead are those the one-file way would read at the turn.
class InputsAhead {
  public:
    /// Starts the workers for the call's `count` names, whose identities
    /// `call` has yet to take: take_identities() then takes them, the
    /// workers with it. Null where there is nothing to gain (a single name, a
    /// single processor, builds with FOLIO_ONE_THREAD) or where a thread or
    /// its memory cannot be had: the call then goes one by one.
    static std::unique_ptr<InputsAhead> start(CallFiles& call, const char* const* names, int count,
                                              bool pageLengths);
    ~InputsAhead();
    InputsAhead(const InputsAhead&) = delete;
    InputsAhead& operator=(const InputsAhead&) = delete;

    /// The input of run `index` converted ahead, once the worker is done with
    /// it; null if it was not, and the run goes the one-file way. Runs are
    /// taken in order, each once: taking one releases the result of the one
    /// before, and a name that no worker has reached yet is left to the
    /// caller.
    const ConvertedAhead* take(int index);

    /// Takes the identities of the call's names with the workers, a range
    /// at a time each, and returns once all are taken; before the first run.
    /// A look at each name is a tenth of a call of small files.
    void take_identities();

    /// Stops the workers and waits for them: after it returns, nothing more
    /// is opened or read. Called before any fatal error.
    void stop();

  private:
    /// The place of one run read ahead: the main thread works a few runs
    /// behind the workers, each run in the slot of its index.
    struct Slot {
        /// The run the worker is through with, which the slot holds; set
        /// last, after everything below.
        std::atomic<int> ready{-1};
        bool converted = false;  ///< and `result` holds it
        ConvertedAhead result;
        unsigned char* bytes = nullptr;  ///< where the worker writes result.bytes
        int64_t* warnings = nullptr;     ///< and result.warnings
    };
    static constexpr int kSlots = 32;
    /// An idle worker is woken once this many slots are free, not for each
    /// one: waking a thread costs more than converting a small file.
    static constexpr int kWakeBatch = kSlots / 2;
    /// One worker keeps up with the main thread on small files, whose
    /// outputs cost the main thread far more to make than the inputs cost to
    /// read and convert; a second helps with inputs of tens of kilobytes. More
    /// only wait for the main thread and for each other.
    static constexpr int kMaxWorkers = 2;
    /// A run that warns of more lines than this goes the one-file way.
    static constexpr int kMaxWarnings = 64;
    /// The names whose identities a thread takes at a time.
    static constexpr int kIdentityRange = 256;

    InputsAhead(CallFiles& call, const char* const* names, int count, bool pageLengths);
    void launch(int workers);
    void work(Converter& converter);
    /// Takes ranges of identities until none is left, then waits until all
    /// are taken; under the lock.
    void take_identity_ranges(std::unique_lock<std::mutex>& lock);
    /// Wakes every worker that waits for a slot; under the lock.
    void wake_idle() {
        if (idle_ > 0) {
            idle_ = 0;
            work_.notify_all();
        }
    }
    /// Wakes one worker that waits for a slot, if one does.
    void wake_one();
    /// The slow way of take(): under the lock.
    const ConvertedAhead* wait_for(std::unique_lock<std::mutex>& lock, int index, Slot& slot);
    bool convert_into(Converter& converter, int index, Slot& slot);

    CallFiles& call_;  ///< read only, but for the identities of its names
    const char* const* names_;
    const int count_;
    const bool pageLengths_;
    std::unique_ptr<unsigned char[]> bytes_;              ///< each slot's converted bytes
    std::unique_ptr<int64_t[]> warningLines_;             ///< each slot's warnings
    std::vector<std::unique_ptr<Converter>> converters_;  ///< one a worker
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable work_;   ///< a slot came free, or the workers are to stop
    std::condition_variable ready_;  ///< the run the main thread waits for is done
    Slot slots_[kSlots];             ///< run i in slot i % kSlots
    // The main thread takes a run that is ready without the lock, so what it
    // reads there is atomic; each is written under the lock but turn_, which
    // the main thread alone writes.
    std::atomic<int> next_{0};          ///< the next run to claim
    std::atomic<int> turn_{0};          ///< the run the main thread is at
    std::atomic<int> idle_{0};          ///< workers waiting for a slot and not yet woken
    std::atomic<bool> waiting_{false};  ///< the main thread waits for run turn_
    // Guarded by mutex_.
    int identityNext_ = 0;  ///< the first name whose identity no one takes yet
    int identityDone_ = 0;  ///< the names whose identities are taken
    bool stop_ = false;
};

}  // namespace folio
