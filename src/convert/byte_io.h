// The two ends of a run: where its bytes come from and where they go. The
// caller gives both, so a run reads a descriptor, a stream or memory alike.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace folio {

/// Where a run's input comes from.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    /// What one read gave: `size` bytes, fewer only at the end of the input
    /// or when reading failed.
    struct Got {
        size_t size = 0;
        bool failed = false;
    };
    /// Reads up to `wanted` bytes into `to`, fewer only at the end or on a
    /// failure.
    virtual Got read(unsigned char* to, size_t wanted) = 0;
    /// Whether the source may be read further than a run takes, on another
    /// thread: the bytes of a regular file or of memory are there to be read
    /// at any time, but a read of a pipe or a terminal may wait for bytes
    /// the run never takes, and takes them from whoever reads after it.
    virtual bool reads_ahead() const { return false; }
};

/// Where a run's output goes.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    /// Writes all `size` bytes; false if they could not all be written.
    virtual bool write(const unsigned char* bytes, size_t size) = 0;
};

/// A file descriptor, read until the buffer is full or the input ends.
class FdSource : public ByteSource {
  public:
    /// `size` is that of a regular file as it was opened, or -1: a read
    /// that comes short where that size is reached is taken for the end,
    /// sparing the read that would say so, which a call of many small files
    /// would pay for each.
    explicit FdSource(int fd, int64_t size = -1) : fd_(fd), size_(size) {}
    Got read(unsigned char* to, size_t wanted) override;
    /// A regular file, whose size is given, is read ahead.
    bool reads_ahead() const override { return size_ >= 0; }
    /// Why a read failed (an errno value), or 0.
    int error() const { return error_; }

  private:
    int fd_;
    int64_t size_;
    int64_t offset_ = 0;  ///< the bytes read so far
    int error_ = 0;
};

/// A file descriptor, written until every byte is taken. A write that takes
/// nothing, as some file systems answer, fails with EIO rather than being
/// tried again for ever.
class FdSink : public ByteSink {
  public:
    explicit FdSink(int fd) : fd_(fd) {}
    bool write(const unsigned char* bytes, size_t size) override;
    /// Why a write failed (an errno value), or 0.
    int error() const { return error_; }

  protected:
    /// One write(2) to the descriptor; a test puts a fake in its place.
    virtual ssize_t write_some(const unsigned char* bytes, size_t size);

  private:
    int fd_;
    int error_ = 0;
};

/// Takes every byte and keeps none: for a run that only checks.
class DiscardSink : public ByteSink {
  public:
    bool write(const unsigned char*, size_t) override { return true; }
};

/// A stream of the C library.
class StreamSource : public ByteSource {
  public:
    explicit StreamSource(std::FILE* stream) : stream_(stream) {}
    Got read(unsigned char* to, size_t wanted) override;

  private:
    std::FILE* stream_;
};

class StreamSink : public ByteSink {
  public:
    explicit StreamSink(std::FILE* stream) : stream_(stream) {}
    bool write(const unsigned char* bytes, size_t size) override;

  private:
    std::FILE* stream_;
};

/// Bytes in memory; with `failAtEnd`, reading past the last byte fails
/// instead of ending the input.
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes, bool failAtEnd = false)
        : bytes_(bytes), failAtEnd_(failAtEnd) {}
    Got read(unsigned char* to, size_t wanted) override;
    bool reads_ahead() const override { return true; }

  private:
    std::string_view bytes_;
    bool failAtEnd_;
    size_t pos_ = 0;
};

/// Bytes gathered in a string; with a `capacity`, a write that would go past
/// it fails after taking what fits.
class MemorySink : public ByteSink {
  public:
    explicit MemorySink(std::string& bytes, size_t capacity = static_cast<size_t>(-1))
        : bytes_(bytes), capacity_(capacity) {}
    bool write(const unsigned char* bytes, size_t size) override;

  private:
    std::string& bytes_;
    size_t capacity_;
};

}  // namespace folio
