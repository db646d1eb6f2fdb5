// Fuzz target for the converter. The lowest bit of the first byte chooses
// "-p", the next one folio-check's -b, and the three after it a margin of -1
// (learnt) to 5 or, at 7, one of 0 to the widest that folio-check takes,
// from the next two bytes; the rest is one input, converted in memory. The output is checked as
// it is written:
//   - every byte is printable ASCII, LF or FF;
//   - FF stands only at the start of a line;
//   - no line is longer than a page break and a window of escaped columns;
//   - the output has one line per raw line plus one per annotation, and ends
//     in LF;
// and a run that meets a 50th CR ends with that error, at the line where the
// input holds it, having written every line before it.
//
// Then the run that repairs the text (folio-check's --fix), checked the same
// way, with findings and repairs whose columns name the bytes they are
// about: where it repairs nothing, it writes what the run before wrote; and
// its text, without annotation lines, repaired again without a margin, is
// the same text, with nothing repaired but the blank that folio would write
// after a form feed, unless a line of it is as long as the window.
//
// The same input then takes folio-check's path: the run with an observer
// that watches the lines, whose findings go to the text and the JSON
// printers, into memory. That run writes the same bytes; every finding with
// a column names a byte of its input line, the very byte for the kinds that
// are about one, and its column in characters is that of a decoder of its
// own here; the text report has a line for each finding counted, and the
// JSON report is one line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check/options.h"
#include "check/report.h"
#include "convert/chars.h"
#include "convert/converter.h"
#include "convert/layout_limits.h"

using namespace folio;

// The checks below are not what is being explored; keep the fuzzer's
// coverage and comparison tracing out of them.
#define FOLIO_NOT_TRACED __attribute__((no_sanitize("coverage")))

