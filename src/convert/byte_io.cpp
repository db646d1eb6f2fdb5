/*
 * Moves bytes between a caller's buffer and a descriptor, a stdio stream or memory. A read that
 * gives fewer bytes than wanted without `failed` has met the end of input; bytes got before a
 * failure still count. A write that gives false may have passed on part of its bytes.
 */
#include "convert/byte_io.h"

#include <unistd.h>

#include <cerrno>

namespace folio {

ByteSource::Got FdSource::read(unsigned char* to, size_t wanted) {
    Got got;
    while (got.size < wanted) {
        const ssize_t n = ::read(fd_, to + got.size, wanted - got.size);
        if (n > 0) {
            // Compared before `got.size` grows, which would change the amount asked for.
            const bool shortRead = static_cast<size_t>(n) < wanted - got.size;
            got.size += static_cast<size_t>(n);
            offset_ += n;
            // With 100 wanted, 40 read and `offset_` now at a `size_` of 40, this saves the call
            // that would return 0.
            if (shortRead && offset_ == size_) {
                break;
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error_ = errno;
            got.failed = true;
            break;
        }
    }
    return got;
}

bool FdSink::write(const unsigned char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write_some(bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            // A write of 0 sets no errno, so EIO stands in.
            error_ = n == 0 ? EIO : errno;
            return false;
        }
    }
    return true;
}

ssize_t FdSink::write_some(const unsigned char* bytes, size_t size) {
    return ::write(fd_, bytes, size);
}

ByteSource::Got StreamSource::read(unsigned char* to, size_t wanted) {
    Got got;
    got.size = std::fread(to, 1, wanted, stream_);
    got.failed = got.size < wanted && std::ferror(stream_) != 0;
    return got;
}

bool StreamSink::write(const unsigned char* bytes, size_t size) {
    // The stream's error flag is sticky: an earlier failure fails this write too.
    return std::fwrite(bytes, 1, size, stream_) == size && std::ferror(stream_) == 0;
}

ByteSource::Got MemorySource::read(unsigned char* to, size_t wanted) {
    Got got;
    got.size = bytes_.copy(reinterpret_cast<char*>(to), wanted, pos_);
    pos_ += got.size;
    got.failed = got.size < wanted && failAtEnd_;
    return got;
}

bool MemorySink::write(const unsigned char* bytes, size_t size) {
    // Appending at most `room` keeps this subtraction from wrapping.
    const size_t room = capacity_ - bytes_.size();
    const size_t n = size < room ? size : room;
    bytes_.append(reinterpret_cast<const char*>(bytes), n);
    return n == size;
}

}  // namespace folio
