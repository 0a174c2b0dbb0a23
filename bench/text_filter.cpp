// What WELLO_TEXT=utf-8 costs: a UTF-8 text streamed through the filter in
// the viewer's 128-byte refills, beside the same bytes taken as they are
// (dos), and the process's peak memory after a small and after a huge file,
// to show that it stays flat.
//   text_filter [MEGABYTES]      1024 by default

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/text_filter.h"

namespace {

// UTF-8 prose with umlauts, box drawing, a tab and LF line ends, given over
// and over until the size is reached, in reads of up to 64 KB as a file gives.
class RepeatedText final : public platform::ByteSource {
 public:
  explicit RepeatedText(std::size_t size) : left_(size) {}
  Result Read(std::span<uint8_t> into) override {
    const std::size_t count = std::min({into.size(), left_, std::size_t{65536}});
    for (std::size_t i = 0; i < count; ++i) {
      into[i] = static_cast<uint8_t>(kText[next_]);
      next_ = (next_ + 1) % kText.size();
    }
    left_ -= count;
    return {count, 0};
  }

 private:
  static inline const std::string kText =
      "Grüße aus Köln! Über den Dächern ╔══╗ ist es still.\tDer Fluß ½ voll, 5 € —\n"
      "plain ASCII lines make up most of a file of today, and they pass as they are.\n";
  std::size_t left_;
  std::size_t next_ = 0;
};

struct Figure {
  double seconds;
  std::size_t given;
};

Figure Stream(std::size_t size, platform::TextMode mode) {
  auto source = platform::TextSource(std::make_unique<RepeatedText>(size), mode);
  uint8_t buffer[128];
  std::size_t given = 0;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const auto result = source->Read(buffer);
    if (result.count == 0) break;
    given += result.count;
  }
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), given};
}

long PeakKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const std::size_t small = std::size_t{16} << 20;
  const std::size_t huge = megabytes << 20;

  const Figure asTheyAre = Stream(small, platform::TextMode::kDos);
  const Figure filtered = Stream(small, platform::TextMode::kUtf8);
  const long peakAfterSmall = PeakKilobytes();
  Stream(huge, platform::TextMode::kUtf8);
  const long peakAfterHuge = PeakKilobytes();

  const double mb = static_cast<double>(small) / (1 << 20);
  std::printf("16 MB of UTF-8 text in 128-byte refills:\n");
  std::printf("  utf-8 filter          %8.1f MB/s (%zu bytes given)\n", mb / filtered.seconds, filtered.given);
  std::printf("  dos, bytes as they are %7.1f MB/s (baseline)\n", mb / asTheyAre.seconds);
  std::printf("  ratio                 %8.2f x the baseline's time\n", filtered.seconds / asTheyAre.seconds);
  std::printf("peak memory after 16 MB filtered: %ld KB; after %zu MB: %ld KB (ratio %.3f)\n", peakAfterSmall,
              megabytes, peakAfterHuge, static_cast<double>(peakAfterHuge) / static_cast<double>(peakAfterSmall));
  return 0;
}
