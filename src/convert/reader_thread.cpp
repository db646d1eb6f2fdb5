/*
 * Runs a loop on a second thread that does one source read at a time for the converter's thread. A
 * request is a non-null asked_, signalled on work_; the answer is piece_ with ready_ set,
 * signalled on done_. After begin(), take() and read_into() alternate, since a second read would
 * overwrite an untaken piece_.
 */
#include "convert/reader_thread.h"

#include "convert/worker_threads.h"

namespace folio {

ReaderThread::ReaderThread(bool spins) : buffer_(new ReadAheadBuffer[1]), spins_(spins) {
    start_worker(thread_, &ReaderThread::read_asked, this);
}

ReaderThread::~ReaderThread() { stop_worker(thread_, mutex_, work_, stop_); }

// The converter's thread may call this without the mutex because it alone writes asks_; the reader
// thread calls it with the mutex held.
bool ReaderThread::streaming() const { return spins_ && asks_ > kHandOversBeforeSpinning; }

void ReaderThread::begin(ByteSource& source) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        source_ = &source;
        asked_ = buffer_[0];
        ready_ = false;
        asks_ = 1;
    }
    work_.notify_one();
}

ReaderThread::Piece ReaderThread::take() {
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    lock_when(lock, streaming(), [this] { return ready_.load(std::memory_order_acquire); });
    // Tests ready_ under the mutex, so a piece finished before this wait is not missed.
    done_.wait(lock, [this] { return ready_.load(); });
    ready_ = false;
    return piece_;
}

void ReaderThread::read_into(unsigned char* buffer) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        asked_ = buffer;
        ++asks_;
    }
    work_.notify_one();
}

void ReaderThread::stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    // asked_ turns null only after the read is over, so from here the reader no longer uses the
    // source.
    done_.wait(lock, [this] { return asked_.load() == nullptr; });
    ready_ = false;
    source_ = nullptr;
    asks_ = 0;
}

void ReaderThread::read_asked() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Whether the last piece filled its buffer: after one that did not, the
    // input has ended and no piece is asked for soon.
    bool filled = false;
    for (;;) {
        if (streaming() && filled && asked_.load() == nullptr && !stop_) {
            lock.unlock();
            lock_when(lock, true, [this] {
                return asked_.load(std::memory_order_acquire) != nullptr ||
                       stop_.load(std::memory_order_relaxed);
            });
        }
        work_.wait(lock, [this] { return asked_.load() != nullptr || stop_; });
        if (stop_) {
            return;
        }
        unsigned char* const to = asked_;
        ByteSource* const source = source_;
        // The read can block, so it runs unlocked; asked_ stays non-null meanwhile, which keeps
        // stop() waiting.
        lock.unlock();
        const ByteSource::Got got = source->read(to + kCarryRoom, static_cast<size_t>(kReadAhead));
        lock.lock();
        filled = got.size == static_cast<size_t>(kReadAhead);
        piece_ = Piece{to, got};
        asked_ = nullptr;
        ready_ = true;
        done_.notify_one();
    }
}

}  // namespace folio
