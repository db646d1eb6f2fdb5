#include "convert/converter.h"

#include "convert/chars.h"
#include "convert/margin.h"
#include "convert/merge.h"
#include "convert/output.h"
#include "convert/pages.h"
#include "convert/split.h"

namespace folio {

/// The fixed-size buffers of a run, each written by one stage.
struct ConverterBuffers {
    unsigned char input[kReadAhead + kBlockSlack];  ///< the splitter's read-ahead
    Fragment fragments[kMaxFragments];              ///< the splitter's fragment table
    unsigned char image[kImageSize + kBlockSlack];  ///< the merged line image
    unsigned char converted[kConvertedSize + kBlockSlack];
    unsigned char output[kOutputBufferSize + kBlockSlack];
};

#if defined(__GNUC__)
#define FOLIO_NOINLINE __attribute__((noinline))
#else
#define FOLIO_NOINLINE
#endif

namespace {

/// One run: the stages in their order, each handing its result to the next.
class Run {
  public:
    Run(ConverterBuffers& buffers, ByteSource& input, ByteSink& output,
        const ConvertOptions& options)
        : buffers_(buffers),
          options_(options),
          splitter_(buffers.input, buffers.fragments, input),
          output_(buffers.output, output, options.notes) {}

    RunResult convert();

  private:
    // Each route is a function of its own, so that the registers go to the
    // loop of plain lines; the rare steps stay out of its way.
    /// The route of plain lines, with the classification this processor does
    /// best.
    bool plain_lines() {
#if defined(FOLIO_AVX2)
        if (avx2_) return plain_lines_avx2();
#endif
        return plain_lines_sse();
    }
    template <uint64_t (*Classify)(const unsigned char*)>
    bool plain_lines_with();
    FOLIO_NOINLINE bool plain_lines_sse();
#if defined(FOLIO_AVX2)
    FOLIO_NOINLINE __attribute__((target("avx2"), flatten)) bool plain_lines_avx2();
    const bool avx2_ = __builtin_cpu_supports("avx2");
#endif
    FOLIO_NOINLINE bool line(const RawLine& raw);
    FOLIO_NOINLINE void page_break();
    FOLIO_NOINLINE void line_notes(LineCheck check, int64_t inputLine);
    FOLIO_NOINLINE void byte_findings(const LineImage& image, const RawLine& raw);
    void tell(const Finding& finding) {
        if (options_.observer != nullptr) options_.observer->on_finding(finding);
    }
    RunResult ended(RunResult::Error error, int64_t line, int64_t inputLine);

    ConverterBuffers& buffers_;
    const ConvertOptions& options_;
    ScanState state_;
    Splitter splitter_;
    Output output_;
};

RunResult Run::convert() {
    for (;;) {
        if (!state_.pageBreakNext && !plain_lines()) {
            return ended(RunResult::kWriteFailed, state_.lineCount + 1, splitter_.input_line());
        }
        const RawLine raw = splitter_.next(state_);
        switch (raw.status) {
            case RawLine::kLine:
                if (!line(raw)) {
                    return ended(RunResult::kWriteFailed, raw.lineNumber, raw.inputLine);
                }
                break;
            case RawLine::kEnd:
                if (!output_.flush()) {
                    return ended(RunResult::kWriteFailed, state_.lineCount, splitter_.input_line());
                }
                return ended(RunResult::kNone, 0, 0);
            case RawLine::kTooManyFragments:
            case RawLine::kReadFailed:
                // What was converted stays in the output.
                output_.flush();
                return ended(raw.status == RawLine::kReadFailed ? RunResult::kReadFailed
                                                                : RunResult::kTooManyFragments,
                             raw.lineNumber, raw.inputLine);
        }
    }
}

/// The read-ahead classified 64 bytes at a time, taken from one special byte
/// to the next. The bytes behind the data are special too, so no scan runs
/// past them.
template <uint64_t (*Classify)(const unsigned char*)>
struct SpecialScan {
    const unsigned char* data;
    int base;           ///< the first byte of the block in `specials`
    uint64_t specials;  ///< the special bytes of the block not yet passed

    /// The next special byte; `limit` or beyond if there is none before it.
    int next(int limit) {
        while (specials == 0) {
            base += 64;
            if (base >= limit) {
                return base;
            }
            specials = Classify(data + base);
        }
        return base + __builtin_ctzll(specials);
    }
    void pass() { specials &= specials - 1; }
};

/// What the route of plain lines took, for the splitter's measures.
struct PlainTake {
    int64_t lines = 0;
    int longestPlain = 0;  ///< the longest line of one pass, without its LF
    int longestRaw = 0;    ///< the longest overstruck line, its LF included
    int longestPass = 0;   ///< the longest pass of an overstruck line
    int mostPasses = 1;
    int64_t formfeeds = 0;  ///< lines that begin with a form feed

