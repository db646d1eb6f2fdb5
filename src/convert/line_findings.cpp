#include "convert/line_findings.h"

#include <cstdint>
#include <type_traits>

#include "convert/byte_classes.h"
#include "convert/merge.h"
#include "convert/struck_columns.h"
#include "convert/utf8.h"

namespace folio {

namespace {

/// The first column of the line's margin: after the page break, and after
/// the column of a form feed that was the line's first byte.
int margin_start(const WatchedLine& line) {
    return first_column(line) + (line.formFeedFirst ? 1 : 0);
}

/// A finding of a line, with where it stands among the line's others: its
/// column in the merged line, and its rank among findings of one column.
struct PlacedFinding {
    Finding finding;
    int index = 0;  ///< -1 for a finding without a column
    int rank = 0;
};

enum Rank : int {
    kRankMargin,
    kRankWidth,
    kRankMarginDigits,
    kRankMarginNumber,
    kRankLineNumber,
    kRankBytes,
    kRankUnderline,
    kRankFormFeed,
};

/// The findings of a line other than those of its bytes and underlines,
/// each at most once, in the order of their places. Its room is not
/// cleared: most lines have none of them.
class LineFindings {
  public:
    LineFindings() {}
    LineFindings(const LineFindings&) = delete;
    LineFindings& operator=(const LineFindings&) = delete;

    void add(const Finding& f, int index, Rank rank) {
        int at = count_++;
        while (at > 0 && !before(found_[at - 1].placed, index, rank)) {
            found_[at].placed = found_[at - 1].placed;
            --at;
        }
        found_[at].placed = PlacedFinding{f, index, rank};
    }
    int count() const { return count_; }
    const PlacedFinding& operator[](int i) const { return found_[i].placed; }

  private:
    static bool before(const PlacedFinding& p, int index, Rank rank) {
        return p.index < index || (p.index == index && p.rank <= rank);
    }

    /// Room for a finding, which the first assignment to it makes.
    union Slot {
        Slot() {}
        PlacedFinding placed;
    };
    static_assert(std::is_trivially_copyable_v<PlacedFinding>, "a slot is taken by assignment");

    Slot found_[kRankFormFeed + 2];  ///< one of each rank, and a kept margin
    int count_ = 0;
};

/// The character column of the byte of the input line in `column`, from 1.
int64_t char_column(const WatchedLine& line, int64_t column) {
    if (column == 0 || line.chars == nullptr) return column;
    return line.chars->column_at(static_cast<int>(column - 1 - line.pieceColumn));
}

/// The columns of a repaired line: each comes from a column of the merged
/// line, whose byte of the input the findings name.
class RepairedColumns {
  public:
    static constexpr bool kRepaired = true;
    RepairedColumns(LineColumns& merged, const int16_t* imageColumn)
        : merged_(merged), imageColumn_(imageColumn) {}
    int64_t input_column(int index) { return merged_.input_column(imageColumn_[index]); }

