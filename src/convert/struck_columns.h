// The columns of an overstruck line as its strikes laid them: the byte of
// the input line that each printed column shows, and the columns where an
// underline writes "_" where the text has no character. What the findings
// of a line ask of its passes and strikes, each walk linear in the line's
// bytes however its strikes fall.
#pragma once

#include <cstdint>

#include "convert/line_findings.h"

namespace folio {

/// The first column of the merged line that is the line's own: a page break
/// in front is not.
inline int first_column(const WatchedLine& line) { return line.pageBreak ? 1 : 0; }

/// Whether the line was overstruck: more than one pass, or strikes drawn
/// with backspaces merged.
inline bool overstruck(const WatchedLine& line) { return line.passCount > 1 || line.backspaced; }

/// The bytes of the input line that the columns of a line show. A line of
/// one pass shows its own bytes; in a line of carriage-return passes, each
/// finding asks the passes, fewer than 50; a line whose strikes drawn with
/// backspaces were merged, which may strike a column any number of times,
/// is mapped once, on the first question, by one walk over its strikes, so
/// that its findings cost no more than its bytes. In each, the merge's rule
/// decides: the first strike stays, and a later one takes its place only
/// where it shows through and differs, so an equal later strike changes no
/// column.
class LineColumns {
  public:
    static constexpr bool kRepaired = false;  ///< the columns are the merged line's
    explicit LineColumns(const WatchedLine& line) : line_(line) {}
    LineColumns(const LineColumns&) = delete;
    LineColumns& operator=(const LineColumns&) = delete;

    /// The byte of the input line, from 1, that put column `index` of the
    /// merged line (the page break in front counted) into the printed line.
    /// 0 for a page break that a form feed of the line before asked for.
    int64_t input_column(int index) {
        int col = index;
        if (line_.pageBreak) {
            if (index == 0) return line_.pageBreakMoved ? 0 : line_.pieceColumn + 1;
            col = index - 1;
        }
        if (line_.backspaced) {
            map();
            return line_.pieceColumn + stayed_[col] + 1;
        }
        return line_.pieceColumn + (line_.passCount == 1 ? col : pass_byte(col)) + 1;
    }

    /// The columns of the line's own.
    int width() const { return line_.imageLen - first_column(line_); }

  private:
    /// The byte of the line, from 0, that column `col` of a line of passes
    /// shows.
    int pass_byte(int col) const;
    void map();

    const WatchedLine& line_;
    bool mapped_ = false;
    int16_t stayed_[kImageSize];  ///< from the first pass's first byte; a raw line fits
};
static_assert(kRawWindow <= INT16_MAX, "a byte of a raw line fits the map");

/// The column of the line's own that byte `offset` of the line strikes.
int column_of_byte(const WatchedLine& line, int offset);

/// The columns of an overstruck line where an underline writes "_" where
/// the text has no character. An underline is a run of underscores that one
/// pass strikes in columns next to each other (in a pass drawn with
/// backspaces, one layer of its strikes: so groff's "_\bX" and a bare "_"
/// for a blank make one run), and that text overstrikes in at least one of
/// its columns: a byte other than a blank or an underscore. An underscore of
/// a run that nothing overstrikes is the text's own ("snake_case", a lone
/// "_"). A column of an underline that shows "_", where no strike puts a
/// byte of the text (neither a blank nor an underscore of an underline),
/// had no character: `blank` is set there, 0 elsewhere, for each of the
/// `cols` columns of the line's own.
void find_underline_blanks(const WatchedLine& line, int cols, unsigned char* blank);

}  // namespace folio
