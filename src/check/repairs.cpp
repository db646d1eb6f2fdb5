#include "check/repairs.h"

namespace folio {

namespace {

// In the order of RepairKind, a row for each kind.
constexpr RepairInfo kRepairInfos[] = {
    {RepairKind::kTab, "tab", "tab", "tabs",
     "A tab becomes the blanks to the next multiple of 8 of the line as it is written."},
    {RepairKind::kTypographic, "typographic", "typographic character", "typographic characters",
     "A typographic character, as a formatter writes it in a UTF-8 locale, becomes its ASCII "
     "form."},
    {RepairKind::kLineNumber, "line-number", "line number", "line numbers",
     "The margin of a line that starts a page, or of a line before any text, holds a line "
     "number: the margin is removed."},
    {RepairKind::kKeptMargin, "kept-margin", "kept margin", "kept margins",
     "A line that starts a page keeps its margin of blanks: the margin is removed."},
    {RepairKind::kFormFeed, "form-feed", "form feed", "form feeds",
     "A form feed after the first byte of its line: its page break stands where it asks for it, "
     "the text after it beginning a line of its own."},
    {RepairKind::kFormFeedBlank, "form-feed-blank", "form feed blank", "form feed blanks",
     "The blank that folio writes in the column of a form feed that begins its line is left "
     "out: the page break takes no column but its own."},
    {RepairKind::kUnderline, "underline-blank", "underline", "underlines",
     "An underline writes a blank, not \"_\", where the text has no character."},
    {RepairKind::kTrailingBlanks, "trailing-blanks", "line's trailing blanks",
     "lines' trailing blanks", "The blanks that end a line are removed."},
    {RepairKind::kMargin, "margin-digits", "margin", "margins",
     "The margin is learnt short of the digits that begin the text, such as a section number."},
};

constexpr bool rows_in_order() {
    for (size_t i = 0; i < kRepairKinds; ++i) {
        if (kRepairInfos[i].kind != static_cast<RepairKind>(i)) return false;
    }
    return true;
}

static_assert(sizeof kRepairInfos / sizeof kRepairInfos[0] == kRepairKinds, "a row for each kind");
static_assert(rows_in_order(), "the rows in the order of RepairKind");

}  // namespace

const RepairInfo& repair_info(RepairKind kind) { return kRepairInfos[static_cast<size_t>(kind)]; }

std::string repair_count(const int64_t (&counts)[kRepairKinds]) {
    int64_t total = 0;
    std::string kinds;
    for (size_t i = 0; i < kRepairKinds; ++i) {
        if (counts[i] == 0) continue;
        total += counts[i];
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(counts[i]) + " " +
                 (counts[i] == 1 ? kRepairInfos[i].one : kRepairInfos[i].many);
    }
    if (total == 0) return "";
    return std::to_string(total) + (total == 1 ? " repair: " : " repairs: ") + kinds;
}

}  // namespace folio
