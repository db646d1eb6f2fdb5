#include "convert/merge.h"

#include <cstring>

#include "convert/bytes16.h"
#include "convert/split.h"

namespace {

unsigned char quill_obuffer[kImageSize + kBlockSlack];
const unsigned char* image = quill_obuffer;
int imageLen = 0;
bool imagePlain = false;

/// Lays one fragment over the image. The first non-blank byte on a column
/// stays, except that an underscore gives way to a later non-blank byte, so
/// "abc\r___" and "___\rabc" both read "abc". Sixteen columns at a time; the
/// last block takes only the columns the fragment has.
void overlay(unsigned char* columns, const Fragment& f) {
    static const Bytes16 kLane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < f.len; i += 16) {
        const Bytes16 c = load16(f.start + i);
        Bytes16 d = load16(columns + i);
        const Bytes16 inside = reinterpret_cast<Bytes16>(
            kLane < static_cast<unsigned char>(f.len - i < 16 ? f.len - i : 16));
        const Bytes16 take =
            reinterpret_cast<Bytes16>((d == ' ') | ((d == '_') & (c != ' '))) & inside;
        d = (c & take) | (d & ~take);
        store16(columns + i, d);
    }
}

}  // namespace

const unsigned char* quill_image() { return image; }
int quill_image_len() { return imageLen; }
bool quill_image_plain() { return imagePlain; }

void quill_merge_fragments(ScanState& state) {
    const Fragment* frag = quill_fragments();
    const int count = quill_fragment_count();
    imagePlain = quill_line_plain();
    if (count == 1 && quill_line_ended_by_lf() && !state.pageBreakHere) {
        // One pass over blanks is the pass itself: the image is the fragment
        // with the LF that follows it in the input.
        image = frag[0].start;
        imageLen = frag[0].len + 1;
        return;
    }

    // Room for the page break in front, so that the columns never move.
    image = quill_obuffer;
    unsigned char* const columns = quill_obuffer + (state.pageBreakHere ? 1 : 0);
    imageLen = 0;
    for (int n = 0; n < count; ++n) {
        if (frag[n].len > imageLen) {
            imageLen = frag[n].len;
        }
    }
    // The first pass lands on blanks and is copied as it is; columns beyond
    // the longest fragment are never looked at.
    const int first = frag[0].len;
    std::memcpy(columns, frag[0].start, static_cast<size_t>(first));
    std::memset(columns + first, ' ', static_cast<size_t>(imageLen - first));
    for (int n = 1; n < count; ++n) {
        overlay(columns, frag[n]);  // a last fragment that never started is empty
    }
    columns[imageLen++] = '\n';

    if (state.pageBreakHere) {
        // One page break at most, at column 0: a form feed elsewhere in this
        // line that asked for the next line to begin a page is dropped.
        quill_obuffer[0] = '\f';
        ++imageLen;
        state.pageBreakHere = false;
        state.pageBreakNext = false;
    }
}
