#include "convert/converter.h"

#include "convert/chars.h"
#include "convert/margin.h"
#include "convert/merge.h"
#include "convert/output.h"
#include "convert/pages.h"
#include "convert/split.h"

/// The fixed-size buffers of a run, each written by one stage.
struct ConverterBuffers {
    unsigned char input[kReadAhead + kBlockSlack];  ///< the splitter's read-ahead
    Fragment fragments[kMaxFragments];              ///< the splitter's fragment table
    unsigned char image[kImageSize + kBlockSlack];  ///< the merged line image
    unsigned char converted[kConvertedSize + kBlockSlack];
    unsigned char output[kOutputBufferSize + kBlockSlack];
};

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
    bool plain_lines();
    bool line(const RawLine& raw);
    void page_break();
    void line_notes(const LineCheck& check, int64_t inputLine);
    void byte_findings(const LineImage& image, const RawLine& raw);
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

/// The route of plain lines: text without a byte to convert, ended by LF,
/// that does not begin a page, and whose window lies whole in the
/// read-ahead. Each byte is classified once, 64 at a time, and the mask is
/// carried from line to line; each line is checked, counted and copied where
/// it lies, with the same steps as every other line. Stops at the first line
/// that needs more; false if the output failed.
bool Run::plain_lines() {
    const ReadWindow window = splitter_.window();
    const unsigned char* const data = window.data;
    int pos = window.begin;
    if (pos >= window.safeEnd) {
        return true;
    }
    const int64_t firstInputLine = splitter_.input_line();
    int64_t lines = 0;
    int longest = 0;
    bool written = true;
    CheckFigures figures = CheckFigures::of(state_);
    int base = pos;
    uint64_t specials = special_bytes64(data + base);
    // The bytes behind the data are special, so no scan runs past them.
    while (pos < window.safeEnd) {
        while (specials == 0) {
            base += 64;
            if (base - pos >= kRawWindow) {
                goto done;  // longer than the window
            }
            specials = special_bytes64(data + base);
        }
        const int at = base + __builtin_ctzll(specials);
        const int len = at - pos;
        if (data[at] != '\n' || len >= kRawWindow) {
            break;
        }
        const unsigned char* const text = data + pos;
        if (figures.leftMargin == -1 && len > 0) {
            figures.leftMargin = learn_margin(text, len);
        }
        LineCheck check;
        check_margin(figures, text, len, check);
        check_width(figures, len - check.stripCols, check);
        if ((check.marginColumn != 0) | check.tooWide) {
            line_notes(check, firstInputLine + lines);
        }
        if (!output_.line(text + check.stripCols, static_cast<size_t>(len - check.stripCols + 1))) {
            written = false;
            break;
        }
        longest = len > longest ? len : longest;
        ++lines;
        specials &= specials - 1;
        pos = at + 1;
    }
done:
    figures.store(state_);
    splitter_.take_plain_lines(state_, lines, pos - window.begin, longest);
    count_lines(state_, lines, firstInputLine);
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
void Run::line_notes(const LineCheck& check, int64_t inputLine) {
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
        const ByteRule rule = byte_rule(c);
        if (rule != ByteRule::kEscape && rule != ByteRule::kTranslate) {
            continue;
        }
        Finding f;
        f.kind =
            rule == ByteRule::kEscape ? FindingKind::kEscapedByte : FindingKind::kTranslatedByte;
        f.line = raw.inputLine;
        f.column = raw.pieceColumn + (i - first) + 1;
        f.value = c;
        f.to = rule == ByteRule::kTranslate ? translation_of(c) : 0;
        tell(f);
    }
}

RunResult Run::ended(RunResult::Error error, int64_t line, int64_t inputLine) {
    RunResult result;
    result.error = error;
    result.errorLine = line;
    result.errorInputLine = inputLine;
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
