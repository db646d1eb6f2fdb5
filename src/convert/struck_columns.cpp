#include "convert/struck_columns.h"

#include <cstring>

#include "convert/merge.h"

namespace folio {

namespace {

/// Calls `strike(column, offset)` for each byte of pass `p` that lands on a
/// column, in the order the merge lays them: in a line whose strikes drawn
/// with backspaces are merged, a backspace takes the pass back a column.
/// Gives the columns the pass reaches.
template <typename Strike>
int each_strike(const Fragment& p, bool backspaced, Strike strike) {
    if (backspaced) return walk_backspaced(p, strike);
    for (int i = 0; i < p.len; ++i) strike(i, i);
    return p.len;
}

/// Whether byte `c` of a strike is a character of the text, if no
/// underline: neither a blank nor an underscore. By the merge's rule, a
/// column shows one exactly where a strike puts one there.
bool letter(unsigned char c) { return c != ' ' && c != '_'; }

}  // namespace

int LineColumns::pass_byte(int col) const {
    int stayed = -1;
    unsigned char shown = ' ';
    for (int n = 0; n < line_.passCount; ++n) {
        const Fragment& p = line_.passes[n];
        if (col >= p.len) continue;
        const unsigned char b = p.start[col];
        if (stayed < 0 || (b != shown && strikes_through(shown, b))) {
            stayed = n;
            shown = b;
        }
    }
    const int64_t offset = stayed < 0 ? 0 : line_.passes[stayed].start - line_.passes[0].start;
    return static_cast<int>(offset) + col;
}

void LineColumns::map() {
    if (mapped_) return;
    mapped_ = true;
    // Every column up to the widest a pass reaches is struck at least once:
    // a pass reaches a column only from the one before it.
    unsigned char shown[kImageSize];
    int cols = 0;
    const unsigned char* const base = line_.passes[0].start;
    for (int n = 0; n < line_.passCount; ++n) {
        const Fragment& p = line_.passes[n];
        if (p.len == 0) continue;
        const int offset = static_cast<int>(p.start - base);
        walk_backspaced(p, [&](int col, int i) {
            const unsigned char b = p.start[i];
            if (col == cols) {
                ++cols;
            } else if (b == shown[col] || !strikes_through(shown[col], b)) {
                return;
            }
            stayed_[col] = static_cast<int16_t>(offset + i);
            shown[col] = b;
        });
    }
}

namespace {

/// The marks of the columns of a line's own that underscores strike.
enum UnderscoreMark : unsigned char {
    kUnderline = 1,  ///< an underline strikes the column
    kTextOwn = 2,    ///< an underscore of the text's own does
};

/// Marks the columns [from, to] of a run of underscores of one pass: an
/// underline if text overstrikes it in one of its columns, else the text's
/// own. `image` is the line's own columns.
void mark_run(const unsigned char* image, unsigned char* marks, int from, int to) {
    int c = from;
    while (c <= to && !letter(image[c])) ++c;
    const unsigned char mark = c <= to ? kUnderline : kTextOwn;
    for (c = from; c <= to; ++c) marks[c] |= mark;
}

/// The runs of underscores of pass `p` of a line without backspaces.
void mark_pass_runs(const Fragment& p, const unsigned char* image, unsigned char* marks) {
    for (int c = 0; c < p.len; ++c) {
        if (p.start[c] != '_') continue;
        const int from = c;
        while (c + 1 < p.len && p.start[c + 1] == '_') ++c;
        mark_run(image, marks, from, c);
    }
}

/// The runs of underscores of pass `p` of a line whose strikes drawn with
/// backspaces were merged, whose layers are runs of their own: the n-th
/// strikes of its columns are a layer, as a pass is. Layers past the eighth
/// are one.
void mark_struck_runs(const Fragment& p, const unsigned char* image, unsigned char* marks) {
    constexpr int kLayers = 8;
    uint16_t strikes[kImageSize];
    unsigned char underscores[kImageSize];  ///< a bit for each layer that strikes "_"
    int reached = 0;
    walk_backspaced(p, [&](int col, int i) {
        if (col == reached) {
            strikes[col] = 0;
            underscores[col] = 0;
            ++reached;
        }
        const int layer = strikes[col] < kLayers ? strikes[col] : kLayers - 1;
        ++strikes[col];
        if (p.start[i] == '_') underscores[col] |= static_cast<unsigned char>(1u << layer);
    });
    int runStart[kLayers] = {};
    unsigned before = 0;
    for (int c = 0; c < reached; ++c) {
        const unsigned here = underscores[c];
        const unsigned after = c + 1 < reached ? underscores[c + 1] : 0;
        for (unsigned starts = here & ~before; starts != 0; starts &= starts - 1) {
            runStart[__builtin_ctz(starts)] = c;
        }
        for (unsigned ends = here & ~after; ends != 0; ends &= ends - 1) {
            mark_run(image, marks, runStart[__builtin_ctz(ends)], c);
        }
        before = here;
    }
}

}  // namespace

/// The column of the line's own that byte `offset` of the line strikes.
int column_of_byte(const WatchedLine& line, int offset) {
    const unsigned char* const base = line.passes[0].start;
    for (int n = 0; n < line.passCount; ++n) {
        const Fragment& p = line.passes[n];
        if (p.len == 0) continue;
        const int from = static_cast<int>(p.start - base);
        if (offset < from || offset >= from + p.len) continue;
        int column = offset - from;
        each_strike(p, line.backspaced, [&](int col, int i) {
            if (from + i == offset) column = col;
        });
        return column;
    }
    return 0;
}

/// The columns of an overstruck line where an underline writes "_" where
/// the text has no character. An underline is a run of underscores that one
/// pass strikes in columns next to each other (in a pass drawn with
/// backspaces, one layer of its strikes: so groff's "_\bX" and a bare "_"
/// for a blank make one run), and that text overstrikes in at least one of
/// its columns: a byte other than a blank or an underscore. An underscore of
/// a run that nothing overstrikes is the text's own ("snake_case", a lone
/// "_"). A column of an underline that shows "_", where no strike puts a
/// byte of the text (neither a blank nor an underscore of an underline),
/// had no character: `blank` is set there, 0 elsewhere, for each of the
/// `cols` columns of the line's own.
void find_underline_blanks(const WatchedLine& line, int cols, unsigned char* blank) {
    const unsigned char* const image = line.image + first_column(line);
    std::memset(blank, 0, static_cast<size_t>(cols));
    for (int n = 0; n < line.passCount; ++n) {
        if (line.passes[n].len == 0) continue;
        if (line.backspaced) {
            mark_struck_runs(line.passes[n], image, blank);
        } else {
            mark_pass_runs(line.passes[n], image, blank);
        }
    }
    for (int c = 0; c < cols; ++c) {
        blank[c] = image[c] == '_' && blank[c] == kUnderline ? 1 : 0;
    }
}

}  // namespace folio
