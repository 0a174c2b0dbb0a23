// Which window modules wello refuses to load: one that another user could
// have put there, or could change, on the path it would be loaded from.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/window/window_module.h"
#include "tests/support/viewer_harness.h"

namespace {

namespace fs = std::filesystem;
using platform::ModuleRefusal;

struct Fixture {
  fs::path folder;
  fs::path module;
};

// A module file in a folder of its own, with the modes given, its path
// resolved as wello resolves it.
Fixture ModuleIn(mode_t folderMode, mode_t moduleMode) {
  Fixture fixture;
  fixture.folder = fs::canonical(wello_test::FreshTemporaryFolder()) / "lib";
  fs::create_directory(fixture.folder);
  fixture.module = fixture.folder / "wello-window.so";
  std::ofstream(fixture.module) << "module";
  ::chmod(fixture.module.c_str(), moduleMode);
  ::chmod(fixture.folder.c_str(), folderMode);
  return fixture;
}

TEST(WindowModule, RefusedWhereOthersMayWriteIt) {
  struct Row {
    const char* name;
    mode_t folderMode;
    mode_t moduleMode;
    const char* refusedFor;  // the end of the message naming the path; nullptr: loaded
  };
  const Row rows[] = {
      {"written by its owner alone", 0755, 0644, nullptr},
      {"in a sticky folder that anyone may write, as /tmp", 01777, 0644, nullptr},
      {"in a folder its group may write", 0775, 0644, "lib may be written by others than its owner"},
      {"in a folder anyone may write", 0777, 0644, "lib may be written by others than its owner"},
      {"a module its group may write", 0755, 0664, "wello-window.so may be written by others than its owner"},
      {"a module anyone may write", 0755, 0646, "wello-window.so may be written by others than its owner"},
  };
  for (const Row& row : rows) {
    const Fixture fixture = ModuleIn(row.folderMode, row.moduleMode);
    const std::string refusal = ModuleRefusal(fixture.module, ::geteuid());
    if (!row.refusedFor) {
      EXPECT_EQ(refusal, "") << row.name;
    } else {
      EXPECT_TRUE(refusal.starts_with(fixture.folder.string()) && refusal.ends_with(row.refusedFor))
          << row.name << ": " << refusal;
    }
  }
}

TEST(WindowModule, RefusedWhenItBelongsToNeitherRootNorTheUser) {
  const Fixture fixture = ModuleIn(0755, 0644);
  // Root can give the file away; anyone else checks as a user the file does
  // not belong to (its owner is then neither root nor that user).
  uid_t user = ::geteuid();
  if (user == 0) {
    ASSERT_EQ(::chown(fixture.module.c_str(), 65534, 65534), 0);
  } else {
    ++user;
  }
  const std::string refusal = ModuleRefusal(fixture.module, user);
  EXPECT_TRUE(refusal.starts_with(fixture.module.string() + " belongs to user ")) << refusal;
  EXPECT_TRUE(refusal.ends_with("neither root nor the user running wello")) << refusal;
}

TEST(WindowModule, RefusedWhenNotARegularFile) {
  const Fixture fixture = ModuleIn(0755, 0644);
  const fs::path link = fixture.folder / "link.so";
  fs::create_symlink(fixture.module, link);
  EXPECT_EQ(ModuleRefusal(link, ::geteuid()), link.string() + " is not a regular file");
  EXPECT_EQ(ModuleRefusal(fixture.folder / "missing.so", ::geteuid()),
            (fixture.folder / "missing.so").string() + ": No such file or directory");
}

}  // namespace
