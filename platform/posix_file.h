#pragma once
// Files of the host system as byte sources, opened read-only.

#include <memory>
#include <string>

#include "platform/text_file.h"

namespace platform {

// Opens a regular file, device or pipe for reading. Directories and anything
// the host refuses fail with the DOS error number in dosError.
std::unique_ptr<ByteSource> OpenPosixFile(const std::string& name, int& dosError);

}  // namespace platform
