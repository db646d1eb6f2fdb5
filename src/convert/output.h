// The output of a run: converted lines and annotations gathered in a buffer,
// in their order, and handed to the sink in large pieces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/byte_io.h"
#include "convert/bytes16.h"
#include "convert/layout_limits.h"

namespace folio {

class Output {
  public:
    /// `buffer` has kOutputBufferSize + kBlockSlack bytes. Without `notes`
    /// the annotation lines are left out.
    Output(unsigned char* buffer, ByteSink& sink, bool notes)
        : buffer_(buffer),
          sink_(sink),
          notes_(notes),
          at_(buffer),
          end_(buffer + kOutputBufferSize) {}

    /// Where the next byte goes, held apart by a route that writes many lines
    /// in a row: stores into the buffer cannot change it there, as they
    /// could change a member for all the compiler knows.
    struct Cursor {
        unsigned char* at;
        unsigned char* end;
    };
    Cursor hold() const { return Cursor{at_, end_}; }
    void release(const Cursor& cursor) { at_ = cursor.at; }

    /// Appends `len` bytes of a converted line at `cursor`; false if the
    /// output failed, here or at an annotation before. Lines are copied a
    /// block at a time, the first kShortLine bytes without a test: `bytes`
    /// has room for that behind its end, like the buffer.
    bool line(Cursor& cursor, const unsigned char* bytes, size_t len) {
        if (static_cast<ptrdiff_t>(len) > cursor.end - cursor.at) {
            release(cursor);
            const bool room = make_room();
            cursor = hold();
            if (!room) {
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

    /// The same for a single line.
    bool line(const unsigned char* bytes, size_t len) {
        Cursor cursor = hold();
        const bool written = line(cursor, bytes, len);
        release(cursor);
        return written;
    }

    /// Appends an annotation line. A failure to hand on the output is
    /// reported by the next line.
    void note(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    /// Hands everything gathered to the sink; false if it was not all taken.
    bool flush();

  private:
    static constexpr size_t kShortLine = 80;
    static_assert(kShortLine + 16 <= kBlockSlack, "a short line is copied whole into the room");

    /// Flushes to make room for a line; false if the output has failed.
    bool make_room();

    unsigned char* buffer_;
    ByteSink& sink_;
    bool notes_;
    bool failed_ = false;
    unsigned char* at_;   ///< where the next byte goes
    unsigned char* end_;  ///< the end of the buffer; its start once the output failed
};

}  // namespace folio
