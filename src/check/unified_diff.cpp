#include "check/unified_diff.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace folio {

namespace {

/// The lines of `text`, each with its LF; the last may have none.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t lf = text.find('\n', start);
        const size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

/// The shortest edit of one sequence of line numbers into another, by
/// Myers' O(ND) algorithm in linear space: the middle of an optimal path is
/// found from both ends at once, and the two halves are compared in turn.
/// Marks the lines of the first that are removed and of the second that are
/// added.
class LineEdit {
  public:
    LineEdit(const std::vector<int>& a, const std::vector<int>& b) : a_(a), b_(b) {
        removed.assign(a.size(), 0);
        added.assign(b.size(), 0);
        const size_t most = (a.size() + b.size() + 1) / 2;
        forward_.resize(2 * most + 2);
        backward_.resize(2 * most + 2);
        compare(0, static_cast<int>(a.size()), 0, static_cast<int>(b.size()));
    }

    std::vector<char> removed;
    std::vector<char> added;

  private:
    /// The edits that search the middle of a path at the most; past them the
    /// region is split in its middle.
    static constexpr int kMostEdits = 512;

    void compare(int aLo, int aHi, int bLo, int bHi) {
        while (aLo < aHi && bLo < bHi && a_[aLo] == b_[bLo]) ++aLo, ++bLo;
        while (aLo < aHi && bLo < bHi && a_[aHi - 1] == b_[bHi - 1]) --aHi, --bHi;
        if (aLo == aHi) {
            std::fill(added.begin() + bLo, added.begin() + bHi, 1);
            return;
        }
        if (bLo == bHi) {
            std::fill(removed.begin() + aLo, removed.begin() + aHi, 1);
            return;
        }
        const std::pair<int, int> middle = split(aLo, aHi, bLo, bHi);
        if (middle.first < 0) {
            std::fill(removed.begin() + aLo, removed.begin() + aHi, 1);
            std::fill(added.begin() + bLo, added.begin() + bHi, 1);
            return;
        }
        compare(aLo, middle.first, bLo, middle.second);
        compare(middle.first, aHi, middle.second, bHi);
    }

    /// Follows diagonal `k` (x - y) in round `d` of the paths from one end,
    /// whose furthest x on each diagonal `reach` holds (`at` is k's index):
    /// one step on from the better neighbour, then down the lines that
    /// `same(x, y)` finds equal, counted from that end, within the region's
    /// `n` by `m` lines. Returns the furthest x, kept in `reach`.
    template <typename Same>
    static int follow(std::vector<int>& reach, int at, int k, int d, int n, int m, Same same) {
        int x = k == -d || (k != d && reach[at - 1] < reach[at + 1]) ? reach[at + 1]
                                                                     : reach[at - 1] + 1;
        int y = x - k;
        while (x < n && y < m && same(x, y)) ++x, ++y;
        reach[at] = x;
        return x;
    }

    /// A point of an optimal path through the region, whose first and last
    /// lines differ, other than its corners: where the paths from both ends
    /// meet. Where that takes more than kMostEdits, the region's middle, which
    /// is no corner of a region so large; {-1, -1} where the region has no
    /// line in common.
    std::pair<int, int> split(int aLo, int aHi, int bLo, int bHi) {
        const int n = aHi - aLo;
        const int m = bHi - bLo;
        const int delta = n - m;
        // Paths from the front meet those from the back on a diagonal they
        // reach in the same round where the two differ by an odd number.
        const bool front = (delta & 1) != 0;
        const int most = (n + m + 1) / 2;
        // The furthest x on diagonal k (x - y) at index k + offset, counted
        // from the region's start for the paths from the front, from its end
        // for those from the back; -1 where none is.
        const int offset = most;
        const int size = 2 * most + 2;
        std::fill(forward_.begin(), forward_.begin() + size, -1);
        std::fill(backward_.begin(), backward_.begin() + size, -1);
        forward_[offset + 1] = 0;
        backward_[offset + 1] = 0;
        // Diagonals that ran off the region's right or bottom edge are not
        // followed further.
        int frontStart = 0;
        int frontEnd = 0;
        int backStart = 0;
        int backEnd = 0;
        for (int d = 0; d < most; ++d) {
            if (d > kMostEdits) return {aLo + n / 2, bLo + m / 2};
            for (int k = -d + frontStart; k <= d - frontEnd; k += 2) {
                const int x = follow(forward_, offset + k, k, d, n, m,
                                     [&](int i, int j) { return a_[aLo + i] == b_[bLo + j]; });
                const int y = x - k;
                if (x > n) {
                    frontEnd += 2;
                } else if (y > m) {
                    frontStart += 2;
                } else if (front) {
                    const int back = offset + delta - k;
                    if (back >= 0 && back < size && backward_[back] != -1 &&
                        x >= n - backward_[back]) {
                        return {aLo + x, bLo + y};
                    }
                }
            }
            for (int k = -d + backStart; k <= d - backEnd; k += 2) {
                const int x = follow(backward_, offset + k, k, d, n, m, [&](int i, int j) {
                    return a_[aHi - 1 - i] == b_[bHi - 1 - j];
                });
                const int y = x - k;
                if (x > n) {
                    backEnd += 2;
                } else if (y > m) {
                    backStart += 2;
                } else if (!front) {
                    const int fore = offset + delta - k;
                    if (fore >= 0 && fore < size && forward_[fore] != -1) {
                        const int fx = forward_[fore];
                        const int fy = fx - (fore - offset);
                        if (fx >= n - x) return {aLo + fx, bLo + fy};
                    }
                }
            }
        }
        return {-1, -1};
    }

