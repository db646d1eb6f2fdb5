#include "convert/split.h"

#include <cstring>

#include "convert/bytes16.h"
#include "convert/reader_thread.h"

namespace folio {

namespace {

/// What a byte means to the scan, from the table of byte classes: the
/// structural bytes one by one, and every byte that is not plain as one
/// that needs converting.
enum SplitClass : unsigned char { kPlain, kLineFeed, kReturn, kFormFeed, kConverted };

constexpr SplitClass split_class(unsigned c) {
    if (c == kLF) return kLineFeed;
    if (c == kCR) return kReturn;
    if (c == kFF) return kFormFeed;
    return byte_class(static_cast<unsigned char>(c)) == ByteClass::kPlain ? kPlain : kConverted;
}

constexpr ByteTable<SplitClass, split_class> kClasses;

/// The bytes of the 16 at p that shape the line: LF, CR and FF.
unsigned structural_bytes(const unsigned char* p) {
    const Bytes16 b = load16(p);
    return mask16(reinterpret_cast<Bytes16>((b == kLF) | (b == kCR) | (b == kFF)));
}

/// The number of bytes in a set of 16.
int count16(unsigned set) {
    set = set - ((set >> 1) & 0x5555u);
    set = (set & 0x3333u) + ((set >> 2) & 0x3333u);
    set = (set + (set >> 4)) & 0x0F0Fu;
    return static_cast<int>((set + (set >> 8)) & 0x1Fu);
}

/// The form feeds of the 16 bytes at p.
unsigned form_feeds(const unsigned char* p) {
    return mask16(reinterpret_cast<Bytes16>(load16(p) == kFF));
}

/// Blanks the form feeds of the 16 bytes at p and gives their set.
unsigned blank_form_feeds(unsigned char* p) {
    const Bytes16 b = load16(p);
    const Bytes16 feeds = reinterpret_cast<Bytes16>(b == kFF);
    store16(p, (b & ~feeds) | ((Bytes16{} + ' ') & feeds));
    return mask16(feeds);
}

/// The scan of one raw line, stopping at each byte that is not plain. In a
/// run that repairs the text (`kRepair`), a form feed after the line's first
/// byte that text follows ends the line.
template <bool kRepair>
struct Scan {
    Taken& taken;
    bool& pageBreakHere;
    bool& pageBreakNext;
    Fragment* table;
    unsigned char* data;
    int dataLen;
    int fragment = 0;
    int lateFormFeed = -1;  ///< the first form feed after the line's first byte
    bool plain = true;
    bool endsInFormFeed;
    bool cut = false;  ///< the line ends before a form feed that text follows
    /// The first form feed of the line, if only blanks come before it in its
    /// first pass: 1, and where it is; else 0 and -1.
    int leadFormFeeds = 0;
    int firstLeadFormFeed = -1;

    // A line that the data ends without LF warns of it, unless its last byte
    // is a form feed.
    Scan(Taken& tk, bool& here, bool& next, Fragment* t, unsigned char* d, int len)
        : taken(tk),
          pageBreakHere(here),
          pageBreakNext(next),
          table(t),
          data(d),
          dataLen(len),
          endsInFormFeed(d[len - 1] == kFF) {
        table[0] = Fragment{data, 0};
    }

    /// Ends the current fragment before `end` and keeps the longest measure.
    void end_fragment(const unsigned char* end) {
        Fragment& f = table[fragment];
        f.len = f.start == nullptr ? 0 : static_cast<int32_t>(end - f.start);
        if (f.len > taken.longestFragment) {
            taken.longestFragment = f.len;
        }
    }

    enum Outcome { kGoOn, kEndOfLine, kTooMany, kCut };

    /// Whether only blanks come before byte `i`, in the line's first pass.
    bool blanks_before(int i) const {
        if (fragment != 0) return false;
        for (int j = 0; j < i; ++j) {
            if (data[j] != ' ') return false;
        }
        return true;
    }

