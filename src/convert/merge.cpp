#include "convert/merge.h"

#include <cstring>

#include "convert/bytes16.h"

namespace folio {

namespace {

/// Ends an image of `len` columns laid in `buffer`, after the room for the
/// page break if it has one: the LF after them, the form feed in front.
LineImage ended(LineImage image, ImageBuffer& buffer, int len) {
    const int front = image.pageBreak ? 1 : 0;
    buffer[front + len] = '\n';
    if (image.pageBreak) {
        buffer[0] = '\f';
    }
    image.bytes = buffer;
    image.len = front + len + 1;
    return image;
}

}  // namespace

LineImage merge_fragments(const RawLine& line, ImageBuffer& buffer) {
    const Fragment* frag = line.fragments;
    const int count = line.fragmentCount;
    LineImage image;
    image.plain = line.plain;
    image.pageBreak = line.pageBreak;
    if (count == 1 && line.endedByLF && !line.pageBreak) {
        // One pass over blanks is the pass itself: the image is the fragment
        // with the LF that follows it in the input.
        image.bytes = frag[0].start;
        image.len = frag[0].len + 1;
        return image;
    }

    // Room for the page break in front, so that the columns never move.
    unsigned char* const columns = buffer + (line.pageBreak ? 1 : 0);
    int len = 0;
    for (int n = 0; n < count; ++n) {
        if (frag[n].len > len) {
            len = frag[n].len;
        }
    }
    // The first pass lands on blanks and is copied as it is, a block at a
    // time; the columns after it, up to the longest fragment, are blanks.
    // Both buffers have room for a block behind their ends.
    const int first = frag[0].len;
    for (int i = 0; i < first; i += 16) {
        store16(columns + i, load16(frag[0].start + i));
    }
    const Bytes16 blanks = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                            ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (int i = first; i < len; i += 16) {
        store16(columns + i, blanks);
    }
    for (int n = 1; n < count; ++n) {
        overlay_pass(columns, frag[n].start,
                     frag[n].len);  // a last fragment that never started is empty
    }
    return ended(image, buffer, len);
}

bool holds_backspace(const RawLine& line) {
    for (int n = 0; n < line.fragmentCount; ++n) {
        const Fragment& f = line.fragments[n];
        if (f.len > 0 && std::memchr(f.start, kBackspace, static_cast<size_t>(f.len)) != nullptr) {
            return true;
        }
    }
    return false;
}

LineImage merge_backspaced(const RawLine& line, ImageBuffer& buffer) {
    unsigned char* const columns = buffer + (line.pageBreak ? 1 : 0);
    // A pass reaches no further than it has bytes: the columns up to the
    // longest one start blank.
    int longest = 0;
    for (int n = 0; n < line.fragmentCount; ++n) {
        longest = line.fragments[n].len > longest ? line.fragments[n].len : longest;
    }
    std::memset(columns, ' ', static_cast<size_t>(longest));
    int len = 0;
    for (int n = 0; n < line.fragmentCount; ++n) {
        const Fragment& pass = line.fragments[n];
        const int reached = walk_backspaced(pass, [columns, &pass](int col, int i) {
            const unsigned char c = pass.start[i];
            columns[col] = strikes_through(columns[col], c) ? c : columns[col];
        });
        len = reached > len ? reached : len;
    }
    LineImage image;
    image.pageBreak = line.pageBreak;
    image.backspaced = true;
    return ended(image, buffer, len);
}

}  // namespace folio