    const std::vector<int>& a_;
    const std::vector<int>& b_;
    std::vector<int> forward_;
    std::vector<int> backward_;
};

void put(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

/// A line of a hunk, after its mark; a last line without LF says so.
void put_line(std::FILE* to, char mark, std::string_view line) {
    std::fputc(mark, to);
    put(to, line);
    if (line.empty() || line.back() != '\n') put(to, "\n\\ No newline at end of file\n");
}

/// "3,2": where a range of `count` lines that begins after `before` lines
/// stands; an empty one names the line before it.
std::string range(size_t before, size_t count) {
    if (count == 0) return std::to_string(before) + ",0";
    if (count == 1) return std::to_string(before + 1);
    return std::to_string(before + 1) + "," + std::to_string(count);
}

}  // namespace

bool write_unified_diff(std::FILE* to, std::string_view from, std::string_view to_,
                        const std::string& fromName, const std::string& toName) {
    const std::vector<std::string_view> a = lines_of(from);
    const std::vector<std::string_view> b = lines_of(to_);
    // Each line by a number of its own text, so that lines compare as numbers.
    std::unordered_map<std::string_view, int> numbers;
    std::vector<int> an;
    std::vector<int> bn;
    for (const std::string_view line : a)
        an.push_back(numbers.emplace(line, numbers.size()).first->second);
    for (const std::string_view line : b)
        bn.push_back(numbers.emplace(line, numbers.size()).first->second);
    const LineEdit edit(an, bn);

    // The edit as a path: each step keeps a line of both, removes one of the
    // first or adds one of the second, removals before additions.
    enum Step : char { kKeep, kRemove, kAdd };
    std::vector<Step> steps;
    for (size_t i = 0, j = 0; i < a.size() || j < b.size();) {
        if (i < a.size() && edit.removed[i]) {
            steps.push_back(kRemove);
            ++i;
        } else if (j < b.size() && edit.added[j]) {
            steps.push_back(kAdd);
            ++j;
        } else {
            steps.push_back(kKeep);
            ++i;
            ++j;
        }
    }
    bool any = false;
    size_t s = 0;
    size_t i = 0;  // the lines of each text before step s
    size_t j = 0;
    while (s < steps.size()) {
        // The next change, and the hunk around it: changes less than twice
        // the context apart share one.
        size_t change = s;
        while (change < steps.size() && steps[change] == kKeep) ++change;
        if (change == steps.size()) break;
        const size_t skip = change - s > kDiffContext ? change - s - kDiffContext : 0;
        s += skip;
        i += skip;
        j += skip;
        size_t end = change;
        for (;;) {
            while (end < steps.size() && steps[end] != kKeep) ++end;
            size_t keep = end;
            while (keep < steps.size() && steps[keep] == kKeep) ++keep;
            if (keep == steps.size() || keep - end > 2 * kDiffContext) {
                end = std::min(keep, end + kDiffContext);
                break;
            }
            end = keep;
        }
        size_t aCount = 0;
        size_t bCount = 0;
        for (size_t t = s; t < end; ++t) {
            aCount += steps[t] != kAdd ? 1 : 0;
            bCount += steps[t] != kRemove ? 1 : 0;
        }
        if (!any) {
            put(to, "--- " + fromName + "\n+++ " + toName + "\n");
            any = true;
        }
        put(to, "@@ -" + range(i, aCount) + " +" + range(j, bCount) + " @@\n");
        for (; s < end; ++s) {
            switch (steps[s]) {
                case kKeep:
                    put_line(to, ' ', a[i++]);
                    ++j;
                    break;
                case kRemove:
                    put_line(to, '-', a[i++]);
                    break;
                case kAdd:
                    put_line(to, '+', b[j++]);
                    break;
            }
        }
    }
    return any;
}

}  // namespace folio
