#include "platform/window/window_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/none/missing_display.h"
#include "platform/window/window_display.h"
#include "platform/window/window_systems.h"

namespace platform {
namespace {

constexpr char kModuleName[] = "wello-window.so";

// The build tree's module when the program is the one built there; else
// the installed library folder, which the build gives relative to the
// program's folder.
std::filesystem::path ModulePath(std::string& problem) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    problem = "cannot find the window display: /proc/self/exe: " + error.message();
    return {};
  }
  const std::filesystem::path folder = program.parent_path();
  const std::filesystem::path buildFolder = std::filesystem::weakly_canonical(MODULE_BUILD_DIR, error);
  if (!error && std::filesystem::equivalent(folder, buildFolder, error)) return buildFolder / kModuleName;
  return (folder / MODULE_DIR_FROM_PROGRAM / kModuleName).lexically_normal();
}

// Where a chain of symbolic links is given up, as the kernel gives it up.
constexpr int kMostLinksFollowed = 40;

// The descriptor of what a name stands for, closed when it is replaced or
// goes out of scope.
class Opened {
 public:
  explicit Opened(int fd = -1) : fd_(fd) {}
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  ~Opened() { Close(); }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  int Release() { return std::exchange(fd_, -1); }
  int Get() const { return fd_; }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd_;
};

// Why what is at path, with the status given, may not be trusted by user,
// or empty when it may: it belongs to root or the user, and no one else may
// write it, except a folder with the sticky bit (as /tmp) when
// othersMayAddToSticky: there others may add names but not replace those of
// root or the user.
std::string Untrusted(const std::string& path, const struct stat& status, uid_t user, bool othersMayAddToSticky) {
  if (status.st_uid != 0 && status.st_uid != user) {
    const char* what = S_ISLNK(status.st_mode) ? ", a symbolic link," : "";
    return path + what + " belongs to user " + std::to_string(status.st_uid) +
           ", neither root nor the user running wello";
  }
  if (S_ISLNK(status.st_mode)) return {};  // a link's own modes mean nothing
  const bool othersMayWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  const bool sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX);
  if (othersMayWrite && !(othersMayAddToSticky && sticky)) return path + " may be written by others than its owner";
  return {};
}

// The names of path's parts after its root, the first last, as a stack.
std::vector<std::string> PartsToWalk(const std::filesystem::path& path) {
  std::vector<std::string> parts;
  for (const std::filesystem::path& part : path.relative_path()) {
    if (!part.empty() && part != ".") parts.push_back(part.string());
  }
  std::reverse(parts.begin(), parts.end());
  return parts;
}

// The root folder, opened to walk from.
int OpenRoot(struct stat& status) {
  const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root >= 0 && ::fstat(root, &status) == 0) return root;
  if (root >= 0) ::close(root);
  return -1;
}

}  // namespace

int OpenModule(const std::filesystem::path& module, uid_t user, std::string& problem) {
  const auto cannot = [&](const std::filesystem::path& path, int error) {
    // A part that is missing means the module is.
    const std::filesystem::path named = error == ENOENT ? module : path;
    problem = "cannot load the window display: " + named.string() + ": " + std::strerror(error);
    return -1;
  };
  const auto refused = [&](const std::string& why) {
    problem = "will not load the window display: " + why;
    return -1;
  };
  // The folder reached so far, its status, and its path as walked (for the
  // messages).
  struct stat folderStatus {};
  Opened folder(OpenRoot(folderStatus));
  std::filesystem::path walked = "/";
  if (folder.Get() < 0) return cannot(walked, errno);
  if (const std::string why = Untrusted("/", folderStatus, user, true); !why.empty()) return refused(why);
  std::vector<std::string> parts = PartsToWalk(module);
  int linksFollowed = 0;
  while (!parts.empty()) {
    const std::string name = parts.back();
    parts.pop_back();
    const bool last = parts.empty();
    const std::filesystem::path path = name == ".." ? walked.parent_path() : walked / name;
    // Each part is opened without following a link, and the opened part is
    // what is checked and walked on: no name is looked up twice.
    struct stat status {};
    Opened part(::openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (part.Get() < 0 || ::fstat(part.Get(), &status) != 0) return cannot(path, errno);
    const bool isLink = S_ISLNK(status.st_mode);
    const bool isFolder = S_ISDIR(status.st_mode);
    if (last && !isLink && !S_ISREG(status.st_mode)) return refused(path.string() + " is not a regular file");
    if (!last && !isLink && !isFolder) return refused(path.string() + " is not a folder");
    if (const std::string why = Untrusted(path.string(), status, user, true); !why.empty()) return refused(why);
    if (isLink) {
      if (++linksFollowed > kMostLinksFollowed) return cannot(path, ELOOP);
      std::string target(PATH_MAX, '\0');
      const ssize_t length = ::readlinkat(part.Get(), "", target.data(), target.size());
      if (length < 0) return cannot(path, errno);
      target.resize(static_cast<size_t>(length));
      const std::vector<std::string> targetParts = PartsToWalk(target);
      parts.insert(parts.end(), targetParts.begin(), targetParts.end());
      if (target.starts_with('/')) {
        folder.Reset(OpenRoot(folderStatus));
        walked = "/";
        if (folder.Get() < 0) return cannot(walked, errno);
      }
    } else if (isFolder) {
      folder.Reset(part.Release());
      folderStatus = status;
      walked = path;
    } else {
      // A folder on the way may be sticky, the module's own may not: there
      // another user could give the module's name to a file of root's (by
      // a hard link) where the module is missing.
      if (const std::string why = Untrusted(walked.string(), folderStatus, user, false); !why.empty()) {
        return refused(why);
      }
      return part.Release();
    }
  }
  return refused(module.string() + " is not a regular file");
}

bool WindowSystemNamed() { return !WindowSystemsOfEnvironment().systems.empty(); }

std::unique_ptr<Host> MakeWindowDisplay(const Settings& settings) {
  std::string problem;
  const std::filesystem::path module = ModulePath(problem);
  if (module.empty()) return MakeMissingDisplay(problem);
  const int opened = OpenModule(module, ::geteuid(), problem);
  if (opened < 0) return MakeMissingDisplay(problem);
  // The very file checked is loaded, through its descriptor: nothing can be
  // put in its place in between. Never closed: the display's code runs to
  // the program's very end.
  const std::string byDescriptor = "/proc/self/fd/" + std::to_string(opened);
  void* handle = dlopen(byDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
  ::close(opened);
  // The loader's messages name the file by its descriptor; the user knows
  // it by its path.
  const auto cannotLoad = [&] {
    std::string why = dlerror();
    if (why.starts_with(byDescriptor + ": ")) why.replace(0, byDescriptor.size(), module.string());
    return MakeMissingDisplay("cannot load the window display: " + why);
  };
  if (!handle) return cannotLoad();
  const auto make = reinterpret_cast<MakeWindowDisplayFunction>(dlsym(handle, kMakeWindowDisplaySymbol));
  if (!make) return cannotLoad();
  return std::unique_ptr<Host>(make(settings));
}

}  // namespace platform
