#include "convert/converter.h"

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
#include "convert/split.h"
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

/// The fixed-size buffers of a run, each written by the stages named.
struct ConverterBuffers {
    ReadAheadBuffer input;      ///< the splitter's
    FragmentTable fragments;    ///< the splitter's, and the route of plain lines'
    ImageBuffer image;          ///< the merge's, and the route of plain lines'
    ConvertedBuffer converted;  ///< the character conversion's
    OutputBuffer output;        ///< the output's
};

namespace {

#if defined(FOLIO_NO_PLAIN_ROUTE)
constexpr bool kPlainRoute = false;
#else
/// Plain lines take their own route; builds with FOLIO_NO_PLAIN_ROUTE send
/// every line the general way, which must write the same bytes.
constexpr bool kPlainRoute = true;
#endif

/// One run: the stages in their order, each handing its result to the next.
class Run {
  public:
    Run(ConverterBuffers& buffers, ByteSource& input, ByteSink& output,
        const ConvertOptions& options, WriterThread* writer)
        : buffers_(buffers),
          options_(options),
          splitter_(buffers.input, buffers.fragments, input),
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
    /// An earlier piece of the input line to come has handed on its characters.
    bool carries_chars() const { return carry_.chars != 0 || carry_.tailLen != 0; }
    FOLIO_NOINLINE bool line(const RawLine& raw);
    LineImage merge_image(const RawLine& raw);
    FOLIO_NOINLINE LineImage merge_struck(const RawLine& raw);
    FOLIO_NOINLINE void watch_line(const RawLine& raw, const LineImage& image,
                                   const ConvertedLine& converted, const LineCheck& check,
                                   int64_t marginBefore);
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

RunResult Run::convert() {
    for (;;) {
        // The last piece of a cut line goes the general way when the lines
        // are watched: only it carries the characters of the earlier pieces.
        if (kPlainRoute && !splitter_.page_break_pending() && !carries_chars() && !plain_lines()) {
            return write_failed(state_.split.lineCount + 1, splitter_.input_line());
        }
        const RawLine raw = splitter_.next(state_.split);
        switch (raw.status) {
            case RawLine::kLine:
                if (!line(raw)) {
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
bool Run::plain_lines() {
    const PlainTake plain =
        take_plain_lines(route_, splitter_.window(), splitter_.input_line(), out_);
    splitter_.advance(state_.split, plain.taken);
    out_ = plain.out;
    return plain.written;
}

/// The route of every other line: split, merged, converted, checked,
/// counted and written.
bool Run::line(const RawLine& raw) {
    if (!raw.endedByLF) {
        Finding f;
        f.kind = FindingKind::kNoLinefeed;
        f.line = raw.inputLine;
        f.runLine = raw.lineNumber;
        f.value = raw.endsInput ? 1 : 0;
        f.formFeedLast = raw.formFeedLast;
        // The next piece begins in the character after this one's last.
        if (notes_.counts_characters()) {
            f.charColumn =
                CharColumns(raw.fragments[0].start, piece_length(raw), carry_).carry_on().chars + 1;
        }
        notes_.tell(f, out_);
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
LineImage Run::merge_image(const RawLine& raw) {
    return backspaces_ && !raw.plain ? merge_struck(raw) : merge_fragments(raw, buffers_.image);
}

/// Kept out of line, so that a run that does not merge backspaces pays for
/// no more than the test.
LineImage Run::merge_struck(const RawLine& raw) {
    return holds_backspace(raw) ? merge_backspaced(raw, buffers_.image)
                                : merge_fragments(raw, buffers_.image);
}

/// The findings of the line for an observer that watches the lines.
void Run::watch_line(const RawLine& raw, const LineImage& image, const ConvertedLine& converted,
                     const LineCheck& check, int64_t marginBefore) {
    WatchedLine w;
    w.passes = raw.fragments;
    w.passCount = raw.fragmentCount;
    w.image = image.bytes;
    w.imageLen = image.len - 1;
    w.pageBreak = image.pageBreak;
    w.pageBreakMoved = image.pageBreak && breakAsked_;
    w.plain = image.plain;
    w.backspaced = image.backspaced;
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
    w.inputLine = raw.inputLine;
    w.pieceColumn = raw.pieceColumn;
    w.at = out_;
    tell_line_findings(w, notes_, options_.byteFindings);
    // A piece that the window cut hands its characters on to the next.
    if (w.chars != nullptr) {
        carry_ = raw.endedByLF || raw.endsInput ? CharCarry{} : chars.carry_on();
    }
}

RunResult Run::ended(RunResult::Error error, int64_t line, int64_t inputLine) {
    RunResult result;
    result.error = error;
    result.errorLine = line;
    result.errorInputLine = inputLine;
    result.inputLines = splitter_.lines_taken();
    result.state = state_;
    return result;
}

}  // namespace

// The buffers are not cleared: every byte is written before it is used, and
// the room behind the read-ahead is cleared at each fill.
Converter::Converter(Writing writing) : buffers_(new ConverterBuffers) {
    if (writing == Writing::kWriterThread) {
        writer_.reset(new WriterThread);
        if (!writer_->started()) {
            writer_.reset();
        }
    }
}
Converter::~Converter() = default;

RunResult Converter::convert(ByteSource& input, ByteSink& output, const ConvertOptions& options) {
    Run run(*buffers_, input, output, options, writer_.get());
    return run.convert();
}

}  // namespace folio
