// What the converter's reader and writer threads share: how each is started
// and how it is stopped.
#pragma once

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

/// Tells a started `thread` to stop, setting `stop` under `mutex` and waking
/// it through `work`, and waits until it has.
inline void stop_worker(std::thread& thread, std::mutex& mutex, std::condition_variable& work,
                        bool& stop) {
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
