/*
 * Looks paths up in the file system with stat and realpath, turning failures into empty results.
 */
#include "encoders/file_identity.h"

#include <cstdlib>
#include <memory>

namespace encoders {

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

std::string ResolvedPath(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so free must release it.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), std::free);
  return resolved ? resolved.get() : std::string();
}

}  // namespace encoders
