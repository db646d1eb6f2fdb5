// The unified diff of two texts, line by line, as diff -u writes it and
// patch reads it back: folio-check --diff shows what --fix changes.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace folio {

/// The lines of context around each change.
constexpr int kDiffContext = 3;

/// Writes to `to` the unified diff of text `from` against text `to_`, under
/// the headers "--- `fromName`" and "+++ `toName`", with kDiffContext lines
/// of context; nothing if the texts are the same. The diff is the shortest
/// where it is found in time; where the texts differ so much that the search
/// would take long, regions are split in their middle, which makes it longer
/// but never wrong. Gives whether the texts differ.
bool write_unified_diff(std::FILE* to, std::string_view from, std::string_view to_,
                        const std::string& fromName, const std::string& toName);

}  // namespace folio
