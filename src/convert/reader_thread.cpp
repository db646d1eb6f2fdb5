#include "convert/reader_thread.h"

#include "convert/worker_threads.h"

namespace folio {

ReaderThread::ReaderThread() : buffer_(new ReadAheadBuffer[1]) {
    start_worker(thread_, &ReaderThread::read_asked, this);
}

ReaderThread::~ReaderThread() { stop_worker(thread_, mutex_, work_, stop_); }

void ReaderThread::begin(ByteSource& source) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        source_ = &source;
        asked_ = buffer_[0];
        ready_ = false;
    }
    work_.notify_one();
}

ReaderThread::Piece ReaderThread::take() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return ready_; });
    ready_ = false;
    return piece_;
}

void ReaderThread::read_into(unsigned char* buffer) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        asked_ = buffer;
    }
    work_.notify_one();
}

void ReaderThread::stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return asked_ == nullptr; });
    ready_ = false;
    source_ = nullptr;
}

void ReaderThread::read_asked() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return asked_ != nullptr || stop_; });
        if (stop_) {
            return;
        }
        unsigned char* const to = asked_;
        ByteSource* const source = source_;
        lock.unlock();
        const ByteSource::Got got = source->read(to + kCarryRoom, static_cast<size_t>(kReadAhead));
        lock.lock();
        piece_ = Piece{to, got};
        asked_ = nullptr;
        ready_ = true;
        done_.notify_one();
    }
}

}  // namespace folio