  private:
    LineColumns& merged_;
    const int16_t* imageColumn_;
};

/// A finding of `kind` at column `index` of the merged line, or of a
/// repaired one.
template <typename Columns>
Finding at_column(const WatchedLine& line, Columns& columns, FindingKind kind, int index) {
    Finding f;
    f.kind = kind;
    f.line = line.inputLine;
    f.column = columns.input_column(index);
    f.charColumn = char_column(line, f.column);
    f.printedColumn = index + 1 - first_column(line);
    f.margin = line.marginAfter;
    return f;
}

/// The margin that a line starting a page keeps, counted in columns of its
/// own: the learnt margin if those columns hold only blanks and digits, else 0.
int64_t kept_margin(const WatchedLine& line) {
    const int from = margin_start(line);
    if (!line.pageBreak || line.marginAfter <= 0 || line.marginAfter > line.imageLen - from) {
        return 0;
    }
    for (int i = from; i < from + line.marginAfter; ++i) {
        if (line.image[i] != ' ' && !is_digit(line.image[i])) return 0;
    }
    return line.marginAfter;
}

/// The byte of the image whose escape holds column `column` (from 1) of the
/// converted line, counted from column `from`, or -1 if that column is a
/// byte written as itself.
int32_t escape_holding(const WatchedLine& line, int column, int from = 0) {
    int filled = 0;
    for (int i = from; i < line.imageLen; ++i) {
        const bool escaped = byte_class(line.image[i]) == ByteClass::kEscaped;
        filled += escaped ? kEscapeLen : 1;
        if (filled >= column) return escaped ? line.image[i] : -1;
    }
    return -1;
}

/// Text in the removed margin, at the first of its bytes that is neither a
/// blank nor a digit; the annotation names the last, which may be a column
/// of an escape, so the byte of that escape is named too. A repaired line
/// that starts a page has its margin after the page break.
template <typename Columns>
void find_margin(const WatchedLine& line, Columns& columns, LineFindings& found) {
    const int from = Columns::kRepaired ? first_column(line) : 0;
    const int strip = line.marginAfter < line.imageLen - from
                          ? from + static_cast<int>(line.marginAfter)
                          : line.imageLen;
    int at = from;
    while (at < strip - 1 && (line.image[at] == ' ' || is_digit(line.image[at]))) ++at;
    Finding f = at_column(line, columns, FindingKind::kMargin, at);
    f.value = line.check.marginColumn;
    f.escapedByte = escape_holding(line, line.check.marginColumn, from);
    found.add(f, at, kRankMargin);
}

/// The blanks that end the line, where the line is too wide only with them.
int64_t widening_blanks(const WatchedLine& line) {
    const int stop =
        line.check.stripCols > first_column(line) ? line.check.stripCols : first_column(line);
    int64_t blanks = 0;
    for (int i = line.imageLen - 1; i >= stop && line.image[i] == ' '; --i) ++blanks;
    return line.check.width - blanks <= kMaxColumns ? blanks : 0;
}

/// The column of the merged line that fills the first column over the limit
/// of a line whose page break is a column and whose columns from `skipFrom`
/// to `skipTo` are removed; past the line if none does.
int over_the_limit(const WatchedLine& line, int skipFrom, int skipTo) {
    int64_t filled = 0;
    int at = 0;
    for (; at < line.imageLen; ++at) {
        if (at == skipFrom) at = skipTo;
        if (at >= line.imageLen) break;
        const bool escaped =
            !(line.pageBreak && at == 0) && byte_class(line.image[at]) == ByteClass::kEscaped;
        filled += escaped ? kEscapeLen : 1;
        if (filled > kMaxColumns) break;
    }
    return at;
}

/// A line too wide, at the byte that fills the first column over the limit,
/// with the columns that escapes, a page break and trailing blanks add to it.
template <typename Columns>
void find_width(const WatchedLine& line, Columns& columns, LineFindings& found) {
    int at = 0;
    if constexpr (Columns::kRepaired) {
        // The margin, removed after the page break, is no column.
        at = over_the_limit(line, first_column(line), first_column(line) + line.check.stripCols);
    } else {
        const int64_t target = line.check.stripCols + kMaxColumns;  // from 0
        int64_t filled = 0;
        for (; at < line.imageLen; ++at) {
            const bool escaped =
                !(line.pageBreak && at == 0) && byte_class(line.image[at]) == ByteClass::kEscaped;
            filled += escaped ? kEscapeLen : 1;
            if (filled > target) break;
        }
    }
    const int index = at < line.imageLen ? at : line.imageLen - 1;
    Finding f = at_column(line, columns, FindingKind::kWidth, index);
    f.value = line.check.width;
    f.escapeColumns = line.escapes * kEscapeLen;
    // A repaired line keeps no margin when it starts a page, and ends in no
    // blank.
    f.pageBreakColumns =
        line.pageBreak ? margin_start(line) + (Columns::kRepaired ? 0 : kept_margin(line)) : 0;
    f.pageBreakMoved = line.pageBreakMoved;
    f.formFeedFirst = line.formFeedFirst;
    f.trailingBlanks = Columns::kRepaired ? 0 : widening_blanks(line);
    found.add(f, index, kRankWidth);
}

/// The removed margin ends in a digit, and the kept text goes on from it:
/// it begins with a digit or with a mark that follows a number. A repaired
/// line that starts a page has its margin after the page break.
template <typename Columns>
void find_margin_digits(const WatchedLine& line, Columns& columns, LineFindings& found) {
    const int from = Columns::kRepaired ? first_column(line) : 0;
    const int edge = from + line.check.stripCols - 1;
    if (edge < from || line.check.marginColumn != 0 || !is_digit(line.image[edge]) ||
        edge + 1 >= line.imageLen || !goes_on_from_number(line.image[edge + 1])) {
        return;
    }
    int digitsFrom = edge;
    while (digitsFrom > from && is_digit(line.image[digitsFrom - 1])) --digitsFrom;
    Finding f = at_column(line, columns, FindingKind::kMarginDigits, edge);
    f.value = line.marginAfter;
    f.marginLearnt = line.marginBefore == -1;
    f.to = line.image[edge];
    f.page = digitsFrom - from;
    found.add(f, edge, kRankMarginDigits);
}

/// The line that teaches the margin holds a number and blanks before its
/// text: the margin takes the number for a line number, which it may not be
/// (a date, a heading's number set apart). Digits that touch the text are
/// the margin's digits, not a line number.
/// A repaired line that starts a page teaches the margin too, after its
/// page break.
template <typename Columns>
void find_margin_number(const WatchedLine& line, Columns& columns, LineFindings& found) {
    if (line.marginBefore != -1 || line.marginAfter <= 0 ||
        (!Columns::kRepaired && line.pageBreak)) {
        return;
    }
    const int start = Columns::kRepaired ? first_column(line) : 0;
    const int margin = start + static_cast<int>(line.marginAfter);
    int from = start;
    while (from < margin && line.image[from] == ' ') ++from;
    int to = from;
    while (to < margin && is_digit(line.image[to])) ++to;
    constexpr int kMostDigits = 18;  // what an int64_t holds
    if (to == from || to == margin || to - from > kMostDigits) return;
    for (int i = to; i < margin; ++i) {
        if (line.image[i] != ' ') return;
    }
    Finding f = at_column(line, columns, FindingKind::kMarginNumber, from);
    f.value = margin - start;
    f.page = from - start;
    f.digitCount = to - from;
    for (int i = from; i < to; ++i) f.digits = f.digits * 10 + (line.image[i] - '0');
    found.add(f, from, kRankMarginNumber);
}

/// A line written whole, margin and all, whose margin holds a digit.
void find_line_number(const WatchedLine& line, LineColumns& columns, LineFindings& found) {
    int from = 0;
    int to = 0;
    if (line.marginAfter == -1) {
        to = line.imageLen;  // nothing but margin bytes, before any text
    } else if (line.pageBreak) {
        from = margin_start(line);
        to = line.marginAfter < line.imageLen - from ? from + static_cast<int>(line.marginAfter)
                                                     : line.imageLen;
    }
    for (int i = from; i < to; ++i) {
        if (is_digit(line.image[i])) {
            Finding f = at_column(line, columns, FindingKind::kLineNumber, i);
            f.value = line.pageBreak ? 1 : 0;
            found.add(f, i, kRankLineNumber);
            return;
        }
    }
}

/// A line starting a page that keeps a margin of blanks in front of text.
void find_kept_margin(const WatchedLine& line, LineFindings& found) {
    const int64_t margin = kept_margin(line);
    if (margin == 0) return;
    const int from = margin_start(line);
    bool blank = true;
    bool text = false;
    for (int i = from; i < line.imageLen; ++i) {
        if (i < from + margin) {
            blank = blank && line.image[i] == ' ';
        } else if (line.image[i] != ' ') {
            text = true;
            break;
        }
    }
    if (!blank || !text) return;
    Finding f;
    f.kind = FindingKind::kKeptMargin;
    f.line = line.inputLine;
    f.value = margin;
    f.margin = margin;
    f.pageBreakMoved = line.pageBreakMoved;
    found.add(f, -1, kRankMargin);
}

/// A form feed after the start of the line, which moves the page break to
/// the next line, or loses it.
void find_form_feed(const WatchedLine& line, LineFindings& found) {
    if (line.lateFormFeed < 0) return;
    const int index = first_column(line) + column_of_byte(line, line.lateFormFeed);
    Finding f;
    f.kind = FindingKind::kFormFeed;
    f.line = line.inputLine;
    f.column = line.pieceColumn + line.lateFormFeed + 1;
    f.charColumn = char_column(line, f.column);
    f.printedColumn = index + 1 - first_column(line);
    f.value = line.pageBreakTo;
    f.lineStartsPage = line.pageBreak;
    found.add(f, index, kRankFormFeed);
}

/// The findings of the bytes written as escapes or translated, one after
/// another: a well-formed UTF-8 character is one, as non-ASCII text.
class ByteFindings {
  public:
    ByteFindings(const WatchedLine& line, bool wanted)
        : line_(line), at_(wanted ? next(first_column(line)) : line.imageLen) {}

