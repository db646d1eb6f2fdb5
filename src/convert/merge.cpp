#include "convert/merge.h"

#include <cstring>

#include "convert/split.h"

namespace {

unsigned char quill_obuffer[kImageSize];
int imageLen = 0;

/// Lays one fragment over the image. The first non-blank byte on a column
/// stays, except that an underscore gives way to a later non-blank byte, so
/// "abc\r___" and "___\rabc" both read "abc".
void overlay(const Fragment& f) {
    for (int i = 0; i < f.len; ++i) {
        const unsigned char c = f.start[i];
        unsigned char& d = quill_obuffer[i];
        if (d == ' ' || (d == '_' && c != ' ')) {
            d = c;
        }
    }
}

}  // namespace

const unsigned char* quill_image() { return quill_obuffer; }
int quill_image_len() { return imageLen; }

void quill_merge_fragments(ScanState& state) {
    std::memset(quill_obuffer, ' ', kRawWindow);
    imageLen = 0;
    const Fragment* frag = quill_fragments();
    for (int n = 0; n < kMaxFragments && frag[n].start != nullptr; ++n) {
        if (frag[n].len == 0) {
            continue;
        }
        if (frag[n].len > imageLen) {
            imageLen = frag[n].len;
        }
        overlay(frag[n]);
    }
    quill_obuffer[imageLen++] = '\n';

    if (state.pageBreakHere) {
        // One page break at most, at column 0: a form feed elsewhere in this
        // line that asked for the next line to begin a page is dropped.
        std::memmove(quill_obuffer + 1, quill_obuffer, static_cast<size_t>(imageLen));
        quill_obuffer[0] = '\f';
        ++imageLen;
        state.pageBreakHere = false;
        state.pageBreakNext = false;
    }
}
