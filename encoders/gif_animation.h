#pragma once
// An animated GIF of the 640 x 350 picture, written a frame at a time: each
// frame holds only the rectangle that changed since the frame before, in
// the 16 PC colours (a frame that uses a colour beyond them carries the
// whole 256-colour palette), shown for a delay in hundredths of a second.
// It plays in a loop. A file takes its name only when complete (see
// OutputFile).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encoders/output_file.h"

struct GifFileType;

namespace encoders {

class GifAnimation {
 public:
  GifAnimation() = default;
  ~GifAnimation();
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // Starts the animation in an opened file; on failure error names it and
  // says why.
  bool Open(OutputFile file, std::string& error);

  // Adds a picture shown for hundredths of a second. A delay beyond what one
  // frame can hold continues in frames that change nothing.
  bool AddFrame(std::span<const uint8_t> picture, int64_t hundredths, std::string& error);

  // Ends the file and gives it its name.
  bool Close(std::string& error);

  // The file's size once closed; 0 for a pipe or a device.
  int64_t Bytes() const { return file_.Bytes(); }

 private:
  bool PutFrame(std::span<const uint8_t> picture, int hundredths, std::string& error);
  bool Failed(std::string& error, int code);

  OutputFile file_;
  GifFileType* gif_ = nullptr;
  std::vector<uint8_t> previous_;  // the picture as the frames so far leave it
  std::vector<uint8_t> line_;
};

}  // namespace encoders