    /// The column of the next one; the line's width if there is none.
    int index() const { return at_; }

    template <typename Columns>
    Finding take(Columns& columns) {
        const unsigned char c = line_.image[at_];
        const bool translated = byte_class(c) == ByteClass::kTranslated;
        const Utf8Sequence sequence =
            c >= 0x80 ? utf8_sequence(line_.image + at_, static_cast<size_t>(line_.imageLen - at_))
                      : Utf8Sequence{};
        const FindingKind kind = sequence.valid ? FindingKind::kNonAscii
                                 : translated   ? FindingKind::kTranslatedByte
                                                : FindingKind::kEscapedByte;
        Finding f = at_column(line_, columns, kind, at_);
        f.value = c;
        f.to = translated ? written_as(c) : 0;
        if (sequence.valid) {
            f.codepoint = sequence.codepoint;
            f.sequenceBytes = sequence.length;
        }
        at_ = next(at_ + (sequence.valid ? sequence.length : 1));
        return f;
    }

  private:
    int next(int from) const {
        while (from < line_.imageLen) {
            const ByteClass cls = byte_class(line_.image[from]);
            if (cls == ByteClass::kEscaped || cls == ByteClass::kTranslated) break;
            ++from;
        }
        return from;
    }

    const WatchedLine& line_;
    int at_;
};

/// The findings of underlines where the text has no character, one a run of
/// such columns, at the byte that wrote its first underscore.
class UnderlineFindings {
  public:
    /// Looks for them in `line` if `wanted`; `blank` holds a flag for each
    /// column of the line's own.
    UnderlineFindings(const WatchedLine& line, LineColumns& columns, unsigned char* blank,
                      bool wanted)
        : line_(line), blank_(blank), end_(wanted ? columns.width() : 0) {
        if (wanted) find_underline_blanks(line, end_, blank);
        at_ = next(0);
    }

