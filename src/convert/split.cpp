#include "convert/split.h"

#include <cstring>

#include "convert/bytes16.h"

namespace {

constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kFF = 0x0C;

/// The input is read ahead in large pieces; a raw line is taken from a window
/// of at most kRawWindow bytes that starts at the line's first byte, exactly
/// as if the buffer were topped up to kRawWindow bytes for every line.
#if defined(FOLIO_SMALL_BUFFERS)
constexpr int kInputBufferSize = 2 * kRawWindow;  // the fuzzer reaches every refill
#else
constexpr int kInputBufferSize = 64 * 1024;
#endif
static_assert(kInputBufferSize >= 2 * kRawWindow, "the read-ahead holds a whole window");

unsigned char quill_ibuffer[kInputBufferSize + kBlockSlack];
Fragment quill_frag[kMaxFragments];

int lineStart = 0;  ///< offset of the current raw line in the buffer
int dataEnd = 0;    ///< bytes read into the buffer
int consumed = 0;   ///< bytes of the current raw line, its LF included
bool inputEnded = false;
bool readFailed = false;
int usedFragments = 0;   ///< entries of quill_frag filled by the current line
bool plainLine = false;  ///< no byte of the line needs converting
bool endedByLF = false;  ///< the line's LF follows its last fragment

/// What a byte means to the scan. Plain bytes are written as they are.
enum ByteClass : unsigned char { kPlain, kLineFeed, kReturn, kFormFeed, kConverted };

constexpr ByteClass class_of(unsigned c) {
    if (c == kLF) return kLineFeed;
    if (c == kCR) return kReturn;
    if (c == kFF) return kFormFeed;
    if (c < 0x20 || c > 0x7E || c == 0x60) return kConverted;
    return kPlain;
}

constexpr ByteTable<ByteClass, class_of> kClasses;

/// The bytes of the 16 at p that are not plain. Seen as signed and raised by
/// one, the control bytes, 0x7F and the bytes from 0x80 up are exactly those
/// below 0x21.
unsigned special_bytes(const unsigned char* p) {
    const Bytes16 b = load16(p);
    const SignedBytes16 raised = reinterpret_cast<SignedBytes16>(b + 1);  // wraps, unsigned
    return mask16(reinterpret_cast<Bytes16>(raised < 0x21) | reinterpret_cast<Bytes16>(b == 0x60));
}

/// The bytes of the 16 at p that shape the line: LF, CR and FF.
unsigned structural_bytes(const unsigned char* p) {
    const Bytes16 b = load16(p);
    return mask16(reinterpret_cast<Bytes16>((b == kLF) | (b == kCR) | (b == kFF)));
}

/// Moves the unread rest to the front and reads as much as the buffer holds.
void fill() {
    const int rest = dataEnd - lineStart;
    std::memmove(quill_ibuffer, quill_ibuffer + lineStart, static_cast<size_t>(rest));
    lineStart = 0;
    dataEnd = rest;
    const size_t wanted = static_cast<size_t>(kInputBufferSize - rest);
    const size_t got = std::fread(quill_ibuffer + rest, 1, wanted, ifp);
    dataEnd += static_cast<int>(got);
    if (got < wanted) {
        readFailed = std::ferror(ifp) != 0;
        inputEnded = true;
    }
}

/// Ends fragment `n` before `end` and keeps the longest-fragment measure.
void end_fragment(ScanState& state, int n, const unsigned char* end) {
    Fragment& f = quill_frag[n];
    f.len = f.start == nullptr ? 0 : static_cast<int32_t>(end - f.start);
    if (f.len > state.maxFragmentLen) {
        state.maxFragmentLen = f.len;
    }
}

/// Ends the raw line after `bytes` bytes and `fragments` fragments.
void finish_line(ScanState& state, int fragments, int bytes) {
    ++state.lineCount;
    usedFragments = fragments;
    consumed = bytes;
    if (bytes > state.maxRawLen) {
        state.maxRawLen = bytes;
    }
    if (fragments > state.maxFragments) {
        state.maxFragments = fragments;
    }
}

/// The scan of one raw line, stopping at each byte that is not plain.
struct Scan {
    ScanState& state;
    const char* inputName;
    unsigned char* data;
    int dataLen;
    int fragment = 0;
    bool plain = true;
    bool endsInFormFeed = false;

    Scan(ScanState& s, const char* name, unsigned char* d, int len)
        : state(s), inputName(name), data(d), dataLen(len) {
        quill_frag[0] = Fragment{data, 0};
    }