    /// Whether a byte other than a blank or a carriage return follows byte
    /// `i` before the end of the line or of the data.
    bool text_follows(int i) const {
        for (int j = i + 1; j < dataLen && data[j] != kLF; ++j) {
            if (data[j] != ' ' && data[j] != kCR) return true;
        }
        return false;
    }

    /// Handles the byte at i.
    Outcome special(int i) {
        switch (kClasses.of[data[i]]) {
            case kPlain:
                break;
            case kLineFeed:
                end_fragment(data + i);
                return kEndOfLine;
            case kReturn:
                end_fragment(data + i);
                if (++fragment == kMaxFragments) {
                    return kTooMany;
                }
                // The data may end right after the CR: then this fragment
                // never starts and is empty.
                table[fragment] = Fragment{i + 1 < dataLen ? data + i + 1 : nullptr, 0};
                break;
            case kFormFeed:
                if (kRepair && leadFormFeeds == 0 && blanks_before(i)) {
                    // The line's page break, as if the form feed began it;
                    // every other form feed is a page break of its own.
                    pageBreakHere = true;
                    firstLeadFormFeed = i;
                    leadFormFeeds = 1;
                } else if (i == 0) {
                    pageBreakHere = true;
                } else {
                    if constexpr (kRepair) {
                        if (text_follows(i)) return kCut;  // the form feed begins the next line
                    }
                    pageBreakNext = true;
                    lateFormFeed = lateFormFeed < 0 ? i : lateFormFeed;
                }
                ++taken.formfeeds;
                data[i] = ' ';  // the form feed stays in its fragment as a blank
                break;
            case kConverted:
                plain = false;
                break;
        }
        return kGoOn;
    }

