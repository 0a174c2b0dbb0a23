#pragma once
// The line on standard error that tells how far a long run has come. Shown
// only when standard error is a terminal, from a second into the run, and
// redrawn a few times a second; taken away again at the end.

#include <chrono>

namespace wello_render {

class ProgressLine {
 public:
  ProgressLine();
  ~ProgressLine() { Clear(); }

  // A page was written; redraws the line when it is due.
  void PageDone(int pages);
  void Clear();

 private:
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, nextDraw_;
};

}  // namespace wello_render
