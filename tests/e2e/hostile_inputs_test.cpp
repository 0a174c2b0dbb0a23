// Bad and strange inputs, each through the real programs on real files,
// devices and pipes: what each must give, that nothing crashes or hangs, and
// that no input is ever written to.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/viewer_harness.h"

namespace {

namespace fs = std::filesystem;
using wello_test::ChildOptions;
using wello_test::ChildOutcome;
using wello_test::RunChild;

const std::string kRender = WELLO_RENDER;
const std::string kWello = WELLO_PATH;
constexpr int kUsageStatus = 1;
constexpr int kBreakStatus = 255;
constexpr const char* kUsageLine = "WELLO Filename.ext";

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Bytes(int from, int to) {
  std::string bytes;
  for (int b = from; b <= to; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// A directory of its own for each test, removed at its end: one of the test
// program's temporary folders, whose names are short, or one made in base.
class ScratchDir {
 public:
  explicit ScratchDir(const fs::path& base = {}) {
    if (base.empty()) {
      path_ = wello_test::FreshTemporaryFolder();
      return;
    }
    std::string pattern = (base / "wello-hostile-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory in " + pattern);
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  // A fresh directory for a run's pictures.
  fs::path NewOutputDir() const { return path_ / ("out-" + std::to_string(++outputs_)); }

 private:
  fs::path path_;
  mutable int outputs_ = 0;
};

// What a path looks like on disk: a run that wrote to it, changed its
// permissions or made it where there was nothing shows here.
struct Footprint {
  bool exists = false;
  mode_t mode = 0;
  off_t size = 0;
  blkcnt_t blocks = 0;
  timespec modified{};
  timespec changed{};
  std::optional<std::string> content;  // of regular files up to a size worth reading

  friend bool operator==(const Footprint& a, const Footprint& b) {
    return a.exists == b.exists && a.mode == b.mode && a.size == b.size && a.blocks == b.blocks &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
           a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec &&
           a.content == b.content;
  }
};

Footprint TakeFootprint(const fs::path& path) {
  Footprint footprint;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return footprint;
  footprint.exists = true;
  footprint.mode = status.st_mode;
  footprint.size = status.st_size;
  footprint.blocks = status.st_blocks;
  footprint.modified = status.st_mtim;
  footprint.changed = status.st_ctim;
  if (S_ISREG(status.st_mode) && status.st_size <= (16 << 20) && (status.st_mode & 0444) != 0) {
    footprint.content = ReadWhole(path);
  }
  return footprint;
}

// Footprints of the watched paths, to be compared after the run.
class Watch {
 public:
  explicit Watch(std::vector<fs::path> paths) : paths_(std::move(paths)) {
    for (const fs::path& path : paths_) before_.push_back(TakeFootprint(path));
  }
  void ExpectUntouched(const std::string& run) const {
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      EXPECT_TRUE(TakeFootprint(paths_[i]) == before_[i]) << run << " changed " << paths_[i];
    }
  }

 private:
  std::vector<fs::path> paths_;
  std::vector<Footprint> before_;
};

struct Rendering {
  ChildOutcome outcome;
  std::vector<std::string> pages;  // page-001.png, page-002.png, ... as bytes
  bool finalPicture = false;
  std::string screen;
};

// Runs wello-render on a command-line word (a file name, or something else)
// with a key list, optionally behind a wrapper program.
Rendering Render(const ScratchDir& scratch, const std::string& fileWord, const std::string& keys,
                 const fs::path& workingDirectory = {}, const std::vector<std::string>& wrapper = {}) {
  const fs::path out = scratch.NewOutputDir();
  std::vector<std::string> arguments = wrapper;
  // A run that works elsewhere gets OUTDIR's whole path: its name is not cut
  // as FILE's is.
  const fs::path outWord = workingDirectory.empty() ? out : fs::absolute(out);
  for (const std::string& argument : {kRender, std::string("--keys=") + keys, fileWord, outWord.string()}) {
    arguments.push_back(argument);
  }
  Rendering rendering;
  rendering.outcome = RunChild(arguments, ChildOptions{workingDirectory.string()});
  for (int page = 1;; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03d.png", page);
    if (!fs::exists(out / name)) break;
    rendering.pages.push_back(ReadWhole(out / name));
  }
  rendering.finalPicture = fs::exists(out / "final.png");
  rendering.screen = ReadWhole(out / "screen.txt");
  return rendering;
}

// The pictures of an ordinary file holding these bytes, with the same keys.
Rendering RenderBytes(const ScratchDir& scratch, const std::string& bytes, const std::string& keys) {
  const fs::path file = scratch / ("like-" + std::to_string(std::hash<std::string>{}(bytes)));
  WriteWhole(file, bytes);
  return Render(scratch, file.string(), keys);
}

struct Expected {
  Expected(int status, std::size_t pages = 0, bool finalPicture = false, std::string report = "",
           std::optional<std::string> sameAs = {})
      : status(status), pages(pages), finalPicture(finalPicture), report(std::move(report)), sameAs(std::move(sameAs)) {}

  int status;
  std::size_t pages;                 // page pictures, one at each key read
  bool finalPicture;                 // the run ended in the display mode
  std::string report;                // what the run prints on standard output
  std::optional<std::string> sameAs; // pictures identical to an ordinary file of these bytes
};

void ExpectRendering(const ScratchDir& scratch, const Rendering& got, const Expected& expected,
                     const std::string& keys, const std::string& row) {
  ASSERT_TRUE(got.outcome.exited) << row << ": " << got.outcome.Describe();
  EXPECT_EQ(got.outcome.status, expected.status) << row << ": " << got.outcome.Describe();
  EXPECT_EQ(got.pages.size(), expected.pages) << row;
  EXPECT_EQ(got.finalPicture, expected.finalPicture) << row;
  EXPECT_EQ(got.outcome.out, expected.report) << row;
  if (expected.status == kUsageStatus) {
    EXPECT_NE(got.screen.find(kUsageLine), std::string::npos) << row << ": no usage screen in\n" << got.screen;
  }
  if (expected.sameAs) {
    const Rendering reference = RenderBytes(scratch, *expected.sameAs, keys);
    EXPECT_TRUE(got.pages == reference.pages) << row << ": pictures differ from an ordinary file's";
  }
}

// --- The table: inputs that either cannot be opened or are odd to read.

struct Input {
  Input(std::string word, std::vector<fs::path> watched, fs::path workingDirectory = {})
      : word(std::move(word)), watched(std::move(watched)), workingDirectory(std::move(workingDirectory)) {}

  std::string word;               // the command-line word
  std::vector<fs::path> watched;  // paths that must stay as they are
  fs::path workingDirectory;
};

struct InputRow {
  const char* name;
  std::function<Input(const ScratchDir&)> make;
  const char* keys;
  Expected expected;
  // For a name that cannot be opened: the end of wello-render's one line on
  // standard error, the name the viewer tried and the system's reason.
  const char* openError = nullptr;
};

const std::string kLongName(100, 'n');
const std::string kLongNamePrefix(79, 'n');
const std::string kLongNameOpenError = "cannot open \"" + kLongNamePrefix + "\": No such file or directory\n";
// 40 umlauts, 80 bytes: the 79 the viewer opens end inside the last.
const std::string kUmlautName = [] {
  std::string name;
  for (int i = 0; i < 40; ++i) name += "\xC3\xA4";
  return name;
}();
const std::string kUmlautNameOpenError =
    "cannot open \"" + kUmlautName.substr(0, 78) + "\": No such file or directory\n";
// C1 controls that set an xterm's title when written as they are.
const std::string kTitleSetterName = "\x9D" "0;pwned\x9C.txt";
const std::string kTwoPages(3000, 'y');

// A word whose first part names a one-page file and whose whole names a
// two-page one: the pages show which was opened.
Input FirstWordOnly(const ScratchDir& scratch, const std::string& separator) {
  const std::string whole = "first" + separator + "second";
  WriteWhole(scratch / "first", "x");
  WriteWhole(scratch / whole, kTwoPages);
  return {whole, {scratch / "first", scratch / whole}, scratch.path()};
}

// The words that cannot be opened, for both programs.
const std::vector<InputRow>& UnopenableRows() {
  static const std::vector<InputRow> rows = {
      {"a directory",
       [](const ScratchDir& s) {
         fs::create_directory(s / "folder");
         WriteWhole(s / "folder" / "inside.txt", "x");
         return Input{(s / "folder").string(), {s / "folder", s / "folder" / "inside.txt"}};
       },
       "", {kUsageStatus}, "/folder\": Is a directory\n"},
      {"a missing file",
       [](const ScratchDir& s) { return Input{(s / "missing.txt").string(), {s / "missing.txt"}}; }, "",
       {kUsageStatus}, "/missing.txt\": No such file or directory\n"},
      {"a path through a missing directory",
       [](const ScratchDir& s) { return Input{(s / "nowhere" / "file.txt").string(), {s / "nowhere"}}; }, "",
       {kUsageStatus}, "/nowhere/file.txt\": No such file or directory\n"},
      {"a long name whose first 79 characters name nothing",
       [](const ScratchDir& s) {
         WriteWhole(s / kLongName, kTwoPages);
         return Input{kLongName, {s / kLongName, s / kLongNamePrefix}, s.path()};
       },
       "", {kUsageStatus}, kLongNameOpenError.c_str()},
      {"a name with a blank whose first word names nothing",
       [](const ScratchDir& s) {
         WriteWhole(s / "only whole", kTwoPages);
         return Input{"only whole", {s / "only whole", s / "only"}, s.path()};
       },
       "", {kUsageStatus}, "cannot open \"only\": No such file or directory\n"},
      {"a name of C1 controls that would set the terminal's title: shown escaped",
       [](const ScratchDir& s) { return Input{kTitleSetterName, {s / kTitleSetterName}, s.path()}; }, "",
       {kUsageStatus}, "cannot open \"\\x9d0;pwned\\x9c.txt\": No such file or directory\n"},
      {"a long name whose 79th byte is inside a character: shown up to the last whole one",
       [](const ScratchDir& s) {
         WriteWhole(s / kUmlautName, kTwoPages);
         return Input{kUmlautName, {s / kUmlautName}, s.path()};
       },
       "", {kUsageStatus}, kUmlautNameOpenError.c_str()},
  };
  return rows;
}

const std::vector<InputRow>& ReadableRows() {
  static const std::vector<InputRow> rows = {
      {"a name longer than 79 characters: only the first 79 are used",
       [](const ScratchDir& s) {
         WriteWhole(s / kLongNamePrefix, "x");
         WriteWhole(s / kLongName, kTwoPages);
         return Input{kLongName, {s / kLongNamePrefix, s / kLongName}, s.path()};
       },
       "", {0, 1, false, "", "x"}},
      {"a name with a space: only the first word counts",
       [](const ScratchDir& s) { return FirstWordOnly(s, " "); }, "", {0, 1, false, "", "x"}},
      {"a name with a tab: only the first word counts",
       [](const ScratchDir& s) { return FirstWordOnly(s, "\t"); }, "", {0, 1, false, "", "x"}},
      {"a name with a control character: only the first word counts",
       [](const ScratchDir& s) { return FirstWordOnly(s, "\x01"); }, "", {0, 1, false, "", "x"}},
      {"/dev/zero pages for ever until Esc",
       [](const ScratchDir&) { return Input{"/dev/zero", {"/dev/zero"}}; }, "Space,Space,Esc",
       {0, 3, false, "", std::string(3 * 1840 + 1, '\0')}},
      {"/dev/null reads as an empty file",
       [](const ScratchDir&) { return Input{"/dev/null", {"/dev/null"}}; }, "", {0, 1, false, "", ""}},
      {"/proc/self/mem fails on the first read",
       [](const ScratchDir&) { return Input{"/proc/self/mem", {}}; }, "",
       {161, 0, true, "Runtime error 161 at 0000:0000.\n"}},
      {"all 256 byte values: the view ends in front of byte 26",
       [](const ScratchDir& s) {
         WriteWhole(s / "bytes.bin", Bytes(0, 255));
         return Input{(s / "bytes.bin").string(), {s / "bytes.bin"}};
       },
       "", {0, 1, false, "", Bytes(0, 25)}},
      {"all 256 byte values from 26 on: a first byte 26 is drawn, and all the rest",
       [](const ScratchDir& s) {
         WriteWhole(s / "bytes.bin", Bytes(26, 255) + Bytes(0, 25));
         return Input{(s / "bytes.bin").string(), {s / "bytes.bin"}};
       },
       "", {0, 1}},
  };
  return rows;
}

TEST(HostileInputs, UnopenableNamesGiveTheUsageScreen) {
  for (const InputRow& row : UnopenableRows()) {
    ScratchDir scratch;
    const Input input = row.make(scratch);
    const Watch watch(input.watched);
    const Rendering rendering = Render(scratch, input.word, row.keys, input.workingDirectory);
    ExpectRendering(scratch, rendering, row.expected, row.keys, row.name);
    const std::string& err = rendering.outcome.err;
    EXPECT_EQ(err.rfind("wello-render: cannot open ", 0), 0u) << row.name << ": " << err;
    EXPECT_TRUE(err.ends_with(row.openError) && std::count(err.begin(), err.end(), '\n') == 1)
        << row.name << ": " << err;
    watch.ExpectUntouched(row.name);
  }
}

// wello itself, for the inputs that never leave the text screen: the usage
// screen, and one line on standard error that says why.
TEST(HostileInputs, UnopenableNamesEndWelloWithTheUsageStatus) {
  for (const InputRow& row : UnopenableRows()) {
    ScratchDir scratch;
    const Input input = row.make(scratch);
    const Watch watch(input.watched);
    const ChildOutcome outcome = RunChild({kWello, input.word}, ChildOptions{input.workingDirectory.string()});
    ASSERT_TRUE(outcome.exited) << row.name << ": " << outcome.Describe();
    EXPECT_EQ(outcome.status, kUsageStatus) << row.name << ": " << outcome.Describe();
    // After the usage screen, which goes to standard error too without a terminal.
    const std::size_t line = outcome.err.rfind("wello: cannot open ");
    EXPECT_TRUE(line != std::string::npos && outcome.err.substr(line).ends_with(row.openError) &&
                std::count(outcome.err.begin() + line, outcome.err.end(), '\n') == 1)
        << row.name << ": " << outcome.err;
    watch.ExpectUntouched(row.name);
  }
}

TEST(HostileInputs, StrangeFilesAreShownByThePageRules) {
  for (const InputRow& row : ReadableRows()) {
    ScratchDir scratch;
    const Input input = row.make(scratch);
    const Watch watch(input.watched);
    ExpectRendering(scratch, Render(scratch, input.word, row.keys, input.workingDirectory), row.expected, row.keys,
                    row.name);
    watch.ExpectUntouched(row.name);
  }
}

// --- A file the user may not read. Root reads any file, so as root the
// programs run without the capabilities that let it: as root without them,
// or else as nobody, where nobody reaches the folder the run writes in.

std::vector<std::string> ReadDenyingWrapper(const fs::path& deniedFile, const fs::path& workFolder) {
  if (::geteuid() != 0) return {};
  const std::vector<std::vector<std::string>> candidates = {
      {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"},
      {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"},
  };
  for (const std::vector<std::string>& wrapper : candidates) {
    std::vector<std::string> runs = wrapper, reads = wrapper, reaches = wrapper;
    runs.push_back("/bin/true");
    reads.insert(reads.end(), {"/bin/cat", deniedFile.string()});
    reaches.insert(reaches.end(), {"/bin/sh", "-c", "test -w \"$1\" && test -x \"$1\"", "sh", workFolder.string()});
    const ChildOutcome ran = RunChild(runs), read = RunChild(reads), reached = RunChild(reaches);
    if (ran.exited && ran.status == 0 && read.exited && read.status != 0 && read.out.empty() && reached.exited &&
        reached.status == 0) {
      return wrapper;
    }
  }
  return {"cannot-deny-reading-to-root"};
}

TEST(HostileInputs, AFileWithoutReadPermissionGivesTheUsageScreen) {
  ScratchDir scratch;
  const fs::path denied = scratch / "secret.txt";
  WriteWhole(denied, "you may not read this");
  fs::permissions(denied, fs::perms::none);
  // The pictures must be writable for an unprivileged user too.
  fs::permissions(scratch.path(), fs::perms::all);
  const std::vector<std::string> wrapper = ReadDenyingWrapper(denied, scratch.path());
  ASSERT_TRUE(wrapper.empty() || wrapper.size() > 1)
      << "no way found to keep root from reading a file, and let it write in " << scratch.path();

  const Watch watch({denied});
  const std::string row = "a file without read permission";
  ExpectRendering(scratch, Render(scratch, denied.string(), "", {}, wrapper), {kUsageStatus}, "", row);
  std::vector<std::string> wello = wrapper;
  wello.insert(wello.end(), {kWello, denied.string()});
  const ChildOutcome outcome = RunChild(wello);
  EXPECT_TRUE(outcome.exited && outcome.status == kUsageStatus) << "wello: " << outcome.Describe();
  watch.ExpectUntouched(row);
}

// --- A 4 GiB sparse file: the first pages come at once, and memory stays
// what one page needs.

TEST(HostileInputs, AFourGibibyteSparseFileIsShownInFlatMemory) {
  ScratchDir scratch;
  const fs::path huge = scratch / "huge.bin";
  {
    const int descriptor = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::ftruncate(descriptor, off_t{4} << 30), 0);
    ::close(descriptor);
  }
  // The same two pages from a small file: the runs draw alike, on as many
  // threads, and differ only in the file's size.
  WriteWhole(scratch / "small.bin", std::string(2 * 1840 + 1, '\0'));
  const Watch watch({huge});
  const Rendering big = Render(scratch, huge.string(), "Space,Esc");
  ExpectRendering(scratch, big, {0, 2, false, "", std::string(2 * 1840 + 1, '\0')}, "Space,Esc", "4 GiB sparse file");
  watch.ExpectUntouched("4 GiB sparse file");
  const Rendering small = Render(scratch, (scratch / "small.bin").string(), "Space,Esc");
  ASSERT_TRUE(small.outcome.exited);
  EXPECT_LE(big.outcome.peakMemoryKb, small.outcome.peakMemoryKb + 4096)
      << "peak memory " << big.outcome.peakMemoryKb << " KB on 4 GiB, " << small.outcome.peakMemoryKb
      << " KB on the same two pages from 3,681 bytes";
}

// --- Pipes. A pipe with no data makes the viewer wait; wello-render's list
// stands for a user who presses its next key when the wait lasts.

enum class Writer {
  kNone,          // nobody ever opens it for writing
  kHoldsOpen,     // a writer opens it and writes nothing
  kWritesThenCloses,
  kPausesThenWrites,  // as kWritesThenCloses, after a pause well within the patience of the list
};

// Plays the writer's part on another thread, giving up at a deadline.
class PipeWriter {
 public:
  PipeWriter(const fs::path& fifo, Writer writer, std::string bytes) {
    if (writer == Writer::kHoldsOpen) {
      // Reading and writing, so the open does not wait for the viewer.
      descriptor_ = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    } else if (writer != Writer::kNone) {
      const auto pause = writer == Writer::kPausesThenWrites ? std::chrono::milliseconds(200) : std::chrono::milliseconds(0);
      thread_ = std::thread([this, fifo, bytes, pause] { WriteWhenOpened(fifo, bytes, pause); });
    }
  }
  ~PipeWriter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

  bool Wrote() const { return wrote_; }
  // The pipe as the writer left it, once the writer is done.
  const Footprint& AfterWriting() {
    if (thread_.joinable()) thread_.join();
    return afterWriting_;
  }

 private:
  void WriteWhenOpened(const fs::path& fifo, const std::string& bytes, std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int descriptor;
    // Opening for writing alone fails until the viewer has it open.
    while ((descriptor = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
      if (stop_ || std::chrono::steady_clock::now() > deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(pause);
    wrote_ = ::write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(descriptor);
    afterWriting_ = TakeFootprint(fifo);
  }

  int descriptor_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> wrote_{false};
  Footprint afterWriting_;
};

TEST(HostileInputs, PipesWaitAndKeysStillEndThem) {
  struct PipeRow {
    const char* name;
    Writer writer;
    std::string bytes;
    const char* keys;
    Expected expected;
  };
  const PipeRow rows[] = {
      {"a pipe nobody writes to ends on Esc", Writer::kNone, "", "Esc", {0, 1, false, "", ""}},
      {"a pipe nobody writes to ends on Ctrl-Break", Writer::kNone, "", "Break", {kBreakStatus, 0, true}},
      {"a pipe held open with nothing written ends on a key", Writer::kHoldsOpen, "", "Space",
       {0, 1, false, "", ""}},
      {"a pipe closed after a few bytes shows them", Writer::kWritesThenCloses, "abc\r\ndef", "",
       {0, 1, false, "", "abc\r\ndef"}},
      {"a pipe closed at once reads as an empty file", Writer::kWritesThenCloses, "", "", {0, 1, false, "", ""}},
      {"a pipe whose writer pauses is waited for", Writer::kPausesThenWrites, "late", "", {0, 1, false, "", "late"}},
  };
  for (const PipeRow& row : rows) {
    ScratchDir scratch;
    const fs::path fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const Footprint before = TakeFootprint(fifo);
    Rendering rendering;
    Footprint expectedAfter = before;
    {
      PipeWriter writer(fifo, row.writer, row.bytes);
      rendering = Render(scratch, fifo.string(), row.keys);
      if (row.writer == Writer::kWritesThenCloses || row.writer == Writer::kPausesThenWrites) {
        EXPECT_TRUE(writer.Wrote()) << row.name;
        // The writer's write changes the pipe's times; the viewer's reads don't.
        expectedAfter = writer.AfterWriting();
      }
    }
    ExpectRendering(scratch, rendering, row.expected, row.keys, row.name);
    EXPECT_TRUE(TakeFootprint(fifo) == expectedAfter) << row.name << " changed the pipe";
  }
}

// --- wello-render's OUTDIR: made with its parents when missing, any failure
// to make or write it status 3 with its reason, and after a run it holds
// exactly that run's files.

namespace output_folder {

constexpr int kWriteStatus = 3;
constexpr const char* kCannotMake = "cannot make the folder ";

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

bool IsPng(const fs::path& path) {
  return fs::is_regular_file(fs::symlink_status(path)) && ReadWhole(path).rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

struct FolderRow {
  const char* name;
  std::function<fs::path(const ScratchDir&)> make;  // makes what is there before, gives OUTDIR
  bool denyingWrites;  // run without root's power to write anywhere
  int status;
  std::string errorStart;  // the one line on standard error after "wello-render: "
  std::string errorEnd;    // and its end; both empty: no line
  // What OUTDIR (and the scratch folder) must hold after the run.
  std::function<void(const ScratchDir&, const fs::path& out, const std::string& row)> check;
};

const std::vector<FolderRow>& Rows() {
  static const std::vector<FolderRow> rows = {
      {"a missing OUTDIR is made with its parents",
       [](const ScratchDir& s) { return s / "new" / "deeper" / "out"; }, false, 0, "", "",
       [](const ScratchDir&, const fs::path& out, const std::string& row) {
         EXPECT_EQ(Listing(out), (std::set<std::string>{"page-001.png", "screen.txt"})) << row;
       }},
      {"an OUTDIR below a file: status 3, its reason",
       [](const ScratchDir& s) {
         WriteWhole(s / "file", "keep");
         return s / "file" / "out";
       },
       false, kWriteStatus, kCannotMake, "/file/out: Not a directory\n",
       [](const ScratchDir& s, const fs::path&, const std::string& row) {
         EXPECT_EQ(ReadWhole(s / "file"), "keep") << row;
       }},
      {"an OUTDIR that is a file: status 3, the file kept",
       [](const ScratchDir& s) {
         WriteWhole(s / "file", "keep");
         return s / "file";
       },
       false, kWriteStatus, kCannotMake, "/file: Not a directory\n",
       [](const ScratchDir& s, const fs::path&, const std::string& row) {
         EXPECT_EQ(ReadWhole(s / "file"), "keep") << row;
       }},
      {"an OUTDIR that is a dangling link: status 3, nothing made",
       [](const ScratchDir& s) {
         fs::create_symlink(s / "nowhere", s / "link");
         return s / "link";
       },
       false, kWriteStatus, kCannotMake, "/link: No such file or directory\n",
       [](const ScratchDir& s, const fs::path&, const std::string& row) {
         EXPECT_FALSE(fs::exists(s / "nowhere")) << row;
         EXPECT_TRUE(fs::is_symlink(s / "link")) << row;
       }},
      {"an OUTDIR in a folder the user may not write: status 3, its reason",
       [](const ScratchDir& s) {
         fs::create_directory(s / "locked");
         fs::permissions(s / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         return s / "locked" / "out";
       },
       true, kWriteStatus, kCannotMake, "/locked/out: Permission denied\n",
       [](const ScratchDir& s, const fs::path&, const std::string& row) {
         EXPECT_TRUE(fs::is_empty(s / "locked")) << row;
       }},
      {"a page-001.png link planted in OUTDIR is replaced, its target not written",
       [](const ScratchDir& s) {
         WriteWhole(s / "target", "keep");
         fs::create_directory(s / "out");
         fs::create_symlink(s / "target", s / "out" / "page-001.png");
         return s / "out";
       },
       false, 0, "", "",
       [](const ScratchDir& s, const fs::path& out, const std::string& row) {
         EXPECT_EQ(ReadWhole(s / "target"), "keep") << row;
         EXPECT_TRUE(IsPng(out / "page-001.png")) << row << ": not a picture of its own";
       }},
      {"a folder named screen.txt in OUTDIR: status 3 naming the file, the folder kept",
       [](const ScratchDir& s) {
         fs::create_directories(s / "out" / "screen.txt");
         return s / "out";
       },
       false, kWriteStatus, "cannot write ", "/out/screen.txt: Is a directory\n",
       [](const ScratchDir&, const fs::path& out, const std::string& row) {
         EXPECT_EQ(Listing(out), (std::set<std::string>{"page-001.png", "screen.txt"})) << row;
         EXPECT_TRUE(fs::is_directory(out / "screen.txt")) << row;
       }},
      {"an earlier run's pages, final.png and screen.txt go; names the tool never writes stay",
       [](const ScratchDir& s) {
         fs::create_directories(s / "out" / "page-010.png");
         for (const char* name : {"page-001.png", "page-002.png", "page-009.png", "page-1000.png", "final.png",
                                  "screen.txt", "notes.txt", "page-x.png", "page-003.png.bak", "page-1.png",
                                  "page-0001.png", "page-000.png", "page-+12.png", ".page-002.png.tmp"}) {
           WriteWhole(s / "out" / name, "old");
         }
         return s / "out";
       },
       false, 0, "", "",
       [](const ScratchDir&, const fs::path& out, const std::string& row) {
         EXPECT_EQ(Listing(out), (std::set<std::string>{"page-001.png", "screen.txt", "notes.txt", "page-x.png",
                                                        "page-003.png.bak", "page-010.png", "page-1.png",
                                                        "page-0001.png", "page-000.png", "page-+12.png",
                                                        ".page-002.png.tmp"}))
             << row;
         EXPECT_TRUE(IsPng(out / "page-001.png")) << row;
         EXPECT_EQ(ReadWhole(out / "notes.txt"), "old") << row;
       }},
  };
  return rows;
}

TEST(HostileInputs, OutputFolderIsMadeOrRefusedAndHoldsOneRun) {
  for (const FolderRow& row : Rows()) {
    ScratchDir scratch;
    fs::permissions(scratch.path(), fs::perms::all);
    const fs::path out = row.make(scratch);
    std::vector<std::string> arguments;
    if (row.denyingWrites) {
      arguments = ReadDenyingWrapper(scratch / "locked", scratch.path());
      ASSERT_TRUE(arguments.empty() || arguments.size() > 1) << row.name << ": no way found to keep root out";
    }
    arguments.insert(arguments.end(), {kRender, wello_test::Sample(), out.string()});
    const ChildOutcome outcome = RunChild(arguments);
    ASSERT_TRUE(outcome.exited) << row.name << ": " << outcome.Describe();
    EXPECT_EQ(outcome.status, row.status) << row.name << ": " << outcome.Describe();
    if (row.errorEnd.empty()) {
      EXPECT_EQ(outcome.err, "") << row.name;
    } else {
      EXPECT_EQ(outcome.err.rfind("wello-render: " + row.errorStart, 0), 0u) << row.name << ": " << outcome.err;
      EXPECT_TRUE(outcome.err.ends_with(row.errorEnd)) << row.name << ": " << outcome.err;
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << row.name << ": " << outcome.err;
    }
    row.check(scratch, out, row.name);
  }
}

// A full disk: a small filesystem of the run's own, mounted in a mount
// namespace of its own (so this needs root). What the run left is copied
// out before the namespace goes.
TEST(HostileInputs, AFullDiskEndsWithItsReasonAndLeavesNoBrokenPicture) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small filesystem needs root";
  ScratchDir scratch;
  std::string text;
  for (int line = 0; line < 23 * 200; ++line) text += std::to_string(line * 7919) + std::string(line % 70, 'W') + "\r\n";
  WriteWhole(scratch / "long.txt", text);
  fs::create_directory(scratch / "disk");
  fs::create_directory(scratch / "copy");
  const char* script =
      "mount -t tmpfs -o size=256k tmpfs \"$1\" || exit 99\n"
      "\"$2\" \"$3\" \"$1/out\"; status=$?\n"
      "cp -a \"$1/out\" \"$4/\" && exit $status\n";
  const ChildOutcome outcome = RunChild({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script,
                                         "sh", (scratch / "disk").string(), kRender, (scratch / "long.txt").string(),
                                         (scratch / "copy").string()});
  if (outcome.exited && outcome.status == 99) GTEST_SKIP() << "no small filesystem could be mounted: " << outcome.err;
  ASSERT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.status, kWriteStatus) << outcome.Describe();
  EXPECT_TRUE(std::regex_match(outcome.err, std::regex("wello-render: cannot write .*/disk/out/page-[0-9]+\\.png: "
                                                       "No space left on device\n")))
      << outcome.err;
  const fs::path out = scratch / "copy" / "out";
  ASSERT_TRUE(fs::is_directory(out));
  EXPECT_FALSE(Listing(out).empty()) << "the first pages fit";
  for (const std::string& name : Listing(out)) {
    EXPECT_TRUE(std::regex_match(name, std::regex("page-[0-9]{3}\\.png"))) << name << " left in OUTDIR";
    const std::string png = ReadWhole(out / name);
    EXPECT_TRUE(IsPng(out / name) && png.ends_with(std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12)))
        << name << " is not a whole picture";
  }
}

// Standard output a pipe whose reader has gone: the report is lost, and the
// status stays the run-time error's (161), not SIGPIPE's.
TEST(HostileInputs, AClosedStandardOutputKeepsTheErrorStatus) {
  ScratchDir scratch;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  const std::string out = (scratch / "out").string();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::execl(kRender.c_str(), kRender.c_str(), "/proc/self/mem", out.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 161);
}

// --- --animate PATH, decided before any page is drawn: a pipe or a device
// is written into as the shell's > would, a regular file takes the GIF whole
// (through its links), and OUTDIR's own files, the file viewed, a folder, a
// terminal and a socket are refused with status 2, OUTDIR left without a
// page. As root the runs are made as nobody, so that a run that replaced a
// device or /dev/stdout's link could not. Each run works in its scratch
// folder, the names on its command line relative to it.

constexpr int kUsageErrorStatus = 2;
constexpr const char* kGifStart = "GIF89a";
// The sample's copy in each scratch folder, the FILE of most rows.
const std::string kSampleCopy = "welcome.txt";

std::vector<std::string> AsNobody() {
  if (::geteuid() != 0) return {};
  return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

// A sanitized build's sanitizers read their suppressions and write their
// reports (log_path) where their options say, in the source and build
// trees, which a run as nobody may not reach (a sanitizer that cannot open
// them ends the run). For such a run the options name a folder of its
// scratch folder: the suppressions are copied in, the reports copied back
// once it has ended.
class SanitizerFiles {
 public:
  explicit SanitizerFiles(const fs::path& folder) : folder_(folder) {
    for (const char* variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
      if (!std::getenv(variable)) continue;
      std::stringstream options(std::getenv(variable));
      std::string option, moved;
      while (std::getline(options, option, ':')) {
        const std::size_t equals = option.find('=');
        const std::string key = option.substr(0, equals);
        const fs::path value = equals == std::string::npos ? "" : option.substr(equals + 1);
        if ((key == "log_path" && value.is_absolute()) || key == "suppressions") {
          fs::create_directory(folder_);
          fs::permissions(folder_, fs::perms::all);
          if (key == "log_path") logs_.emplace_back(value.filename().string(), value.parent_path());
          if (key == "suppressions") fs::copy_file(value, folder_ / value.filename(), fs::copy_options::skip_existing);
          option = key + "=" + (folder_ / value.filename()).string();
        }
        moved += (moved.empty() ? "" : ":") + option;
      }
      environment_.push_back(std::string(variable) + "=" + moved);
    }
  }
  ~SanitizerFiles() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder_, ignored)) {
      const std::string name = entry.path().filename();
      for (const auto& [prefix, folder] : logs_) {
        if (name.starts_with(prefix + ".")) fs::copy_file(entry.path(), folder / name, ignored);
      }
    }
  }
  SanitizerFiles(const SanitizerFiles&) = delete;
  SanitizerFiles& operator=(const SanitizerFiles&) = delete;

  // The run's settings of the options, which name the folder.
  const std::vector<std::string>& Environment() const { return environment_; }

 private:
  fs::path folder_;
  std::vector<std::pair<std::string, fs::path>> logs_;  // a report's file name prefix, its folder
  std::vector<std::string> environment_;
};

// Where the scratch folders of the runs as nobody go: nobody must reach them
// from the root down (the run resolves links to the full path) and write in
// them. The first of $TMPDIR, /tmp, /var/tmp and /dev/shm where a probe run
// as nobody writes into a fresh folder; empty where none is such.
fs::path NobodysBase() {
  static const fs::path base = [] {
    std::error_code noTemporaryFolder;
    for (const fs::path& candidate :
         {fs::temp_directory_path(noTemporaryFolder), fs::path("/tmp"), fs::path("/var/tmp"), fs::path("/dev/shm")}) {
      if (candidate.empty() || !fs::is_directory(candidate)) continue;
      std::optional<ScratchDir> probe;
      try {
        probe.emplace(candidate);
      } catch (const std::runtime_error&) {
        continue;
      }
      fs::permissions(probe->path(), fs::perms::all);
      std::vector<std::string> arguments = AsNobody();
      arguments.insert(arguments.end(), {"/bin/sh", "-c", ": >\"$1/probe\"", "sh", probe->path().string()});
      const ChildOutcome outcome = RunChild(arguments);
      if (outcome.exited && outcome.status == 0 && fs::exists(probe->path() / "probe")) return candidate;
    }
    return fs::path();
  }();
  return base;
}

bool IsGif(const std::string& bytes) { return bytes.rfind(kGifStart, 0) == 0 && bytes.ends_with(';'); }

// Reads a named pipe on a thread of its own while a run writes the
// animation into it, as a reader would.
class PipeReader {
 public:
  explicit PipeReader(const fs::path& fifo) : descriptor_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    thread_ = std::thread([this] {
      // Opened without waiting for a writer, so that a run which never
      // writes cannot hold the test; the reads never wait either.
      pollfd pipe{descriptor_, POLLIN, 0};
      char buffer[4096];
      while (!stop_ && ::poll(&pipe, 1, 10) >= 0) {
        if (pipe.revents & POLLIN) Append(::read(descriptor_, buffer, sizeof buffer), buffer);
      }
      ssize_t count;
      while ((count = ::read(descriptor_, buffer, sizeof buffer)) > 0) Append(count, buffer);
    });
  }
  ~PipeReader() {
    Bytes();
    ::close(descriptor_);
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  // All that was written, once the run has ended.
  const std::string& Bytes() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return bytes_;
  }

 private:
  void Append(ssize_t count, const char* buffer) {
    if (count > 0) bytes_.append(buffer, std::size_t(count));
  }

  int descriptor_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::string bytes_;
};

// A pseudo-terminal's far side, open for the row's run.
class Terminal {
 public:
  Terminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) path_ = ::ptsname(master_);
    // Nobody may open it too: the refusal must be for what it is.
    if (!path_.empty()) ::chmod(path_.c_str(), 0666);
  }
  ~Terminal() {
    if (master_ >= 0) ::close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  const std::string& path() const { return path_; }

 private:
  int master_;
  std::string path_;
};

struct AnimationSetup {
  AnimationSetup(std::string animate, std::string file = kSampleCopy, std::vector<fs::path> watched = {},
                 std::shared_ptr<void> keep = {})
      : animate(std::move(animate)), file(std::move(file)), watched(std::move(watched)), keep(std::move(keep)) {}

  std::string animate;            // --animate's path; empty: no --animate
  std::string file;               // FILE
  std::vector<fs::path> watched;  // must stay as they are (these paths are the test's, not the run's)
  std::shared_ptr<void> keep;     // what must live through the run
};

struct AnimationRow {
  const char* name;
  // Makes what is there before the run, in the scratch folder and in OUTDIR
  // (out); gives the run's names, relative to the scratch folder.
  std::function<AnimationSetup(const ScratchDir&, const fs::path& out)> make;
  int status;
  std::string error;  // part of the message on standard error; empty: none
  std::function<void(const ScratchDir&, const fs::path& out, const ChildOutcome&, const AnimationSetup&,
                     const std::string& row)>
      check;
};

void ExpectNoPage(const ScratchDir&, const fs::path& out, const ChildOutcome&, const AnimationSetup&,
                  const std::string& row) {
  EXPECT_FALSE(fs::exists(out / "page-001.png")) << row << ": pages were drawn before the refusal";
}

const std::vector<AnimationRow>& AnimationRows() {
  static const std::vector<AnimationRow> rows = {
      {"/dev/null takes the GIF and stays the device",
       [](const ScratchDir&, const fs::path&) { return AnimationSetup{"/dev/null"}; }, 0, "",
       [](const ScratchDir&, const fs::path& out, const ChildOutcome&, const AnimationSetup&, const std::string& row) {
         struct stat status {};
         EXPECT_TRUE(::lstat("/dev/null", &status) == 0 && S_ISCHR(status.st_mode)) << row;
         EXPECT_TRUE(IsPng(out / "page-001.png")) << row;
       }},
      {"/dev/full fails the GIF's first write with its reason, before any page is drawn",
       [](const ScratchDir&, const fs::path&) { return AnimationSetup{"/dev/full"}; }, kWriteStatus,
       "wello-render: cannot write /dev/full: No space left on device\n", ExpectNoPage},
      {"/dev/stdout, a pipe, carries the GIF and stays a link",
       [](const ScratchDir&, const fs::path&) { return AnimationSetup{"/dev/stdout"}; }, 0, "",
       [](const ScratchDir&, const fs::path&, const ChildOutcome& outcome, const AnimationSetup&,
          const std::string& row) {
         EXPECT_TRUE(IsGif(outcome.out)) << row << ": " << outcome.out.size() << " bytes on standard output";
         EXPECT_TRUE(fs::is_symlink("/dev/stdout")) << row;
       }},
      {"a named pipe's reader gets the GIF",
       [](const ScratchDir& s, const fs::path&) {
         ::mkfifo((s / "fifo").c_str(), 0666);
         ::chmod((s / "fifo").c_str(), 0666);
         return AnimationSetup{"fifo", kSampleCopy, {}, std::make_shared<PipeReader>(s / "fifo")};
       },
       0, "",
       [](const ScratchDir& s, const fs::path&, const ChildOutcome&, const AnimationSetup& setup,
          const std::string& row) {
         EXPECT_TRUE(IsGif(std::static_pointer_cast<PipeReader>(setup.keep)->Bytes())) << row;
         EXPECT_EQ(fs::status(s / "fifo").type(), fs::file_type::fifo) << row;
       }},
      {"a link to a regular file: the file takes the whole GIF, the link stays",
       [](const ScratchDir& s, const fs::path&) {
         WriteWhole(s / "old.gif", "old");
         fs::create_symlink("old.gif", s / "link.gif");
         return AnimationSetup{"link.gif"};
       },
       0, "",
       [](const ScratchDir& s, const fs::path&, const ChildOutcome&, const AnimationSetup&, const std::string& row) {
         EXPECT_TRUE(fs::is_symlink(s / "link.gif")) << row;
         EXPECT_TRUE(IsGif(ReadWhole(s / "old.gif"))) << row;
       }},
      {"a terminal is refused", [](const ScratchDir&, const fs::path&) {
         auto terminal = std::make_shared<Terminal>();
         return AnimationSetup{terminal->path(), kSampleCopy, {terminal->path()}, terminal};
       },
       kUsageErrorStatus, "is a terminal", ExpectNoPage},
      {"a socket is refused",
       [](const ScratchDir& s, const fs::path&) {
         const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         // Bound through the folder's descriptor: a socket's address holds
         // some 100 bytes, which the folder's own path may pass.
         const int folder = ::open(s.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/socket", folder);
         EXPECT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
         ::close(folder);
         return AnimationSetup{"socket", kSampleCopy, {s / "socket"},
                               std::shared_ptr<void>(nullptr, [socket](void*) { ::close(socket); })};
       },
       kUsageErrorStatus, "is a socket", ExpectNoPage},
      {"OUTDIR itself is refused before any page is drawn",
       [](const ScratchDir&, const fs::path&) { return AnimationSetup{"out"}; }, kUsageErrorStatus,
       "is a folder", ExpectNoPage},
      {"OUTDIR's final.png is refused",
       [](const ScratchDir&, const fs::path&) { return AnimationSetup{"out/final.png"}; },
       kUsageErrorStatus, "OUTDIR's own files", ExpectNoPage},
      {"OUTDIR's page-005.png on a one-page run is refused and kept",
       [](const ScratchDir&, const fs::path& out) {
         WriteWhole(out / "page-005.png", "old");
         return AnimationSetup{"out/page-005.png", kSampleCopy, {out / "page-005.png"}};
       },
       kUsageErrorStatus, "OUTDIR's own files", ExpectNoPage},
      {"a link to OUTDIR's screen.txt is refused",
       [](const ScratchDir& s, const fs::path& out) {
         WriteWhole(out / "screen.txt", "old");
         fs::create_symlink("out/screen.txt", s / "screen.gif");
         return AnimationSetup{"screen.gif", kSampleCopy, {out / "screen.txt", s / "screen.gif"}};
       },
       kUsageErrorStatus, "OUTDIR's own files", ExpectNoPage},
      {"the file viewed is refused",
       [](const ScratchDir& s, const fs::path&) {
         WriteWhole(s / "view.txt", kTwoPages);
         return AnimationSetup{"view.txt", "view.txt", {s / "view.txt"}};
       },
       kUsageErrorStatus, "is the file viewed", ExpectNoPage},
      {"a link to the file viewed is refused",
       [](const ScratchDir& s, const fs::path&) {
         WriteWhole(s / "view.txt", kTwoPages);
         fs::create_symlink("view.txt", s / "view.gif");
         return AnimationSetup{"view.gif", "view.txt", {s / "view.txt", s / "view.gif"}};
       },
       kUsageErrorStatus, "is the file viewed", ExpectNoPage},
      {"a GIF in a missing folder: status 3 before any page",
       [](const ScratchDir&, const fs::path&) { return AnimationSetup{"nowhere/a.gif"}; }, kWriteStatus,
       "nowhere/a.gif: No such file or directory", ExpectNoPage},
      {"FILE among OUTDIR's own names is refused, not replaced",
       [](const ScratchDir&, const fs::path& out) {
         WriteWhole(out / "page-001.png", kTwoPages);
         return AnimationSetup{"", "out/page-001.png", {out / "page-001.png"}};
       },
       kUsageErrorStatus, "OUTDIR's own files",
       [](const ScratchDir&, const fs::path& out, const ChildOutcome&, const AnimationSetup&, const std::string& row) {
         EXPECT_EQ(Listing(out), std::set<std::string>{"page-001.png"}) << row;
       }},
  };
  return rows;
}

TEST(HostileInputs, AnimationPathsAreWrittenAsTheyAreOrRefusedFirst) {
  const std::vector<std::string> asNobody = AsNobody();
  const fs::path base = asNobody.empty() ? fs::path() : NobodysBase();
  if (!asNobody.empty() && base.empty()) {
    GTEST_SKIP() << "no folder that nobody may reach and write in: not in $TMPDIR, /tmp, /var/tmp nor /dev/shm";
  }
  for (const AnimationRow& row : AnimationRows()) {
    const ScratchDir scratch(base);
    fs::permissions(scratch.path(), fs::perms::all);
    WriteWhole(scratch / kSampleCopy, ReadWhole(wello_test::Sample()));
    const fs::path out = scratch / "out";
    fs::create_directory(out);
    fs::permissions(out, fs::perms::all);
    const AnimationSetup setup = row.make(scratch, out);
    const Watch watch(setup.watched);
    std::optional<SanitizerFiles> sanitizerFiles;
    if (!asNobody.empty()) sanitizerFiles.emplace(scratch / "sanitizer");
    std::vector<std::string> arguments = asNobody;
    arguments.push_back(kRender);
    if (!setup.animate.empty()) arguments.insert(arguments.end(), {"--animate", setup.animate});
    arguments.insert(arguments.end(), {setup.file, "out"});
    const ChildOutcome outcome = RunChild(
        arguments, ChildOptions{.workingDirectory = scratch.path().string(),
                                .environment = sanitizerFiles ? sanitizerFiles->Environment() : std::vector<std::string>{}});
    ASSERT_TRUE(outcome.exited) << row.name << ": " << outcome.Describe();
    EXPECT_EQ(outcome.status, row.status) << row.name << ": " << outcome.Describe();
    if (row.error.empty()) {
      EXPECT_EQ(outcome.err, "") << row.name;
    } else {
      EXPECT_EQ(outcome.err.rfind("wello-render: ", 0), 0u) << row.name << ": " << outcome.err;
      EXPECT_NE(outcome.err.find(row.error), std::string::npos) << row.name << ": " << outcome.err;
    }
    row.check(scratch, out, outcome, setup, row.name);
    watch.ExpectUntouched(row.name);
  }
}

// A GIF through a link, written by a user who may not search a folder above
// the working one, where the links cannot be resolved to a full path: the
// link is kept and the file it leads to replaced.
TEST(HostileInputs, AnimationThroughALinkKeepsItBelowAFolderTheUserMayNotSearch) {
  const std::vector<std::string> asNobody = AsNobody();
  if (asNobody.empty()) GTEST_SKIP() << "runs as nobody, which only root may start";
  const ScratchDir scratch;
  const fs::path locked = scratch / "locked";
  const fs::path inner = locked / "inner";
  fs::create_directories(inner / "kept");
  fs::create_directory(inner / "out");
  fs::permissions(locked, fs::perms::owner_all);
  for (const fs::path& folder : {inner, inner / "kept", inner / "out"}) fs::permissions(folder, fs::perms::all);
  WriteWhole(inner / kSampleCopy, ReadWhole(wello_test::Sample()));
  WriteWhole(inner / "kept" / "animation.gif", "an older animation");
  fs::create_symlink("kept/animation.gif", inner / "animation.gif");
  // The sanitizers' files where nobody reaches them by their full path.
  const fs::path reachable = NobodysBase();
  if (reachable.empty()) GTEST_SKIP() << "no folder that nobody may reach and write in, for the sanitizers' files";
  const ScratchDir sanitizerScratch(reachable);
  fs::permissions(sanitizerScratch.path(), fs::perms::all);
  const SanitizerFiles sanitizerFiles(sanitizerScratch / "sanitizer");
  std::vector<std::string> arguments = asNobody;
  arguments.insert(arguments.end(), {kRender, "--animate", "animation.gif", kSampleCopy, "out"});
  const ChildOutcome outcome = RunChild(
      arguments, ChildOptions{.workingDirectory = inner.string(), .environment = sanitizerFiles.Environment()});
  ASSERT_TRUE(outcome.exited && outcome.status == 0) << outcome.Describe();
  EXPECT_TRUE(fs::is_symlink(inner / "animation.gif"));
  EXPECT_EQ(ReadWhole(inner / "kept" / "animation.gif").rfind(kGifStart, 0), 0u);
}

// --- Interrupted runs. /dev/zero pages for ever, so a signal always comes
// in the middle of a run; the GIF's temporary lives through the whole run,
// the pictures' come and go.

// Starts the arguments with the output discarded; gives the process.
pid_t Start(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, 0);
    ::dup2(nothing, 1);
    ::dup2(nothing, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// How the process ended: its wait status, once it has (killed at a deadline).
int WaitForEnd(pid_t child) {
  int status = 0;
  pid_t ended = 0;
  if (!WaitUntil([&] { return (ended = ::waitpid(child, &status, WNOHANG)) != 0; })) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  return status;
}

bool IsTemporary(const std::string& name) { return name.starts_with('.') && name.ends_with(".tmp"); }

// A process number that no process has now.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(HostileInputs, ASignalledRunRemovesItsTemporariesAndEndsByTheSignal) {
  ScratchDir scratch;
  // With an animation the pictures are drawn on one thread; without one, on
  // many at once, each making and renaming its own pictures' temporaries.
  for (const bool animated : {true, false}) {
    for (const int signal : {SIGINT, SIGTERM}) {
      for (const int pagesFirst : {1, 6, 17, 40}) {
        const std::string row = std::string(animated ? "animated, " : "7 drawing threads, ") + strsignal(signal) +
                                " after page " + std::to_string(pagesFirst);
        const fs::path out = scratch.NewOutputDir();
        const pid_t child = Start(animated ? std::vector<std::string>{kRender, "--animate", (out / "zero.gif").string(),
                                                                      "/dev/zero", out.string()}
                                           : std::vector<std::string>{kRender, "--jobs", "7", "/dev/zero", out.string()});
        char page[32];
        std::snprintf(page, sizeof page, "page-%03d.png", pagesFirst);
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(out / page); })) << row;
        ::kill(child, signal);
        const int status = WaitForEnd(child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << row << ": wait status " << status;
        for (const std::string& name : Listing(out)) {
          EXPECT_TRUE(!IsTemporary(name) && IsPng(out / name)) << row << " left " << name;
        }
      }
    }
  }
}

// A lock on a file, held by this process as a run holds its temporaries.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& path)
      : descriptor_(::open(path.c_str(), O_RDWR | O_CLOEXEC)),
        held_(descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {}
  ~HeldLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool Held() const { return held_; }

 private:
  int descriptor_;
  bool held_;
};

TEST(HostileInputs, AKilledRunLeavesWholeFilesAndTemporariesThatTheNextRunRemoves) {
  ScratchDir scratch;
  const fs::path out = scratch / "out";
  fs::create_directory(out);
  const std::string ended = std::to_string(EndedProcess());
  const std::string running = std::to_string(::getpid());
  // Stale: for a name the tool writes, held by no process, whether the
  // number in the name is of a process that has ended or of one that runs
  // (the same number in another PID namespace).
  const std::set<std::string> stale = {".page-007.png." + ended + ".3.tmp", ".final.png." + ended + ".0.tmp",
                                       ".zero.gif." + ended + ".0.tmp", ".page-008.png." + running + ".0.tmp"};
  // Held: locked by a live process (this one), whatever number the name
  // carries, as a run seen from another PID namespace or machine holds its own.
  const std::set<std::string> held = {".page-009.png." + ended + ".2.tmp", ".zero.gif." + ended + ".4.tmp",
                                      ".screen.txt." + running + ".1.tmp"};
  // Kept: for a name the tool never writes.
  const std::set<std::string> kept = {".notes.txt." + ended + ".1.tmp", ".page-1.png." + ended + ".1.tmp"};
  for (const std::string& name : stale) WriteWhole(out / name, "half");
  for (const std::string& name : kept) WriteWhole(out / name, "half");
  std::vector<std::unique_ptr<HeldLock>> locks;
  for (const std::string& name : held) {
    WriteWhole(out / name, "half");
    locks.push_back(std::make_unique<HeldLock>(out / name));
    ASSERT_TRUE(locks.back()->Held()) << name;
  }

  const pid_t child = Start({kRender, "--animate", (out / "zero.gif").string(), "/dev/zero", out.string()});
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(out / "page-020.png"); }));
  ::kill(child, SIGKILL);
  WaitForEnd(child);
  bool gifTemporary = false;
  for (const std::string& name : Listing(out)) {
    if (IsTemporary(name)) {
      gifTemporary = gifTemporary || name.starts_with(".zero.gif." + std::to_string(child) + ".");
      continue;
    }
    const std::string png = ReadWhole(out / name);
    EXPECT_TRUE(IsPng(out / name) && png.ends_with(std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12)))
        << name << " is not a whole picture";
  }
  EXPECT_TRUE(gifTemporary) << "the killed run's GIF left no temporary";

  const ChildOutcome next = RunChild({kRender, "--animate", (out / "zero.gif").string(), wello_test::Sample(), out.string()});
  ASSERT_TRUE(next.exited && next.status == 0) << next.Describe();
  std::set<std::string> expected = kept;
  expected.insert(held.begin(), held.end());
  expected.insert({"page-001.png", "screen.txt", "zero.gif"});
  EXPECT_EQ(Listing(out), expected);
  for (const std::string& name : held) EXPECT_EQ(ReadWhole(out / name), "half") << name;
}

