#include "encoders/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <thread>
#include <vector>

namespace encoders {

namespace {

constexpr std::string_view kSuffix = ".tmp";

struct Temporary {
  int folder;
  std::string name;
};

// The temporaries that exist now. Never destroyed: a signal may come while
// the process runs its exit handlers.
struct Registry {
  std::mutex mutex;
  std::vector<Temporary> temporaries;
  unsigned made = 0;
  bool ending = false;  // a signal is ending the process
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

void Forget(Registry& registry, int folder, const std::string& temporary) {
  std::erase_if(registry.temporaries,
                [&](const Temporary& entry) { return entry.folder == folder && entry.name == temporary; });
}

struct ParsedTemporary {
  std::string forName;
  pid_t process = 0;
};

// ".NAME.PID.N.tmp" taken apart; an empty forName when entry is not one.
ParsedTemporary ParseTemporary(std::string_view entry) {
  if (entry.size() < 2 || entry[0] != '.' || !entry.ends_with(kSuffix)) return {};
  std::string_view rest = entry.substr(1, entry.size() - 1 - kSuffix.size());
  const auto lastNumber = [&rest](long long& number) {
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == rest.size()) return false;
    const std::string_view digits = rest.substr(dot + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ec != std::errc()) return false;
    rest = rest.substr(0, dot);
    return true;
  };
  long long count = 0;
  long long process = 0;
  if (!lastNumber(count) || !lastNumber(process) || rest.empty() || process <= 0) return {};
  return {std::string(rest), static_cast<pid_t>(process)};
}

[[noreturn]] void RemoveAllAndEnd(int signal) {
  Registry& registry = TheRegistry();
  // Held to the end, so that no thread makes or renames a temporary meanwhile.
  registry.mutex.lock();
  registry.ending = true;
  for (const Temporary& temporary : registry.temporaries) ::unlinkat(temporary.folder, temporary.name.c_str(), 0);
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace

int CreateTemporary(int folder, std::string_view name, std::string& temporary) {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  if (registry.ending) {
    errno = EINTR;
    return -1;
  }
  temporary = "." + std::string(name) + "." + std::to_string(::getpid()) + "." + std::to_string(registry.made++) +
              std::string(kSuffix);
  // O_EXCL: a fresh file of our own, never one that a link points to.
  const int file = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file >= 0) registry.temporaries.push_back({folder, temporary});
  return file;
}

int CommitTemporary(int folder, const std::string& temporary, std::string_view name) {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  int reason = 0;
  if (::renameat(folder, temporary.c_str(), folder, std::string(name).c_str()) != 0) {
    reason = errno;
    ::unlinkat(folder, temporary.c_str(), 0);
  }
  Forget(registry, folder, temporary);
  return reason;
}

void DiscardTemporary(int folder, const std::string& temporary) {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  ::unlinkat(folder, temporary.c_str(), 0);
  Forget(registry, folder, temporary);
}

bool IsTemporaryName(std::string_view entry) { return !ParseTemporary(entry).forName.empty(); }

std::string StaleTemporaryFor(std::string_view entry) {
  ParsedTemporary parsed = ParseTemporary(entry);
  if (parsed.forName.empty()) return {};
  // Our own are live; another process's are stale once it has gone.
  const bool running = parsed.process == ::getpid() || ::kill(parsed.process, 0) == 0 || errno != ESRCH;
  return running ? std::string() : std::move(parsed.forName);
}

std::pair<std::string, std::string> FolderAndName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

void ForEachName(int folder, const std::function<void(const std::string& name)>& see) {
  const int copy = ::dup(folder);
  if (copy < 0) return;
  DIR* listing = ::fdopendir(copy);
  if (!listing) {
    ::close(copy);
    return;
  }
  // The copy shares its position with folder, which an earlier listing left at the end.
  ::rewinddir(listing);
  while (const dirent* entry = ::readdir(listing)) see(entry->d_name);
  ::closedir(listing);
}

void RemoveTemporariesOnSignal() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int signal = 0;
    while (::sigwait(&signals, &signal) != 0) {
    }
    RemoveAllAndEnd(signal);
  }).detach();
}

}  // namespace encoders
