// The output of a run: converted lines and annotations gathered in a buffer,
// in their order, and handed to the sink in large pieces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/byte_io.h"
#include "convert/bytes16.h"
#include "convert/layout_limits.h"

namespace folio {

/// The output gathered before it is handed on, and the room behind it that
/// blocks may reach.
using OutputBuffer = unsigned char[kOutputBufferSize + kBlockSlack];

/// The output buffer and its sink. Where the next byte goes is not kept
/// here but in one cursor, which every write takes and gives back: a route
/// that writes many lines keeps it in registers, since stores into the
/// buffer cannot change a value of its own as they could change a member
/// for all the compiler knows.
class Output {
  public:
    /// Without `notes` the annotation lines are left out.
    Output(OutputBuffer& buffer, ByteSink& sink, bool notes)
        : buffer_(buffer), sink_(sink), notes_(notes) {}

    /// Where the next byte goes and where the room for it ends; the end is
    /// the buffer's start once the output failed.
    struct Cursor {
        unsigned char* at;
        unsigned char* end;
    };

    /// The cursor of an empty output, for the start of a run.
    Cursor start() const { return Cursor{buffer_, buffer_ + kOutputBufferSize}; }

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
        unsigned char* const to = cursor.at;
        for (size_t i = 0; i < kShortLine; i += 16) {
            store16(to + i, load16(bytes + i));
        }
        for (size_t i = kShortLine; i < len; i += 16) {
            store16(to + i, load16(bytes + i));
        }
        cursor.at = to + len;
        return true;
    }

    /// Appends an annotation line at `cursor` and gives the cursor after it.
    /// A failure to hand on the output is reported by the next line.
    [[nodiscard]] Cursor note(Cursor cursor, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;

    /// Hands everything before `cursor` to the sink; false if it was not all
    /// taken.
    bool flush(Cursor cursor);

  private:
    static constexpr size_t kShortLine = 80;
    static_assert(kShortLine + 16 <= kBlockSlack, "a short line is copied whole into the room");

    /// Flushes to make room for a line: the cursor at the start of the
    /// buffer, or a failed one.
    Cursor make_room(Cursor cursor);
    /// The cursor of an output that has failed: no room.
    Cursor failed() {
        failed_ = true;
        return Cursor{buffer_, buffer_};
    }

    OutputBuffer& buffer_;
    ByteSink& sink_;
    bool notes_;
    bool failed_ = false;
};

}  // namespace folio
