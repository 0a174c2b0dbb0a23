#pragma once
// The file the page views, read from the browser in pieces as the viewer
// reads on, so that a file of any size takes no more memory than a piece:
// the browser keeps it where the user chose it, and the module never holds
// a copy of it whole.

#include <memory>
#include <string>

#include "platform/text_file.h"

namespace platform {

// Opens NAME for reading: the page's file when the page holds one of that
// name, else the module's own file of that name (the sample). A file the
// browser cannot read fails with its DOS error number in dosError.
std::unique_ptr<ByteSource> OpenPageFile(const std::string& name, int& dosError);

}  // namespace platform
