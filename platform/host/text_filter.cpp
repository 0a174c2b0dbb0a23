#include "platform/host/text_filter.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen.h"

namespace platform {
namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kBlank = ' ';
constexpr uint8_t kReplacementByte = '?';
constexpr char32_t kByteOrderMark = U'\uFEFF';
constexpr int kTabStop = 8;
// How much of the file is taken from it at a time: a fixed amount, so
// memory stays flat whatever the file's size. In auto mode the decision is
// made on the file's first kTextDecisionSize bytes (or the whole file if
// shorter), and that much is held from then on.
constexpr std::size_t kChunkSize = 4096;

// The code page byte for a character of the text. The PC's pictures for
// control codes count too (a smiley is byte 1), but not those whose byte
// the viewer acts on: bell, backspace, line feed, carriage return, the end
// mark.
uint8_t DosByte(char32_t character) {
  if (const std::optional<uint8_t> code = UnicodeToCp437(character)) return *code;
  for (int code = 1; code < 128; code = code == 31 ? 127 : code + 1) {
    const bool actedOn = code == kBell || code == kBackspace || code == kLineFeed || code == kCarriageReturn ||
                         code == kEndOfFileMark;
    if (!actedOn && Cp437ToUnicode(static_cast<uint8_t>(code)) == character) return static_cast<uint8_t>(code);
  }
  return kReplacementByte;
}

class DosTextSource final : public ByteSource {
 public:
  DosTextSource(std::unique_ptr<ByteSource> file, TextMode mode)
      : file_(std::move(file)),
        chunk_(mode == TextMode::kAuto ? kTextDecisionSize : kChunkSize),
        decided_(mode != TextMode::kAuto),
        convert_(mode == TextMode::kUtf8) {}

  Result Read(std::span<uint8_t> into) override {
    std::size_t given = 0;
    while (given < into.size()) {
      if (blanksToGive_ > 0) {
        into[given++] = kBlank;
        --blanksToGive_;
        continue;
      }
      const std::string_view held = Held();
      Utf8Character decoded = DecodeUtf8(held);
      if (held.empty() || (convert_ && decoded.length == 0 && !fileEnded_)) {
        // More of the file is wanted. Bytes already made are given first, so
        // that a read never waits (on a pipe) while it has something to give.
        if (given > 0) break;
        const Result taken = Take();
        if (taken.dosError != 0) return taken;
        if (taken.count == 0 && Held().empty()) return {0, 0};
        continue;
      }
      if (!convert_) {
        const std::size_t count = std::min(held.size(), into.size() - given);
        std::memcpy(into.data() + given, held.data(), count);
        start_ += count;
        given += count;
        continue;
      }
      // A character broken off at the file's end is one bad character.
      if (decoded.length == 0) decoded = {kReplacementCharacter, held.size()};
      const bool invalid = IsInvalidUtf8(decoded, held);
      start_ += decoded.length;
      const bool atStart = atStart_;
      atStart_ = false;
      const bool afterCarriageReturn = afterCarriageReturn_;
      afterCarriageReturn_ = decoded.character == kCarriageReturn;
      if (invalid) {
        Give(into, given, kReplacementByte);
      } else if (decoded.character == kByteOrderMark && atStart) {
        continue;
      } else if (decoded.character == kCarriageReturn || decoded.character == kLineFeed) {
        if (decoded.character == kLineFeed && afterCarriageReturn) continue;
        into[given++] = kCarriageReturn;
        column_ = 0;
      } else if (decoded.character == kTab) {
        blanksToGive_ = kTabStop - column_ % kTabStop;
        column_ += blanksToGive_;
      } else {
        Give(into, given, DosByte(decoded.character));
      }
    }
    return {given, 0};
  }

 private:
  std::string_view Held() const {
    return {reinterpret_cast<const char*>(chunk_.data()) + start_, end_ - start_};
  }

  void Give(std::span<uint8_t> into, std::size_t& given, uint8_t byte) {
    into[given++] = byte;
    ++column_;
  }

