#include "convert/scan.h"

#include <unistd.h>

#include <cstdarg>

#include "convert/bytes16.h"
#include "convert/chars.h"
#include "convert/margin.h"
#include "convert/merge.h"
#include "convert/pages.h"
#include "convert/split.h"
#include "convert/summary.h"
#include "folio/files.h"
#include "folio/folio.h"

std::FILE* ifp = nullptr;
std::FILE* ofp = nullptr;

namespace {

/// Room in a message for its fixed words and a line number, beside one name.
constexpr size_t kMessageWords = 128;

constexpr char kOutputSuffix[] = "-o.txt";

/// The fatal message field, sized for the current run's names before
/// converting starts, so that no name is ever cut short.
std::string msgBuf;

/// The output name of the current run, and the name its messages give.
std::string outName;
const char* runOutName = "";

/// The output is gathered here and handed to the stream in large pieces;
/// annotations go through it too, so that everything keeps its order.
#if defined(FOLIO_SMALL_BUFFERS)
constexpr size_t kOutputBufferSize = 16 * 1024;  // the fuzzer reaches every flush
#else
constexpr size_t kOutputBufferSize = 64 * 1024;
#endif
unsigned char quill_wbuffer[kOutputBufferSize + kBlockSlack];
size_t pending = 0;

/// The longest annotation, with room to spare.
constexpr size_t kLongestNote = 128;
static_assert(kConvertedSize + kLongestNote <= kOutputBufferSize, "a line and a note fit");

/// Set when a piece could not be written; the write of the next line reports it.
bool writeFailed = false;

/// Hands the gathered output to the stream; false if it was not all taken.
bool flush_output() {
    const size_t n = pending;
    pending = 0;
    return std::fwrite(quill_wbuffer, 1, n, ofp) == n && !std::ferror(ofp);
}

/// Closes the output, if it is still open, without writing more, and fails
/// the run.
[[noreturn]] void fail_writing(const ScanState& state) {
    if (ofp != nullptr) {
        std::fclose(ofp);
        ofp = nullptr;
    }
    quill_fail("Error writing output - line '%ld' file '%s'", static_cast<long>(state.lineCount),
               runOutName);
}

/// Writes the converted line without its first stripCols bytes.
void quill_write_line(const ScanState& state) {
    const int strip = quill_strip_cols();
    const size_t len = static_cast<size_t>(quill_converted_len() - strip);
    if (writeFailed || (pending + len > kOutputBufferSize && !flush_output())) {
        fail_writing(state);
    }
    // Lines are short: copied a block at a time, the last block running into
    // the room behind both buffers.
    const unsigned char* from = quill_converted() + strip;
    unsigned char* to = quill_wbuffer + pending;
    for (size_t i = 0; i < len; i += 16) {
        store16(to + i, load16(from + i));
    }
    pending += len;
}

}  // namespace

void quill_write_note(const char* format, ...) {
    if (pending + kLongestNote > kOutputBufferSize && !flush_output()) {
        writeFailed = true;
    }
    std::va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(reinterpret_cast<char*>(quill_wbuffer + pending),
                                 kOutputBufferSize - pending, format, args);
    va_end(args);
    if (n > 0) {
        pending += static_cast<size_t>(n);
    }
}

void quill_close_output() {
    if (ofp != nullptr) {
        flush_output();
        std::fclose(ofp);
        ofp = nullptr;
    }
}

std::string quill_output_name(std::string_view inputName) {
    const size_t slash = inputName.rfind('/');
    size_t base = slash == std::string_view::npos ? 0 : slash + 1;
    // Dots that begin the last component are part of its name (".notes").
    while (base < inputName.size() && inputName[base] == '.') {
        ++base;
    }
    const size_t dot = inputName.find('.', base);
    std::string name(inputName.substr(0, dot));
    name += kOutputSuffix;
    return name;
}

void quill_prepare_messages(std::string_view inputName, std::string_view outputName) {
    const size_t longest =
        inputName.size() > outputName.size() ? inputName.size() : outputName.size();
    msgBuf.resize(longest + kMessageWords);
}

void quill_fail(const char* format, ...) {
    if (msgBuf.empty()) {
        msgBuf.resize(kMessageWords);
    }
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(msgBuf.data(), msgBuf.size(), format, args);
    va_end(args);
    quill_error_exit(msgBuf.c_str());
}

void quill_convert_lines(ScanState& state, const char* inputName) {
    quill_split_reset();
    pending = 0;
    writeFailed = false;
    while (quill_split_line(state, inputName)) {
        quill_merge_fragments(state);
        quill_convert_line(state);  // may close a page
        quill_check_line(state);
        quill_count_line(state);
        quill_write_line(state);
        quill_carry_move();
    }
    if (!flush_output()) {
        fail_writing(state);
    }
}

namespace {

/// Opens the input and the output of a run, through the record of its call
/// if it has one.
void quill_open_files(const char* inputName, const char* outputName, CallFiles* call, int index) {
    CallFiles alone;
    const CallFiles::Opened run =
        (call != nullptr ? *call : alone).open_run(index, inputName, outputName);
    if (run.failure == CallFiles::Failure::kInput) {
        quill_fail("Error opening input file '%s'", inputName);
    }
    if (run.failure == CallFiles::Failure::kOutput) {
        quill_fail("Error opening output file '%s'", outputName);
    }
    ifp = fdopen(run.input, "rb");
    if (ifp == nullptr) {
        close(run.input);
        close(run.output);
        quill_fail("Error opening input file '%s'", inputName);
    }
    ofp = fdopen(run.output, "wb");
    if (ofp == nullptr) {
        close(run.output);
        quill_fail("Error opening output file '%s'", outputName);
    }
    // The splitter reads and the run writes in pieces of 64 KiB through
    // buffers of their own: the streams need none, so none is allocated and
    // no byte is copied twice.
    std::setvbuf(ifp, nullptr, _IONBF, 0);
    std::setvbuf(ofp, nullptr, _IONBF, 0);
}

}  // namespace

void quill_convert_streams(const char* inputName, const char* outputName, bool verbose) {
    quill_prepare_messages(inputName, outputName);
    runOutName = outputName;
    ScanState state;
    quill_convert_lines(state, inputName);

    std::fclose(ifp);
    ifp = nullptr;
    // The last buffered bytes are written here: a failure is a failed write.
    const int closed = std::fclose(ofp);
    ofp = nullptr;
    if (closed != 0) {
        fail_writing(state);
    }
    quill_report_file(state, inputName, outputName, verbose);
}

void quill_scan_file(const char* inputName, bool verbose, CallFiles* call, int index) {
    outName = quill_output_name(inputName);
    quill_prepare_messages(inputName, outName);
    quill_open_files(inputName, outName.c_str(), call, index);
    quill_convert_streams(inputName, outName.c_str(), verbose);
}
