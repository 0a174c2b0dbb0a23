#pragma once
// The pages drawn on many threads: each thread has a machine of its own, on
// which it draws a page from the characters the scan found plotted on it
// (the picture cleared by the graphics mode, then every character plotted
// in turn, as the viewer does), and encodes and writes the picture itself.
// A few pages wait their turn at most, so memory stays bounded however
// many pages a run has.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "encoders/page_writer.h"
#include "platform/emulated/machine.h"
#include "programs/page_scan.h"

namespace wello_render {

// The picture of a machine as it is written.
using PagePicture = std::function<std::span<const uint8_t>(const platform::Machine&, std::vector<uint8_t>& buffer)>;

// Clears the picture and plots the characters on the active machine.
void DrawPlots(const PlottedCharacters& plots);

// A machine fit to draw pages on: the grid kept beyond the picture with
// overscan, characters drawn through the video BIOS.
void PrepareForDrawing(platform::Machine& machine, bool overscan);

// The picture that an end in the graphics mode left, on drawn: the
// characters plotted since the picture was last cleared, under what the
// scanned machine wrote itself (a character half written, "^C"), in the top
// rows that a plotted character never reaches.
void DrawLastPicture(const platform::Machine& scanned, const PlottedCharacters& plots, platform::Machine& drawn);

class PageDrawers {
 public:
  PageDrawers(int threads, bool overscan, PagePicture picture, encoders::PageWriter& writer);
  ~PageDrawers();
  PageDrawers(const PageDrawers&) = delete;
  PageDrawers& operator=(const PageDrawers&) = delete;

  // Queues a copy of the page's characters; waits while every place is
  // taken. Pages are handed to a thread a few at a time, so that a thread is
  // woken for them once.
  void Draw(uint64_t page, const PlottedCharacters& plots);

  // Waits until every queued page is written, and ends the threads.
  void Finish();

  // A character of a page drawn lit pixels beyond the picture's right edge.
  bool DrewBeyondRightEdge() const { return beyondRightEdge_; }

 private:
  struct Page {
    uint64_t number = 0;
    PlottedCharacters plots;
  };

  // The pages one thread takes at once.
  using Turn = std::vector<Page>;
  static constexpr std::size_t kPagesATurn = 4;

  void Hand();  // queues the pages gathered as a turn
  void DrawerThread();

  const bool overscan_;
  const PagePicture picture_;
  encoders::PageWriter& writer_;
  const std::size_t places_;

  std::mutex mutex_;
  std::condition_variable queued_;  // a turn waits, or the drawers finish
  std::condition_variable freed_;   // a place came free
  Turn gathering_;  // by the caller of Draw, not yet queued
  // The lists of drawn pages, kept for copies of pages to come so that no
  // page's copy is allocated on one thread and freed on another: given back
  // by the drawers under mutex_, taken by the caller of Draw with each turn.
  std::vector<PlottedCharacters> givenBack_;
  std::vector<PlottedCharacters> spare_;  // by the caller of Draw
  std::deque<Turn> queue_;
  bool finishing_ = false;
  bool beyondRightEdge_ = false;  // under mutex_ until the threads are ended
  std::vector<std::thread> threads_;
};

// Threads to draw with when --jobs is not given: one for each core this
// process may run on, up to a cap that keeps the run's memory within its
// bound.
int DefaultDrawers();

}  // namespace wello_render
