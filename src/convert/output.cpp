#include "convert/output.h"

#include <cstdarg>
#include <cstdio>

namespace folio {

Output::Cursor Output::note(Cursor cursor, const char* format, ...) {
    if (!notes_) {
        return cursor;
    }
    if (static_cast<size_t>(buffer_ + kOutputBufferSize - cursor.at) < kLongestNote) {
        const bool handed = hand_on(cursor);
        cursor = handed ? Cursor{buffer_, buffer_ + kOutputBufferSize, cursor.lines}
                        : failed(cursor.lines);
    }
    std::va_list args;
    va_start(args, format);
    const int n =
        std::vsnprintf(reinterpret_cast<char*>(cursor.at),
                       static_cast<size_t>(buffer_ + kOutputBufferSize - cursor.at), format, args);
    va_end(args);
    if (n > 0) {
        cursor.at += n;
    }
    return cursor;
}

Output::Cursor Output::make_room(Cursor cursor) {
    if (failed_ || !hand_on(cursor)) {
        return failed(cursor.lines);
    }
    return Cursor{buffer_, buffer_ + kOutputBufferSize, cursor.lines};
}

bool Output::hand_on(Cursor cursor) {
    const size_t size = static_cast<size_t>(cursor.at - buffer_);
    if (writer_ == nullptr) {
        return sink_.write(buffer_, size);
    }
    // The one thread would learn of a failure here, before the next line.
    const WriterThread::Next next = writer_->hand_over(buffer_, size, cursor.lines + 1);
    buffer_ = next.buffer;
    settled_ = false;
    handedFailed_ = handedFailed_ || next.failed;
    return !next.failed;
}

bool Output::flush(Cursor cursor) {
    const size_t size = static_cast<size_t>(cursor.at - buffer_);
    if (writer_ == nullptr) {
        return sink_.write(buffer_, size);
    }
    flushed_ = true;
    return writer_->finish(buffer_, size, cursor.lines);
}

}  // namespace folio
