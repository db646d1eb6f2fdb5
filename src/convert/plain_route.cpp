#include "convert/plain_route.h"

#include "convert/bytes16.h"
#include "convert/compiler.h"
#include "convert/line_findings.h"
#include "convert/merge.h"

namespace folio {

namespace {

/// The read-ahead classified 64 bytes at a time, taken from one special byte
/// to the next. The bytes behind the data are special too, so no scan runs
/// past them.
template <uint64_t (*Classify)(const unsigned char*)>
struct SpecialScan {
    const unsigned char* data;
    int base;           ///< the first byte of the block in `specials`
    uint64_t specials;  ///< the special bytes of the block not yet passed

    /// The next special byte; `limit` or beyond if there is none before it.
    int next(int limit) {
        while (specials == 0) {
            base += 64;
            if (base >= limit) {
                return base;
            }
            specials = Classify(data + base);
        }
        return base + __builtin_ctzll(specials);
    }
    void pass() { specials &= specials - 1; }
};

/// An overstruck line merged by merge_passes.
struct MergedLine {
    /// Its image, without the LF: the first pass where it lies in the input
    /// if no other pass changes it, else the route's image buffer.
    const unsigned char* text;
    int lf;     ///< the offset of its LF; -1 if it needs the general route
    int width;  ///< the image's width, its longest pass
};
static_assert(sizeof(MergedLine) <= 16, "a merged line comes back in two registers");

/// A line that needs the general route: another special byte, a 50th CR,
/// or no LF within its window.
constexpr MergedLine kGeneralLine{nullptr, -1, 0};

/// Finds the pass after the one that ends at `at`, in a line whose window
/// ends at `limit`, and counts it: false if the line needs the general
/// route. `kKeepPasses`: it goes into `table` too.
template <bool kKeepPasses, typename Scan>
inline bool next_pass(Scan& scan, int limit, int& at, int& count, Fragment* table) {
    if (count == kMaxFragments) {
        return false;  // a 50th CR
    }
    const int start = at + 1;
    scan.pass();
    at = scan.next(limit);
    if (at >= limit || (scan.data[at] != kCR && scan.data[at] != kLF)) {
        return false;
    }
    if constexpr (kKeepPasses) {
        table[count] = Fragment{scan.data + start, at - start};
    }
    ++count;
    return true;
}

/// Passes over the passes after the one that ends at `at` that reach no
/// further than the image's first `settled` columns, which no pass changes,
/// as each of many short passes: found and counted as next_pass finds them,
/// and compared with nothing. Stops at the LF, before the first pass that
/// reaches further, or before one that next_pass finds the line's end at.
template <bool kKeepPasses, typename Scan>
inline void pass_over_settled(Scan& scan, int limit, int& at, int& count, Fragment* table,
                              int settled) {
    while (scan.data[at] != kLF) {
        Scan ahead = scan;
        int next = at;
        int found = count;
        if (!next_pass<kKeepPasses>(ahead, limit, next, found, table) ||
            next - (at + 1) > settled) {
            return;
        }
        scan = ahead;
        at = next;
        count = found;
    }
}

/// The walk over the passes of an overstruck line, where merge_changed
/// takes it up.
template <typename Scan>
struct PassWalk {
    Scan scan;
    int limit;  ///< the end of the line's window
    int at;     ///< the CR or LF that ends the pass found last
    int count;  ///< the passes found
};

/// The image of an overstruck line that is so far the pass of `shownLen`
/// bytes at `shown`, from the pass that ends at `walk.at`, which begins at
/// `start` and changes it, on: laid over each other in `image` as the
/// passes are found. The columns that the image so far settles stay as they
/// are, so a pass that reaches no further changes nothing: looked for once,
/// and not at all when it begins with a blank or an underscore, as a pass
/// with a margin and an underline do. The walk ends at the LF, or where the
/// line needs the general route.
template <bool kKeepPasses, typename Scan>
inline MergedLine merge_changed(PassWalk<Scan>& walk, const unsigned char* shown, int shownLen,
                                int start, ImageBuffer& image, Fragment* table) {
    const unsigned char* const data = walk.scan.data;
    const int settled = shown[0] == ' ' || shown[0] == '_' ? 0 : settled_columns(shown, shownLen);
    // The image so far lands on blanks and is copied as it is, a block at
    // a time; the image has room for a block behind its end.
    for (int i = 0; i < shownLen; i += 16) {
        store16(image + i, load16(shown + i));
    }
    int width = shownLen;
    Scan scan = walk.scan;
    int at = walk.at;
    int count = walk.count;
    for (;;) {
        const int len = at - start;
        if (len > settled) {
            if (len > width) {
                // A pass longer than all before it reaches columns that are
                // blank.
                const Bytes16 blanks = Bytes16{} + ' ';
                for (int i = width; i < len; i += 16) {
                    store16(image + i, blanks);
                }
                width = len;
            }
            if (len < 16) {
                overlay_short_pass(image, data + start, len);
            } else {
                overlay_pass(image, data + start, len);
            }
        }
        if (data[at] == kLF) {
            walk = PassWalk<Scan>{scan, walk.limit, at, count};
            return MergedLine{image, at, width};
        }
        start = at + 1;
        if (!next_pass<kKeepPasses>(scan, walk.limit, at, count, table)) {
            return kGeneralLine;
        }
    }
}

/// The passes of the overstruck line at `pos`, whose first CR is at `cr`
/// and which holds nothing special but its CRs, found and laid over each
/// other in one walk: the image is merge_fragments' of the same passes,
/// without its LF. Each pass is found once. As long as the image is a pass
/// where it lies, the first at the start, each later pass is compared with
/// it: one that repeats its start or changes nothing in it, as the passes
/// of a heading struck in bold or an underline under letters, leaves it; one
/// at least as long that shows itself in every column, as text over an
/// underline under its letters, is the image from then on. merge_changed
/// makes the image from the first pass that does neither on, and compares
/// no pass after it. Measures the line into `taken`, counts its passes into
/// `passes` and moves the scan to its LF; gives kGeneralLine, the scan and
/// `taken` as they were, if the line needs the general route.
/// `kKeepPasses`: the passes go into `table` too, for an observer that
/// watches the lines.
template <bool kKeepPasses, typename Scan>
inline MergedLine merge_passes_inline(Scan& scan, int pos, int cr, ImageBuffer& image, Taken& taken,
                                      Fragment* table, int& passes) {
    const unsigned char* const data = scan.data;
    const int limit = pos + kRawWindow;
    // The image while it is a pass where it lies, and its length.
    const unsigned char* shown = data + pos;
    int shownLen = cr - pos;
    if constexpr (kKeepPasses) {
        table[0] = Fragment{shown, shownLen};
    }
    // Copies of its own, kept in registers while the image is a pass.
    Scan walked = scan;
    int at = cr;
    int count = 1;
    MergedLine merged{nullptr, 0, 0};
    for (;;) {
        const int start = at + 1;
        if (!next_pass<kKeepPasses>(walked, limit, at, count, table)) {
            return kGeneralLine;
        }
        const unsigned char* const pass = data + start;
        const int len = at - start;
        if (len <= shownLen &&
            (repeats_first_pass(pass, shown, len) || changes_nothing(pass, shown, len))) {
            // The image stays as it is. Where the fourth pass leaves it so
            // (most lines have fewer), the passes after it within its settled
            // columns are compared no more.
            if (count == 4) {
                pass_over_settled<kKeepPasses>(walked, limit, at, count, table,
                                               settled_columns(shown, shownLen));
            }
        } else if (len >= shownLen && replaces_first_pass(pass, shown, shownLen)) {
            shown = pass;
            shownLen = len;
        } else {
            PassWalk<Scan> walk{walked, limit, at, count};
            merged = merge_changed<kKeepPasses>(walk, shown, shownLen, start, image, table);
            if (merged.lf < 0) {
                return kGeneralLine;
            }
            walked = walk.scan;
            count = walk.count;
            break;
        }
        if (data[at] == kLF) {
            merged = MergedLine{shown, at, shownLen};
            break;
        }
    }
    scan = walked;
    passes = count;
    taken.measure(merged.lf + 1 - pos, merged.width, count);
    return merged;
}

/// merge_passes_inline as a call of its own, so that the loop of ordinary
/// lines keeps its registers for the lines that are not overstruck; built
/// for AVX2 in the AVX2 forms of the route, so that the classification of
/// the blocks it reaches stays inline. Without an observer that watches the
/// lines, the passes are neither kept nor counted, and a call hands on no
/// more than it needs.
template <typename Scan>
FOLIO_NOINLINE MergedLine merge_passes(Scan& scan, int pos, int cr, ImageBuffer& image,
                                       Taken& taken) {
    int passes = 1;
    return merge_passes_inline<false>(scan, pos, cr, image, taken, nullptr, passes);
}
template <typename Scan>
FOLIO_NOINLINE MergedLine merge_kept_passes(Scan& scan, int pos, int cr, ImageBuffer& image,
                                            Taken& taken, FragmentTable& table, int& passes) {
    return merge_passes_inline<true>(scan, pos, cr, image, taken, table, passes);
}
#if defined(FOLIO_AVX2)
using Avx2Scan = SpecialScan<special_bytes64_avx2>;
template <>
FOLIO_NOINLINE __attribute__((target("avx2"), flatten)) MergedLine merge_passes<Avx2Scan>(
    Avx2Scan& scan, int pos, int cr, ImageBuffer& image, Taken& taken) {
    int passes = 1;
    return merge_passes_inline<false>(scan, pos, cr, image, taken, nullptr, passes);
}
template <>
FOLIO_NOINLINE __attribute__((target("avx2"), flatten)) MergedLine merge_kept_passes<Avx2Scan>(
    Avx2Scan& scan, int pos, int cr, ImageBuffer& image, Taken& taken, FragmentTable& table,
    int& passes) {
    return merge_passes_inline<true>(scan, pos, cr, image, taken, table, passes);
}
#endif

/// The merge of an overstruck line for the route: its passes kept in
/// `table` and counted in `passes` for an observer that watches the lines.
template <bool kWatched, typename Scan>
inline MergedLine merge_line(Scan& scan, int pos, int cr, ImageBuffer& image, Taken& taken,
                             FragmentTable& table, int& passes) {
    if constexpr (kWatched) {
        return merge_kept_passes(scan, pos, cr, image, taken, table, passes);
    } else {
        return merge_passes(scan, pos, cr, image, taken);
    }
}

/// The image of a line of `len` bytes that begins with a form feed and holds
/// nothing else special: the page break, the form feed's own column as a
/// blank, the rest of the line and its LF, in `image`.
const unsigned char* page_start_image(const unsigned char* line, int len, ImageBuffer& image) {
    image[0] = kFF;
    image[1] = ' ';
    for (int i = 1; i < len + 1; i += 16) {
        store16(image + 1 + i, load16(line + i));
    }
    return image;
}

/// A line of the route, as it is checked and written.
struct RouteLine {
    const unsigned char* text;  ///< the converted line
    int len;                    ///< its bytes without the LF
    int end;                    ///< the offset of its LF in the window
    int passes = 1;             ///< its passes, in the route's fragment table if more than one
};

/// The overstruck line that merge_passes merged into `merged`, of `passes`
/// passes, as the route's loop checks and writes it: in the route's image,
/// followed by its LF.
inline RouteLine merged_route_line(const PlainRoute& route, const MergedLine& merged, int passes) {
    if (merged.text != route.image) {
        // The first pass where it lies, which a CR follows.
        for (int i = 0; i < merged.width; i += 16) {
            store16(route.image + i, load16(merged.text + i));
        }
    }
    route.image[merged.width] = '\n';
    return RouteLine{route.image, merged.width, merged.lf, passes};
}

/// Merges the passes of the overstruck line at `pos`, whose first CR is at
/// `cr`, into the route's image; false if it needs the general route. An
/// observer that watches the lines is handed the passes, so `kWatched` keeps
/// them in the route's fragment table.
template <bool kWatched, typename Scan>
inline bool overstruck_line(const PlainRoute& route, Scan& scan, int pos, int cr, Taken& taken,
                            RouteLine& line) {
    int passes = 1;
    const MergedLine merged =
        merge_line<kWatched>(scan, pos, cr, route.image, taken, route.fragments, passes);
    if (merged.lf < 0) {
        return false;
    }
    line = merged_route_line(route, merged, passes);
    return true;
}

/// The line at `pos` that begins a page with its form feed and holds
/// nothing else special, in the route's image with the page break in front;
/// false if it needs the general route.
template <typename Scan>
inline bool page_start_line(const PlainRoute& route, Scan& scan, const unsigned char* data, int pos,
                            int limit, RouteLine& line) {
    scan.pass();
    const int lf = scan.next(limit);
    if (lf >= limit || data[lf] != kLF) {
        return false;
    }
    const int len = lf - pos;
    line = RouteLine{page_start_image(data + pos, len, route.image), len, lf};
    return true;
}

/// Hands a line of the route to the observer that watches the lines: the
/// line of `raw` bytes at `data` in the input, checked as `check`, merged
/// into `text`; `passes` in the route's table if more than one.
FOLIO_NOINLINE void watch_plain_line(const PlainRoute& route, const unsigned char* data, int raw,
                                     const RouteLine& line, bool pageBreak, const LineCheck& check,
                                     int64_t marginBefore, int64_t marginAfter, int64_t inputLine,
                                     int64_t pieceColumn, Output::Cursor at) {
    const Fragment single{data, raw};
    WatchedLine w;
    w.passes = line.passes > 1 ? route.fragments : &single;
    w.passCount = line.passes;
    w.image = line.text;
    w.imageLen = line.len;
    w.pageBreak = pageBreak;
    w.formFeedFirst = pageBreak;  // a line of the route starts a page with its own form feed
    w.plain = true;
    w.check = check;
    w.marginBefore = marginBefore;
    w.marginAfter = marginAfter;
    w.inputLine = inputLine;
    w.pieceColumn = pieceColumn;
    // A line of the route is a whole input line: the last piece of a cut
    // one, which carries the characters of the earlier ones, goes the
    // general way when the lines are watched.
    CharColumns chars(data, raw, CharCarry{});
    w.chars = route.notes.counts_characters() ? &chars : nullptr;
    w.at = at;
    tell_line_findings(w, route.notes, true);
}

/// What the route knows of every line that OrdinaryLine::is before it looks
/// at the line's bytes: the margin learnt and nothing but blanks and digits
/// in it, no wider than the limit, not the start of a page, nothing to
/// convert.
constexpr LineFacts ordinary_facts() {
    LineFacts facts;
    facts.marginUnlearnt = false;
    facts.pageStart = false;
    facts.marginText = false;
    facts.tooWide = false;
    facts.bytesToConvert = false;
    return facts;
}

/// The same once the margin's last column is looked at, with what
/// `underscoreStruck` says of the line's passes.
inline LineFacts ordinary_facts(const unsigned char* text, int margin, bool underscoreStruck) {
    LineFacts facts = ordinary_facts();
    facts.marginEndsInDigit = margin_ends_in_digit(text, margin);
    facts.underscoreStruck = underscoreStruck;
    return facts;
}

/// An overstruck line that the loop of ordinary lines merged and left to
/// the route's loop, with its passes; `merged.lf` is -1 where there is none.
struct HandedLine {
    MergedLine merged = kGeneralLine;
    int passes = 1;
};

/// Empty and ordinary lines, one after another, the most of any document,
/// and the lines whose converted text is empty: taken by a loop of their
/// own, which needs little enough that most of what it uses stays in
/// registers. Starts at the line at `pos` and returns the offset of the
/// first line it leaves to the route's loop: any other line, the window's
/// end, or any line once the output's room may not hold the widest ordinary
/// one. The scan is left as the route's loop would leave it. A line of
/// margin bytes alone, as many as the margin's or fewer, is written as an
/// empty line, and neither changes a figure once there is a longest line,
/// which the test of ordinary lines needs too. An overstruck line is merged
/// here, and taken if its image is ordinary or margin bytes alone; one that
/// is not is `handed` to the route's loop merged, the scan at its LF, so
/// that its passes are walked once. `kWatched`: a line that
/// may_have_findings lets through is left or handed on, for the observer
/// that watches the lines, and the passes of an overstruck line are kept in
/// `table` for it.
template <bool kWatched, uint64_t (*Classify)(const unsigned char*)>
inline int take_ordinary_lines(SpecialScan<Classify>& scan, int pos, int safeEnd,
                               const OrdinaryLine& test, CheckFigures& figures, Output::Cursor& out,
                               int& longestPlain, ImageBuffer& image, Taken& taken,
                               FragmentTable& table, HandedLine& handed) {
    constexpr ptrdiff_t kWidestWritten = kMaxColumns + 1;  // with its LF
    if (out.end - out.at <= kWidestWritten) {
        return pos;
    }
    // Copies of their own, which the compiler keeps in registers for this
    // loop alone: the route's loop makes calls, which no vector register
    // and few others survive.
    MarginBlocks blocks;
    blocks.keep_built();
    OrdinaryLine ordinary = test;
    // A line longer than the margin is ordinary if it is no longer than
    // `widest` and its first byte that is neither a blank nor a digit lies
    // past the margin (margin_text holds the bits above the block, so the
    // first is found among at most 16): OrdinaryLine::is, in fewer
    // registers.
    int widest = ordinary.widest;
    // The margin as a pointer's offset too, not widened for each line.
    ptrdiff_t marginBytes = ordinary.margin;
    __asm__("" : "+r"(ordinary.margin), "+r"(widest), "+r"(marginBytes));
    const unsigned char* const data = scan.data;
    const unsigned char* line = data + pos;
    // No line writes more bytes than it takes, its LF included, so the
    // output's room holds the widest ordinary line as long as the lines
    // taken are fewer bytes than the room less that line: one test for the
    // input and the output.
    const ptrdiff_t room = out.end - out.at - kWidestWritten;
    const unsigned char* const stop = safeEnd - pos < room ? data + safeEnd : line + room;
    const unsigned char* block = data + scan.base;
    uint64_t specials = scan.specials;
    unsigned char* at = out.at;
    int64_t lines = out.lines;
    int longest = longestPlain;
    // A line of one pass as long as `counted` is as wide as the longest
    // lines, and counted among them; one longer than `longest` is the
    // longest line of one pass so far. Both are rare, and looked for with
    // one test of the length against the lesser.
    const int counted = ordinary.longestLen;
    int rare = counted < longest + 1 ? counted : longest + 1;
    const auto note_rare = [&](int len) {
        // A branch, not a sum of comparisons: the loop is short of
        // registers.
        __asm__("");
        if (len == counted) {
            ++figures.longestLineCount;
        }
        longest = len > longest ? len : longest;
        rare = counted < longest + 1 ? counted : longest + 1;
    };
    while (line < stop) {
        while (specials == 0) {
            block += 64;
            if (block - line >= kRawWindow) {
                goto leave;  // no LF in the line's window
            }
            specials = Classify(block);
        }
        const unsigned char* end = block + __builtin_ctzll(specials);
        const int len = static_cast<int>(end - line);
        static_assert(kWidestWritten <= kShortLine, "an ordinary line is a short one");
        if (__builtin_expect(*end == kLF, 1)) {
            if (len == 0) {
                *at++ = '\n';
            } else if (len <= ordinary.margin) {
                // Margin bytes alone: written as an empty line.
                if (!ordinary.is_margin_only(line, len, blocks) ||
                    (kWatched && may_have_findings(ordinary_facts(line, len, false)))) {
                    break;
                }
                if (len >= rare) {
                    note_rare(len);  // never counted: its width is 0
                }
                *at++ = '\n';
            } else if (len <= widest &&
                       __builtin_ctz(margin_text(line, blocks)) >= ordinary.margin &&
                       !(kWatched &&  // a line of one pass
                         may_have_findings(ordinary_facts(line, ordinary.margin, false)))) {
                copy_short_line(at, line + marginBytes);
                at += (end - line) - marginBytes + 1;
                if (len >= rare) {
                    note_rare(len);
                }
            } else {
                break;
            }
        } else if (*end == kCR && len < kRawWindow) {
            // An overstruck line, whose image may be ordinary too: taken if
            // it is. (Its first CR may lie past its window, in the block that
            // ends it.)
            SpecialScan<Classify> passScan{data, static_cast<int>(block - data), specials};
            int passes = 1;
            const MergedLine merged =
                merge_line<kWatched>(passScan, static_cast<int>(line - data),
                                     static_cast<int>(end - data), image, taken, table, passes);
            if (merged.lf < 0) {
                break;
            }
            // Of an overstruck line only an underline over a blank is told
            // beyond what any line has, and it shows as an underscore.
            const bool struck = kWatched && shows_underscore(merged.text, merged.width);
            if (ordinary.is(merged.text, merged.width, blocks) &&
                !(kWatched &&
                  may_have_findings(ordinary_facts(merged.text, ordinary.margin, struck)))) {
                ordinary.count(figures, merged.width);
                // Copied without its LF, which the image may not have.
                copy_short_line(at, merged.text + marginBytes);
                at += merged.width - marginBytes;
            } else if (!ordinary.is_margin_only(merged.text, merged.width, blocks) ||
                       (kWatched &&
                        may_have_findings(ordinary_facts(merged.text, merged.width, struck)))) {
                handed = HandedLine{merged, passes};
                block = data + passScan.base;
                specials = passScan.specials;
                break;
            }
            *at++ = '\n';
            block = data + passScan.base;
            specials = passScan.specials;
            end = data + merged.lf;
        } else {
            break;
        }
        ++lines;
        specials &= specials - 1;
        line = end + 1;
    }
leave:
    scan.base = static_cast<int>(block - data);
    scan.specials = specials;
    out.at = at;
    out.lines = lines;
    longestPlain = longest;
    return static_cast<int>(line - data);
}

/// The route with the classification `Classify`. Each byte is classified
/// once, 64 at a time, and the classification carried from line to line.
/// `kWatched` adds the observer's look at the lines; without it the loop is
/// as if there were no observer.
template <uint64_t (*Classify)(const unsigned char*), bool kWatched = false>
PlainTake take_with(const PlainRoute& route, Output& output, ReadWindow window,
                    int64_t firstInputLine, Output::Cursor out) {
    // Everything the loop writes is its own until the end, where no store
    // into the output can change it.
    Taken taken;
    int pos = window.begin;
    if (pos >= window.safeEnd) {
        return PlainTake{taken, out, true};
    }
    const unsigned char* const data = window.data;
    SpecialScan<Classify> scan{data, pos, Classify(data + pos)};
    // A line whose first special byte, among its first 64, is a byte to
    // convert or a form feed after its first byte (as in a line with a tab
    // in front of its text) is left at once, before anything is set up.
    if (scan.specials != 0) {
        const unsigned char stop = data[scan.next(pos)];
        if (stop != kLF && stop != kCR && !(stop == kFF && scan.next(pos) == pos)) {
            return PlainTake{taken, out, true};
        }
    }
    bool written = true;
    // The cursor counts the lines written; the route's are those past `first`.
    const int64_t first = out.lines;
    int64_t formfeeds = 0;
    int longestPlain = 0;     // the longest line of one pass, without its LF
    int64_t counted = first;  // lines counted on their pages
    CheckFigures figures = route.checks;
    OrdinaryLine ordinary(figures);
    MarginBlocks blocks;
    blocks.keep_built();
    while (pos < window.safeEnd) {
        // A line that starts a page is not for the loop of ordinary lines,
        // which would leave at once.
        HandedLine handed;
        if (ordinary.widthBelow != 0 && data[pos] != kFF) {
            pos = take_ordinary_lines<kWatched>(scan, pos, window.safeEnd, ordinary, figures, out,
                                                longestPlain, route.image, taken, route.fragments,
                                                handed);
            if (pos >= window.safeEnd) {
                break;
            }
        }
        const unsigned char* text = data + pos;
        int len = 0;
        int end = 0;
        bool pageBreak = false;
        [[maybe_unused]] int passes = 1;  // for the observer's look
        if (handed.merged.lf >= 0) {
            // Merged by the loop of ordinary lines.
            const RouteLine merged = merged_route_line(route, handed.merged, handed.passes);
            text = merged.text;
            len = merged.len;
            end = merged.end;
            passes = merged.passes;
        } else {
            const int limit = pos + kRawWindow;  // the end of the line's window
            end = scan.next(limit);
            if (end >= limit) {
                break;
            }
            len = end - pos;
            const unsigned char stop = data[end];
            if (stop == kLF) {
                if (len == 0) {
                    // An empty line, a good part of every document: nothing to
                    // learn, remove or annotate.
                    LineCheck check;
                    check_width(figures, 0, check);
                    if (!output.empty_line(out)) {
                        written = false;
                        break;
                    }
                    scan.pass();
                    pos = end + 1;
                    continue;
                }
                longestPlain = len > longestPlain ? len : longestPlain;
            } else if (stop == kCR) {
                RouteLine merged;
                if (!overstruck_line<kWatched>(route, scan, pos, end, taken, merged)) {
                    break;
                }
                text = merged.text;
                len = merged.len;
                end = merged.end;
                passes = merged.passes;
            } else if (stop == kFF && len == 0) {
                // A page begins with this line: the form feed is its first byte.
                RouteLine page;
                if (!page_start_line(route, scan, data, pos, limit, page)) {
                    break;
                }
                count_lines(route.pages, out.lines - counted, firstInputLine + (counted - first));
                counted = out.lines;
                out = route.notes.page_break(out, route.pages);
                ++formfeeds;
                longestPlain = page.len > longestPlain ? page.len : longestPlain;
                text = page.text;
                len = page.len + 1;  // the page break is a column
                end = page.end;
                pageBreak = true;
            } else {
                break;
            }
        }
        // Of an overstruck line only an underline over a blank is told
        // beyond what any line has, and it shows as an underscore.
        const bool underscoreStruck = kWatched && passes > 1 && shows_underscore(text, len);
        // An ordinary line is written past one test, unless the observer
        // that watches the lines may have to be told of it. It is written
        // here, not by the one write below both ways: that costs the loop
        // registers, about 1.4% more instructions on a document.
        if (!pageBreak && ordinary.is(text, len, blocks) &&
            !(kWatched &&
              may_have_findings(ordinary_facts(text, ordinary.margin, underscoreStruck)))) {
            ordinary.count(figures, len);
            if (!output.line(out, text + ordinary.margin,
                             static_cast<size_t>(len - ordinary.margin + 1))) {
                written = false;
                break;
            }
            scan.pass();
            pos = end + 1;
            continue;
        }
        const int64_t marginBefore = figures.leftMargin;
        const LineCheck check = check_figures(figures, text, len, pageBreak);
        // Only a margin learnt or a longest line makes the test anew.
        if (figures.leftMargin != marginBefore || check.width >= figures.longestLine) {
            ordinary = OrdinaryLine(figures);
        }
        if ((check.marginColumn != 0) | check.tooWide) {
            out = route.notes.line_notes(out, check, firstInputLine + (out.lines - first));
        }
        if constexpr (kWatched) {
            // Nothing to convert: the route takes plain lines only.
            if (may_have_findings(checked_line_facts(text, check, marginBefore, pageBreak,
                                                     underscoreStruck, false))) {
                const RouteLine watched{text, len, end, passes};
                watch_plain_line(route, data + pos, end - pos, watched, pageBreak, check,
                                 marginBefore, figures.leftMargin,
                                 firstInputLine + (out.lines - first),
                                 out.lines == first ? window.pieceColumn : 0, out);
            }
        }
        if (!output.line(out, text + check.stripCols,
                         static_cast<size_t>(len - check.stripCols + 1))) {
            written = false;
            break;
        }
        scan.pass();
        pos = end + 1;
    }
    const int64_t lines = out.lines - first;
    route.checks = figures;
    taken.lines = lines;
    taken.formfeeds = formfeeds;
    if (lines > 0) {
        taken.measure(longestPlain + 1, longestPlain, 1);
    }
    taken.bytes = pos - window.begin;
    count_lines(route.pages, out.lines - counted, firstInputLine + (counted - first));
    return PlainTake{taken, out, written};
}

// Each form is a function of its own, so that the registers go to its loop.
FOLIO_NOINLINE PlainTake take_sse(const PlainRoute& route, ReadWindow window,
                                  int64_t firstInputLine, Output::Cursor out) {
    return take_with<special_bytes64>(route, route.output, window, firstInputLine, out);
}

// The forms for an observer that watches the lines.
FOLIO_NOINLINE PlainTake take_watched(const PlainRoute& route, ReadWindow window,
                                      int64_t firstInputLine, Output::Cursor out) {
    return take_with<special_bytes64, true>(route, route.output, window, firstInputLine, out);
}
#if defined(FOLIO_AVX2)
FOLIO_NOINLINE __attribute__((target("avx2"), flatten)) PlainTake take_watched_avx2(
    const PlainRoute& route, ReadWindow window, int64_t firstInputLine, Output::Cursor out) {
    return take_with<special_bytes64_avx2, true>(route, route.output, window, firstInputLine, out);
}
#endif

#if defined(FOLIO_AVX2)
FOLIO_NOINLINE __attribute__((target("avx2"), flatten)) PlainTake take_avx2(const PlainRoute& route,
                                                                            ReadWindow window,
                                                                            int64_t firstInputLine,
                                                                            Output::Cursor out) {
    return take_with<special_bytes64_avx2>(route, route.output, window, firstInputLine, out);
}
#endif

}  // namespace

PlainTake take_plain_lines(const PlainRoute& route, ReadWindow window, int64_t firstInputLine,
                           Output::Cursor out) {
#if defined(FOLIO_AVX2)
    if (route.watched && route.avx2) return take_watched_avx2(route, window, firstInputLine, out);
#endif
    if (route.watched) return take_watched(route, window, firstInputLine, out);
#if defined(FOLIO_AVX2)
    if (route.avx2) return take_avx2(route, window, firstInputLine, out);
#endif
    return take_sse(route, window, firstInputLine, out);
}

}  // namespace folio
