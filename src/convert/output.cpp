#include "convert/output.h"

#include <cstdarg>
#include <cstdio>

namespace folio {

Output::Cursor Output::note(Cursor cursor, const char* format, ...) {
    if (!notes_) {
        return cursor;
    }
    if (static_cast<size_t>(buffer_ + kOutputBufferSize - cursor.at) < kLongestNote) {
        const bool flushed = flush(cursor);
        cursor = flushed ? start() : failed();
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
    if (failed_ || !flush(cursor)) {
        return failed();
    }
    return start();
}

bool Output::flush(Cursor cursor) {
    return sink_.write(buffer_, static_cast<size_t>(cursor.at - buffer_));
}

}  // namespace folio
