// The thread that writes a run's output while the run converts what comes
// next: full buffers are handed to it in their order and come back once
// written, or dropped after a write failed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "convert/byte_io.h"
#include "convert/layout_limits.h"

namespace folio {

/// The output buffers that take turns, and the thread that writes them. All
/// are made once, with the converter, so that nothing is allocated while
/// converting. Only the converter's thread calls its members; the writer
/// thread shares with it only what is changed under the mutex. With
/// `spins`, once a run streams, each thread spins a while before it sleeps
/// to wait for the other, looking at the counts of queued and free buffers
/// without the mutex, so that neither has to wake it.
class WriterThread {
  public:
    /// Starts the thread; where it cannot be started, started() is false
    /// and the converter writes in its own thread.
    explicit WriterThread(bool spins);
    ~WriterThread();
    WriterThread(const WriterThread&) = delete;
    WriterThread& operator=(const WriterThread&) = delete;

    bool started() const { return thread_.joinable(); }

    /// Begins a run that writes into `sink`: the buffer to fill first. The
    /// writer is idle between runs.
    unsigned char* begin(ByteSink& sink);

    /// What a hand-over gives back: the buffer to fill next, and whether a
    /// write has failed so far.
    struct Next {
        unsigned char* buffer;
        bool failed;
    };
    /// Queues the first `size` bytes of `buffer`, which failing names the
    /// error at line `mark`, and takes a buffer to fill, waiting for one.
    Next hand_over(unsigned char* buffer, size_t size, int64_t mark);

    /// Writes the run's last `size` bytes of `buffer`, named by `mark`, and
    /// waits until every buffer is written or dropped; false if a write
    /// failed. Where nothing is queued the bytes are written here, sparing
    /// the run of a small file the hand-over.
    bool finish(unsigned char* buffer, size_t size, int64_t mark);

    /// Waits until every buffer handed over is written or dropped; false if
    /// a write failed.
    bool wait_idle();

    /// Takes back the buffer of a run that ended without finish(), once
    /// every buffer handed over is written or dropped.
    void give_back(unsigned char* buffer);

    /// The mark of the first buffer that failed to be written; only after a
    /// hand-over or a wait that said so.
    int64_t failed_mark();
    /// Whether a buffer failed to be written before the run's last one;
    /// only after finish().
    bool failed_before_last();

  private:
    /// Buffers in turn: one filled, one written, one spare.
    static constexpr int kBuffers = 3;
    struct Queued {
        unsigned char* buffer;
        size_t size;
        int64_t mark;
        bool last;
    };

    void write_queued();
    bool idle() const { return queued_ == 0 && !writing_; }
    /// Whether the run streams, so that both threads spin before they sleep.
    bool streaming() const;

    std::unique_ptr<OutputBuffer[]> buffers_;
    const bool spins_;
    std::mutex mutex_;
    std::condition_variable work_;  ///< a buffer was queued, or the thread is to stop
    std::condition_variable done_;  ///< a buffer came back
    // Changed under mutex_; the atomics are looked at without it by a thread
    // that spins.
    Queued queue_[kBuffers] = {};
    int first_ = 0;               ///< the oldest queued buffer
    std::atomic<int> queued_{0};  ///< buffers waiting to be written
    bool writing_ = false;
    unsigned char* free_[kBuffers] = {};
    std::atomic<int> freeCount_{0};
    int handOvers_ = 0;  ///< the run's buffers queued so far; 0 again once its last is
    ByteSink* sink_ = nullptr;
    bool failed_ = false;
    int64_t failedMark_ = 0;
    bool failedLast_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;  ///< last, so that it starts with everything above made
};

}  // namespace folio
