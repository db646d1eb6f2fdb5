// folio-check: the runs of the converter over the inputs, the findings
// reported as compilers report theirs, and the exit status.
#pragma once

namespace folio {

/// The whole program. Returns the exit status: 0 when no file has an error,
/// 1 when one has or the warnings are more than --max-warnings allows, 2
/// when a file could not be read or written or the command line is wrong.
int check_command(int argc, char** argv);

}  // namespace folio
