#pragma once
// Writes the viewer's pictures as PNG files while it draws the next page:
// each picture is copied into one of a few slots and encoded and written by
// a pool of encoder threads, so memory stays bounded however many pages a
// run has. With one job there is no thread: each picture is encoded and
// written before the viewer goes on.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "encoders/output_folder.h"
#include "encoders/png_encoder.h"

namespace encoders {

// What the pictures become: the display's picture of colour indices as it
// is, in the palette, or sharp-scaled to another size in RGB.
struct PageShape {
  int width = 0;  // the display's picture
  int height = 0;
  int scaledWidth = 0;  // 0: not scaled
  int scaledHeight = 0;
};

class PageWriter {
 public:
  // The pictures' indices show the palette's colours.
  PageWriter(OutputFolder& folder, PageShape shape, const platform::Palette& palette, int jobs);
  ~PageWriter();
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  // Queues a copy of pixels to be written as name; waits while every slot is
  // taken. Once a write has failed, further pictures are dropped.
  void Write(const std::string& name, std::span<const uint8_t> pixels);

  // What one thread encodes with, kept from picture to picture.
  struct Encoder {
    explicit Encoder(const platform::Palette& palette) : png(palette) {}
    PngEncoder png;
    std::vector<uint8_t> scanlines;
  };

  // An encoder for a thread of the caller's, in the writer's palette.
  std::unique_ptr<Encoder> NewEncoder() const { return std::make_unique<Encoder>(palette_); }

  // Encodes pixels and writes them as name on the caller's thread, with the
  // caller's encoder, while other threads do the same; no picture is copied.
  // Once a write has failed, further pictures are dropped.
  void WriteWith(Encoder& encoder, const std::string& name, std::span<const uint8_t> pixels) {
    Encode(name, pixels, encoder);
  }

  // Whether a write has failed; the first failure's message is Error().
  bool Failed() const { return failed_.load(std::memory_order_acquire); }

  // Waits until every queued picture is written, and ends the threads.
  // Returns false when any write failed.
  bool Finish();

  const std::string& Error() const { return error_; }

 private:
  struct Picture {
    std::string name;
    std::vector<uint8_t> pixels;
  };
  void Encode(const std::string& name, std::span<const uint8_t> pixels, Encoder& encoder);
  void EncoderThread();

  OutputFolder& folder_;
  const PageShape shape_;
  const platform::Palette palette_;
  std::unique_ptr<Encoder> inlineEncoder_;  // one job: on the caller's thread

  std::mutex mutex_;
  std::condition_variable queued_;  // a picture waits, or the writer finishes
  std::condition_variable freed_;   // a slot came free
  std::deque<std::unique_ptr<Picture>> queue_;
  std::vector<std::unique_ptr<Picture>> free_;
  bool finishing_ = false;
  std::vector<std::thread> threads_;

  std::atomic<bool> failed_{false};
  std::string error_;  // set once, by the first failure, under mutex_
};

// The cores this process may run on (taskset, a container's share), at
// least one: what every default number of threads is counted in.
int CoresToRunOn();

// Encoder threads when --jobs is not given: one for each core, up to a cap
// past which the viewer's drawing is the limit and only memory grows.
int DefaultJobs();

}  // namespace encoders
