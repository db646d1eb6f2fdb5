// The kinds of finding folio-check reports: each one's name, severity,
// description and message, stated once in one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace folio {

/// A kind of finding, the index of its row in the table.
enum class CheckKind : unsigned char {
    kWidth,
    kMargin,
    kCharacter,
    kTranslated,
    kPageLength,
    kNoLinefeed,
    kOverstrike,
};
constexpr size_t kCheckKinds = 7;

/// One finding of a file, before it is worded.
struct CheckFinding {
    CheckKind kind = CheckKind::kWidth;
    int64_t line = 0;
    int64_t column = 0;  ///< from 1; 0 where none applies
    int64_t value = 0;   ///< the width, the byte, the page's lines or the pieces of a line
    int64_t page = 0;
    unsigned char to = 0;  ///< what a translated byte becomes
    bool atEnd = false;    ///< a cut line whose last piece ends the input
};

/// A row of the table.
struct KindInfo {
    const char* name;         ///< as the reports show it
    bool error;               ///< its severity: an error, or else a warning
    const char* description;  ///< one sentence saying what it finds
    /// Writes the finding's message into `to`.
    void (*message)(const CheckFinding& finding, char* to, size_t size);
};

/// The row of `kind`.
const KindInfo& kind_info(CheckKind kind);

/// The kind named `name`; false if there is none.
bool find_kind(std::string_view name, CheckKind& kind);

}  // namespace folio
