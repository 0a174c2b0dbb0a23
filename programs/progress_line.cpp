/*
 * Draws the page count and average speed over one terminal line, with shown_ telling Clear whether
 * there is anything to erase.
 */
#include "programs/progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace wello_render {

namespace {

constexpr std::chrono::milliseconds kFirstAfter{1000};
constexpr std::chrono::milliseconds kRedrawEvery{250};

}  // namespace

ProgressLine::ProgressLine()
    : terminal_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()),
      nextDraw_(start_ + kFirstAfter) {}

void ProgressLine::PageDone(int pages) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextDraw_) return;
  nextDraw_ = now + kRedrawEvery;
  // At least 1 here, as nextDraw_ starts a second after start_, so the rate never divides by zero:
  // 50 pages in 2 s give 25 pages/s.
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::fprintf(stderr, "\rwello-render: %d pages, %.0f pages/s\033[K", pages, pages / seconds);
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace wello_render
