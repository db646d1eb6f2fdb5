#include "convert/converter.h"

#include <cstring>
#include <thread>

#include "convert/char_columns.h"
#include "convert/chars.h"
#include "convert/compiler.h"
#include "convert/line_findings.h"
#include "convert/margin.h"
#include "convert/merge.h"
#include "convert/notes.h"
#include "convert/output.h"
#include "convert/pages.h"
#include "convert/plain_route.h"
#include "convert/reader_thread.h"
#include "convert/split.h"
#include "convert/struck_columns.h"
#include "convert/writer_thread.h"

namespace folio {

namespace {

/// Whether the bytes of `line` after its byte `offset` are all blanks (a
/// form feed among them is one, once split) or the carriage returns between
/// its passes.
bool only_blanks_after(const RawLine& line, int offset) {
    const unsigned char* const base = line.fragments[0].start;
    for (int n = 0; n < line.fragmentCount; ++n) {
        const Fragment& p = line.fragments[n];
        for (int i = 0; i < p.len; ++i) {
            if (p.start + i - base > offset && p.start[i] != ' ') return false;
        }
    }
    return true;
}

}  // namespace

/// The buffers of the repairs of a line, which only a run that repairs the
/// text writes; the typographic characters are repaired into the buffer of
/// the character conversion, which is free until the line is converted.
struct RepairBuffers {
    ColumnMap typographicFrom;  ///< the merged line's column of each, once repaired
    ColumnMap from;             ///< the same once the tabs are, too
    unsigned char image[kRepairedImageSize + kBlockSlack];  ///< the repaired line
    RepairedConvertedBuffer converted;                      ///< the repaired line, converted
};

/// The fixed-size buffers of a run, each written by the stages named.
struct ConverterBuffers {
    ReadAheadBuffer input;      ///< the splitter's
    FragmentTable fragments;    ///< the splitter's, and the route of plain lines'
    ImageBuffer image;          ///< the merge's, and the route of plain lines'
    ConvertedBuffer converted;  ///< the character conversion's
    OutputBuffer output;        ///< the output's
    RepairBuffers repair;       ///< the repairs'
};

namespace {

#if defined(FOLIO_NO_PLAIN_ROUTE)
constexpr bool kPlainRoute = false;
#else
/// Plain lines take their own route; builds with FOLIO_NO_PLAIN_ROUTE send
/// every line the general way, which must write the same bytes.
constexpr bool kPlainRoute = true;
#endif

/// Blanks that a repair writes.
struct Blanks {
    unsigned char of[kImageSize];
    constexpr Blanks() : of() {
        for (unsigned char& b : of) b = ' ';
    }
};
constexpr Blanks kBlanks;

/// One run: the stages in their order, each handing its result to the next.
/// A run that repairs the text (`kRepair`) takes the same stages with the
/// repairs beside them, every line the general way.
template <bool kRepair>
class Run {
  public:
    Run(ConverterBuffers& buffers, ByteSource& input, ByteSink& output,
        const ConvertOptions& options, WriterThread* writer, ReaderThread* reader)
        : buffers_(buffers),
          options_(options),
          splitter_(buffers.input, buffers.fragments, input, reader),
          output_(buffers.output, output, options.notes, writer),
          notes_(output_, options.pageLengths, options.observer, options.lineFindings,
                 options.charColumns),
          route_{buffers.fragments, buffers.image, notes_,         output_,
                 state_.pages,      state_.checks, cpu_has_avx2(), notes_.watches_lines()} {
        // A margin the caller gives is taken as if the first line with text
        // had taught it, so both routes remove it and learn none.
        if (options.margin >= 0) {
            state_.checks.leftMargin = options.margin;
        }
    }

    RunResult convert();

  private:
    /// The route of plain lines classifies with AVX2 where the processor has it.
    static bool cpu_has_avx2() {
#if defined(FOLIO_AVX2)
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }

