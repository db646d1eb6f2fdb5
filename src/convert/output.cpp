#include "convert/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace folio {

Output::Cursor Output::note(Cursor cursor, const char* format, ...) {
    if (!notes_) {
        return cursor;
    }
    if (static_cast<size_t>(buffer_ + kOutputBufferSize - cursor.at) < kLongestNote) {
        cursor = make_room(cursor);
        if (cursor.at == cursor.end) {
            return cursor;  // failed: the next line reports it
        }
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
    if (failed_) {
        return failed(cursor.lines);
    }
    const size_t size = static_cast<size_t>(cursor.at - buffer_);
    size_t whole = size - size % kWritePiece;
    if (whole == 0) {
        whole = size;
    }
    const unsigned char* const rest = buffer_ + whole;
    const size_t restSize = size - whole;
    if (!hand_on(whole, cursor.lines)) {
        return failed(cursor.lines);
    }
    // The buffer handed on may be the one that comes back, and a writer
    // thread only reads it: the rest is copied out of what it writes.
    std::memmove(buffer_, rest, restSize);
    return Cursor{buffer_ + restSize, buffer_ + kOutputBufferSize, cursor.lines};
}

bool Output::hand_on(size_t size, int64_t lines) {
    if (writer_ == nullptr) {
        return sink_.write(buffer_, size);
    }
    // The one thread would learn of a failure here, before the next line.
    const WriterThread::Next next = writer_->hand_over(buffer_, size, lines + 1);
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
