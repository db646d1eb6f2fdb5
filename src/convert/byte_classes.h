// Which bytes a line may hold as they are, written once: every byte value's
// class, and what a translated byte becomes. The splitter's classes, the
// character conversion and the block scans that find the bytes a plain line
// cannot hold are all made from this table.
#pragma once

#include <cstddef>

namespace folio {

constexpr unsigned char kLF = 0x0A;  ///< ends a line
constexpr unsigned char kCR = 0x0D;  ///< separates the overstrike passes of a line
constexpr unsigned char kFF = 0x0C;  ///< marks a page break

enum class ByteClass : unsigned char {
    kPlain,       ///< written as it is
    kStructural,  ///< LF, CR or FF: shapes the line, its passes and its pages
    kTranslated,  ///< written as another byte, not counted
    kEscaped,     ///< written as "#@%02x#" and counted as a bad character
};

/// A byte that is written as another.
struct Translation {
    unsigned char from;
    unsigned char to;
};

/// The translated bytes. A translation is tested before the escape rule, so
/// 0xC4 is translated, never escaped.
constexpr Translation kTranslations[] = {
    {0x60, '\''},  // the grave accent becomes an apostrophe
    {0xC4, '-'},
};

/// The class of a byte and what it is written as: the byte itself, or its
/// translation.
struct ByteEntry {
    ByteClass cls = ByteClass::kEscaped;
    unsigned char written = 0;
};

constexpr ByteEntry class_rule(unsigned c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == kLF || c == kCR || c == kFF) return {ByteClass::kStructural, byte};
    for (const Translation& t : kTranslations) {
        if (t.from == c) return {ByteClass::kTranslated, t.to};
    }
    if (c >= 0x20 && c <= 0x7E) return {ByteClass::kPlain, byte};
    return {ByteClass::kEscaped, byte};
}

/// Every byte value's entry.
struct ByteClassTable {
    ByteEntry of[256];
    constexpr ByteClassTable() : of() {
        for (unsigned c = 0; c < 256; ++c) of[c] = class_rule(c);
    }
};

constexpr ByteClassTable kByteClasses;

constexpr ByteClass byte_class(unsigned char c) { return kByteClasses.of[c].cls; }

/// What a byte is written as if it is not escaped.
constexpr unsigned char written_as(unsigned char c) { return kByteClasses.of[c].written; }

/// What the block scans need of the table. The plain bytes lie in one range,
/// from the first to the last, with a few holes of bytes that are not plain;
/// a block scan finds the bytes outside the range with one comparison and
/// each hole with one more.
struct PlainRange {
    unsigned char low = 0;
    unsigned char high = 0;
    static constexpr int kMaxHoles = 4;
    unsigned char holes[kMaxHoles] = {};
    int holeCount = 0;
    bool fits = true;  ///< fewer than 128 values from low to high, and few holes

    constexpr PlainRange() {
        int first = -1;
        int last = -1;
        for (int c = 0; c < 256; ++c) {
            if (kByteClasses.of[c].cls == ByteClass::kPlain) {
                first = first < 0 ? c : first;
                last = c;
            }
        }
        low = static_cast<unsigned char>(first);
        high = static_cast<unsigned char>(last);
        fits = first >= 0 && last - first < 128;
        for (int c = first; c <= last; ++c) {
            if (kByteClasses.of[c].cls != ByteClass::kPlain) {
                if (holeCount == kMaxHoles) {
                    fits = false;
                    break;
                }
                holes[holeCount++] = static_cast<unsigned char>(c);
            }
        }
    }

    /// Moved by `shift()`, the plain range starts at -128 as a signed byte and
    /// ends at `moved_high()`: a byte is outside it if it is greater.
    constexpr unsigned char shift() const { return static_cast<unsigned char>(0x80 - low); }
    constexpr signed char moved_high() const { return static_cast<signed char>(high - low - 128); }
};

constexpr PlainRange kPlainRange;
static_assert(kPlainRange.fits,
              "the block scans take the plain bytes as one range of fewer than 128 values with at "
              "most PlainRange::kMaxHoles bytes inside it that are not plain");

/// The number of translated bytes, for the block scans that leave them out.
constexpr int kTranslationCount = static_cast<int>(sizeof kTranslations / sizeof kTranslations[0]);

}  // namespace folio
