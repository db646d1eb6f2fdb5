// What the converter's reader and writer threads share: how each is started,
// how it waits for the other side, and how it is stopped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace folio {

/// Starts `object`'s member `body` on `thread`. Where no thread can be
/// started, `thread` is left as it was, not joinable, and the run does the
/// work in its own thread, as it always could. A member, not a lambda: the
/// thread's state then has a type of the library's own, not one local to a
/// file with tables of its own.
template <typename Worker>
void start_worker(std::thread& thread, void (Worker::*body)(), Worker* object) {
    try {
        thread = std::thread(body, object);
    } catch (const std::system_error&) {
    }
}

/// How long a thread that waits for the other side of a run spins before it
/// sleeps, where it spins at all. Waking a thread that sleeps costs the
/// waker a system call and, on a virtual machine, an exit to its host: some
/// 15 microseconds, thousands of times in a large file. The reader and the
/// writer are idle for less than this between two pieces or two buffers
/// while a file streams.
constexpr std::chrono::microseconds kSpinBeforeSleep{300};

/// The hand-overs (pieces asked for, buffers queued) after which a run is
/// taken to stream, and its threads spin before they sleep: a small file's
/// are over before spinning would pay.
constexpr int kHandOversBeforeSpinning = 8;

/// Tells the processor that the thread spins, so that it spends less power
/// and leaves more to a thread that shares its core.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

/// Spins until `ready()` holds or kSpinBeforeSleep has passed.
template <typename Ready>
void spin_until(Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + kSpinBeforeSleep;
    for (;;) {
        for (int i = 0; i < 16; ++i) {
            if (ready()) {
                return;
            }
            spin_pause();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return;
        }
    }
}

/// Takes the mutex of `lock`, which the caller does not hold. With `spins`,
/// first spins until `ready()`, which looks at atomics alone, holds or the
/// spin gives up, then spins a while on the mutex itself: the other side
/// holds it only for the moment of a hand-over, and a thread that sleeps on
/// it must be woken by the one that lets it go. The caller then waits as it
/// would have, so a spin that gives up only costs the wait it hoped to
/// spare.
template <typename Ready>
void lock_when(std::unique_lock<std::mutex>& lock, bool spins, Ready ready) {
    if (spins) {
        spin_until(ready);
        for (int i = 0; i < 1000; ++i) {
            if (lock.try_lock()) {
                return;
            }
            spin_pause();
        }
    }
    lock.lock();
}

/// Tells a started `thread` to stop, setting `stop` under `mutex` and waking
/// it through `work`, and waits until it has.
inline void stop_worker(std::thread& thread, std::mutex& mutex, std::condition_variable& work,
                        std::atomic<bool>& stop) {
    if (!thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    work.notify_one();
    thread.join();
}

}  // namespace folio
