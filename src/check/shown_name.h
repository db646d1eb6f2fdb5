// File names as folio-check's text lines show them.
#pragma once

#include <string>
#include <string_view>

namespace folio {

/// `name` with each control byte (below 0x20, and 0x7F) written as a C
/// escape (\n, \t, \x1b) and a backslash as \\, so that a name cannot end
/// the line it stands in or forge the next one. Other bytes stay as they are.
std::string shown_name(std::string_view name);

}  // namespace folio
