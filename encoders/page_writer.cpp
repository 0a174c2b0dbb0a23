#include "encoders/page_writer.h"

#include <sched.h>

#include <algorithm>

#include "encoders/png_chunks.h"
#include "platform/picture/sharp_scale.h"

namespace encoders {

namespace {

// Four threads encode faster than the viewer draws. More give no more pages
// a second, and on a busy machine often fewer (every idle thread is one more
// to wake for a picture, and their slots and buffers crowd the caches the
// viewer draws in), for more memory: bench/render_pages.sh prints the
// default against --jobs 8.
constexpr int kMaxJobs = 4;

}  // namespace

int CoresToRunOn() {
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(CPU_COUNT(&cores), 1);
}

int DefaultJobs() { return std::min(CoresToRunOn(), kMaxJobs); }

PageWriter::PageWriter(OutputFolder& folder, PageShape shape, const platform::Palette& palette, int jobs)
    : folder_(folder), shape_(shape), palette_(palette) {
  if (jobs <= 1) {
    inlineEncoder_ = std::make_unique<Encoder>(palette_);
    return;
  }
  // Each thread encodes one picture while two more wait their turn.
  for (int i = 0; i < jobs + 2; ++i) free_.push_back(std::make_unique<Picture>());
  for (int i = 0; i < jobs; ++i) threads_.emplace_back(&PageWriter::EncoderThread, this);
}

PageWriter::~PageWriter() { Finish(); }

void PageWriter::Encode(const std::string& name, std::span<const uint8_t> pixels, Encoder& encoder) {
  if (Failed()) return;
  std::span<const uint8_t> png;
  if (shape_.scaledWidth == 0) {
    png = encoder.png.EncodeIndices(pixels, shape_.width, shape_.height);
  } else {
    // The scaler writes each line after its filter byte.
    const std::size_t line = ScanlineBytes(shape_.scaledWidth, PngColour::kRgb);
    encoder.scanlines.assign(line * shape_.scaledHeight, 0);
    platform::ScalePictureToRgb({pixels.data(), shape_.width, shape_.height}, palette_,
                                platform::ScaleFilter::kSharp, encoder.scanlines.data() + 1, shape_.scaledWidth,
                                shape_.scaledHeight, line, 3);
    png = encoder.png.Encode(encoder.scanlines, shape_.scaledWidth, shape_.scaledHeight, PngColour::kRgb);
  }
  std::string error = "cannot encode " + name;
  if (!png.empty() && folder_.Write(name, png, error)) return;
  const std::lock_guard lock(mutex_);
  if (!failed_.load(std::memory_order_relaxed)) {
    error_ = error;
    failed_.store(true, std::memory_order_release);
  }
}

void PageWriter::Write(const std::string& name, std::span<const uint8_t> pixels) {
  if (Failed()) return;
  if (inlineEncoder_) {
    Encode(name, pixels, *inlineEncoder_);
    return;
  }
  std::unique_ptr<Picture> picture;
  {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !free_.empty(); });
    picture = std::move(free_.back());
    free_.pop_back();
  }
  picture->name = name;
  picture->pixels.assign(pixels.begin(), pixels.end());
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(picture));
  }
  queued_.notify_one();
}

void PageWriter::EncoderThread() {
  Encoder encoder(palette_);
  std::unique_lock lock(mutex_);
  while (true) {
    queued_.wait(lock, [&] { return !queue_.empty() || finishing_; });
    if (queue_.empty()) return;
    std::unique_ptr<Picture> picture = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Encode(picture->name, picture->pixels, encoder);
    lock.lock();
    free_.push_back(std::move(picture));
    freed_.notify_one();
  }
}

bool PageWriter::Finish() {
  {
    const std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  return !Failed();
}

}  // namespace encoders
