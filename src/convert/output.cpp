#include "convert/output.h"

#include <cstdarg>
#include <cstdio>

namespace folio {

void Output::note(const char* format, ...) {
    if (!notes_) {
        return;
    }
    if (static_cast<size_t>(buffer_ + kOutputBufferSize - at_) < kLongestNote && !flush()) {
        failed_ = true;
        end_ = buffer_;
    }
    std::va_list args;
    va_start(args, format);
    const int n =
        std::vsnprintf(reinterpret_cast<char*>(at_),
                       static_cast<size_t>(buffer_ + kOutputBufferSize - at_), format, args);
    va_end(args);
    if (n > 0) {
        at_ += n;
    }
}

bool Output::make_room() {
    if (failed_ || !flush()) {
        failed_ = true;
        end_ = buffer_;
        return false;
    }
    return true;
}

bool Output::flush() {
    const size_t n = static_cast<size_t>(at_ - buffer_);
    at_ = buffer_;
    return sink_.write(buffer_, n);
}

}  // namespace folio
