// File names as folio-check's text lines show them.
#pragma once

#include <string>
#include <string_view>

namespace folio {

/// `name` with each control byte (below 0x20, and 0x7F) written as a C
/// escape (\n, \t, \x1b) and a backslash as \\, so that a name cannot end
/// the line it stands in or forge the next one; a colon that starts the name
/// or comes before a digit is written \x3a, so that the line cannot read as
/// a workflow command or as a finding at another file's line. Other bytes
/// stay as they are.
std::string shown_name(std::string_view name);

}  // namespace folio