namespace {

/// More bytes than any input the fuzzer is given.
constexpr int64_t kMaxLineBytes = 1 << 20;

/// The longest output line: the page break and every column escaped, or,
/// repaired, every column a tab.
constexpr long kLongestLine = 1 + kRawWindow * (kEscapeLen > kTabStop ? kEscapeLen : kTabStop);

/// Checks the output as it is written.
class CheckedOutput : public ByteSink {
  public:
    bool write(const unsigned char* bytes, size_t size) override;
    long lines = 0;
    long column = 0;    ///< bytes since the last LF
    std::string bytes;  ///< everything written
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

FOLIO_NOT_TRACED bool CheckedOutput::write(const unsigned char* data, size_t size) {
    bytes.append(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = data[i];
        if (c == '\n') {
            ++lines;
            column = 0;
            continue;
        }
        if (c == '\f' && column != 0) fail("FF inside a line");
        if (c != '\f' && (c < 0x20 || c > 0x7E)) fail("a byte outside printable ASCII");
        if (++column > kLongestLine) fail("a line too long");
    }
    return true;
}

/// The number of the first raw line that holds a 50th CR, or 0. The splitter
/// looks at a window of at most kRawWindow bytes from the start of each raw
/// line.
FOLIO_NOT_TRACED long fiftieth_cr_line(const uint8_t* data, size_t size) {
    size_t pos = 0;
    long line = 0;
    while (pos < size) {
        ++line;
        const size_t window = size - pos < kRawWindow ? size - pos : kRawWindow;
        size_t used = window;
        int crs = 0;
        for (size_t i = 0; i < window; ++i) {
            if (data[pos + i] == '\n') {
                used = i + 1;
                break;
            }
            if (data[pos + i] == '\r' && ++crs == kMaxFragments) return line;
        }
        pos += used;
    }
    return 0;
}

/// The annotation lines the run must have written, from its counters.
FOLIO_NOT_TRACED long annotations(const ScanState& s, bool pageLengths) {
    long pages = s.pages.longPageCount;
    if (pageLengths) {
        // Every closed page is annotated: those in the table, and the ones
        // too long for it, which are all long pages.
        long tabled = 0;
        long tabledLong = 0;
        for (int n = 0; n < kPageTableSize; ++n) {
            tabled += s.pages.pageLengthCounts[n];
            if (n > kMaxPageLines) tabledLong += s.pages.pageLengthCounts[n];
        }
        pages = tabled + (s.pages.longPageCount - tabledLong);
    }
    return pages + s.checks.marginErrorCount + s.checks.longLineCount;
}

/// The bytes of the well-formed UTF-8 sequence at `p`, which ends before
/// `end`, or 1: the ranges of the Unicode standard's table of well-formed
/// byte sequences.
FOLIO_NOT_TRACED size_t sequence_bytes(const uint8_t* p, const uint8_t* end) {
    struct Form {
        uint8_t leadFrom, leadTo, secondFrom, secondTo;
        size_t bytes;
    };
    static const Form kForms[] = {
        {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    for (const Form& form : kForms) {
        if (p[0] < form.leadFrom || p[0] > form.leadTo) continue;
        if (static_cast<size_t>(end - p) < form.bytes) return 1;
        if (p[1] < form.secondFrom || p[1] > form.secondTo) return 1;
        for (size_t i = 2; i < form.bytes; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return 1;
        }
        return form.bytes;
    }
    return 1;
}

/// Checks that each finding with a column names a byte of its input line,
/// and the byte it is about, and its column in characters, then hands it
/// on.
class ColumnCheck : public FindingObserver {
  public:
    ColumnCheck(const uint8_t* data, size_t size, FindingObserver& next, bool repairing)
        : data_(data), size_(size), next_(next), repairing_(repairing) {
        lineStarts_.push_back(0);
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') lineStarts_.push_back(i + 1);
        }
    }
    FOLIO_NOT_TRACED void on_finding(const Finding& f) override {
        // A piece without LF names the byte after it, where a run that
        // repairs the text says it, which begins the next piece, if any.
        if (f.column != 0 && f.kind != FindingKind::kNoLinefeed) check(f);
        if (f.printedColumn != 0) check_order(f);
        next_.on_finding(f);
    }
    FOLIO_NOT_TRACED void on_page_start(bool holdsText) override { next_.on_page_start(holdsText); }
    FOLIO_NOT_TRACED void on_repair(const Repair& r) override {
        check_repair(r);
        ++repairs;
        if (r.kind != RepairKind::kFormFeedBlank) ++repairsBeyondBlanks;
        next_.on_repair(r);
    }

    int64_t repairs = 0;
    int64_t repairsBeyondBlanks = 0;

  private:
    /// A repair names a byte of its input line, the one it is about: the
    /// tab, the form feed, the first byte of the character, an underscore, a
    /// digit of the line number or of the text the margin keeps, a blank of
    /// a kept margin, or the tab or typographic character that wrote it (or
    /// the form feed before it). Trailing blanks may be an underline's too.
    FOLIO_NOT_TRACED void check_repair(const Repair& r) const {
        const unsigned char c = byte_at(r.line, r.column);
        bool right = true;
        switch (r.kind) {
            case RepairKind::kTab:
                right = c == '\t';
                break;
            case RepairKind::kTypographic:
                right = c == 0xC2 || c == 0xE2;
                break;
            case RepairKind::kFormFeed:
            case RepairKind::kFormFeedBlank:
                right = c == '\f';
                break;
            case RepairKind::kUnderline:
                right = c == '_';
                break;
            case RepairKind::kLineNumber:
            case RepairKind::kMargin:
                right = c >= '0' && c <= '9';
                break;
            case RepairKind::kKeptMargin:  // a blank, a tab's or a typographic one
                right = c == ' ' || c == '\t' || c == '\f' || c >= 0x80;
                break;
            case RepairKind::kTrailingBlanks:  // or an underline's
                right = c == ' ' || c == '\t' || c == '\f' || c >= 0x80 || c == '_';
                break;
        }
        if (!right) fail("a repair's column on another byte than its repair's");
        const int64_t chars = char_column(
            lineStarts_[static_cast<size_t>(r.line) - 1],
            lineStarts_[static_cast<size_t>(r.line) - 1] + static_cast<size_t>(r.column) - 1);
        if (chars != 0 && r.charColumn != chars) fail("a repair's column in characters");
    }

    /// The byte in `column` of line `line`; fails if there is none.
    FOLIO_NOT_TRACED unsigned char byte_at(int64_t line, int64_t column) const {
        if (line < 1 || static_cast<size_t>(line) > lineStarts_.size()) {
            fail("a finding on a line the input does not have");
        }
        const size_t at = lineStarts_[static_cast<size_t>(line) - 1] + column - 1;
        if (column < 1 || at >= size_ || data_[at] == '\n') fail("a column past its line");
        return data_[at];
    }

    /// The findings of a line's piece come in the order of their columns in
    /// the printed line.
    FOLIO_NOT_TRACED void check_order(const Finding& f) {
        int64_t piece = (f.column - 1) / kRawWindow;
        if (repairing_) {
            // A form feed may begin a printed line of its own, where the
            // window begins anew.
            const size_t start = lineStarts_[static_cast<size_t>(f.line) - 1];
            int64_t feeds = 0;
            size_t from = start;
            for (size_t i = start; i < start + static_cast<size_t>(f.column) - 1; ++i) {
                if (data_[i] == '\f') {
                    ++feeds;
                    from = i;
                }
            }
            piece = feeds * (kMaxLineBytes / kRawWindow + 1) +
                    static_cast<int64_t>(start + f.column - 1 - from) / kRawWindow;
        }
        if (f.line == lastLine_ && piece == lastPiece_ && f.printedColumn < lastPrinted_) {
            fail("a finding of a line before one of an earlier column");
        }
        lastLine_ = f.line;
        lastPiece_ = piece;
        lastPrinted_ = f.printedColumn;
    }

    FOLIO_NOT_TRACED void check(const Finding& f) const {
        const unsigned char c = byte_at(f.line, f.column);
        const size_t at = lineStarts_[static_cast<size_t>(f.line) - 1] + f.column - 1;
        bool right = true;
        switch (f.kind) {
            case FindingKind::kEscapedByte:
            case FindingKind::kTranslatedByte:
            case FindingKind::kNonAscii:
                right = c == f.value;
                break;
            case FindingKind::kMargin:
                right = c != ' ' && (c < '0' || c > '9');
                break;
            case FindingKind::kMarginDigits:
                right = c == f.to;
                break;
            case FindingKind::kLineNumber:
            case FindingKind::kMarginNumber:
                right = c >= '0' && c <= '9';
                break;
            case FindingKind::kUnderlineBlank:
                right = c == '_';
                break;
            case FindingKind::kFormFeed:
                right = c == '\f';
                break;
            default:
                break;
        }
        if (!right) fail("a column on another byte than its finding's");
        const int64_t chars = char_column(lineStarts_[static_cast<size_t>(f.line) - 1], at);
        if (chars != 0 && f.charColumn != chars) fail("a column in characters not the decoder's");
    }

    /// The column in characters of byte `at` of the line that begins at
    /// `start`: the characters before the one that holds it, plus one. 0
    /// for a byte of a sequence that a cut of the window splits, whose bytes
    /// before the cut are told one by one.
    FOLIO_NOT_TRACED int64_t char_column(size_t start, size_t at) const {
        size_t end = at;
        while (end < size_ && data_[end] != '\n') ++end;
        int64_t chars = 0;
        for (size_t i = start;; ++chars) {
            const size_t bytes = sequence_bytes(data_ + i, data_ + end);
            if (at < i + bytes) {
                const bool split = (i - start) / kRawWindow != (i + bytes - 1 - start) / kRawWindow;
                return split ? 0 : chars + 1;
            }
            i += bytes;
        }
    }

    const uint8_t* data_;
    size_t size_;
    FindingObserver& next_;
    int64_t lastLine_ = 0;  ///< the line, piece and printed column of the finding before
    int64_t lastPiece_ = 0;
    bool repairing_;
    int64_t lastPrinted_ = 0;
    std::vector<size_t> lineStarts_;
};

/// Converts the input as folio-check does, its report written by the
/// printer that `make` makes into memory; gives the report and the count of
/// findings.
FOLIO_NOT_TRACED std::string check_report(Converter& converter, const uint8_t* data, size_t size,
                                          const ConvertOptions& run, MakePrinter make,
                                          const std::string& converted, int64_t& counted,
                                          int64_t* repairs = nullptr) {
    char* text = nullptr;
    size_t textSize = 0;
    std::FILE* memory = open_memstream(&text, &textSize);
    if (memory == nullptr) fail("no memory stream");
    {
        const std::unique_ptr<Printer> printer = make(PrinterStreams{memory, memory});
        ReportOptions reportOptions;
        reportOptions.backspacesMerged = run.backspaces;
        reportOptions.repairing = run.repair;
        FileReport report(*printer, reportOptions, "fuzz.txt");
        ColumnCheck columns(data, size, report, run.repair);
        ConvertOptions options = run;
        options.observer = &columns;
        options.charColumns = true;
        MemorySource in(std::string_view(reinterpret_cast<const char*>(data), size));
        CheckedOutput out;
        CheckedFile file;
        file.run = converter.convert(in, out, options);
        if (out.bytes != converted) fail("an observer changed the output");
        report.finish(file);
        counted = report.errors() + report.warnings() + report.notes();
        if (repairs != nullptr) *repairs = columns.repairs;
        std::fflush(memory);
    }
    std::fclose(memory);
    std::string report(text, textSize);
    std::free(text);
    return report;
}

/// Runs folio-check's path over the input and checks its reports; gives the
/// repairs told where the run repairs the text.
FOLIO_NOT_TRACED int64_t check_path(Converter& converter, const uint8_t* data, size_t size,
                                    const ConvertOptions& run, const std::string& converted) {
    int64_t counted = 0;
    int64_t repairs = 0;
    const std::string text =
        check_report(converter, data, size, run, make_text_printer, converted, counted, &repairs);
    int64_t lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    // A repaired file's repairs are counted on a line of their own.
    if (lines != counted + (repairs > 0 ? 1 : 0)) fail("a text line for each finding");
    const std::string json =
        check_report(converter, data, size, run, make_json_printer, converted, counted);
    if (json.empty() || json.back() != '\n' || json.find('\n') != json.size() - 1) {
        fail("a JSON report of one line");
    }
    return repairs;
}

/// Converts the `size` bytes at `data` with `options` into memory, telling
/// `observer`, if any.
FOLIO_NOT_TRACED std::string converted_text(Converter& converter, const void* data, size_t size,
                                            ConvertOptions options, RunResult& run,
                                            FindingObserver* observer = nullptr) {
    options.observer = observer;
    MemorySource in(std::string_view(static_cast<const char*>(data), size));
    CheckedOutput out;
    run = converter.convert(in, out, options);
    return out.bytes;
}

/// Whether a line of `text` is as long as the window, or longer: read
/// again, it would be cut.
FOLIO_NOT_TRACED bool holds_a_window_line(const std::string& text) {
    size_t start = 0;
    for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
        if (lf - start >= static_cast<size_t>(kRawWindow)) return true;
    }
    return false;
}

/// The repairs told, and those beyond a blank after a form feed.
class RepairCount : public FindingObserver {
  public:
    void on_finding(const Finding&) override {}
    void on_repair(const Repair& r) override {
        if (r.kind != RepairKind::kFormFeedBlank) ++beyondBlanks;
    }
    int64_t beyondBlanks = 0;
};

/// The run that repairs the text, held to the run that does not, whose text
/// is `converted`, and to itself once more.
FOLIO_NOT_TRACED void check_repairs(Converter& converter, const uint8_t* data, size_t size,
                                    const ConvertOptions& run, const std::string& converted) {
    ConvertOptions options = run;
    options.repair = true;
    RunResult repairedRun;
    const std::string repaired = converted_text(converter, data, size, options, repairedRun);
    const int64_t repairs = check_path(converter, data, size, options, repaired);
    if (repairs == 0 && repaired != converted) fail("a text changed without a repair");
    if (repairedRun.error != RunResult::kNone) return;
    options.notes = false;
    RunResult unmarkedRun;
    const std::string unmarked = converted_text(converter, data, size, options, unmarkedRun);
    if (holds_a_window_line(unmarked)) return;
    ConvertOptions again;
    again.repair = true;
    again.notes = false;
    again.margin = 0;
    RepairCount count;
    RunResult againRun;
    const std::string twice =
        converted_text(converter, unmarked.data(), unmarked.size(), again, againRun, &count);
    if (twice != unmarked) fail("a repaired text changed when repaired again");
    if (count.beyondBlanks != 0) fail("a repaired text repaired again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static Converter converter;  // its buffers are made once, as folio makes them
    ConvertOptions options;
    options.pageLengths = (data[0] & 1) != 0;
    // folio-check's options: strikes drawn with backspaces, and a margin
    // given, or -1 to learn it.
    options.backspaces = (data[0] & 2) != 0;
    const int margin = (data[0] >> 2) & 7;
    ++data;
    --size;
    options.margin = margin - 1;
    if (margin == 7) {
        const size_t taken = size < 2 ? size : 2;
        const unsigned wide = taken == 2 ? data[0] | data[1] << 8 : 0xFFFFu;
        options.margin = static_cast<int64_t>(wide % (kMaxMargin + 1));
        data += taken;
        size -= taken;
    }

    MemorySource in(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckedOutput out;
    const RunResult run = converter.convert(in, out, options);
    const ScanState& state = run.state;
    const long crLine = fiftieth_cr_line(data, size);
    if (crLine != 0) {
        if (run.error != RunResult::kTooManyFragments) fail("a 50th CR went by");
        if (run.errorLine != crLine) fail("a 50th CR reported at another line");
        if (state.split.lineCount != crLine) fail("lines counted past the 50th CR");
        // The line of the 50th CR was not written; every line before it was.
        if (out.lines != crLine - 1 + annotations(state, options.pageLengths)) {
            fail("lines lost before the 50th CR");
        }
        check_path(converter, data, size, options, out.bytes);
        check_repairs(converter, data, size, options, out.bytes);
        return 0;
    }
    if (run.error != RunResult::kNone) fail("a run over memory failed");
    if (out.column != 0) fail("the output does not end in LF");
    if (out.lines != state.split.lineCount + annotations(state, options.pageLengths)) {
        fail("lines lost or added");
    }
    check_path(converter, data, size, options, out.bytes);
    check_repairs(converter, data, size, options, out.bytes);
    return 0;
}
