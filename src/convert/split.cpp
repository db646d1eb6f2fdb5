#include "convert/split.h"

#include <cstring>

namespace {

constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kFF = 0x0C;

/// The chunk buffer: the bytes carried from the previous line, then one fill.
/// A raw line always starts at its first byte.
unsigned char quill_ibuffer[kRawWindow];
Fragment quill_frag[kMaxFragments];

int carryStart = 0;  ///< offset of the first byte after the current line
int carryLen = 0;    ///< bytes after the current line, read but not used

/// Ends the fragment being scanned before offset `end`, counting it.
void end_fragment(ScanState& state, int fragment, int end) {
    Fragment& f = quill_frag[fragment];
    f.len = f.start == nullptr ? 0 : static_cast<int32_t>(quill_ibuffer + end - f.start);
    if (f.len > state.maxFragmentLen) {
        state.maxFragmentLen = f.len;
    }
}

/// Ends the raw line after `consumed` bytes of the data and keeps its measures.
void finish_line(ScanState& state, int fragments, int consumed, int dataLen) {
    ++state.lineCount;
    carryStart = consumed;
    carryLen = dataLen - consumed;
    if (consumed > state.maxRawLen) {
        state.maxRawLen = consumed;
    }
    if (fragments > state.maxFragments) {
        state.maxFragments = fragments;
    }
}

/// Tops the buffer up behind the carried bytes; returns the bytes of data.
int fill(const char* inputName) {
    const size_t wanted = static_cast<size_t>(kRawWindow - carryLen);
    const size_t got = std::fread(quill_ibuffer + carryLen, 1, wanted, ifp);
    if (got < wanted && std::ferror(ifp)) {
        std::fclose(ofp);
        ofp = nullptr;
        quill_fail("Error reading input file '%s'", inputName);
    }
    return carryLen + static_cast<int>(got);
}

}  // namespace

void quill_split_reset() {
    carryStart = 0;
    carryLen = 0;
}

const Fragment* quill_fragments() { return quill_frag; }

bool quill_split_line(ScanState& state, const char* inputName) {
    const int dataLen = fill(inputName);
    if (dataLen == 0) {
        return false;
    }
    if (state.pageBreakNext) {
        state.pageBreakHere = true;
        state.pageBreakNext = false;
    }
    for (Fragment& f : quill_frag) {
        f = Fragment{};
    }

    int fragment = 0;
    unsigned char lastByte = 0;
    for (int i = 0; i < dataLen; ++i) {
        if (quill_frag[fragment].start == nullptr) {
            quill_frag[fragment].start = quill_ibuffer + i;
        }
        const unsigned char c = quill_ibuffer[i];
        lastByte = c;
        if (c == kLF) {
            end_fragment(state, fragment, i);
            finish_line(state, fragment + 1, i + 1, dataLen);
            return true;
        }
        if (c == kCR) {
            end_fragment(state, fragment, i);
            if (++fragment == kMaxFragments) {
                std::fclose(ofp);
                ofp = nullptr;
                ++state.lineCount;
                quill_fail("Error too many fragments - line '%ld' in '%s'",
                           static_cast<long>(state.lineCount), inputName);
            }
        } else if (c == kFF) {
            if (i == 0) {
                state.pageBreakHere = true;
            } else {
                state.pageBreakNext = true;
            }
            ++state.formfeedCount;
            quill_ibuffer[i] = ' ';  // the form feed stays in its fragment as a blank
        }
    }

    // The data ended without LF: at the end of the input, or because the raw
    // line is longer than the window. The whole data is this line.
    end_fragment(state, fragment, dataLen);
    finish_line(state, fragment + 1, dataLen, dataLen);
    if (lastByte != kFF) {
        std::printf("Warning no linefeed - line '%ld' in '%s'\n",
                    static_cast<long>(state.lineCount), inputName);
    }
    return true;
}

void quill_carry_move() {
    std::memmove(quill_ibuffer, quill_ibuffer + carryStart, static_cast<size_t>(carryLen));
}