    /// Handles the byte at i; true if it ended the line.
    bool special(int i) {
        switch (kClasses.of[data[i]]) {
            case kPlain:
                break;
            case kLineFeed:
                end_fragment(state, fragment, data + i);
                finish_line(state, fragment + 1, i + 1);
                plainLine = plain;
                endedByLF = true;
                return true;
            case kReturn:
                end_fragment(state, fragment, data + i);
                if (++fragment == kMaxFragments) {
                    quill_close_output();
                    ++state.lineCount;
                    quill_fail("Error too many fragments - line '%ld' in '%s'",
                               static_cast<long>(state.lineCount), inputName);
                }
                // The data may end right after the CR: then this fragment
                // never starts and is empty.
                quill_frag[fragment] = Fragment{i + 1 < dataLen ? data + i + 1 : nullptr, 0};
                break;
            case kFormFeed:
                if (i == 0) {
                    state.pageBreakHere = true;
                } else {
                    state.pageBreakNext = true;
                }
                ++state.formfeedCount;
                data[i] = ' ';  // the form feed stays in its fragment as a blank
                endsInFormFeed = i == dataLen - 1;
                break;
            case kConverted:
                plain = false;
                break;
        }
        return false;
    }
};

}  // namespace

void quill_split_reset() {
    lineStart = dataEnd = consumed = 0;
    inputEnded = readFailed = false;
    for (Fragment& f : quill_frag) {
        f = Fragment{};
    }
    usedFragments = 0;
    plainLine = endedByLF = false;
}

const Fragment* quill_fragments() { return quill_frag; }
int quill_fragment_count() { return usedFragments; }
bool quill_line_plain() { return plainLine; }
bool quill_line_ended_by_lf() { return endedByLF; }

bool quill_split_line(ScanState& state, const char* inputName) {
    if (dataEnd - lineStart < kRawWindow && !inputEnded) {
        fill();
    }
    const int available = dataEnd - lineStart;
    // A line whose window reaches past what could be read meets the failure.
    if (available < kRawWindow && readFailed) {
        quill_close_output();
        quill_fail("Error reading input file '%s'", inputName);
    }
    if (available == 0) {
        return false;
    }
    const int dataLen = available < kRawWindow ? available : kRawWindow;
    unsigned char* const data = quill_ibuffer + lineStart;

    if (state.pageBreakNext) {
        state.pageBreakHere = true;
        state.pageBreakNext = false;
    }

    // Most lines are plain text up to their LF: one fragment, nothing to
    // convert. Those are found by their first byte that is not plain.
    int block = 0;
    unsigned found = data[0] == kLF ? 1 : 0;  // an empty line, a quarter of a document
    while (found == 0 && block + 32 <= dataLen) {
        found = special_bytes(data + block) | special_bytes(data + block + 16) << 16;
        if (found != 0) {
            break;
        }
        block += 32;
    }
    if (found == 0 && block + 16 <= dataLen) {
        found = special_bytes(data + block);
        if (found == 0) {
            block += 16;
        }
    }
    if (found != 0) {
        const int lf = block + __builtin_ctz(found);
        if (data[lf] == kLF) {
            quill_frag[0] = Fragment{data, lf};
            if (lf > state.maxFragmentLen) {
                state.maxFragmentLen = lf;
            }
            finish_line(state, 1, lf + 1);
            plainLine = endedByLF = true;
            return true;
        }
    }

    // Every other line is scanned again from the block where the first byte
    // that is not plain was found. A block may be full of bytes to convert:
    // they are noted once, and only the bytes that shape the line are looked
    // at one by one.
    Scan scan{state, inputName, data, dataLen};
    int i = block;
    for (; i + 16 <= dataLen; i += 16) {
        const unsigned special = special_bytes(data + i);
        if (special == 0) {
            continue;
        }
        const unsigned shaping = structural_bytes(data + i);
        if (special != shaping) {
            scan.plain = false;
        }
        for (unsigned bits = shaping; bits != 0; bits &= bits - 1) {
            if (scan.special(i + __builtin_ctz(bits))) {
                return true;
            }
        }
    }
    for (; i < dataLen; ++i) {
        if (kClasses.of[data[i]] != kPlain && scan.special(i)) {
            return true;
        }
    }

    // The data ended without LF: at the end of the input, or because the raw
    // line is longer than the window. The whole data is this line.
    end_fragment(state, scan.fragment, data + dataLen);
    finish_line(state, scan.fragment + 1, dataLen);
    plainLine = scan.plain;
    endedByLF = false;
    if (!scan.endsInFormFeed) {
        std::printf("Warning no linefeed - line '%ld' in '%s'\n",
                    static_cast<long>(state.lineCount), inputName);
    }
    return true;
}

void quill_carry_move() {
    lineStart += consumed;
    consumed = 0;
}
