// Fuzz target for the converter. The lowest bit of the first byte chooses
// "-p", the rest is one input, converted in memory. The output is checked as
// it is written:
//   - every byte is printable ASCII, LF or FF;
//   - FF stands only at the start of a line;
//   - no line is longer than a page break and a window of escaped columns;
//   - the output has one line per raw line plus one per annotation, and ends
//     in LF;
// and a run that meets a 50th CR ends with that error, at the line where the
// input holds it, having written every line before it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "convert/converter.h"
#include "convert/layout_limits.h"

using namespace folio;

// The checks below are not what is being explored; keep the fuzzer's
// coverage and comparison tracing out of them.
#define FOLIO_NOT_TRACED __attribute__((no_sanitize("coverage")))

namespace {

/// The longest output line: the page break and every column escaped.
constexpr long kLongestLine = 1 + kRawWindow * kEscapeLen;

/// Checks the output as it is written.
class CheckedOutput : public ByteSink {
  public:
    bool write(const unsigned char* bytes, size_t size) override;
    long lines = 0;
    long column = 0;  ///< bytes since the last LF
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

FOLIO_NOT_TRACED bool CheckedOutput::write(const unsigned char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = bytes[i];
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static Converter converter;  // its buffers are made once, as folio makes them
    ConvertOptions options;
    options.pageLengths = (data[0] & 1) != 0;
    // folio-check's options: strikes drawn with backspaces, and a margin
    // given (-1 to learn it) or learnt.
    options.backspaces = (data[0] & 2) != 0;
    options.margin = ((data[0] >> 2) & 7) - 1;
    ++data;
    --size;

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
        return 0;
    }
    if (run.error != RunResult::kNone) fail("a run over memory failed");
    if (out.column != 0) fail("the output does not end in LF");
    if (out.lines != state.split.lineCount + annotations(state, options.pageLengths)) {
        fail("lines lost or added");
    }
    return 0;
}
