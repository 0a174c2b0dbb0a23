// A library that another user could plant where wello looks for its window
// module: it says so on standard error as soon as its start-up code runs,
// which is before any of its functions could be looked up.

#include <unistd.h>

namespace {

__attribute__((constructor)) void SayStartUpRan() {
  static const char kLine[] = "planted library: its start-up code ran\n";
  if (::write(STDERR_FILENO, kLine, sizeof kLine - 1) < 0) return;
}

}  // namespace
