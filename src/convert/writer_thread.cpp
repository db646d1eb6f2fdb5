/*
 * Passes three fixed buffers between a converting thread and a writing one: from the free stack to
 * the caller, into a ring queue, through the sink and back. A run calls begin, then hand_over for
 * each full buffer, then finish, or give_back if it is abandoned; either ending returns the
 * caller's last buffer for the next begin. The mutex guards the shared state but is released
 * during writes, and a failure stays recorded until the next begin.
 */
#include "convert/writer_thread.h"

#include "convert/worker_threads.h"

namespace folio {

WriterThread::WriterThread(bool spins) : buffers_(new OutputBuffer[kBuffers]), spins_(spins) {
    for (int i = 0; i < kBuffers; ++i) {
        free_[freeCount_++] = buffers_[i];
    }
    start_worker(thread_, &WriterThread::write_queued, this);
}

WriterThread::~WriterThread() { stop_worker(thread_, mutex_, work_, stop_); }

// The ninth hand-over is the first that counts as streaming. The converting thread may read
// handOvers_ without the mutex because it alone changes it; the writer reads it with the mutex
// held.
bool WriterThread::streaming() const { return spins_ && handOvers_ > kHandOversBeforeSpinning; }

unsigned char* WriterThread::begin(ByteSink& sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = &sink;
    failed_ = false;
    failedMark_ = 0;
    failedLast_ = false;
    handOvers_ = 0;
    return free_[--freeCount_];
}

WriterThread::Next WriterThread::hand_over(unsigned char* buffer, size_t size, int64_t mark) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The ring cannot overflow, as it has a slot for each buffer: with first_ 2 and one queued,
    // the new entry goes to slot 0.
    queue_[(first_ + queued_) % kBuffers] = Queued{buffer, size, mark, false};
    ++queued_;
    ++handOvers_;
    // Woken with the mutex free, so that the writer does not wait for it.
    lock.unlock();
    work_.notify_one();
    lock_when(lock, streaming(), [this] { return freeCount_.load(std::memory_order_acquire) > 0; });
    done_.wait(lock, [this] { return freeCount_ > 0; });
    return Next{free_[--freeCount_], failed_};
}

bool WriterThread::finish(unsigned char* buffer, size_t size, int64_t mark) {
    std::unique_lock<std::mutex> lock(mutex_);
    handOvers_ = 0;
    // After a failure the buffer goes through the queue instead, where it is dropped and the first
    // failure's mark is kept.
    if (idle() && !failed_) {
        // The thread waits for work and touches neither the sink nor the
        // buffer until it is handed some.
        lock.unlock();
        const bool written = sink_->write(buffer, size);
        lock.lock();
        if (!written) {
            failed_ = true;
            failedMark_ = mark;
            failedLast_ = true;
        }
        free_[freeCount_++] = buffer;
        return written;
    }
    queue_[(first_ + queued_) % kBuffers] = Queued{buffer, size, mark, true};
    ++queued_;
    work_.notify_one();
    done_.wait(lock, [this] { return idle(); });
    return !failed_;
}

bool WriterThread::wait_idle() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return idle(); });
    return !failed_;
}

void WriterThread::give_back(unsigned char* buffer) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return idle(); });
    free_[freeCount_++] = buffer;
    handOvers_ = 0;
}

int64_t WriterThread::failed_mark() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failedMark_;
}

bool WriterThread::failed_before_last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_ && !failedLast_;
}

void WriterThread::write_queued() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (streaming() && queued_ == 0 && !stop_) {
            // Released while spinning, since the converter needs the mutex to queue a buffer.
            lock.unlock();
            lock_when(lock, true, [this] {
                return queued_.load(std::memory_order_acquire) > 0 ||
                       stop_.load(std::memory_order_relaxed);
            });
        }
        work_.wait(lock, [this] { return queued_ > 0 || stop_; });
        // A stop takes effect only once the queue is empty, so buffers already queued are handled
        // first.
        if (queued_ == 0) {
            return;
        }
        const Queued next = queue_[first_];
        first_ = (first_ + 1) % kBuffers;
        --queued_;
        // Set under the same lock that lowers queued_, or idle() would hold while this buffer is
        // still being written.
        writing_ = true;
        // After a failed write the buffers that follow are dropped, so the
        // file ends where the one thread would have stopped writing.
        const bool drop = failed_;
        ByteSink* const sink = sink_;
        lock.unlock();
        const bool written = drop || sink->write(next.buffer, next.size);
        lock.lock();
        if (!written) {
            failed_ = true;
            failedMark_ = next.mark;
            failedLast_ = next.last;
        }
        writing_ = false;
        free_[freeCount_++] = next.buffer;
        done_.notify_one();
    }
}

}  // namespace folio
