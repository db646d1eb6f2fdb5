#include "folio/inputs_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <new>
#include <system_error>

#include "folio/summary.h"

namespace folio {

namespace {

/// The converted bytes of a run read ahead must have gone out in one write
/// at the end of the run in the one-file way too, so that a write that fails
/// at the turn fails as it would have there: they fit in the output buffer
/// with the room an annotation asks for.
constexpr size_t kAheadOutput =
    128 * 1024 < kOutputBufferSize - kLongestNote ? 128 * 1024 : kOutputBufferSize - kLongestNote;

/// A fixed buffer; a write that does not fit fails, and the run with it.
class FixedSink : public ByteSink {
  public:
    explicit FixedSink(unsigned char* to) : to_(to) {}
    bool write(const unsigned char* bytes, size_t size) override {
        if (size > kAheadOutput - size_) {
            return false;
        }
        std::memcpy(to_ + size_, bytes, size);
        size_ += size;
        return true;
    }
    size_t size() const { return size_; }

  private:
    unsigned char* to_;
    size_t size_ = 0;
};

/// Keeps the line of every warning that folio prints, to print them at the
/// run's turn; counts those it has no room for.
class WarningRecord : public FindingObserver {
  public:
    WarningRecord(int64_t* lines, int capacity) : lines_(lines), capacity_(capacity) {}
    void on_finding(const Finding& finding) override {
        if (LinefeedWarnings::warns_of(finding)) {
            if (count_ < capacity_) {
                lines_[count_] = finding.runLine;
            }
            ++count_;
        }
    }
    int count() const { return count_; }
    bool overflowed() const { return count_ > capacity_; }

  private:
    int64_t* lines_;
    int capacity_;
    int count_ = 0;
};

/// The workers beside the main thread: one fewer than the processors, up to
/// `most`; one where their number is unknown, none on a single processor,
/// and none in builds with FOLIO_ONE_THREAD, which convert the files of a
/// call one by one.
int worker_count(int most) {
#if defined(FOLIO_ONE_THREAD)
    static_cast<void>(most);
    return 0;
#else
    const unsigned processors = std::thread::hardware_concurrency();
    if (processors == 0) {
        return 1;
    }
    const int others = static_cast<int>(processors) - 1;
    return others < most ? others : most;
#endif
}

}  // namespace

ConvertOptions folio_run_options(bool pageLengths, FindingObserver* observer) {
    ConvertOptions options;
    options.pageLengths = pageLengths;
    options.observer = observer;
    options.byteFindings = false;
    options.lineFindings = false;
    return options;
}

std::unique_ptr<InputsAhead> InputsAhead::start(CallFiles& call, const char* const* names,
                                                int count, bool pageLengths) {
    const int workers = worker_count(kMaxWorkers);
    if (count < 2 || workers < 1) {
        return nullptr;
    }
    // Memory the read-ahead cannot have is no fatal error, as the converter's
    // own would be: the call goes one by one.
    const std::new_handler handler = std::set_new_handler(nullptr);
    std::unique_ptr<InputsAhead> ahead;
    try {
        ahead.reset(new InputsAhead(call, names, count, pageLengths));
        ahead->launch(workers);
    } catch (const std::exception&) {
        ahead.reset();
    }
    std::set_new_handler(handler);
    return ahead;
}

InputsAhead::InputsAhead(CallFiles& call, const char* const* names, int count, bool pageLengths)
    : call_(call),
      names_(names),
      count_(count),
      pageLengths_(pageLengths),
      bytes_(new unsigned char[kSlots * kAheadOutput]),
      warningLines_(new int64_t[kSlots * kMaxWarnings]) {
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots_[i];
        slot.bytes = bytes_.get() + static_cast<size_t>(i) * kAheadOutput;
        slot.warnings = warningLines_.get() + i * kMaxWarnings;
        slot.result.bytes = slot.bytes;
        slot.result.warnings = slot.warnings;
    }
}

void InputsAhead::launch(int workers) {
    // Every converter is made before the first thread starts, so that a
    // failure leaves no thread to stop.
    converters_.reserve(static_cast<size_t>(workers));
    threads_.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i) {
        converters_.emplace_back(new Converter(Converter::Writing::kOwnThread));
    }
    for (int i = 0; i < workers; ++i) {
        try {
            threads_.emplace_back(&InputsAhead::work, this, std::ref(*converters_[i]));
        } catch (const std::system_error&) {
            // Fewer workers do as well, if more slowly.
            if (threads_.empty()) {
                throw;
            }
            break;
        }
    }
}

InputsAhead::~InputsAhead() { stop(); }

