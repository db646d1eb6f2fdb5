// What a new file that replaces another keeps of it: the owner and group,
// the mode and the extended attributes, ACLs among them, as far as the
// system lets this user give them.
#pragma once

#include <sys/stat.h>

namespace folio {

/// Gives the new file open on `to` what the file `old` (open on `from`, or
/// -1, at `path`) has: its owner and group where the system lets this user
/// give them, its extended attributes but those that the system does not
/// let this user set (as file capabilities may be), and its mode, without
/// setuid where the owner is not kept nor setgid where the group is not.
/// `to` keeps no ACL that `old` has not, such as its folder's default one.
/// False, with errno set, if that fails otherwise.
bool keep_attributes(int from, const char* path, const struct stat& old, int to);

}  // namespace folio
