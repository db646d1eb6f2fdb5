// The splitter: takes the input apart into raw lines, and each raw line into
// its CR-separated overstrike fragments.
#pragma once

#include <cstdint>

#include "convert/byte_io.h"
#include "convert/layout_limits.h"
#include "convert/scan_state.h"

namespace folio {

class ReaderThread;

/// One overstrike pass of a raw line, in place in the read-ahead buffer. The
/// CR or LF that ends it is not part of it.
struct Fragment {
    const unsigned char* start = nullptr;  ///< null for a last pass that never started
    int32_t len = 0;
};

/// The passes of one raw line.
using FragmentTable = Fragment[kMaxFragments];

/// What the splitter made of the next raw line.
struct RawLine {
    enum Status : unsigned char {
        kLine,              ///< a raw line, in `fragments`
        kEnd,               ///< the input is exhausted
        kTooManyFragments,  ///< the line holds a 50th CR
        kReadFailed,        ///< the line's window reaches past a failed read
    };
    Status status = kEnd;
    const Fragment* fragments = nullptr;
    int fragmentCount = 0;      ///< an empty last one included
    bool plain = false;         ///< no byte needs converting (form feeds were blanked)
    bool endedByLF = false;     ///< the LF follows the last fragment in the buffer
    bool formFeedLast = false;  ///< ended without LF, its last byte a form feed
    bool endsInput = false;     ///< ended without LF where the input ends
    bool pageBreak = false;     ///< the line begins a page
    int64_t lineNumber = 0;     ///< the line's number as the run counts lines, from 1
    int64_t inputLine = 0;      ///< the input's line, counted by LF from 1
    int64_t pieceColumn = 0;    ///< bytes of the same input line in earlier pieces
    int lateFormFeed = -1;      ///< offset of the first form feed after the line's first byte
    /// Its first byte is a form feed, blanked in its pass.
    bool formFeedFirst = false;
};

/// The bytes of the input from the current raw line on, as far as they are
/// read: [begin, end) of `data`. The kBlockSlack bytes behind `end` are
/// zeros, which a scan for special bytes stops at. Past `safeEnd` a line's
/// window may not be whole yet.
struct ReadWindow {
    const unsigned char* data;
    int begin;
    int end;
    int safeEnd;
    int64_t pieceColumn;  ///< bytes of the first line's input line before `begin`
};

/// What a route took of the input, as the splitter's measures count it:
/// `lines` raw lines, `bytes` bytes in all. The general route takes one line
/// at a time, the route of plain lines many; both hand it to the splitter
/// as this one value.
struct Taken {
    int64_t lines = 0;
    int bytes = 0;
    int longestRaw = 0;       ///< the longest raw line, its LF included
    int longestFragment = 0;  ///< the longest pass
    int mostFragments = 0;    ///< the most passes of one line
    int64_t formfeeds = 0;    ///< form feeds met
    bool endedByLF = true;    ///< the last line taken ended with its LF

    /// Measures a line of `raw` bytes whose longest pass is `longestPass`
    /// bytes, of `passes` in all.
    void measure(int raw, int longestPass, int passes) {
        longestRaw = raw > longestRaw ? raw : longestRaw;
        longestFragment = longestPass > longestFragment ? longestPass : longestFragment;
        mostFragments = passes > mostFragments ? passes : mostFragments;
    }
};

/// What the splitter of a run that repairs the text did to the line it took,
/// where each form feed is a page break where it asks for it, none lost, and
/// takes no column: the first form feed of a line that only blanks come
/// before is the line's page break; any other ends the line before it where
/// text follows it, the form feed beginning the next line, of the same input
/// line, and else gives its page break to the next line, as folio does.
struct SplitRepair {
    bool cutAtFormFeed = false;  ///< the line ends before a form feed that text follows
    /// The bytes before the line's first pass, which begins after them: one
    /// for the form feed that its page break stands for, the blanks before
    /// it moved up (`RawLine::pieceColumn` counts it).
    int taken = 0;
    int formFeedAt = -1;  ///< that form feed, from the line's first byte; -1 if none
    int bytes = 0;        ///< the bytes of the line from its first, its LF not counted
};

/// Reads the input ahead into a buffer and takes raw lines from it, one at a
/// time, each from a window of at most kRawWindow bytes that starts at the
/// line's first byte. With a `reader`, an input that fills the first piece
/// is read on by that thread, a piece ahead, into its buffer and `buffer` in
/// turn; the splitter then waits for the piece under way, if any, when it is
/// destroyed.
class Splitter {
  public:
    Splitter(ReadAheadBuffer& buffer, FragmentTable& table, ByteSource& input,
             ReaderThread* reader = nullptr)
        : buffer_(buffer), table_(table), input_(input), reader_(reader) {}
    ~Splitter();
    Splitter(const Splitter&) = delete;
    Splitter& operator=(const Splitter&) = delete;

    /// The next raw line; its fragments stay valid until the next call.
    RawLine next(SplitMeasures& measures);

    /// The same for a run that repairs the text, which says in `repair` what
    /// it did to the line's form feeds. A page break that a form feed after
    /// the start of a line asks for is never dropped: in a line that starts
    /// a page, it goes to the next line.
    RawLine next_repaired(SplitMeasures& measures, SplitRepair& repair);

    /// The bytes not yet taken, for a route that takes plain lines itself.
    ReadWindow window() const {
        return ReadWindow{buffer_, lineStart_, dataEnd_,
                          inputEnded_ && !readFailed_ ? dataEnd_ : dataEnd_ - kRawWindow,
                          pieceColumn_};
    }

    /// Takes what a route took, lines ended by LF from the window's start.
    void advance(SplitMeasures& measures, const Taken& taken);

    /// A form feed of the line before asks that the next line begin a page.
    bool page_break_pending() const { return pageBreakNext_; }

    /// Whether a raw line follows the one last taken: bytes are left, or the
    /// input has not ended. A line reaches no further than its window, and
    /// the read-ahead is topped up past a window before a line is taken, so
    /// this is known once a line is.
    bool more_input() const { return lineStart_ < dataEnd_ || !inputEnded_; }

    /// The input line that the next raw line begins.
    int64_t input_line() const { return inputLine_; }

    /// The input lines taken so far, counted by LF; a line of which pieces
    /// were taken without its LF counts.
    int64_t lines_taken() const { return inputLine_ - 1 + (pieceColumn_ > 0 ? 1 : 0); }

  private:
    void fill();
    template <bool kRepair>
    RawLine take_next(SplitMeasures& measures, SplitRepair* repair);
    template <bool kRepair>
    RawLine take(SplitMeasures& measures, int fragments, int bytes, Taken& taken);

    unsigned char* buffer_;  ///< the read-ahead buffer lines are taken from
    FragmentTable& table_;
    ByteSource& input_;
    ReaderThread* const reader_;
    bool readingAhead_ = false;  ///< the reader reads the piece after the buffer's
    int lineStart_ = 0;          ///< offset of the next raw line in the buffer
    int dataEnd_ = 0;            ///< end of the bytes read into the buffer
    bool inputEnded_ = false;
    bool readFailed_ = false;
    /// The page breaks that form feeds ask for: the line being taken begins
    /// a page (a form feed is its first byte, or ended the line before), and
    /// the line after it does (a form feed elsewhere in it). A line carries
    /// one page break at most.
    bool pageBreakHere_ = false;
    bool pageBreakNext_ = false;
    int64_t inputLine_ = 1;    ///< the input line of the next raw line
    int64_t pieceColumn_ = 0;  ///< bytes of that input line in earlier pieces
};

}  // namespace folio
