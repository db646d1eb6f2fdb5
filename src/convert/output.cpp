#include "convert/output.h"

#include <cstring>

namespace folio {

void Output::append_part(unsigned char*& at, int64_t number) {
    // The digits from the last, into room for the most an int64_t has.
    unsigned char digits[20];
    int n = 0;
    uint64_t rest = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    do {
        digits[n++] = static_cast<unsigned char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (number < 0) {
        *at++ = '-';
    }
    while (n > 0) {
        *at++ = digits[--n];
    }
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
