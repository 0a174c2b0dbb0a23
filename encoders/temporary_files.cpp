#include "encoders/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <thread>
#include <vector>

#include "encoders/file_identity.h"

namespace encoders {

namespace {

constexpr std::string_view kSuffix = ".tmp";
// Names tried before giving up, each taken by a file already there.
constexpr int kNamesToTry = 1000;

struct Temporary {
  int folder;
  std::string name;
  int lock;  // a copy of the writer's descriptor: the lock stays when the writer closes its own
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

// Once the temporary is renamed or removed: its lock goes.
void Forget(Registry& registry, int folder, const std::string& temporary) {
  std::erase_if(registry.temporaries, [&](const Temporary& entry) {
    if (entry.folder != folder || entry.name != temporary) return false;
    ::close(entry.lock);
    return true;
  });
}

// Whether name in folder is still the file open as file.
bool StillNamed(int folder, const std::string& name, int file) {
  struct stat opened {}, named {};
  return ::fstat(file, &opened) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         IdentityOf(opened) == IdentityOf(named);
}

// Takes the writer's lock on a temporary just made. False when a sweeper
// took the file first, in the moment between its making and the lock: the
// sweeper removes it, and the writer makes another. Where the file system
// has no locks the temporary goes unlocked, and no sweeper removes it.
bool LockAsWriter(int folder, const std::string& temporary, int file) {
  if (::flock(file, LOCK_EX | LOCK_NB) == 0) return StillNamed(folder, temporary, file);
  return errno != EWOULDBLOCK;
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
  for (int tries = 0; tries < kNamesToTry; ++tries) {
    temporary = "." + std::string(name) + "." + std::to_string(::getpid()) + "." + std::to_string(registry.made++) +
                std::string(kSuffix);
    // O_EXCL: a fresh file of our own, never one that a link points to. The
    // name may be taken, by a process of the same number in another PID
    // namespace or one that has gone: the next number.
    const int file = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0 && errno == EEXIST) continue;
    if (file < 0) return -1;
    if (!LockAsWriter(folder, temporary, file)) {
      ::close(file);
      continue;
    }
    const int lock = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
    if (lock < 0) {
      const int reason = errno;
      ::unlinkat(folder, temporary.c_str(), 0);
      ::close(file);
      errno = reason;
      return -1;
    }
    registry.temporaries.push_back({folder, temporary, lock});
    return file;
  }
  errno = EEXIST;
  return -1;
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

// ".NAME.PID.N.tmp" taken apart for its NAME.
std::string TemporaryFor(std::string_view entry) {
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
  return std::string(rest);
}

bool IsTemporaryName(std::string_view entry) { return !TemporaryFor(entry).empty(); }

void RemoveIfAbandoned(int folder, const std::string& entry) {
  {
    // Our own are live, whether or not the file system's locks keep out
    // another descriptor of the same process.
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    if (std::any_of(registry.temporaries.begin(), registry.temporaries.end(),
                    [&](const Temporary& temporary) { return temporary.name == entry; })) {
      return;
    }
  }
  // Only a regular file is opened: a device of that name is not ours, and
  // opening one may do something.
  struct stat named {};
  if (::fstatat(folder, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return;
  const int file = ::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return;
  struct stat opened {};
  // A shared lock, which a read-only descriptor may take on any file
  // system: refused while the writer holds its own, and, taken in the moment
  // after a writer made the file, it makes that writer take another name.
  // The file is removed only while it is still the one locked.
  if (::fstat(file, &opened) == 0 && IdentityOf(opened) == IdentityOf(named) && ::flock(file, LOCK_SH | LOCK_NB) == 0 &&
      StillNamed(folder, entry, file)) {
    ::unlinkat(folder, entry.c_str(), 0);
  }
  ::close(file);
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
