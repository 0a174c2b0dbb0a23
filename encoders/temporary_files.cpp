#include "encoders/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <list>
#include <mutex>
#include <thread>

#include "encoders/file_identity.h"

namespace encoders {

namespace {

constexpr std::string_view kSuffix = ".tmp";
// Names tried before giving up, each taken by a file already there.
constexpr int kNamesToTry = 1000;

struct Temporary {
  int folder;
  std::string name;
  int lock = -1;  // a copy of the writer's descriptor: the lock stays when the writer closes its own
  bool made = false;  // the file is there under the name, ours to remove
};

// The temporaries that exist now. Never destroyed: a signal may come while
// the process runs its exit handlers. The mutex is held for the list alone,
// not while a file is made or renamed, so that threads writing pictures at
// once do not wait on one another's file system calls; the removal on a
// signal waits for those instead.
struct Registry {
  std::mutex mutex;
  // A list, so that a temporary's place stays while its writer makes or
  // renames it outside the mutex (counted in changing meanwhile).
  std::list<Temporary> temporaries;
  unsigned made = 0;
  bool ending = false;  // a signal is ending the process
  std::atomic<int> changing{0};
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// Once the temporary is renamed or removed: its lock goes.
void Forget(Registry& registry, std::list<Temporary>::iterator temporary) {
  if (temporary->lock >= 0) ::close(temporary->lock);
  registry.temporaries.erase(temporary);
}

std::list<Temporary>::iterator Find(Registry& registry, int folder, const std::string& temporary) {
  return std::find_if(registry.temporaries.begin(), registry.temporaries.end(),
                      [&](const Temporary& entry) { return entry.folder == folder && entry.name == temporary; });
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

// Makes temporary, a name no file of ours has, locked as its writer's, and
// notes the lock in entry. Returns its descriptor; -1 with errno set when
// it cannot be made, or with taken set when another has the name or took
// the file first.
int MakeLocked(int folder, Temporary& entry, bool& taken) {
  // O_EXCL: a fresh file of our own, never one that a link points to. The
  // name may be taken, by a process of the same number in another PID
  // namespace or one that has gone: the next number.
  const int file = ::openat(folder, entry.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  taken = file < 0 && errno == EEXIST;
  if (file < 0) return -1;
  if (!LockAsWriter(folder, entry.name, file)) {
    ::close(file);
    taken = true;
    return -1;
  }
  entry.lock = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
  if (entry.lock < 0) {
    const int reason = errno;
    ::unlinkat(folder, entry.name.c_str(), 0);
    ::close(file);
    errno = reason;
    return -1;
  }
  entry.made = true;
  return file;
}

[[noreturn]] void RemoveAllAndEnd(int signal) {
  Registry& registry = TheRegistry();
  // Held to the end, so that no thread starts to make or rename a
  // temporary meanwhile; those that have started are let finish, and each
  // is then where its writer left it.
  registry.mutex.lock();
  registry.ending = true;
  while (registry.changing.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  for (const Temporary& temporary : registry.temporaries) {
    if (temporary.made) ::unlinkat(temporary.folder, temporary.name.c_str(), 0);
  }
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
  for (int tries = 0; tries < kNamesToTry; ++tries) {
    std::list<Temporary>::iterator entry;
    {
      const std::lock_guard lock(registry.mutex);
      if (registry.ending) {
        errno = EINTR;
        return -1;
      }
      temporary = "." + std::string(name) + "." + std::to_string(::getpid()) + "." + std::to_string(registry.made++) +
                  std::string(kSuffix);
      entry = registry.temporaries.insert(registry.temporaries.end(), {folder, temporary});
      registry.changing.fetch_add(1, std::memory_order_relaxed);
    }
    bool taken = false;
    const int file = MakeLocked(folder, *entry, taken);
    const int reason = errno;
    registry.changing.fetch_sub(1, std::memory_order_release);
    if (file >= 0) return file;
    {
      const std::lock_guard lock(registry.mutex);
      Forget(registry, entry);
    }
    if (!taken) {
      errno = reason;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

int CommitTemporary(int folder, const std::string& temporary, std::string_view name) {
  Registry& registry = TheRegistry();
  std::list<Temporary>::iterator entry;
  bool known = false;
  {
    const std::lock_guard lock(registry.mutex);
    entry = Find(registry, folder, temporary);
    known = entry != registry.temporaries.end();
    registry.changing.fetch_add(1, std::memory_order_relaxed);
  }
  int reason = 0;
  if (::renameat(folder, temporary.c_str(), folder, std::string(name).c_str()) != 0) {
    reason = errno;
    ::unlinkat(folder, temporary.c_str(), 0);
  }
  if (known) entry->made = false;
  registry.changing.fetch_sub(1, std::memory_order_release);
  const std::lock_guard lock(registry.mutex);
  if (known) Forget(registry, entry);
  return reason;
}

void DiscardTemporary(int folder, const std::string& temporary) {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  ::unlinkat(folder, temporary.c_str(), 0);
  const std::list<Temporary>::iterator entry = Find(registry, folder, temporary);
  if (entry != registry.temporaries.end()) Forget(registry, entry);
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
