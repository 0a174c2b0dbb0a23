/*
 * Turns lists of plotted characters into page files on several threads. Draw gathers pages into
 * turns, Hand moves a turn into a bounded queue, and each DrawerThread takes turns off it, plots
 * the pages on its own machine and writes them. The queue, the returned lists and the end flag are
 * shared under mutex_, while gathering_ and spare_ belong to the caller. Finish comes after the
 * last Draw, for it leaves no thread to draw.
 */
#include "programs/page_drawers.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "encoders/output_folder.h"
#include "platform/memory/scripted_host.h"
#include "platform/program.h"
#include "video/video_bios.h"
#include "viewer/wavy_glyph.h"

namespace wello_render {

void DrawPlots(const PlottedCharacters& plots) {
  SetVideoMode(platform::kGraphicsMode);
  for (const PlottedCharacter& plot : plots) {
    const char S[1] = {static_cast<char>(plot.character)};
    PlotWavyChar(plot.column, plot.row, std::string_view(S, 1));
  }
}

void PrepareForDrawing(platform::Machine& machine, bool overscan) {
  machine.overscan = overscan;
  machine.textThroughVideoBios = true;
}

void DrawLastPicture(const platform::Machine& scanned, const PlottedCharacters& plots, platform::Machine& drawn) {
  platform::ScriptedHost host;
  drawn.host = &host;
  PrepareForDrawing(drawn, scanned.overscan);
  platform::RunProgram(drawn, [&] { DrawPlots(plots); });
  // The host is local to this function and drawn outlives it, so the pointer must not stay.
  drawn.host = nullptr;
  for (std::size_t i = 0; i < drawn.pixels.size(); ++i) {
    // Where drawn holds 0 and scanned 7 the result is 7; a pixel already lit on drawn stays as it
    // is.
    if (drawn.pixels[i] == 0) drawn.pixels[i] = scanned.pixels[i];
  }
}

PageDrawers::PageDrawers(int threads, bool overscan, PagePicture picture, encoders::PageWriter& writer)
    : overscan_(overscan), picture_(std::move(picture)), writer_(writer), places_(2 * threads) {
  // Started in the body, once every member the threads use is built. With 8 threads places_ is 16
  // turns, so 64 pages can queue before Hand waits.
  for (int i = 0; i < threads; ++i) threads_.emplace_back(&PageDrawers::DrawerThread, this);
}

// After an explicit Finish nothing is gathered and no thread is left to join, so a second call is
// harmless.
PageDrawers::~PageDrawers() { Finish(); }

void PageDrawers::Draw(uint64_t page, const PlottedCharacters& plots) {
  PlottedCharacters copy;
  if (!spare_.empty()) {
    copy = std::move(spare_.back());
    spare_.pop_back();
  }
  copy.assign(plots.begin(), plots.end());
  gathering_.push_back({page, std::move(copy)});
  if (gathering_.size() == kPagesATurn) Hand();
}

void PageDrawers::Hand() {
  {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return queue_.size() < places_; });
    queue_.push_back(std::move(gathering_));
    for (PlottedCharacters& plots : givenBack_) spare_.push_back(std::move(plots));
    givenBack_.clear();
  }
  queued_.notify_one();
  gathering_ = {};
  gathering_.reserve(kPagesATurn);
}

void PageDrawers::DrawerThread() {
  // Held on the heap: a machine's screens are larger than a thread's stack
  // should carry.
  const auto machine = std::make_unique<platform::Machine>();
  platform::ScriptedHost host;
  machine->host = &host;
  PrepareForDrawing(*machine, overscan_);
  std::vector<uint8_t> buffer;
  const std::unique_ptr<encoders::PageWriter::Encoder> encoder = writer_.NewEncoder();
  platform::RunProgram(*machine, [&] {
    std::unique_lock lock(mutex_);
    while (true) {
      queued_.wait(lock, [&] { return !queue_.empty() || finishing_; });
      // The queue is empty here only when finishing_ is set, so turns still queued are drawn
      // before a thread ends.
      if (queue_.empty()) return;
      Turn turn = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      freed_.notify_one();
      for (const Page& page : turn) {
        DrawPlots(page.plots);
        writer_.WriteWith(*encoder, encoders::PageFileName(page.number), picture_(*machine, buffer));
      }
      lock.lock();
      for (Page& page : turn) givenBack_.push_back(std::move(page.plots));
    }
  });
  const std::lock_guard lock(mutex_);
  // Combined with or, so that a drawer that met no such pixel does not clear what another
  // reported.
  beyondRightEdge_ = beyondRightEdge_ || machine->shownLess.beyondRightEdge;
}

void PageDrawers::Finish() {
  if (!gathering_.empty()) Hand();
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex: a drawer between testing the condition and falling asleep could
    // otherwise miss the notification, and join would wait forever.
    finishing_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

namespace {

// Each drawing thread holds a machine and an encoder with their buffers,
// about 1.4 MB while it draws: past 8 the pages a second still grow with
// the cores, but a run's memory would grow past its bound of 16 MB.
// bench/render_pages.sh prints the pages a second on 1, 2, 4, 8 and all
// cores.
constexpr int kMaxDefaultDrawers = 8;

}  // namespace

int DefaultDrawers() { return std::min(encoders::CoresToRunOn(), kMaxDefaultDrawers); }

}  // namespace wello_render
