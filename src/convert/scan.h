// The conversion run: one input file from its first byte to its summary.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "convert/limits.h"

/// Everything one run counts and remembers. A fresh value holds the start
/// values, so each file starts from zero.
struct ScanState {
    // Raw input, kept by the splitter.
    int32_t lineCount = 0;       ///< raw lines taken from the input
    int32_t formfeedCount = 0;   ///< form-feed bytes met
    int32_t maxRawLen = 0;       ///< longest raw line, its LF included
    int32_t maxFragmentLen = 0;  ///< longest overstrike fragment
    int32_t maxFragments = 0;    ///< most fragments in one raw line
    bool pageBreakHere = false;  ///< the current line begins a page
    bool pageBreakNext = false;  ///< the line after the current one does

    // Character conversion.
    int32_t badCharCount = 0;  ///< bytes written as escapes

    // Page accounting.
    int32_t pageLines = 0;                          ///< converted lines since the last page break
    int32_t pageLengthCounts[kPageTableSize] = {};  ///< closed pages by length
    int32_t longestPage = 0;
    int32_t longestPageCount = 0;
    int32_t longPageCount = 0;  ///< closed pages over kMaxPageLines

    // Margin and width.
    int32_t leftMargin = -1;  ///< learnt margin width; -1 while not learnt
    int32_t marginErrorCount = 0;
    int32_t longestLine = 0;
    int32_t longestLineCount = 0;
    int32_t longLineCount = 0;  ///< lines wider than kMaxColumns
};

/// The input and output streams of the current run.
extern std::FILE* ifp;
extern std::FILE* ofp;

/// The output name: in the last path component, the first "." that does not
/// begin the component, and all after it, become "-o.txt"; without such a dot
/// "-o.txt" is appended. The folder part is kept as it is.
std::string quill_output_name(std::string_view inputName);

class CallFiles;

/// Converts one file completely and prints its summary. Fatal errors end the
/// process. A run of a call opens its files through the call's record, as its
/// run `index`; a run on its own is checked against its own input only.
void quill_scan_file(const char* inputName, bool verbose, CallFiles* call = nullptr,
                     int index = -1);

/// The part of a run after its streams are open: converts ifp into ofp,
/// closes both and prints the summary. A failure to close the output is a
/// failed write, and no summary follows.
void quill_convert_streams(const char* inputName, const char* outName, bool verbose);

/// Drives every raw line of ifp through the pipeline into ofp.
void quill_convert_lines(ScanState& state, const char* inputName);

/// Writes an annotation line into the output, in its place before the line
/// being converted. A failure to write is reported by the write of the line.
void quill_write_note(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/// Writes out what the run has gathered and closes the output, before a
/// fatal error ends the run: what was converted stays in the file.
void quill_close_output();

/// Formats a fatal message about the current run and ends the process.
/// The message field is sized for the run's names before converting starts.
[[noreturn]] void quill_fail(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/// Sizes the message field for messages that name inputName or outName.
void quill_prepare_messages(std::string_view inputName, std::string_view outName);