// A run holds OUTDIR until it ends, however it ends: a second run into it,
// by any of its names, is refused with status 3 and touches nothing there;
// once the first has ended, the folder takes a run again.
TEST(HostileInputs, ASecondRunIntoAHeldOutputFolderIsRefusedAndTouchesNothing) {
  ScratchDir scratch;
  const fs::path out = scratch / "out";
  fs::create_directory(out);
  fs::create_directory_symlink("out", scratch / "link");
  const pid_t first = Start({kRender, "/dev/zero", out.string()});
  const std::vector<fs::path> firstPages = {out / "page-001.png", out / "page-002.png", out / "page-003.png"};
  // All three: the encoder threads finish the pages in any order.
  if (!WaitUntil([&] { return std::all_of(firstPages.begin(), firstPages.end(), IsPng); })) {
    ::kill(first, SIGKILL);
    WaitForEnd(first);
    FAIL() << "the first run wrote no three pages";
  }
  const Watch watch(firstPages);
  for (const fs::path& name : {out, scratch / "link", out / ".", out / "../out/"}) {
    const ChildOutcome second = RunChild({kRender, "--animate", (scratch / "second.gif").string(), wello_test::Sample(),
                                          name.string()});
    EXPECT_TRUE(second.exited && second.status == kWriteStatus) << name << ": " << second.Describe();
    EXPECT_EQ(second.err, "wello-render: " + name.string() + " is being written by another run\n") << name;
    EXPECT_FALSE(fs::exists(out / "screen.txt")) << name;
    EXPECT_FALSE(fs::exists(scratch / "second.gif")) << name;
    watch.ExpectUntouched("a second run into " + name.string());
  }
  ::kill(first, SIGTERM);
  const int status = WaitForEnd(first);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
  const ChildOutcome next = RunChild({kRender, wello_test::Sample(), out.string()});
  ASSERT_TRUE(next.exited && next.status == 0) << next.Describe();
  EXPECT_EQ(Listing(out), (std::set<std::string>{"page-001.png", "screen.txt"}));
}

// A temporary's name may be taken already, by a process of the same number
// in another PID namespace: the run takes the next number, and at its end
// removes the one that nobody holds.
TEST(HostileInputs, ATakenTemporaryNameGivesWayToTheNext) {
  ScratchDir scratch;
  const fs::path out = scratch / "out";
  fs::create_directory(out);
  const std::string taken = (out / ".page-001.png.").string();
  const std::string outDir = out.string();
  const std::string sample = wello_test::Sample();
  const pid_t child = ::fork();
  if (child == 0) {
    // The name of the run's first temporary: its own number, its first count.
    char name[4096];
    std::snprintf(name, sizeof name, "%s%d.0.tmp", taken.c_str(), int(::getpid()));
    const int file = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0 || ::write(file, "half", 4) != 4 || ::close(file) != 0) ::_exit(126);
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, 1);
    ::execl(kRender.c_str(), kRender.c_str(), sample.c_str(), outDir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const int status = WaitForEnd(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(Listing(out), (std::set<std::string>{"page-001.png", "screen.txt"}));
  EXPECT_TRUE(IsPng(out / "page-001.png"));
}

}  // namespace output_folder

}  // namespace
