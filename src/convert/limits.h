// The sizes and limits of the converter, each defined once.
#pragma once

/// The splitter looks at most this many bytes of a raw line at a time; a raw
/// line without LF in its first 2048 bytes is cut there.
constexpr int kRawWindow = 2048;

/// A raw line holds at most this many overstrike fragments (49 CRs).
constexpr int kMaxFragments = 50;

/// The line image: every column of the window, the LF and the page break.
constexpr int kImageSize = kRawWindow + 2;

/// An escaped byte is written as "#@%02x#".
constexpr int kEscapeLen = 5;

/// The converted line at its worst: every column escaped, the LF, the FF and
/// one byte to spare.
constexpr int kConvertedSize = kRawWindow * kEscapeLen + 3;
static_assert(kConvertedSize == 10243, "worst-case converted line");

/// The layout's limits.
constexpr int kMaxColumns = 72;
constexpr int kMaxPageLines = 58;

/// Closed pages of length 0 to 99 are counted length by length.
constexpr int kPageTableSize = 100;
