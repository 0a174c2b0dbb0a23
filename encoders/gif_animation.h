#pragma once
// An animated GIF of the display's picture (640 x 350, or 656 x 351 with the
// pixels beyond it), written a frame at a time: each frame holds only the
// rectangle that changed since the frame before, in the 16 PC colours (a
// frame that uses a colour beyond them carries the whole 256-colour
// palette), shown for a delay in hundredths of a second (each frame's
// moments counted in whole hundredths since the run began, so that no
// remainder is lost; a frame shown for none is left out, as a browser would
// show it for a tenth of a second). Pixels of the
// rectangle that did not change are sent transparent where that makes the
// rows more uniform (fewer changes of value along them, which LZW codes
// in fewer bits). The picture can be shown taller, its lines repeated as
// the nearest line to each of the GIF's (the window's 4:3 shape). It plays
// in a loop. A file takes its name only when complete (see OutputFile).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encoders/animation_writer.h"
#include "encoders/output_file.h"
#include "platform/palette.h"

struct GifFileType;
struct ColorMapObject;

namespace encoders {

class GifAnimation : public AnimationWriter {
 public:
  GifAnimation() = default;
  ~GifAnimation() override;
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // Starts the animation in an opened file, for pictures of width x height
  // shown shownHeight lines tall, their indices in the palette's colours;
  // on failure error names it and says why.
  bool Open(OutputFile file, int width, int height, int shownHeight, const platform::Palette& palette,
            std::string& error);

  // A delay beyond what one frame can hold continues in frames that change
  // nothing.
  bool AddFrame(std::span<const uint8_t> picture, std::chrono::nanoseconds start, std::chrono::nanoseconds end,
                std::string& error) override;
  // Hundredths of a second.
  std::chrono::nanoseconds Tick() const override { return std::chrono::milliseconds(10); }
  int Frames() const override { return frames_; }

  // Ends the file and gives it its name.
  bool Close(std::string& error) override;

  // The file's size once closed; 0 for a pipe or a device.
  int64_t Bytes() const { return file_.Bytes(); }

 private:
  bool PutFrame(std::span<const uint8_t> picture, int hundredths, std::string& error);
  // The LZW codes of count pixels, each sent as its value or its
  // alternative, into out; false as soon as they take more than most
  // bytes (out is then in no particular state).
  bool Compress(int minimumCodeSize, const uint8_t* values, const uint8_t* alternatives, std::size_t count,
                std::size_t most, std::vector<uint8_t>& out);
  bool Failed(std::string& error, int code);
  // A table of the palette's colours at the indices given, in that order.
  ColorMapObject* MakeColourMap(std::span<const uint8_t> indices) const;

  OutputFile file_;
  GifFileType* gif_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  platform::Palette palette_{};
  int frames_ = 0;
  std::vector<int> sourceLine_;    // for each line of the GIF, the picture's line it shows
  std::vector<uint8_t> previous_;  // the picture as the frames so far leave it
  std::vector<uint8_t> values_;        // a frame's pixels in its table's indices
  std::vector<uint8_t> alternatives_;  // each as it may go instead (transparent where unchanged)
  std::array<std::vector<uint8_t>, 3> compressed_;  // a frame's ways of sending its pixels
  std::vector<uint16_t> table_;        // the LZW strings: by string and next value, the code; 0 for none
  std::vector<std::size_t> tableUsed_;
};

}  // namespace encoders
