// The thread that reads a run's input ahead: the next piece while the run
// splits the one before, into two read-ahead buffers that take turns.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "convert/byte_io.h"
#include "convert/layout_limits.h"

namespace folio {

/// A read-ahead buffer of its own, and the thread that reads pieces of the
/// input into it or into the run's buffer, in turn. Both are made once, with
/// the converter, so that nothing is allocated and no thread started while
/// converting. Only the converter's thread calls its members; the reader
/// thread shares with it only what is changed under the mutex, and touches
/// the source and a buffer only between the call that asks for a piece and
/// the one that takes it. With `spins`, once a run streams, each thread
/// spins a while before it sleeps to wait for the other, looking at the
/// piece asked for and the piece read without the mutex, so that neither
/// has to wake it.
class ReaderThread {
  public:
    /// Starts the thread; where it cannot be started, started() is false
    /// and the run reads in its own thread.
    explicit ReaderThread(bool spins);
    ~ReaderThread();
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

    bool started() const { return thread_.joinable(); }

    /// Begins reading `source` ahead: its next piece, into the reader's own
    /// buffer. The reader is idle between runs.
    void begin(ByteSource& source);

    /// A piece read: the buffer that holds it, at kCarryRoom, and what the
    /// read gave.
    struct Piece {
        unsigned char* buffer;
        ByteSource::Got got;
    };
    /// Waits for the piece asked for and gives it.
    Piece take();

    /// Reads the source's next piece into `buffer`, which the run is done
    /// with.
    void read_into(unsigned char* buffer);

    /// Waits until the piece asked for, if any, is read, and drops it: the
    /// end of a run that stops before its input.
    void stop();

  private:
    void read_asked();
    /// Whether the run streams, so that both threads spin before they sleep.
    bool streaming() const;

    std::unique_ptr<ReadAheadBuffer[]> buffer_;  ///< one, the reader's own
    const bool spins_;
    std::mutex mutex_;
    std::condition_variable work_;  ///< a piece was asked for, or the thread is to stop
    std::condition_variable done_;  ///< the piece asked for is read
    // Changed under mutex_; the atomics are looked at without it by a thread
    // that spins.
    ByteSource* source_ = nullptr;
    /// The buffer a piece is read into, until it is read.
    std::atomic<unsigned char*> asked_{nullptr};
    std::atomic<bool> ready_{false};  ///< a piece is read and not yet taken
    int asks_ = 0;                    ///< the pieces the run has asked for; 0 once it stops
    Piece piece_ = {};
    std::atomic<bool> stop_{false};
    std::thread thread_;  ///< last, so that it starts with everything above made
};

}  // namespace folio
