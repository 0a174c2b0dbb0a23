#include "tests/support/viewer_harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/dos_errors.h"
#include "platform/emulated/host.h"
#include "platform/font.h"
#include "platform/host/posix_file.h"
#include "platform/host/settings.h"
#include "platform/memory/key_script.h"
#include "platform/memory/scripted_host.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/text_file.h"
#include "video/video_bios.h"
#include "viewer/wello.h"

namespace wello_test {
namespace {

class RecordingHost : public platform::ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  int modeChanges = 0;
  void VideoModeSet(platform::Machine&) override { ++modeChanges; }
};

}  // namespace

int RunInGraphicsMode(platform::Machine& machine, platform::Host& host, const std::function<void()>& body) {
  machine.host = &host;
  return platform::RunProgram(machine, [&body] {
    platform::DrawTextThroughVideoBios();
    SetVideoMode(platform::kGraphicsMode);
    body();
  });
}

ViewerRun RunViewer(const std::string& commandTail, const RunOptions& options) {
  std::string error;
  auto script = platform::ParseKeyScript(options.keys, error);
  if (!script) throw std::invalid_argument(error);
  RecordingHost host(std::move(*script));
  ViewerRun run;
  host.onKeyRead = [&run, &options](const platform::Machine& machine) {
    run.pages.emplace_back(machine.pixels.begin(), machine.pixels.end());
    run.readsAtPageEnds.push_back(machine.fileCharactersRead);
    if (options.atPageEnd) options.atPageEnd(static_cast<int>(run.pages.size()));
  };
  platform::Machine& machine = *run.machine;
  machine.host = &host;
  machine.commandTail = commandTail;
  machine.cursorRow = options.startCursorRow;
  machine.openFile = options.openFile ? options.openFile : platform::OpenPosixFile;
  machine.pace = options.pace;
  machine.badSetting = options.badSetting;
  if (options.settings) platform::ApplySettings(*options.settings, machine);
  run.status = platform::RunProgram(machine, WelloProgram);
  machine.host = nullptr;
  run.errorReport = host.errorReport;
  run.bells = host.bells;
  run.modeChanges = host.modeChanges;
  return run;
}

namespace {

class FailingSource final : public platform::ByteSource {
 public:
  FailingSource(std::string bytes, std::size_t failAt) : bytes_(std::move(bytes)), failAt_(failAt) {}

  Result Read(std::span<uint8_t> into) override {
    if (position_ >= failAt_) return {0, platform::kDosReadFault};
    const std::size_t count = std::min({into.size(), failAt_ - position_, bytes_.size() - position_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), count, into.begin());
    position_ += count;
    return {count, 0};
  }

 private:
  std::string bytes_;
  std::size_t failAt_;
  std::size_t position_ = 0;
};

}  // namespace

platform::FileOpener FailingAt(std::string bytes, std::size_t failAt) {
  return [bytes = std::move(bytes), failAt](const std::string&, int&) {
    return std::make_unique<FailingSource>(bytes, failAt);
  };
}

namespace {

std::string MakeFolder(std::string pattern) {
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder in " + pattern);
  return pattern;
}

// One folder in $TMPDIR for all the temporary folders of a test program's
// run, removed with everything in it as the program ends (by the process
// that made it, not by a child forked from it). The program works in it from
// then on, and names the folders in it relative to it: the names the tests
// give the programs stay short however long $TMPDIR's path is, and wello
// takes no more of a name than its first 79 characters. Other users may pass
// through it, not list it: a test may open a folder in it to a run as
// another user.
class RunFolder {
 public:
  RunFolder()
      : path_(MakeFolder((std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/wello-test-XXXXXX"))),
        owner_(::getpid()) {
    if (::chmod(path_.c_str(), 0711) != 0 || ::chdir(path_.c_str()) != 0) {
      throw std::runtime_error("cannot work in " + path_);
    }
  }
  ~RunFolder() {
    if (::getpid() != owner_) return;
    // Folders a test made unreadable or unwritable are opened up first.
    std::error_code ignored;
    for (auto entry = std::filesystem::recursive_directory_iterator(path_, ignored);
         entry != std::filesystem::recursive_directory_iterator(); entry.increment(ignored)) {
      if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
        std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(path_, ignored);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  pid_t owner_;
};

}  // namespace

std::string FreshTemporaryFolder() {
  static const RunFolder runFolder;
  return MakeFolder("XXXXXX");
}

std::string WriteFixture(std::string_view bytes, const std::string& name) {
  const std::string path = FreshTemporaryFolder() + "/" + name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

const std::string& Sample() {
  static const std::string copy = [] {
    std::ifstream in(WELLO_SAMPLE, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " WELLO_SAMPLE);
    const std::string path = WriteFixture(std::string{std::istreambuf_iterator<char>(in), {}},
                                          std::filesystem::path(WELLO_SAMPLE).filename());
    // Readable by any user, for the runs as another one.
    ::chmod(std::filesystem::path(path).parent_path().c_str(), 0755);
    return path;
  }();
  return copy;
}

Picture ExpectedPage(const std::vector<PlacedChar>& chars) {
  Picture picture(platform::kScreenWidth * platform::kScreenHeight, 0);
  for (const PlacedChar& placed : chars) {
    const platform::FontGlyph& glyph = platform::kPcFont[placed.ch];
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 14; ++y) {
        if (!(glyph[y] & (0x80 >> x))) continue;
        const int px = (placed.col + 1) * 8 + x;
        const long py = (placed.row + 1) * 14 + std::lround(std::sin(static_cast<double>(x)) + y);
        if (px < platform::kScreenWidth && py < platform::kScreenHeight) {
          picture[py * platform::kScreenWidth + px] = 10;
        }
      }
    }
  }
  return picture;
}

std::vector<PlacedChar> Placed(std::string_view text, int col, int row) {
  std::vector<PlacedChar> chars;
  for (const char c : text) chars.push_back({col++, row, static_cast<uint8_t>(c)});
  return chars;
}

std::string TextRow(const platform::Machine& machine, int row) {
  std::string text;
  for (int col = 1; col <= platform::kTextColumns; ++col) {
    text += static_cast<char>(machine.text[(row - 1) * platform::kTextColumns + col - 1].character);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace wello_test