void InputsAhead::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        idle_ = 0;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

const ConvertedAhead* InputsAhead::take(int index) {
    turn_.store(index);
    Slot& slot = slots_[index % kSlots];
    // A worker that went to sleep just as the turn moved on is woken at a
    // later turn.
    if (idle_.load() > 0 && index + kSlots - next_.load() >= kWakeBatch) {
        wake_one();
    }
    if (slot.ready.load(std::memory_order_acquire) == index) {
        return slot.converted ? &slot.result : nullptr;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    return wait_for(lock, index, slot);
}

void InputsAhead::wake_one() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_ > 0) {
        --idle_;
        work_.notify_one();
    }
}

const ConvertedAhead* InputsAhead::wait_for(std::unique_lock<std::mutex>& lock, int index,
                                            Slot& slot) {
    if (next_ <= index) {
        // No worker has reached it: the main thread converts it itself.
        next_ = index + 1;
        wake_idle();
        return nullptr;
    }
    waiting_ = true;
    ready_.wait(lock, [&slot, index] { return slot.ready.load() == index; });
    waiting_ = false;
    return slot.converted ? &slot.result : nullptr;
}

void InputsAhead::take_identities() {
    std::unique_lock<std::mutex> lock(mutex_);
    take_identity_ranges(lock);
}

void InputsAhead::take_identity_ranges(std::unique_lock<std::mutex>& lock) {
    while (identityNext_ < count_) {
        const int from = identityNext_;
        const int to = count_ - from > kIdentityRange ? from + kIdentityRange : count_;
        identityNext_ = to;
        lock.unlock();
        call_.take_identities(from, to);
        lock.lock();
        identityDone_ += to - from;
    }
    if (identityDone_ == count_) {
        work_.notify_all();
    }
    work_.wait(lock, [this] { return identityDone_ == count_ || stop_; });
}

void InputsAhead::work(Converter& converter) {
    std::unique_lock<std::mutex> lock(mutex_);
    take_identity_ranges(lock);
    for (;;) {
        // Run next_ may take a slot once the main thread is past the run
        // that had it before.
        while (!stop_ && next_ < count_ && next_ >= turn_ + kSlots) {
            ++idle_;
            work_.wait(lock);
        }
        if (stop_ || next_ >= count_) {
            return;
        }
        const int index = next_++;
        Slot& slot = slots_[index % kSlots];
        lock.unlock();
        slot.converted = convert_into(converter, index, slot);
        slot.ready.store(index);
        // The main thread sets waiting_ before it looks at the slot under the
        // lock, and the slot is set before waiting_ is looked at here: one of
        // the two sees the other.
        if (waiting_.load() && turn_.load() == index) {
            std::lock_guard<std::mutex> notifying(mutex_);
            ready_.notify_one();
        }
        lock.lock();
    }
}

int open_to_read_ahead(const CallFiles& call, int index, const char* name, struct stat& opened) {
    const CallFiles::Named named = call.named_at_start(index);
    if (!named.found || !named.regular || call.is_standard_stream(named.file)) {
        return -1;
    }
    // Without blocking, should the name have become a FIFO since.
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    // An empty file costs nothing to convert at its turn, and the files of
    // /proc that say they are empty tell what the process is at the moment
    // they are read.
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        !(CallFiles::Identity{opened.st_dev, opened.st_ino} == named.file) || opened.st_size <= 0 ||
        opened.st_size > kAheadInputLimit) {
        close(fd);
        return -1;
    }
    return fd;
}

/// Reads and converts the input of run `index` into `slot`, outside the
/// lock: the slot is the worker's until it says it is done. False if the
/// run is to go the one-file way.
bool InputsAhead::convert_into(Converter& converter, int index, Slot& slot) {
    struct stat st;
    const int fd = open_to_read_ahead(call_, index, names_[index], st);
    if (fd < 0) {
        return false;
    }
    ConvertedAhead& result = slot.result;
    FdSource source(fd, static_cast<int64_t>(st.st_size));
    FixedSink sink(slot.bytes);
    WarningRecord warnings(slot.warnings, kMaxWarnings);
    result.run = converter.convert(source, sink, folio_run_options(pageLengths_, &warnings));
    close(fd);
    result.opened = st;
    result.size = sink.size();
    result.warningCount = warnings.count();
    // A failed read is read again at the turn, which reports it if it fails
    // there too; a failed write is an output too big for the slot.
    return result.run.error != RunResult::kReadFailed &&
           result.run.error != RunResult::kWriteFailed && !warnings.overflowed();
}

}  // namespace folio
