// The output of a run: converted lines and annotations gathered in a buffer,
// in their order, and handed to the sink in large pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/byte_io.h"
#include "convert/bytes16.h"
#include "convert/layout_limits.h"
#include "convert/writer_thread.h"

namespace folio {

/// The first bytes a line is copied with, without a test; whatever a line
/// is copied from and to has room for them behind its end.
constexpr size_t kShortLine = 80;
static_assert(kShortLine + 16 <= kBlockSlack, "a short line is copied whole into the room");

/// Copies a line of at most kShortLine bytes, a block at a time, into room
/// for them.
inline void copy_short_line(unsigned char* to, const unsigned char* bytes) {
    for (size_t i = 0; i < kShortLine; i += 16) {
        store16(to + i, load16(bytes + i));
    }
}

/// Copies the `len` bytes of a line a block at a time, into room for them.
inline void copy_line(unsigned char* to, const unsigned char* bytes, size_t len) {
    copy_short_line(to, bytes);
    for (size_t i = kShortLine; i < len; i += 16) {
        store16(to + i, load16(bytes + i));
    }
}

/// The output buffer and its sink. Where the next byte goes is not kept
/// here but in one cursor, which every write takes and gives back: a route
/// that writes many lines keeps it in registers, since stores into the
/// buffer cannot change a value of its own as they could change a member
/// for all the compiler knows.
///
/// With a writer thread, a full buffer is handed to it and the next one
/// filled meanwhile. A failed write is then learnt at a later hand-over, but
/// named at the line where the one thread would have learnt it: each buffer
/// carries that line, taken from the count of lines in the cursor.
class Output {
  public:
    /// Without `notes` the annotation lines are left out. Without `writer`
    /// the output is written in the run's own thread, from `buffer`.
    Output(OutputBuffer& buffer, ByteSink& sink, bool notes, WriterThread* writer)
        : buffer_(writer != nullptr ? writer->begin(sink) : buffer),
          sink_(sink),
          notes_(notes),
          writer_(writer) {}
    /// Every buffer handed over is written or dropped before the run ends,
    /// and the one being filled goes back to the writer.
    ~Output() {
        if (writer_ != nullptr && !flushed_) writer_->give_back(buffer_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    /// Where the next byte goes and where the room for it ends; the end is
    /// the buffer's start once the output failed. `lines` counts the lines
    /// written, which name a write failure.
    struct Cursor {
        unsigned char* at;
        unsigned char* end;
        int64_t lines;
    };

    /// The cursor of an empty output, for the start of a run.
    Cursor start() const { return Cursor{buffer_, buffer_ + kOutputBufferSize, 0}; }

    /// Appends `len` bytes of a converted line at `cursor`; false if the
    /// output failed, here or at an annotation before. Lines are copied a
    /// block at a time, the first kShortLine bytes without a test: `bytes`
    /// has room for that behind its end, like the buffer.
    bool line(Cursor& cursor, const unsigned char* bytes, size_t len) {
        if (static_cast<ptrdiff_t>(len) > cursor.end - cursor.at) {
            cursor = make_room(cursor);
            if (static_cast<ptrdiff_t>(len) > cursor.end - cursor.at) {
                return false;
            }
        }
        copy_line(cursor.at, bytes, len);
        cursor.at += len;
        ++cursor.lines;
        return true;
    }

    /// Appends an empty line, its LF alone, at `cursor`; as line() does.
    bool empty_line(Cursor& cursor) {
        if (cursor.end - cursor.at < 1) {
            cursor = make_room(cursor);
            if (cursor.end - cursor.at < 1) {
                return false;
            }
        }
        *cursor.at++ = '\n';
        ++cursor.lines;
        return true;
    }

    /// Appends an annotation line at `cursor`, its `parts` one after the
    /// other: texts, and whole numbers in decimal; gives the cursor after
    /// it. The parts hold at most kLongestNote bytes. A failure to hand on
    /// the output is reported by the next line.
    template <typename... Parts>
    [[nodiscard]] Cursor note(Cursor cursor, const Parts&... parts) {
        if (!notes_) {
            return cursor;
        }
        if (static_cast<size_t>(buffer_ + kOutputBufferSize - cursor.at) < kLongestNote) {
            cursor = make_room(cursor);
            if (cursor.at == cursor.end) {
                return cursor;  // failed: the next line reports it
            }
        }
        (append_part(cursor.at, parts), ...);
        return cursor;
    }

    /// Hands everything before `cursor` to the sink, at the end of a run,
    /// and waits until all is written; false if it was not all taken.
    bool flush(Cursor cursor);

    /// The line a failed write is named at: `ownThread`, the line where the
    /// run learnt of it, when the run writes in its own thread.
    int64_t failed_line(int64_t ownThread) const {
        return writer_ != nullptr ? writer_->failed_mark() : ownThread;
    }
    /// Whether a write failed before the run's last buffer; the one thread
    /// would have stopped there.
    bool failed_before_end() const { return writer_ != nullptr && writer_->failed_before_last(); }

    /// Whether a finding at `cursor` is told: not after the line where a
    /// failed write stops the run in its own thread, which a writer thread
    /// may be known to have passed only once every buffer handed over is
    /// written.
    bool tells_at(Cursor cursor) {
        if (writer_ == nullptr || settled_) {
            return !handedFailed_ || cursor.lines + 1 <= writer_->failed_mark();
        }
        settled_ = true;
        handedFailed_ = !writer_->wait_idle();
        return !handedFailed_ || cursor.lines + 1 <= writer_->failed_mark();
    }

  private:
    /// Appends a part of a note at `at`, and moves `at` past it.
    static void append_part(unsigned char*& at, const char* text) {
        const size_t len = std::strlen(text);
        std::memcpy(at, text, len);
        at += len;
    }
    static void append_part(unsigned char*& at, int64_t number);

    /// Hands on the whole write pieces of the buffer to make room for a
    /// line: the cursor behind the rest, which begins the next buffer, or a
    /// failed one.
    Cursor make_room(Cursor cursor);
    /// The cursor of an output that has failed: no room.
    Cursor failed(int64_t lines) {
        failed_ = true;
        return Cursor{buffer_, buffer_, lines};
    }
    /// Hands on the first `size` bytes of the buffer before line `lines` + 1:
    /// false if the output failed, here or at a buffer before.
    bool hand_on(size_t size, int64_t lines);

    unsigned char* buffer_;
    ByteSink& sink_;
    bool notes_;
    bool failed_ = false;
    WriterThread* writer_;
    bool handedFailed_ = false;  ///< a buffer before the last failed to be written
    bool settled_ = true;        ///< no buffer handed over since the writer was last idle
    bool flushed_ = false;       ///< the last buffer went to the writer
};

}  // namespace folio
