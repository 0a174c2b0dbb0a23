// Which window modules wello refuses to load: one that another user could
// have put there, or could change, on the path it would be loaded from,
// through a symbolic link as much as by a file or a folder.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/window/window_module.h"
#include "tests/support/viewer_harness.h"

namespace {

namespace fs = std::filesystem;
using platform::OpenModule;

// The user who is neither root nor the one running the tests.
constexpr uid_t kAnotherUser = 65534;

// What OpenModule makes of module for user: "opened PATH" with the path of
// the file its descriptor names, or its line on why not.
std::string Opening(const fs::path& module, uid_t user = ::geteuid()) {
  std::string problem;
  const int opened = OpenModule(module, user, problem);
  if (opened < 0) return problem;
  std::string named(PATH_MAX, '\0');
  const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(opened)).c_str(), named.data(), named.size());
  ::close(opened);
  named.resize(length < 0 ? 0 : static_cast<size_t>(length));
  return "opened " + named + (problem.empty() ? "" : ", and a line: " + problem);
}

std::string Refused(const fs::path& path, const std::string& why) {
  return "will not load the window display: " + path.string() + why;
}

void WriteModule(const fs::path& module, mode_t mode = 0644) {
  std::ofstream(module) << "module";
  ::chmod(module.c_str(), mode);
}

// A fresh folder, its path without links (as wello walks it).
fs::path Folder() { return fs::canonical(wello_test::FreshTemporaryFolder()); }

TEST(WindowModule, RefusedWhereOthersMayWriteIt) {
  struct Row {
    const char* name;
    mode_t outerMode;  // of the folder that holds the module's folder
    mode_t folderMode;
    mode_t moduleMode;
    const char* refusedFor;  // "outer", "lib" or "module"; nullptr: opened
    const char* why;
  };
  const char* const kWritable = " may be written by others than its owner";
  const Row rows[] = {
      {"written by its owner alone", 0755, 0755, 0644, nullptr, nullptr},
      {"in a folder inside a sticky folder that anyone may write, as /tmp", 01777, 0755, 0644, nullptr, nullptr},
      {"in a sticky folder that anyone may write: another may have put it there", 0755, 01777, 0644, "lib", kWritable},
      {"in a folder its group may write", 0755, 0775, 0644, "lib", kWritable},
      {"in a folder anyone may write", 0755, 0777, 0644, "lib", kWritable},
      {"inside a folder its group may write", 0775, 0755, 0644, "outer", kWritable},
      {"a module its group may write", 0755, 0755, 0664, "module", kWritable},
      {"a module anyone may write", 0755, 0755, 0646, "module", kWritable},
  };
  for (const Row& row : rows) {
    const fs::path outer = Folder() / "outer";
    const fs::path folder = outer / "lib";
    const fs::path module = folder / "wello-window.so";
    fs::create_directories(folder);
    WriteModule(module, row.moduleMode);
    ::chmod(folder.c_str(), row.folderMode);
    ::chmod(outer.c_str(), row.outerMode);
    if (!row.refusedFor) {
      EXPECT_EQ(Opening(module), "opened " + module.string()) << row.name;
      continue;
    }
    const std::string refusedFor = row.refusedFor;
    const fs::path refused = refusedFor == "outer" ? outer : refusedFor == "lib" ? folder : module;
    EXPECT_EQ(Opening(module), Refused(refused, row.why)) << row.name;
  }
}

TEST(WindowModule, RefusedWhenItBelongsToNeitherRootNorTheUser) {
  const fs::path module = Folder() / "wello-window.so";
  WriteModule(module);
  // Root can give the file away. Anyone else checks as a user who owns
  // nothing, so that the first part on the way that is theirs is refused.
  const uid_t owner = ::geteuid() == 0 ? kAnotherUser : ::geteuid();
  const uid_t user = ::geteuid() == 0 ? 0 : ::geteuid() + 1;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(module.c_str(), kAnotherUser, kAnotherUser), 0);
  }
  fs::path refused;
  for (const fs::path& part : module) {
    refused /= part;
    struct stat status {};
    if (::lstat(refused.c_str(), &status) == 0 && status.st_uid == owner) break;
  }
  EXPECT_EQ(Opening(module, user),
            Refused(refused, " belongs to user " + std::to_string(owner) + ", neither root nor the user running wello"));
}

