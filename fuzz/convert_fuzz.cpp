// Fuzz target for the converter. The first byte chooses the options ("-p" and
// "-v"), the rest is one input file. Each input goes through a whole
// conversion and its summary, and the output is checked as it is written:
//   - every byte is printable ASCII, LF or FF;
//   - FF stands only at the start of a line;
//   - no line is longer than a page break and a window of escaped columns;
//   - the output has one line per raw line plus one per annotation, and ends
//     in LF.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convert/limits.h"
#include "convert/scan.h"
#include "convert/summary.h"
#include "folio/folio.h"

// The checks below are not what is being explored; keep the fuzzer's
// coverage and comparison tracing out of them.
#define FOLIO_NOT_TRACED __attribute__((no_sanitize("coverage")))

namespace {

/// The longest output line: the page break and every column escaped.
constexpr long kLongestLine = 1 + kRawWindow * kEscapeLen;

struct Input {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

FOLIO_NOT_TRACED ssize_t read_input(void* cookie, char* buf, size_t size) {
    auto* in = static_cast<Input*>(cookie);
    const size_t n = size < in->size - in->pos ? size : in->size - in->pos;
    std::memcpy(buf, in->data + in->pos, n);
    in->pos += n;
    return static_cast<ssize_t>(n);
}

/// What the checker has seen of the output so far.
struct Output {
    long lines = 0;
    long column = 0;  ///< bytes since the last LF
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

FOLIO_NOT_TRACED ssize_t check_output(void* cookie, const char* buf, size_t size) {
    auto* out = static_cast<Output*>(cookie);
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(buf[i]);
        if (c == '\n') {
            ++out->lines;
            out->column = 0;
            continue;
        }
        if (c == '\f' && out->column != 0) fail("FF inside a line");
        if (c != '\f' && (c < 0x20 || c > 0x7E)) fail("a byte outside printable ASCII");
        if (++out->column > kLongestLine) fail("a line too long");
    }
    return static_cast<ssize_t>(size);
}

/// True if some raw line holds a 50th CR, which ends the process. The
/// splitter looks at a window of at most kRawWindow bytes from the start of
/// each raw line.
FOLIO_NOT_TRACED bool ends_the_process(const uint8_t* data, size_t size) {
    size_t pos = 0;
    while (pos < size) {
        const size_t window = size - pos < kRawWindow ? size - pos : kRawWindow;
        size_t used = window;
        int crs = 0;
        for (size_t i = 0; i < window; ++i) {
            if (data[pos + i] == '\n') {
                used = i + 1;
                break;
            }
            if (data[pos + i] == '\r' && ++crs == kMaxFragments) return true;
        }
        pos += used;
    }
    return false;
}

/// The annotation lines the run must have written, from its counters.
FOLIO_NOT_TRACED long annotations(const ScanState& s) {
    long pages = s.longPageCount;
    if (plFlag) {
        // Every closed page is annotated: those in the table, and the ones
        // too long for it, which are all long pages.
        long tabled = 0;
        long tabledLong = 0;
        for (int n = 0; n < kPageTableSize; ++n) {
            tabled += s.pageLengthCounts[n];
            if (n > kMaxPageLines) tabledLong += s.pageLengthCounts[n];
        }
        pages = tabled + (s.longPageCount - tabledLong);
    }
    return pages + s.marginErrorCount + s.longLineCount;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The warnings and summaries are not looked at; keep them out of the log.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    plFlag = (data[0] & 1) != 0;
    const bool verbose = (data[0] & 2) != 0;
    ++data;
    --size;
    if (ends_the_process(data, size)) return 0;

    Input in{data, size, 0};
    Output out;
    ifp = fopencookie(&in, "rb", {read_input, nullptr, nullptr, nullptr});
    ofp = fopencookie(&out, "wb", {nullptr, check_output, nullptr, nullptr});
    if (ifp == nullptr || ofp == nullptr) std::abort();

    ScanState state;
    quill_convert_lines(state, "fuzz.txt");
    std::fclose(ifp);
    std::fclose(ofp);
    ifp = ofp = nullptr;
    quill_report_file(state, "fuzz.txt", "fuzz-o.txt", verbose);

    if (out.column != 0) fail("the output does not end in LF");
    if (out.lines != state.lineCount + annotations(state)) fail("lines lost or added");
    return 0;
}
