// The small inputs of a call of many files, read and converted ahead into
// memory on worker threads, while the main thread opens, writes and reports
// the files one by one in the order of the command line. A worker touches no
// output and prints nothing: whatever it cannot do, the file's turn does the
// one-file way, as if the worker had never looked at it.
#pragma once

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
constexpr long long kReadAheadLimit = 64 * 1024;

/// The options of every run of folio, with `observer` told of its findings.
ConvertOptions folio_run_options(bool pageLengths, FindingObserver* observer);

/// What a worker made of one input: the converted bytes, how the run ended,
/// and the warnings of lines without linefeed that it told of, in order.
struct ConvertedAhead {
    CallFiles::Identity file;  ///< the file that was read
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    RunResult run;
    const int64_t* warnings = nullptr;  ///< each warning's line, as the run counts lines
    int warningCount = 0;
};

/// The workers and the fixed buffers they fill, all made before the first
/// run. A worker reads an input only if the descriptor it opens is on the
/// file that the name led to before the first run, a regular file of at
/// most kReadAheadLimit bytes, and not the file of standard output or
/// error: any file that a run of the call writes is then either refused as
/// that run's output or written only after the input's turn, and the bytes
/// read are those the one-file way would read at the turn.
class ReadAhead {
  public:
    /// Starts the workers for the call's `count` names, which `call` took
    /// the identities of. Null where there is nothing to gain (a single
    /// name, a single processor, builds with FOLIO_ONE_THREAD) or where a
    /// thread or its memory cannot be had: the call then goes one by one.
    static std::unique_ptr<ReadAhead> start(const CallFiles& call, const char* const* names,
                                            int count, bool pageLengths);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    /// The input of run `index` converted ahead, once the worker is done with
    /// it; null if it was not, and the run goes the one-file way. Runs are
    /// taken in order, each once: taking one releases the result of the one
    /// before, and a name that no worker has reached yet is left to the
    /// caller.
    const ConvertedAhead* take(int index);

    /// Stops the workers and waits for them: after it returns, nothing more
    /// is opened or read. Called before any fatal error.
    void stop();

  private:
    /// The place of one run read ahead: the main thread works a few runs
    /// behind the workers, each run in the slot of its index.
    struct Slot {
        int index = -1;
        bool done = false;       ///< the worker is through with `index`
        bool converted = false;  ///< and `result` holds it
        ConvertedAhead result;
        unsigned char* bytes = nullptr;  ///< where the worker writes result.bytes
        int64_t* warnings = nullptr;     ///< and result.warnings
    };
    static constexpr int kSlots = 8;
    static constexpr int kMaxWorkers = 3;
    /// A run that warns of more lines than this goes the one-file way.
    static constexpr int kMaxWarnings = 64;

    ReadAhead(const CallFiles& call, const char* const* names, int count, bool pageLengths);
    void launch(int workers);
    void work(Converter& converter);
    bool convert_into(Converter& converter, int index, Slot& slot);

    const CallFiles& call_;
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
    // Guarded by mutex_.
    Slot slots_[kSlots];  ///< run i in slot i % kSlots
    int next_ = 0;        ///< the next run to claim
    int turn_ = 0;        ///< the run the main thread is at
    int idle_ = 0;        ///< workers waiting for a slot
    bool stop_ = false;
};

}  // namespace folio
