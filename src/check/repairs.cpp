/*
 * Keeps the wording of each repair kind in one constant table and builds a file's repair summary
 * from it. The enum value serves directly as the index, both into the table and into the caller's
 * counts, so the compile-time checks on the rows are what keep a count beside its own words.
 */
#include "check/repairs.h"

namespace folio {

namespace {

// In the order of RepairKind, a row for each kind.
constexpr RepairInfo kRepairInfos[] = {
    {RepairKind::kTab, "tab", "tab", "tabs"},
    {RepairKind::kTypographic, "typographic", "typographic character", "typographic characters"},
    {RepairKind::kLineNumber, "line-number", "line number", "line numbers"},
    {RepairKind::kKeptMargin, "kept-margin", "kept margin", "kept margins"},
    {RepairKind::kFormFeed, "form-feed", "form feed", "form feeds"},
    {RepairKind::kFormFeedBlank, "form-feed-blank", "form feed blank", "form feed blanks"},
    {RepairKind::kUnderline, "underline-blank", "underline", "underlines"},
    {RepairKind::kTrailingBlanks, "trailing-blanks", "line's trailing blanks",
     "lines' trailing blanks"},
    {RepairKind::kMargin, "margin-digits", "margin", "margins"},
};

constexpr bool rows_in_order() {
    for (size_t i = 0; i < kRepairKinds; ++i) {
        if (kRepairInfos[i].kind != static_cast<RepairKind>(i)) return false;
    }
    return true;
}

static_assert(sizeof kRepairInfos / sizeof kRepairInfos[0] == kRepairKinds, "a row for each kind");
// Two swapped rows would pass the size check and silently mislabel counts.
static_assert(rows_in_order(), "the rows in the order of RepairKind");

}  // namespace

// The index is not range-checked: `kind` must be an enumerator up to kMargin.
const RepairInfo& repair_info(RepairKind kind) { return kRepairInfos[static_cast<size_t>(kind)]; }

std::string repair_count(const int64_t (&counts)[kRepairKinds]) {
    int64_t total = 0;
    std::string kinds;
    for (size_t i = 0; i < kRepairKinds; ++i) {
        if (counts[i] == 0) continue;
        total += counts[i];
        // With 2 tabs and 1 margin, `kinds` grows from "2 tabs" to "2 tabs, 1 margin", and the
        // total of 3 is put in front after the loop.
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(counts[i]) + " " +
                 (counts[i] == 1 ? kRepairInfos[i].one : kRepairInfos[i].many);
    }
    if (total == 0) return "";
    return std::to_string(total) + (total == 1 ? " repair: " : " repairs: ") + kinds;
}

}  // namespace folio
