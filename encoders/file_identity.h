#pragma once
// Which file a name or a descriptor is: its device and inode, the same for
// every name and link of one file; and where a name's links lead.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace encoders {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

inline FileIdentity IdentityOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// The file a path names, following its links; none when it cannot be found.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

// The path with every link resolved, as realpath gives it; empty when it
// cannot be resolved.
std::string ResolvedPath(const std::string& path);

}  // namespace encoders
