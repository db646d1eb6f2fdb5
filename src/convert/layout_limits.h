// The sizes and limits of the converter, each defined once.
#pragma once

#include <cstddef>

namespace folio {

/// The splitter looks at most this many bytes of a raw line at a time; a raw
/// line without LF in its first 2048 bytes is cut there.
constexpr int kRawWindow = 2048;

/// A raw line holds at most this many overstrike fragments (49 CRs).
constexpr int kMaxFragments = 50;

/// The line image: every column of the window, the LF and the page break.
constexpr int kImageSize = kRawWindow + 2;

/// An escaped byte is written as "#@%02x#".
constexpr int kEscapeLen = 5;

/// The converted line at its worst: every column escaped, the LF, the FF and
/// one byte to spare.
constexpr int kConvertedSize = kRawWindow * kEscapeLen + 3;
static_assert(kConvertedSize == 10243, "worst-case converted line");

/// The layout's limits.
constexpr int kMaxColumns = 72;
constexpr int kMaxPageLines = 58;

/// Closed pages of length 0 to 99 are counted length by length.
constexpr int kPageTableSize = 100;

/// The input is read ahead in large pieces, and the output handed on in large
/// pieces. Builds with FOLIO_SMALL_BUFFERS make both small, so that small
/// inputs go through every refill and every flush.
#if defined(FOLIO_SMALL_BUFFERS)
constexpr int kReadAhead = 2 * kRawWindow;
constexpr size_t kOutputBufferSize = 16 * 1024;
#else
constexpr int kReadAhead = 512 * 1024;
constexpr size_t kOutputBufferSize = 256 * 1024;
#endif
static_assert(kReadAhead >= 2 * kRawWindow, "the read-ahead holds a whole window and more");

/// The longest annotation line, with room to spare.
constexpr size_t kLongestNote = 128;

/// The output is handed on in whole pieces of this size, the file system's
/// page: the kernel writes a file that grows by whole pages faster. The
/// bytes of a last piece that is not whole begin the next buffer.
constexpr size_t kWritePiece = 4096;
static_assert(kWritePiece + kConvertedSize + kLongestNote <= kOutputBufferSize,
              "a line and a note fit behind what is left of the buffer before");

/// Every buffer that is read or written a block at a time has this much room
/// behind its last byte, so that a block may start at any byte of it.
constexpr int kBlockSlack = 128;

/// The output gathered before it is handed on, and the room behind it that
/// blocks may reach.
using OutputBuffer = unsigned char[kOutputBufferSize + kBlockSlack];

/// The room in front of a piece of input read ahead, for the bytes of the
/// piece before that no line has taken yet: the read-ahead is refilled when
/// a window or less is left.
constexpr int kCarryRoom = kRawWindow;

/// A piece of input read ahead, kReadAhead bytes at kCarryRoom, with the
/// room in front of it for what the piece before leaves and the room behind
/// it that block scans may read.
using ReadAheadBuffer = unsigned char[kCarryRoom + kReadAhead + kBlockSlack];

}  // namespace folio