    /// Scans from `from` on: the byte that ends the line (its offset), or
    /// -1 if the data ends first; sets `tooMany` at a 50th CR. A block may be
    /// full of bytes to convert: they are noted once, and only the bytes that
    /// shape the line are looked at one by one.
    int run(int from, bool& tooMany) {
        int i = from;
        for (; i + 16 <= dataLen; i += 16) {
            const unsigned specials = special_bytes(data + i);
            if (specials == 0) {
                continue;
            }
            const unsigned shaping = structural_bytes(data + i);
            if (specials != shaping) {
                plain = false;
            }
            if (!kRepair && shaping != 0 && shaping == form_feeds(data + i)) {
                // Only form feeds: all of them at once.
                const unsigned feeds = blank_form_feeds(data + i);
                taken.formfeeds += count16(feeds);
                if (i == 0 && (feeds & 1) != 0) {
                    pageBreakHere = true;
                }
                const unsigned late = i == 0 ? feeds & ~1u : feeds;
                if (late != 0) {
                    pageBreakNext = true;
                    lateFormFeed = lateFormFeed < 0 ? i + __builtin_ctz(late) : lateFormFeed;
                }
                continue;
            }
            for (unsigned bits = shaping; bits != 0; bits &= bits - 1) {
                const int at = i + __builtin_ctz(bits);
                const Outcome o = special(at);
                if (o != kGoOn) {
                    tooMany = o == kTooMany;
                    cut = o == kCut;
                    return at;
                }
            }
        }
        for (; i < dataLen; ++i) {
            if (kClasses.of[data[i]] != kPlain) {
                const Outcome o = special(i);
                if (o != kGoOn) {
                    tooMany = o == kTooMany;
                    cut = o == kCut;
                    return i;
                }
            }
        }
        return -1;
    }
};

/// The first byte of the `len` at data that is not plain, or -1.
int first_special(const unsigned char* data, int len) {
    int block = 0;
    for (; block + 16 <= len; block += 16) {
        const unsigned found = special_bytes(data + block);
        if (found != 0) {
            return block + __builtin_ctz(found);
        }
    }
    return -1;
}

}  // namespace

Splitter::~Splitter() {
    if (readingAhead_) {
        reader_->stop();
    }
}

// A piece is read at kCarryRoom, and what the piece before leaves, a window
// at most, is copied in front of it: only those bytes are moved. The first
// piece is read here, so that a small input never waits for another thread;
// an input that fills it is read on by the reader, if there is one, a piece
// ahead of the one being split, in the reader's buffer and this one in turn.
void Splitter::fill() {
    const int rest = dataEnd_ - lineStart_;
    ByteSource::Got got;
    if (readingAhead_) {
        const ReaderThread::Piece piece = reader_->take();
        std::memcpy(piece.buffer + kCarryRoom - rest, buffer_ + lineStart_,
                    static_cast<size_t>(rest));
        got = piece.got;
        readingAhead_ = got.size == static_cast<size_t>(kReadAhead);
        if (readingAhead_) {
            reader_->read_into(buffer_);
        }
        buffer_ = piece.buffer;
    } else {
        std::memmove(buffer_ + kCarryRoom - rest, buffer_ + lineStart_, static_cast<size_t>(rest));
        got = input_.read(buffer_ + kCarryRoom, static_cast<size_t>(kReadAhead));
        readingAhead_ = got.size == static_cast<size_t>(kReadAhead) && reader_ != nullptr &&
                        input_.reads_ahead();
        if (readingAhead_) {
            reader_->begin(input_);
        }
    }
    lineStart_ = kCarryRoom - rest;
    dataEnd_ = kCarryRoom + static_cast<int>(got.size);
    // Blocks that reach past the data read known bytes there.
    std::memset(buffer_ + dataEnd_, 0, kBlockSlack);
    if (got.size < static_cast<size_t>(kReadAhead)) {
        readFailed_ = got.failed;
        inputEnded_ = true;
    }
}

namespace {

/// The measures of what a route took; the same for both routes.
void count_taken(SplitMeasures& m, const Taken& t) {
    m.lineCount += t.lines;
    m.formfeedCount += t.formfeeds;
    if (t.longestRaw > m.maxRawLen) m.maxRawLen = t.longestRaw;
    if (t.longestFragment > m.maxFragmentLen) m.maxFragmentLen = t.longestFragment;
    if (t.mostFragments > m.maxFragments) m.maxFragments = t.mostFragments;
}

}  // namespace

void Splitter::advance(SplitMeasures& measures, const Taken& taken) {
    if (taken.lines == 0) {
        return;
    }
    count_taken(measures, taken);
    lineStart_ += taken.bytes;
    if (taken.endedByLF) {
        inputLine_ += taken.lines;
        pieceColumn_ = 0;
    } else {
        inputLine_ += taken.lines - 1;
        pieceColumn_ += taken.bytes;
    }
}

template <bool kRepair>
RawLine Splitter::take(SplitMeasures& measures, int fragments, int bytes, Taken& taken) {
    RawLine line;
    line.status = RawLine::kLine;
    line.fragments = table_;
    line.fragmentCount = fragments;
    line.endedByLF = taken.endedByLF;
    line.lineNumber = measures.lineCount + 1;
    line.inputLine = inputLine_;
    line.pieceColumn = pieceColumn_;
    // A line carries one page break at most: a form feed elsewhere in a line
    // that begins a page asks for nothing more, unless the run repairs the
    // text, which gives that page break to the next line.
    line.pageBreak = pageBreakHere_;
    if (pageBreakHere_) {
        pageBreakHere_ = false;
        if constexpr (!kRepair) pageBreakNext_ = false;
    }
    taken.lines = 1;
    taken.bytes = bytes;
    advance(measures, taken);
    return line;
}

RawLine Splitter::next(SplitMeasures& measures) { return take_next<false>(measures, nullptr); }

RawLine Splitter::next_repaired(SplitMeasures& measures, SplitRepair& repair) {
    repair = SplitRepair{};
    return take_next<true>(measures, &repair);
}

template <bool kRepair>
RawLine Splitter::take_next(SplitMeasures& measures, SplitRepair* repair) {
    // A window's worth or less is topped up, so that a line that takes all
    // that is left is known to end the input or not.
    if (dataEnd_ - lineStart_ <= kRawWindow && !inputEnded_) {
        fill();
    }
    const int available = dataEnd_ - lineStart_;
    RawLine line;
    // A line whose window reaches past what could be read meets the failure.
    if (available < kRawWindow && readFailed_) {
        line.status = RawLine::kReadFailed;
        line.lineNumber = measures.lineCount + 1;
        line.inputLine = inputLine_;
        return line;
    }
    if (available == 0) {
        return line;  // the end
    }
    const int dataLen = available < kRawWindow ? available : kRawWindow;
    unsigned char* const data = buffer_ + lineStart_;

    if (pageBreakNext_) {
        pageBreakHere_ = true;
        pageBreakNext_ = false;
    }

    // Most lines are plain text up to their LF: one fragment, nothing to
    // convert. Those are found by their first byte that is not plain.
    const int first = data[0] == kLF ? 0 : first_special(data, dataLen);
    Taken taken;
    if (first >= 0 && data[first] == kLF) {
        table_[0] = Fragment{data, first};
        taken.measure(first + 1, first, 1);
        line = take<kRepair>(measures, 1, first + 1, taken);
        line.plain = true;
        if constexpr (kRepair) repair->bytes = first;
        return line;
    }

    // Every other line is scanned again from the block where its first byte
    // that is not plain was found. The scan blanks the form feeds.
    const bool formFeedFirst = data[0] == kFF;
    Scan<kRepair> scan{taken, pageBreakHere_, pageBreakNext_, table_, data, dataLen};
    bool tooMany = false;
    const int end = scan.run(first < 0 ? dataLen & ~15 : first & ~15, tooMany);
    if (tooMany) {
        // The line is counted, and what was found of it, but never taken.
        ++taken.lines;
        count_taken(measures, taken);
        line.status = RawLine::kTooManyFragments;
        line.lineNumber = measures.lineCount;
        line.inputLine = inputLine_;
        return line;
    }
    if (kRepair && scan.cut) {
        // The line ends before the form feed, which begins the next one.
        scan.end_fragment(data + end);
        taken.measure(end, 0, scan.fragment + 1);
        taken.endedByLF = false;
        line = take<kRepair>(measures, scan.fragment + 1, end, taken);
    } else if (end >= 0) {
        taken.measure(end + 1, 0, scan.fragment + 1);
        line = take<kRepair>(measures, scan.fragment + 1, end + 1, taken);
    } else {
        // The data ended without LF: at the end of the input, or because the
        // raw line is longer than the window. The whole data is this line.
        scan.end_fragment(data + dataLen);
        taken.measure(dataLen, 0, scan.fragment + 1);
        taken.endedByLF = false;
        line = take<kRepair>(measures, scan.fragment + 1, dataLen, taken);
        line.formFeedLast = scan.endsInFormFeed;
        line.endsInput = dataLen == available && inputEnded_;
    }
    line.plain = scan.plain;
    line.lateFormFeed = scan.lateFormFeed;
    line.formFeedFirst = formFeedFirst;
    if constexpr (kRepair) {
        repair->cutAtFormFeed = scan.cut;
        repair->bytes = end >= 0 ? end : dataLen;
        if (scan.leadFormFeeds > 0) {
            // The page break stands for the form feeds, which take no column:
            // the first pass begins as many bytes on, all blanks once they
            // are blanked.
            table_[0].start += scan.leadFormFeeds;
            table_[0].len -= scan.leadFormFeeds;
            line.pieceColumn += scan.leadFormFeeds;
            line.formFeedFirst = false;
            repair->taken = scan.leadFormFeeds;
            repair->formFeedAt = scan.firstLeadFormFeed;
        }
    }
    return line;
}

}  // namespace folio
