#include "check/file_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace folio {

namespace {

/// Whether a failure to set an attribute is the system's refusal for lack
/// of privilege or support: such an attribute is dropped, as setuid is.
bool may_not(int error) { return error == EPERM || error == EACCES || error == EOPNOTSUPP; }

/// Reads what `get(buffer, size)` gives, a list or a value of extended
/// attributes, into `bytes`, again while it grows in between. False, with
/// errno set, if it fails.
template <typename Get>
bool read_sized(const Get& get, std::vector<char>& bytes) {
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0) {
            return false;
        }
        bytes.resize(static_cast<size_t>(size));
        const ssize_t got = get(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
    errno = ERANGE;
    return false;
}

constexpr char kAccessAcl[] = "system.posix_acl_access";

/// Copies the extended attributes of the file open on `from` (or at `path`
/// where `from` is -1), ACLs among them, to the file open on `to`, but for
/// those the system does not let this user set; `to` keeps no ACL that
/// `from` has not. False, with errno set, on any other failure.
bool copy_attributes(int from, const char* path, int to) {
    std::vector<char> names;
    if (!read_sized(
            [&](char* b, size_t n) {
                return from >= 0 ? flistxattr(from, b, n) : listxattr(path, b, n);
            },
            names)) {
        return may_not(errno);  // a file system without them has none to keep
    }
    bool hasAcl = false;
    std::vector<char> value;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* const name = names.data() + at;
        hasAcl = hasAcl || std::strcmp(name, kAccessAcl) == 0;
        const auto get = [&](char* b, size_t n) {
            return from >= 0 ? fgetxattr(from, name, b, n) : getxattr(path, name, b, n);
        };
        if (!read_sized(get, value)) {
            if (errno == ENODATA || may_not(errno)) continue;
            return false;
        }
        if (fsetxattr(to, name, value.data(), value.size(), 0) != 0 && !may_not(errno)) {
            return false;
        }
    }
    // A new file takes its folder's default ACL, which the old one may not
    // have had.
    return hasAcl || fremovexattr(to, kAccessAcl) == 0 || errno == ENODATA || may_not(errno);
}

}  // namespace

bool keep_attributes(int from, const char* path, const struct stat& old, int to) {
    if (fchown(to, old.st_uid, old.st_gid) != 0) {
        // The owner is not this user's to give: the group, where it may.
        const int groupOnly = fchown(to, static_cast<uid_t>(-1), old.st_gid);
        static_cast<void>(groupOnly);
    }
    struct stat now {};
    if (fstat(to, &now) != 0 || !copy_attributes(from, path, to)) {
        return false;
    }
    mode_t mode = old.st_mode & 07777;
    if (now.st_uid != old.st_uid) mode &= ~static_cast<mode_t>(S_ISUID);
    if (now.st_gid != old.st_gid) mode &= ~static_cast<mode_t>(S_ISGID);
    return fchmod(to, mode) == 0;
}

}  // namespace folio
