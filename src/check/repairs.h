// The kinds of repair that folio-check --fix makes: each one's name and the
// words that count it, stated once in one table, in the order that a file's
// count of repairs gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/findings.h"

namespace folio {

/// A row of the table.
struct RepairInfo {
    RepairKind kind;   ///< the row's own, which the table's order is checked against
    const char* name;  ///< as JSON gives it: the kind of the finding it repairs, or its own
    const char* one;   ///< the words that count one of them: "1 tab"
    const char* many;  ///< and more: "2 tabs"
};

constexpr size_t kRepairKinds = static_cast<size_t>(RepairKind::kMargin) + 1;

/// The row of `kind`.
const RepairInfo& repair_info(RepairKind kind);

/// "14 repairs: 6 tabs, 4 line numbers, 2 form feeds, 1 underline, 1
/// margin": the repairs of a file counted kind by kind (`counts` in the
/// order of RepairKind), those of the kinds it has in the table's order;
/// empty if there is none.
std::string repair_count(const int64_t (&counts)[kRepairKinds]);

}  // namespace folio