    /// The column of the next one in the merged line; past it if none.
    int index() const { return at_ < end_ ? first_column(line_) + at_ : line_.imageLen; }

    template <typename Columns>
    Finding take(Columns& columns) {
        const Finding f =
            at_column(line_, columns, FindingKind::kUnderlineBlank, first_column(line_) + at_);
        int c = at_;
        while (c < end_ && blank_[c]) ++c;
        at_ = next(c);
        return f;
    }

  private:
    int next(int from) const {
        while (from < end_ && !blank_[from]) ++from;
        return from;
    }

    const WatchedLine& line_;
    const unsigned char* blank_;
    int end_;
    int at_ = 0;
};

/// Whether the line holds a byte other than a blank.
bool holds_text(const WatchedLine& line) {
    for (int i = first_column(line); i < line.imageLen; ++i) {
        if (line.image[i] != ' ') return true;
    }
    return false;
}

/// Tells the findings of a line in the order of their columns: `found`, the
/// bytes' and the underlines'. The bytes' findings, most of those of a line,
/// are told in runs up to the next of the others.
template <typename Columns>
void tell_in_column_order(const WatchedLine& line, Columns& columns, const LineFindings& found,
                          ByteFindings& bytes, UnderlineFindings& struck, const Notes& notes) {
    for (int next = 0;;) {
        const bool single = next < found.count();
        const int one = single ? found[next].index : line.imageLen;
        const int rank = single ? found[next].rank : kRankFormFeed;
        const int u = struck.index();
        const int beforeOne = rank < kRankBytes ? one : one + 1;
        const int stop = u < beforeOne ? u : beforeOne;
        while (bytes.index() < stop) notes.tell(bytes.take(columns), line.at);
        if (single && (u >= line.imageLen || one < u || (one == u && rank < kRankUnderline))) {
            notes.tell(found[next++].finding, line.at);
        } else if (u < line.imageLen) {
            notes.tell(struck.take(columns), line.at);
        } else {
            break;
        }
    }
}

}  // namespace

void tell_line_findings(const WatchedLine& line, const Notes& notes, bool byteFindings) {
    const bool text = holds_text(line);
    if (line.pageBreak) notes.page_started(text, line.at);
    // A line of blanks, as the one of a page break often is, can only be too
    // wide or hold a form feed, which the splitter blanked.
    if (!text && !line.check.tooWide && line.lateFormFeed < 0) return;
    LineColumns columns(line);
    LineFindings found;
    find_kept_margin(line, found);
    if (line.check.marginColumn != 0) find_margin(line, columns, found);
    if (line.check.tooWide) find_width(line, columns, found);
    find_margin_digits(line, columns, found);
    find_margin_number(line, columns, found);
    find_line_number(line, columns, found);
    find_form_feed(line, found);
    ByteFindings bytes(line, byteFindings && !line.plain);
    // An underline where the text has no character shows as an underscore,
    // which most overstruck lines show none of.
    const bool underlines =
        overstruck(line) &&
        shows_underscore(line.image + first_column(line), line.imageLen - first_column(line));
    unsigned char blank[kImageSize];
    UnderlineFindings struck(line, columns, blank, underlines);
    tell_in_column_order(line, columns, found, bytes, struck, notes);
}

void tell_repaired_line_findings(const RepairedWatchedLine& repaired, const Notes& notes,
                                 bool byteFindings) {
    const WatchedLine& line = repaired.line;
    const bool text = holds_text(line);
    if (line.pageBreak) notes.page_started(text, line.at);
    if (!text && !line.check.tooWide) return;
    LineColumns merged(line);
    RepairedColumns columns(merged, repaired.imageColumn);
    // A line number, a kept margin, a form feed and an underline where the
    // text has no character are repaired: only the others are left.
    LineFindings found;
    if (line.check.marginColumn != 0) find_margin(line, columns, found);
    if (line.check.tooWide) find_width(line, columns, found);
    find_margin_digits(line, columns, found);
    find_margin_number(line, columns, found);
    ByteFindings bytes(line, byteFindings && !line.plain);
    UnderlineFindings none(line, merged, nullptr, false);
    tell_in_column_order(line, columns, found, bytes, none, notes);
}

}  // namespace folio