    bool plain_lines();
    /// The line the splitter takes next.
    RawLine next_line(SplitRepair& split) {
        if constexpr (kRepair) return splitter_.next_repaired(state_.split, split);
        return splitter_.next(state_.split);
    }
    bool take_line(const RawLine& raw, const SplitRepair& split) {
        if constexpr (kRepair) return repaired_line(raw, split);
        return line(raw);
    }
    /// An earlier piece of the input line to come has handed on its characters.
    bool carries_chars() const { return carry_.chars != 0 || carry_.tailLen != 0; }
    FOLIO_NOINLINE bool line(const RawLine& raw);
    LineImage merge_image(const RawLine& raw);
    FOLIO_NOINLINE LineImage merge_struck(const RawLine& raw);
    WatchedLine watched_line(const RawLine& raw, const LineImage& image) const;
    FOLIO_NOINLINE void watch_line(const RawLine& raw, const LineImage& image,
                                   const ConvertedLine& converted, const LineCheck& check,
                                   int64_t marginBefore);
    // The route of a run that repairs the text.
    bool repaired_line(const RawLine& raw, const SplitRepair& split);
    void tell_no_linefeed(const RawLine& raw, int64_t column, CharColumns* chars);
    /// Tells the observer of a repair of the line `raw`.
    void tell_repair(const RawLine& raw, CharColumns* chars, RepairKind kind, int64_t column,
                     const unsigned char* was, int wasLen, const unsigned char* written,
                     int writtenLen);
    bool repair_form_feeds(const RawLine& raw, const SplitRepair& split, const LineImage& image,
                           CharColumns* chars);
    void repair_underlines(const RawLine& raw, const WatchedLine& line, LineColumns& columns,
                           CharColumns* chars);
    int repair_characters(const RawLine& raw, const LineImage& image, bool continues,
                          LineColumns& columns, CharColumns* chars);
    void repair_margin(const RawLine& raw, const ConvertedLine& converted, int repairedLen,
                       const RepairedCheck& check, int formFeedColumn, LineColumns& columns,
                       CharColumns* chars);
    RunResult ended(RunResult::Error error, int64_t line, int64_t inputLine);
    /// The end of a run whose output failed, learnt at `line`.
    RunResult write_failed(int64_t line, int64_t inputLine) {
        return ended(RunResult::kWriteFailed, output_.failed_line(line), inputLine);
    }

