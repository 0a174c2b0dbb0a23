#include "platform/web/page_file.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/host/posix_file.h"

// The page's side (see web/page.js). The page answers whether it holds a
// file of this name, and whether the browser can read it.
EM_ASYNC_JS(int, PageOpenFile, (const char* name), { return await Module.wello.openFile(UTF8ToString(name)); });
// Up to `size` bytes from `offset` on; the count, 0 at the end, -1 when the
// browser cannot read them.
EM_ASYNC_JS(int, PageReadFile, (double offset, uint8_t* into, int size), {
  const bytes = await Module.wello.readFile(offset, size);
  if (!bytes) return -1;
  HEAPU8.set(bytes, into);
  return bytes.length;
});

namespace platform {
namespace {

// Each hand-over from the browser costs a turn of the browser's loop and an
// unwinding of the viewer's stack: it comes in pieces far larger than the
// viewer's 128 bytes, and small beside any memory the page may have.
constexpr std::size_t kPieceSize = 64 * 1024;

// The page's answers to PageOpenFile.
constexpr int kPageFileReadable = 0;
constexpr int kNoSuchPageFile = -1;
constexpr int kPageFileGone = 1;  // the browser finds no file there (a folder, a file since removed)

class PageFile final : public ByteSource {
 public:
  Result Read(std::span<uint8_t> into) override {
    if (next_ == piece_.size() && !atEnd_) {
      piece_.resize(kPieceSize);
      const int count = PageReadFile(static_cast<double>(offset_), piece_.data(), static_cast<int>(piece_.size()));
      if (count < 0) {
        piece_.clear();
        next_ = 0;
        return {0, kDosReadFault};
      }
      piece_.resize(static_cast<std::size_t>(count));
      offset_ += piece_.size();
      next_ = 0;
      atEnd_ = count == 0;  // a file the user chose keeps its size
    }
    const std::size_t count = std::min(into.size(), piece_.size() - next_);
    std::copy_n(piece_.begin() + static_cast<std::ptrdiff_t>(next_), count, into.begin());
    next_ += count;
    return {count, 0};
  }

 private:
  std::vector<uint8_t> piece_;
  std::size_t next_ = 0;
  uint64_t offset_ = 0;  // where the next piece starts in the file
  bool atEnd_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> OpenPageFile(const std::string& name, int& dosError) {
  const int answer = PageOpenFile(name.c_str());
  if (answer == kNoSuchPageFile) return OpenPosixFile(name, dosError);
  if (answer != kPageFileReadable) {
    dosError = answer == kPageFileGone ? kDosFileNotFound : kDosAccessDenied;
    return nullptr;
  }
  return std::make_unique<PageFile>();
}

}  // namespace platform
