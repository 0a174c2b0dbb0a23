#include "platform/tty/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

void WriteAll(int descriptor, std::string_view bytes, bool (*keepGoing)()) {
  while (!bytes.empty() && (!keepGoing || keepGoing())) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

}  // namespace platform