    ConverterBuffers& buffers_;
    const ConvertOptions& options_;
    ScanState state_;
    Splitter splitter_;
    Output output_;
    Output::Cursor out_ = output_.start();  ///< where the output goes on
    Notes notes_;
    const bool backspaces_ = options_.backspaces;
    PlainRoute route_;
    bool breakAsked_ = false;  ///< a form feed of the line before asks for a page break
    /// A run that repairs the text: the line before ended before a form feed
    /// that text follows, the first byte of this line.
    bool cutBefore_ = false;
    /// What the earlier pieces of the input line hand on to the character
    /// columns of the next, where the lines are watched.
    CharCarry carry_;
};

/// The bytes of the piece of input line that `raw` is: the whole window where
/// the window cuts the line (a carriage return that ends it included), else
/// from its first pass to the end of its last.
int piece_length(const RawLine& raw) {
    if (!raw.endedByLF && !raw.endsInput) return kRawWindow;
    const unsigned char* const first = raw.fragments[0].start;
    int len = 0;
    for (int n = 0; n < raw.fragmentCount; ++n) {
        const Fragment& p = raw.fragments[n];
        if (p.start != nullptr && p.start + p.len - first > len) {
            len = static_cast<int>(p.start + p.len - first);
        }
    }
    return len;
}

template <bool kRepair>
RunResult Run<kRepair>::convert() {
    for (;;) {
        // The last piece of a cut line goes the general way when the lines
        // are watched: only it carries the characters of the earlier pieces.
        if (kPlainRoute && !kRepair && !splitter_.page_break_pending() && !carries_chars() &&
            !plain_lines()) {
            return write_failed(state_.split.lineCount + 1, splitter_.input_line());
        }
        SplitRepair split;
        const RawLine raw = next_line(split);
        switch (raw.status) {
            case RawLine::kLine:
                if (!take_line(raw, split)) {
                    return write_failed(raw.lineNumber, raw.inputLine);
                }
                break;
            case RawLine::kEnd:
                if (!output_.flush(out_)) {
                    return write_failed(state_.split.lineCount, splitter_.input_line());
                }
                return ended(RunResult::kNone, 0, 0);
            case RawLine::kTooManyFragments:
            case RawLine::kReadFailed:
                // What was converted stays in the output. A write that failed
                // before would have stopped the one thread before this line.
                if (!output_.flush(out_) && output_.failed_before_end()) {
                    return write_failed(raw.lineNumber, raw.inputLine);
                }
                return ended(raw.status == RawLine::kReadFailed ? RunResult::kReadFailed
                                                                : RunResult::kTooManyFragments,
                             raw.lineNumber, raw.inputLine);
        }
    }
}

/// The route of plain lines takes what it can; the splitter is advanced past
/// it. False if the output failed.
template <bool kRepair>
bool Run<kRepair>::plain_lines() {
    const PlainTake plain =
        take_plain_lines(route_, splitter_.window(), splitter_.input_line(), out_);
    splitter_.advance(state_.split, plain.taken);
    out_ = plain.out;
    return plain.written;
}

/// The route of every other line: split, merged, converted, checked,
/// counted and written.
template <bool kRepair>
bool Run<kRepair>::line(const RawLine& raw) {
    if (!raw.endedByLF) {
        CharColumns chars(raw.fragments[0].start, piece_length(raw), carry_);
        tell_no_linefeed(raw, 0, notes_.counts_characters() ? &chars : nullptr);
    }
    const LineImage image = merge_image(raw);
    const ConvertedLine converted = convert_line(image, buffers_.converted);
    state_.chars.badCharCount += converted.escapes;
    if (converted.pageBreak) {
        out_ = notes_.page_break(out_, state_.pages);
    }
    const int64_t marginBefore = state_.checks.leftMargin;
    const LineCheck check = check_line(state_.checks, converted);
    if (check.marginColumn != 0 || check.tooWide) {
        out_ = notes_.line_notes(out_, check, raw.inputLine);
    }
    if (notes_.watches_lines()) {
        watch_line(raw, image, converted, check, marginBefore);
    }
    count_line(state_.pages, raw.inputLine);
    return output_.line(out_, converted.bytes + check.stripCols,
                        static_cast<size_t>(converted.len - check.stripCols));
}

/// The passes of the line laid over each other, and the strikes drawn with
/// backspaces if the run merges them. A line with a backspace is not plain,
/// so it comes this way; the route of plain lines never meets one.
static_assert(byte_class(kBackspace) != ByteClass::kPlain,
              "a line with a backspace takes the general route, which merges its strikes");
template <bool kRepair>
LineImage Run<kRepair>::merge_image(const RawLine& raw) {
    return backspaces_ && !raw.plain ? merge_struck(raw) : merge_fragments(raw, buffers_.image);
}

/// Kept out of line, so that a run that does not merge backspaces pays for
/// no more than the test.
template <bool kRepair>
LineImage Run<kRepair>::merge_struck(const RawLine& raw) {
    return holds_backspace(raw) ? merge_backspaced(raw, buffers_.image)
                                : merge_fragments(raw, buffers_.image);
}

/// The line as its findings know it, from its passes and its merged image.
template <bool kRepair>
WatchedLine Run<kRepair>::watched_line(const RawLine& raw, const LineImage& image) const {
    WatchedLine w;
    w.passes = raw.fragments;
    w.passCount = raw.fragmentCount;
    w.image = image.bytes;
    w.imageLen = image.len - 1;
    w.pageBreak = image.pageBreak;
    w.pageBreakMoved = image.pageBreak && breakAsked_;
    w.plain = image.plain;
    w.backspaced = image.backspaced;
    w.inputLine = raw.inputLine;
    w.pieceColumn = raw.pieceColumn;
    return w;
}

/// The findings of the line for an observer that watches the lines.
template <bool kRepair>
void Run<kRepair>::watch_line(const RawLine& raw, const LineImage& image,
                              const ConvertedLine& converted, const LineCheck& check,
                              int64_t marginBefore) {
    WatchedLine w = watched_line(raw, image);
    w.formFeedFirst = raw.formFeedFirst;
    CharColumns chars(raw.fragments[0].start, piece_length(raw), carry_);
    w.chars = notes_.counts_characters() ? &chars : nullptr;
    // The splitter still asks for a page break after the line only if a
    // form feed of this line moves it to the next: a line carries one page
    // break at most, so in a line that starts a page it asks for nothing.
    // Where no line follows, the page break is lost too, unless nothing but
    // blanks follows the form feed: that one ends the last page.
    breakAsked_ = splitter_.page_break_pending();
    if (raw.lateFormFeed >= 0) {
        if (breakAsked_ && splitter_.more_input()) {
            w.lateFormFeed = raw.lateFormFeed;
            w.pageBreakTo = splitter_.input_line();
        } else if (image.pageBreak || !only_blanks_after(raw, raw.lateFormFeed)) {
            w.lateFormFeed = raw.lateFormFeed;
        }
    }
    w.check = check;
    w.marginBefore = marginBefore;
    w.marginAfter = state_.checks.leftMargin;
    w.escapes = converted.escapes;
    w.at = out_;
    tell_line_findings(w, notes_, options_.byteFindings);
    // A piece that the window cut hands its characters on to the next.
    if (w.chars != nullptr) {
        carry_ = raw.endedByLF || raw.endsInput ? CharCarry{} : chars.carry_on();
    }
}

// ---------------------------------------------------------------------------
// The route of a run that repairs the text: the stages of every line with the
// repairs beside them, each told to the observer as it is made.

/// The bytes of the input line before the first byte of `raw`, those before
/// its first pass, which its page break stands for, not counted.
int64_t bytes_before(const RawLine& raw, const SplitRepair& split) {
    return raw.pieceColumn - split.taken;
}

/// What the earlier pieces of an input line hand on to a piece whose first
/// `taken` bytes its page break stands for: those bytes, a character each,
/// after a split sequence that they do not go on with.
CharCarry after_form_feeds(CharCarry carry, int taken) {
    carry.chars += carry.tailLen + taken;
    carry.tailLen = 0;
    return carry;
}

const unsigned char kFormFeedBlank[] = {' '};
const unsigned char kLineBreakAndPage[] = {'\n', '\f'};

/// Tells of a piece of a line without LF, `column` naming the byte after it
/// (0: none); `chars`, if any, counts its characters.
template <bool kRepair>
void Run<kRepair>::tell_no_linefeed(const RawLine& raw, int64_t column, CharColumns* chars) {
    Finding f;
    f.kind = FindingKind::kNoLinefeed;
    f.line = raw.inputLine;
    f.runLine = raw.lineNumber;
    f.value = raw.endsInput ? 1 : 0;
    f.formFeedLast = raw.formFeedLast;
    f.column = column;
    // The next piece begins in the character after this one's last.
    if (chars != nullptr) f.charColumn = chars->carry_on().chars + 1;
    notes_.tell(f, out_);
}

template <bool kRepair>
void Run<kRepair>::tell_repair(const RawLine& raw, CharColumns* chars, RepairKind kind,
                               int64_t column, const unsigned char* was, int wasLen,
                               const unsigned char* written, int writtenLen) {
    Repair r;
    r.kind = kind;
    r.line = raw.inputLine;
    r.column = column;
    r.charColumn = column;
    if (chars != nullptr) {
        // Before the piece stand only the bytes that its page break stands
        // for, a character each.
        const int64_t offset = column - 1 - raw.pieceColumn;
        r.charColumn =
            offset < 0 ? chars->column_at(0) + offset : chars->column_at(static_cast<int>(offset));
    }
    r.was = was;
    r.wasLen = wasLen;
    r.written = written;
    r.writtenLen = writtenLen;
    notes_.tell_repair(r, out_);
}

/// The form feeds: the blank that folio writes in the column of one that
/// begins the line, which its page break stands for; one that text follows,
/// which ended the line before this one; and one that only blanks follow,
/// whose page break begins the next line, where folio moves it too or
/// loses it. Gives whether that last one is told, its blank with it; where
/// no line follows, its page break ends the last page, and its blank is one
/// of those that end the line.
template <bool kRepair>
bool Run<kRepair>::repair_form_feeds(const RawLine& raw, const SplitRepair& split,
                                     const LineImage& image, CharColumns* chars) {
    const int64_t before = bytes_before(raw, split);
    if (split.formFeedAt >= 0 && !cutBefore_) {
        tell_repair(raw, chars, RepairKind::kFormFeedBlank, before + split.formFeedAt + 1,
                    kFormFeedBlank, 1, nullptr, 0);
    }
    if (split.cutAtFormFeed) {
        tell_repair(raw, chars, RepairKind::kFormFeed, before + split.bytes + 1, kFormFeedBlank, 1,
                    kLineBreakAndPage, 2);
    }
    cutBefore_ = split.cutAtFormFeed;
    breakAsked_ = splitter_.page_break_pending();
    if (raw.lateFormFeed >= 0 && ((breakAsked_ && splitter_.more_input()) || image.pageBreak)) {
        tell_repair(raw, chars, RepairKind::kFormFeed, before + raw.lateFormFeed + 1,
                    kFormFeedBlank, 1, nullptr, 0);
        return true;
    }
    return false;
}

/// An underline's "_" where the text has no character becomes a blank, in
/// the merged line, a run of them one repair.
template <bool kRepair>
void Run<kRepair>::repair_underlines(const RawLine& raw, const WatchedLine& line,
                                     LineColumns& columns, CharColumns* chars) {
    const int first = first_column(line);
    const int cols = line.imageLen - first;
    if (!overstruck(line) || !shows_underscore(line.image + first, cols)) return;
    unsigned char blank[kImageSize];
    find_underline_blanks(line, cols, blank);
    // An overstruck line is merged into the image buffer.
    unsigned char* const own = buffers_.image + first;
    for (int c = 0; c < cols; ++c) {
        if (!blank[c]) continue;
        int end = c;
        while (end < cols && blank[end]) ++end;
        tell_repair(raw, chars, RepairKind::kUnderline, columns.input_column(first + c), own + c,
                    end - c, kBlanks.of, end - c);
        std::memset(own + c, ' ', static_cast<size_t>(end - c));
        c = end;
    }
}

/// The characters of the merged line: the typographic ones of the table in
/// their ASCII form, then, once the margin is known (learnt on this line if
/// it is the first with text, short of digits that begin the text; none for
/// a line that `continues` an input line after a form feed), tabs as
/// blanks. The repaired line goes to the repairs' image, the page break in
/// front and the LF behind, each column with the merged line's column it
/// comes from; gives its own columns.
template <bool kRepair>
int Run<kRepair>::repair_characters(const RawLine& raw, const LineImage& image, bool continues,
                                    LineColumns& columns, CharColumns* chars) {
    const int first = image.pageBreak ? 1 : 0;
    const int own = image.len - 1 - first;
    RepairBuffers& r = buffers_.repair;
    unsigned char* const typographic = buffers_.converted;
    r.typographicFrom[0] = 0;  // the page break's, if the line has one
    r.from[0] = 0;
    const int len = replace_typographic(
        image.bytes + first, own, first, typographic + first, r.typographicFrom + first,
        [&](int i, int bytes, const TypographicForm& form) {
            // Each byte of a character above 0x7F is written as an escape.
            unsigned char was[4 * kEscapeLen];
            int wasLen = 0;
            for (int b = 0; b < bytes; ++b) {
                int escapeLen = 0;
                const unsigned char* const escape =
                    written_form(image.bytes[first + i + b], escapeLen);
                std::memcpy(was + wasLen, escape, static_cast<size_t>(escapeLen));
                wasLen += escapeLen;
            }
            tell_repair(raw, chars, RepairKind::kTypographic, columns.input_column(first + i), was,
                        wasLen, reinterpret_cast<const unsigned char*>(form.ascii),
                        static_cast<int>(std::strlen(form.ascii)));
        });
    CheckFigures& checks = state_.checks;
    // A line that continues an input line after a form feed has no margin.
    if (checks.leftMargin == -1 && !continues) {
        int64_t text = -1;
        checks.leftMargin = learn_repaired_margin(typographic + first, len, text);
        if (checks.leftMargin >= 0 && checks.leftMargin < text) {
            const int kept = static_cast<int>(checks.leftMargin);
            tell_repair(raw, chars, RepairKind::kMargin,
                        columns.input_column(r.typographicFrom[first + kept]), nullptr, 0,
                        typographic + first + kept, static_cast<int>(text) - kept);
        }
    }
    int tabLen = 0;
    const unsigned char* const tab = written_form('\t', tabLen);
    const int repaired = expand_tabs(
        typographic + first, r.typographicFrom + first, len, continues ? 0 : checks.leftMargin,
        r.image + first, r.from + first, [&](int i, int blanks) {
            tell_repair(raw, chars, RepairKind::kTab,
                        columns.input_column(r.typographicFrom[first + i]), tab, tabLen, kBlanks.of,
                        blanks);
        });
    if (first != 0) r.image[0] = '\f';
    r.image[first + repaired] = '\n';
    return repaired;
}

/// What the margin's removal takes that folio leaves: the margin of a line
/// that starts a page (a line number where it holds a digit, else a kept
/// margin), a line of blanks and digits before any text taught the margin;
/// and the blanks that end the line, but a form feed's, which is told with
/// the form feed.
template <bool kRepair>
void Run<kRepair>::repair_margin(const RawLine& raw, const ConvertedLine& converted,
                                 int repairedLen, const RepairedCheck& check, int formFeedColumn,
                                 LineColumns& columns, CharColumns* chars) {
    const int first = converted.pageBreak ? 1 : 0;
    const unsigned char* const own = converted.bytes + first;
    const int ownLen = converted.len - 1 - first;
    const int16_t* const from = buffers_.repair.from + first;
    // The margin removed holds no escape, so its columns are those of the
    // repaired line; so are the blanks that end the line, counted from its
    // end. The blank of a form feed that only blanks follow, which is among
    // either, is told with the form feed: all after it are blanks.
    int formFeed = -1;
    for (int i = 0; i < repairedLen && formFeedColumn >= 0; ++i) {
        if (from[i] == formFeedColumn) {
            formFeed = i;
            break;
        }
    }
    const int strip = check.check.stripCols;
    const bool unlearnt = state_.checks.leftMargin == -1;
    const int removed = strip - (formFeed >= 0 && formFeed < strip ? 1 : 0);
    if (removed > 0 && (converted.pageBreak || unlearnt)) {
        int digit = 0;
        while (digit < strip && !is_digit(own[digit])) ++digit;
        const RepairKind kind = digit < strip ? RepairKind::kLineNumber
                                : unlearnt    ? RepairKind::kTrailingBlanks
                                              : RepairKind::kKeptMargin;
        const int at = kind == RepairKind::kLineNumber ? digit : 0;
        tell_repair(raw, chars, kind, columns.input_column(from[at]), own, removed, nullptr, 0);
    }
    const int start = repairedLen - check.trailingBlanks;
    int at = start == formFeed ? start + 1 : start;
    const int blanks = check.trailingBlanks - (formFeed >= start ? 1 : 0);
    if (blanks > 0) {
        tell_repair(raw, chars, RepairKind::kTrailingBlanks, columns.input_column(from[at]),
                    own + ownLen - blanks, blanks, nullptr, 0);
    }
}

template <bool kRepair>
bool Run<kRepair>::repaired_line(const RawLine& raw, const SplitRepair& split) {
    // The line continues an input line after a form feed that ended the line
    // before.
    const bool continues = cutBefore_;
    // The columns in characters of the piece from its first pass, the form
    // feed that its page break stands for counted among those before it.
    const int pieceLen = split.bytes - split.taken;
    CharColumns counted(raw.fragments[0].start, pieceLen,
                        split.taken > 0 ? after_form_feeds(carry_, split.taken) : carry_);
    CharColumns* const chars = notes_.counts_characters() ? &counted : nullptr;
    if (!raw.endedByLF && !split.cutAtFormFeed) {
        tell_no_linefeed(raw, bytes_before(raw, split) + split.bytes + 1, chars);
    }
    const LineImage image = merge_image(raw);
    WatchedLine w = watched_line(raw, image);
    w.chars = chars;
    LineColumns columns(w);
    // The column of the merged line of a form feed that only blanks follow,
    // where it is told with its blank.
    const int formFeedColumn = repair_form_feeds(raw, split, image, chars)
                                   ? w.pageBreak + column_of_byte(w, raw.lateFormFeed - split.taken)
                                   : -1;
    repair_underlines(raw, w, columns, chars);

    const int64_t marginBefore = state_.checks.leftMargin;
    const int own = repair_characters(raw, image, continues, columns, chars);
    RepairBuffers& r = buffers_.repair;
    const int first = image.pageBreak ? 1 : 0;
    const LineImage repaired{r.image, first + own + 1, image.plain, image.pageBreak, false};
    const ConvertedLine converted = convert_repaired_line(repaired, r.converted);
    state_.chars.badCharCount += converted.escapes;
    if (converted.pageBreak) {
        out_ = notes_.page_break(out_, state_.pages);
    }
    const RepairedCheck check = check_repaired(state_.checks, converted.bytes, converted.len - 1,
                                               converted.pageBreak, continues);
    repair_margin(raw, converted, own, check, formFeedColumn, columns, chars);
    if (check.check.marginColumn != 0 || check.check.tooWide) {
        out_ = notes_.line_notes(out_, check.check, raw.inputLine);
    }
    if (notes_.watches_lines()) {
        RepairedWatchedLine seen{w, r.from};
        seen.line.image = r.image;
        seen.line.imageLen = first + own - check.trailingBlanks;
        seen.line.check = check.check;
        seen.line.marginBefore = marginBefore;
        seen.line.marginAfter = state_.checks.leftMargin;
        seen.line.escapes = converted.escapes;
        seen.line.at = out_;
        tell_repaired_line_findings(seen, notes_, options_.byteFindings);
    }
    if (chars != nullptr) {
        carry_ = raw.endedByLF || raw.endsInput ? CharCarry{} : chars->carry_on();
    }
    count_line(state_.pages, raw.inputLine);
    // Written without the margin, after the page break, nor the blanks that
    // end the line; the repaired line is always converted into its buffer.
    unsigned char* const text = r.converted;
    const int strip = check.check.stripCols;
    const int end = converted.len - 1 - check.trailingBlanks;
    text[end] = '\n';
    if (first != 0 && strip > 0) text[strip] = '\f';
    return output_.line(out_, text + strip, static_cast<size_t>(end + 1 - strip));
}

template <bool kRepair>
RunResult Run<kRepair>::ended(RunResult::Error error, int64_t line, int64_t inputLine) {
    RunResult result;
    result.error = error;
    result.errorLine = line;
    result.errorInputLine = inputLine;
    result.inputLines = splitter_.lines_taken();
    result.state = state_;
    return result;
}

/// A worker thread of the converter's own, or none where it cannot be
/// started: the run then does its work in its own thread.
template <typename Worker>
std::unique_ptr<Worker> started_worker(bool spins) {
    std::unique_ptr<Worker> worker(new Worker(spins));
    if (!worker->started()) worker.reset();
    return worker;
}

}  // namespace

// The buffers are not cleared: every byte is written before it is used, and
// the room behind the read-ahead is cleared at each fill.
Converter::Converter(Writing writing, Reading reading, Waiting waiting)
    : buffers_(new ConverterBuffers) {
    const bool spare = std::thread::hardware_concurrency() > 2;
    const bool spins =
        waiting == Waiting::kSpinFirst || (waiting == Waiting::kSpinFirstIfSpare && spare);
    if (writing == Writing::kWriterThread) writer_ = started_worker<WriterThread>(spins);
    if (reading == Reading::kReaderThreadIfSpare) {
        reading = spare ? Reading::kReaderThread : Reading::kOwnThread;
    }
    if (reading == Reading::kReaderThread) reader_ = started_worker<ReaderThread>(spins);
}
Converter::~Converter() = default;

RunResult Converter::convert(ByteSource& input, ByteSink& output, const ConvertOptions& options) {
    if (options.repair) {
        Run<true> run(*buffers_, input, output, options, writer_.get(), reader_.get());
        return run.convert();
    }
    Run<false> run(*buffers_, input, output, options, writer_.get(), reader_.get());
    return run.convert();
}

}  // namespace folio
