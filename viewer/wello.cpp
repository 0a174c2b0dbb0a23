#include "viewer/wello.h"

#include <cstdint>
#include <string_view>

#include "platform/command_line.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/text_file.h"
#include "video/video_bios.h"
#include "viewer/usage.h"
#include "viewer/wavy_glyph.h"

namespace {

using platform::kColourTextMode;
using platform::kGraphicsMode;

constexpr int16_t kLastColumn = 80;
constexpr int16_t kLastRow = 23;
constexpr uint8_t kSpace = 32;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kEsc = 27;

platform::TextFile InFile;
int16_t Col;
int16_t Row;
uint8_t Ch;

}  // namespace

void WelloProgram() {
  using platform::AtEndOfFile;
  using platform::KeyWaiting;

  const std::string_view fileName = platform::FirstArgument();
  if (fileName.empty()) ShowUsage();
  platform::OpenForReading(InFile, fileName);
  if (platform::TakeIoResult() != 0) ShowUsage();

  platform::DrawTextThroughVideoBios();
  SetVideoMode(kGraphicsMode);

  // Each stop test is made only while the ones before it fail, in this order:
  // which of them run decides when the buffer is refilled and when a waiting
  // key is seen.
  do {
    Row = 0;
    do {
      ++Row;
      Col = 0;
      do {
        ++Col;
        Ch = platform::ReadCharacter(InFile);
        if (Ch != kSpace) {
          const char S[1] = {static_cast<char>(Ch)};
          PlotWavyChar(Col, Row, std::string_view(S, 1));
        }
      } while (!(Col > kLastColumn - 1 || Ch == kCarriageReturn || AtEndOfFile(InFile) || KeyWaiting()));
    } while (!(Row > kLastRow - 1 || AtEndOfFile(InFile) || KeyWaiting()));
    Ch = platform::ReadKey();
    SetVideoMode(kGraphicsMode);
  } while (!(AtEndOfFile(InFile) || Ch == kEsc));

  SetVideoMode(kColourTextMode);
}
