// What the converter finds, as values: each annotation and escape it writes,
// handed to an observer that the caller may give.
#pragma once

#include <cstdint>

namespace folio {

enum class FindingKind : unsigned char {
    kWidth,           ///< a line wider than the limit; value: its width
    kPageLength,      ///< a page longer than the limit; value: its lines, page: its number
    kMargin,          ///< text in the removed margin; column: the annotation's
    kEscapedByte,     ///< a byte written as an escape; value: the byte
    kTranslatedByte,  ///< a byte written as another; value: the byte, to: what it became
    kNoLinefeed,      ///< a piece of a raw line that ends without LF; value: 1 where the
                      ///< input ends, 0 where the window cuts the line; runLine: its
                      ///< number as the run counts lines; formFeedLast: its last byte is
                      ///< a form feed
};

/// One finding. Lines are the input's, counted by LF from 1, so the pieces of
/// a raw line longer than the window share one line number.
struct Finding {
    FindingKind kind = FindingKind::kWidth;
    int64_t line = 0;
    int64_t column = 0;  ///< from 1; 0 where no column applies
    int64_t value = 0;
    int64_t page = 0;
    int64_t runLine = 0;  ///< the line as the run counts lines, each piece one (kNoLinefeed)
    unsigned char to = 0;
    bool formFeedLast = false;  ///< kNoLinefeed: the piece ends in a form feed
};

/// Receives every finding of a run, in the order of the output.
class FindingObserver {
  public:
    virtual ~FindingObserver() = default;
    virtual void on_finding(const Finding& finding) = 0;
};

}  // namespace folio