    void overstruck(int raw, int pass, int passes) {
        longestRaw = raw > longestRaw ? raw : longestRaw;
        longestPass = pass > longestPass ? pass : longestPass;
        mostPasses = passes > mostPasses ? passes : mostPasses;
    }
};

/// The passes of an overstruck line that holds nothing special but its CRs:
/// the line begins at `pos`, its first CR is at `cr`. Fills `table`, counts
/// the passes and finds the longest, and returns the offset of the LF, or -1
/// if the line needs the general route (another special byte, a 50th CR, or
/// no LF within the window).
template <typename Scan>
int take_passes(Scan& scan, int pos, int cr, int limit, Fragment* table, int& passes,
                int& longestPass) {
    const unsigned char* const data = scan.data;
    int start = pos;
    int at = cr;
    longestPass = 0;
    for (passes = 0;;) {
        table[passes++] = Fragment{data + start, at - start};
        longestPass = at - start > longestPass ? at - start : longestPass;
        if (data[at] == '\n') {
            return at;
        }
        if (passes == kMaxFragments) {
            return -1;  // a 50th CR
        }
        start = at + 1;
        scan.pass();
        at = scan.next(limit);
        if (at >= limit || (data[at] != '\r' && data[at] != '\n')) {
            return -1;
        }
    }
}

/// The image of a line of `len` bytes that begins with a form feed and holds
/// nothing else special: the page break, the form feed's own column as a
/// blank, the rest of the line and its LF, in `image`.
const unsigned char* page_start_image(const unsigned char* line, int len, unsigned char* image) {
    image[0] = '\f';
    image[1] = ' ';
    for (int i = 1; i < len + 1; i += 16) {
        store16(image + 1 + i, load16(line + i));
    }
    return image;
}

bool Run::plain_lines_sse() { return plain_lines_with<special_bytes64>(); }

#if defined(FOLIO_AVX2)
bool Run::plain_lines_avx2() { return plain_lines_with<special_bytes64_avx2>(); }
#endif

/// The route of plain lines: lines without a byte to convert, ended by LF,
/// whose window lies whole in the read-ahead: plain text, passes of it
/// overstruck with CRs, and text after the form feed that begins a page.
/// Each byte is classified once, 64 at a time by `Classify`, and the
/// classification carried from line to line; each line is merged if it has
/// passes, checked, counted and copied with the same steps as every other
/// line. Stops at the first line that needs more; false if the output failed.
template <uint64_t (*Classify)(const unsigned char*)>
bool Run::plain_lines_with() {
    const ReadWindow window = splitter_.window();
    int pos = window.begin;
    if (pos >= window.safeEnd) {
        return true;
    }
    const int64_t firstInputLine = splitter_.input_line();
    PlainTake taken;
    int64_t counted = 0;  // lines counted on their pages
    bool written = true;
    CheckFigures figures = CheckFigures::of(state_);
    Output::Cursor out = output_.hold();
    SpecialScan<Classify> scan{window.data, pos, Classify(window.data + pos)};
    while (pos < window.safeEnd) {
        const int limit = pos + kRawWindow;  // the end of the line's window
        int end = scan.next(limit);
        if (end >= limit) {
            break;
        }
        const unsigned char* text = window.data + pos;
        int len = end - pos;
        if (len == 0 && window.data[end] == '\n') {
            // An empty line, a good part of every document: nothing to learn,
            // remove or annotate.
            LineCheck check;
            check_width(figures, 0, check);
            if (!output_.line(out, text, 1)) {
                written = false;
                break;
            }
            ++taken.lines;
            scan.pass();
            pos = end + 1;
            continue;
        }
        bool pageBreak = false;
        if (window.data[end] == '\n') {
            taken.longestPlain = len > taken.longestPlain ? len : taken.longestPlain;
        } else if (window.data[end] == '\r') {
            int passes = 0;
            int longestPass = 0;
            const int lf =
                take_passes(scan, pos, end, limit, buffers_.fragments, passes, longestPass);
            if (lf < 0) {
                break;
            }
            RawLine raw;
            raw.fragments = buffers_.fragments;
            raw.fragmentCount = passes;
            raw.plain = raw.endedByLF = true;
            const LineImage image = merge_fragments(raw, buffers_.image);
            taken.overstruck(lf + 1 - pos, longestPass, passes);
            text = image.bytes;
            len = image.len - 1;
            end = lf;
        } else if (window.data[end] == '\f' && end == pos) {
            // A page begins with this line: the form feed is its first byte.
            scan.pass();
            const int lf = scan.next(limit);
            if (lf >= limit || window.data[lf] != '\n') {
                break;
            }
            count_lines(state_, taken.lines - counted, firstInputLine + counted);
            counted = taken.lines;
            output_.release(out);
            page_break();
            out = output_.hold();
            ++taken.formfeeds;
            len = lf - pos;
            taken.longestPlain = len > taken.longestPlain ? len : taken.longestPlain;
            text = page_start_image(window.data + pos, len, buffers_.image);
            len += 1;  // the page break is a column
            end = lf;
            pageBreak = true;
        } else {
            break;
        }
        const LineCheck check = check_figures(figures, text, len, pageBreak);
        if ((check.marginColumn != 0) | check.tooWide) {
            output_.release(out);
            line_notes(check, firstInputLine + taken.lines);
            out = output_.hold();
        }
        if (!output_.line(out, text + check.stripCols,
                          static_cast<size_t>(len - check.stripCols + 1))) {
            written = false;
            break;
        }
        ++taken.lines;
        scan.pass();
        pos = end + 1;
    }
    output_.release(out);
    figures.store(state_);
    const int longestRaw =
        taken.longestPlain + 1 > taken.longestRaw ? taken.longestPlain + 1 : taken.longestRaw;
    const int longestPass =
        taken.longestPlain > taken.longestPass ? taken.longestPlain : taken.longestPass;
    splitter_.take_plain_lines(state_, taken.lines, pos - window.begin, longestRaw, longestPass,
                               taken.mostPasses, taken.formfeeds);
    count_lines(state_, taken.lines - counted, firstInputLine + counted);
    return written;
}

/// The route of every other line: split, merged, converted, checked,
/// counted and written.
bool Run::line(const RawLine& raw) {
    if (raw.noLinefeed) {
        if (options_.warnings != nullptr) {
            std::fprintf(options_.warnings, "Warning no linefeed - line '%lld' in '%s'\n",
                         static_cast<long long>(raw.lineNumber), options_.inputName);
        }
        Finding f;
        f.kind = FindingKind::kNoLinefeed;
        f.line = raw.inputLine;
        f.value = raw.endsInput ? 1 : 0;
        tell(f);
    }
    const LineImage image = merge_fragments(raw, buffers_.image);
    const ConvertedLine converted = convert_line(image, buffers_.converted);
    state_.badCharCount += converted.escapes;
    if (converted.pageBreak) {
        page_break();
    }
    const LineCheck check = check_line(state_, converted);
    if (check.marginColumn != 0 || check.tooWide) {
        line_notes(check, raw.inputLine);
    }
    if (options_.observer != nullptr && !image.plain) {
        byte_findings(image, raw);
    }
    count_line(state_, raw.inputLine);
    return output_.line(converted.bytes + check.stripCols,
                        static_cast<size_t>(converted.len - check.stripCols));
}

/// Closes the page that the line's page break ends. Its annotation stands
/// after the page it describes.
void Run::page_break() {
    const PageEnd page = close_page(state_);
    if (page.tooLong) {
        output_.note("#@# this page exceeds %d lines: %lld\n", kMaxPageLines,
                     static_cast<long long>(page.lines));
        tell(page_finding(page));
    } else if (options_.pageLengths) {
        output_.note("#@# this page has %lld lines\n", static_cast<long long>(page.lines));
    }
}

/// The margin and width annotations of a line, in that order, before it.
void Run::line_notes(LineCheck check, int64_t inputLine) {
    Finding f;
    f.line = inputLine;
    if (check.marginColumn != 0) {
        output_.note("#@# next line has nonblanks in left margin in column: %d\n",
                     check.marginColumn);
        f.kind = FindingKind::kMargin;
        f.column = check.marginColumn;
        tell(f);
    }
    if (check.tooWide) {
        output_.note("#@# next line is > %d characters: %lld\n", kMaxColumns,
                     static_cast<long long>(check.width));
        f.kind = FindingKind::kWidth;
        f.column = 0;
        f.value = check.width;
        tell(f);
    }
}

/// Each escaped and each translated byte of the line, at its column in the
/// merged line, counted from 1 in the input line.
void Run::byte_findings(const LineImage& image, const RawLine& raw) {
    const int first = image.pageBreak ? 1 : 0;
    for (int i = first; i < image.len; ++i) {
        const unsigned char c = image.bytes[i];
        const ByteClass cls = byte_class(c);
        if (cls != ByteClass::kEscaped && cls != ByteClass::kTranslated) {
            continue;
        }
        Finding f;
        f.kind =
            cls == ByteClass::kEscaped ? FindingKind::kEscapedByte : FindingKind::kTranslatedByte;
        f.line = raw.inputLine;
        f.column = raw.pieceColumn + (i - first) + 1;
        f.value = c;
        f.to = cls == ByteClass::kTranslated ? written_as(c) : 0;
        tell(f);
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
Converter::Converter() : buffers_(new ConverterBuffers) {}
Converter::~Converter() = default;

RunResult Converter::convert(ByteSource& input, ByteSink& output, const ConvertOptions& options) {
    Run run(*buffers_, input, output, options);
    return run.convert();
}

}  // namespace folio