  // Reads on from the file behind the bytes still held (the start of a
  // character broken off by the last read).
  Result Take() {
    std::memmove(chunk_.data(), chunk_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    if (!decided_) return TakeTheStart();
    if (pendingError_ != 0) return {0, std::exchange(pendingError_, 0)};
    const Result result = file_->Read(std::span<uint8_t>(chunk_).subspan(end_));
    if (result.dosError != 0) return result;
    end_ += result.count;
    fileEnded_ = result.count == 0;
    return result;
  }

  // Auto mode decides on the same start of the file however it arrives: a
  // pipe may give a few bytes first and the rest later, so it reads until
  // the decision's share is held or the file ends. A failure after some of
  // it is reported once those bytes are given.
  Result TakeTheStart() {
    decided_ = true;
    Result result;
    while (end_ < chunk_.size()) {
      result = file_->Read(std::span<uint8_t>(chunk_).subspan(end_));
      if (result.dosError != 0 || result.count == 0) break;
      end_ += result.count;
    }
    convert_ = LooksLikeUtf8Text(Held());
    fileEnded_ = result.dosError == 0 && result.count == 0;
    if (result.dosError != 0 && end_ == 0) return result;
    pendingError_ = result.dosError;
    return {end_, 0};
  }

  std::unique_ptr<ByteSource> file_;
  std::vector<uint8_t> chunk_;
  std::size_t start_ = 0;  // bytes [start_, end_) of chunk_ are not yet turned into the DOS form
  std::size_t end_ = 0;
  bool fileEnded_ = false;  // the last read gave nothing
  int pendingError_ = 0;    // a failed read, reported once the bytes before it are given
  bool decided_;
  bool convert_;
  bool atStart_ = true;
  bool afterCarriageReturn_ = false;
  int column_ = 0;  // in the line, for the tab stops
  int blanksToGive_ = 0;
};

}  // namespace

std::optional<TextMode> ParseTextMode(std::string_view value) {
  if (value.empty() || value == "dos") return TextMode::kDos;
  if (value == "utf-8") return TextMode::kUtf8;
  if (value == "auto") return TextMode::kAuto;
  return std::nullopt;
}

bool LooksLikeUtf8Text(std::string_view bytes) {
  Utf8TextJudge judge;
  judge.Take(bytes);
  return judge.LooksLikeUtf8Text();
}

void Utf8TextJudge::Take(std::string_view piece) {
  lineFeed_ |= piece.find('\n') != std::string_view::npos;
  carriageReturn_ |= piece.find('\r') != std::string_view::npos;
  // A NUL byte is no text's: the file is binary, whatever else it holds.
  invalid_ |= piece.find('\0') != std::string_view::npos;
  if (invalid_) return;
  // The piece is judged where it lies unless the last one broke a character
  // off: a read's bytes are then not copied, nor memory asked for.
  std::string joined;
  std::string_view rest = piece;
  if (!brokenOff_.empty()) {
    joined = brokenOff_ + std::string(piece);
    rest = joined;
  }
  while (!rest.empty()) {
    const Utf8Character decoded = DecodeUtf8(rest);
    if (decoded.length == 0) break;  // broken off by the end of the piece
    if (IsInvalidUtf8(decoded, rest)) {
      invalid_ = true;
      return;
    }
    multiByte_ |= decoded.length > 1;
    rest.remove_prefix(decoded.length);
  }
  if (!rest.empty() || !brokenOff_.empty()) brokenOff_ = rest;
}

std::unique_ptr<ByteSource> TextSource(std::unique_ptr<ByteSource> file, TextMode mode) {
  if (mode == TextMode::kDos || !file) return file;
  return std::make_unique<DosTextSource>(std::move(file), mode);
}

FileOpener TextOpener(FileOpener open, TextMode mode) {
  if (mode == TextMode::kDos) return open;
  return [open = std::move(open), mode](const std::string& name, int& dosError) {
    return TextSource(open(name, dosError), mode);
  };
}

}  // namespace platform