// path with each "ROOT" in it standing for root.
std::string InFolder(std::string path, const fs::path& root) {
  for (size_t at; (at = path.find("ROOT")) != std::string::npos;) path.replace(at, 4, root.string());
  return path;
}

// A link is followed only when it belongs to root or the user, and what it
// leads to is checked as the rest: the folders on the way and the module's.
TEST(WindowModule, FollowsOnlyLinksOfRootOrTheUser) {
  struct Row {
    const char* name;
    const char* link;    // in ROOT, beside good/ and shared/ (sticky, anyone may write)
    const char* target;  // what the link holds
    bool another;        // the link belongs to another user
    const char* outcome;
  };
  const Row rows[] = {
      {"the user's link to the module beside it", "ROOT/good/wello-window.so", "module.so", false,
       "opened ROOT/good/module.so"},
      {"the user's link by the absolute path", "ROOT/good/wello-window.so", "ROOT/good/module.so", false,
       "opened ROOT/good/module.so"},
      {"the user's link through folders up and down", "ROOT/good/wello-window.so", "./../shared/../good/module.so",
       false, "opened ROOT/good/module.so"},
      {"the user's link in a sticky folder to a module elsewhere", "ROOT/shared/wello-window.so", "../good/module.so",
       false, "opened ROOT/good/module.so"},
      {"another's link to the module", "ROOT/good/wello-window.so", "module.so", true,
       "will not load the window display: ROOT/good/wello-window.so, a symbolic link, belongs to user 65534, "
       "neither root nor the user running wello"},
      {"another's link in a sticky folder to a module elsewhere", "ROOT/shared/wello-window.so", "../good/module.so",
       true,
       "will not load the window display: ROOT/shared/wello-window.so, a symbolic link, belongs to user 65534, "
       "neither root nor the user running wello"},
      {"another's link as a folder on the way", "ROOT/good/lib", "ROOT/good", true,
       "will not load the window display: ROOT/good/lib, a symbolic link, belongs to user 65534, "
       "neither root nor the user running wello"},
      {"the user's link to a module in a sticky folder", "ROOT/good/wello-window.so", "../shared/module.so", false,
       "will not load the window display: ROOT/shared may be written by others than its owner"},
      {"a link to nothing", "ROOT/good/wello-window.so", "missing.so", false,
       "cannot load the window display: ROOT/good/wello-window.so: No such file or directory"},
      {"a link to itself", "ROOT/good/wello-window.so", "wello-window.so", false,
       "cannot load the window display: ROOT/good/wello-window.so: Too many levels of symbolic links"},
  };
  for (const Row& row : rows) {
    if (row.another && ::geteuid() != 0) {
      std::cout << "not tried without root, which alone can give a link to another user: " << row.name << "\n";
      continue;
    }
    const fs::path root = Folder();
    fs::create_directory(root / "good");
    fs::create_directory(root / "shared");
    ::chmod((root / "shared").c_str(), 01777);
    WriteModule(root / "good/module.so");
    WriteModule(root / "shared/module.so");
    const fs::path link = InFolder(row.link, root);
    fs::create_symlink(InFolder(row.target, root), link);
    if (row.another) {
      ASSERT_EQ(::lchown(link.c_str(), kAnotherUser, kAnotherUser), 0) << row.name;
    }
    // A link as a folder on the way is walked through to the module.
    const fs::path module = link.filename() == "lib" ? link / "module.so" : link;
    EXPECT_EQ(Opening(module), InFolder(row.outcome, root)) << row.name;
  }
}

TEST(WindowModule, RefusedWhenNotARegularFileOrNotOnFolders) {
  const fs::path root = Folder();
  fs::create_directory(root / "folder.so");
  ASSERT_EQ(::mkfifo((root / "fifo.so").c_str(), 0644), 0);
  WriteModule(root / "file");
  const struct {
    const char* module;
    const char* outcome;
  } rows[] = {
      {"ROOT/folder.so", "will not load the window display: ROOT/folder.so is not a regular file"},
      // Opened without waiting for a writer, who never comes.
      {"ROOT/fifo.so", "will not load the window display: ROOT/fifo.so is not a regular file"},
      {"ROOT/file/wello-window.so", "will not load the window display: ROOT/file is not a folder"},
      {"ROOT/missing/wello-window.so",
       "cannot load the window display: ROOT/missing/wello-window.so: No such file or directory"},
  };
  for (const auto& row : rows) EXPECT_EQ(Opening(InFolder(row.module, root)), InFolder(row.outcome, root)) << row.module;
}

}  // namespace
