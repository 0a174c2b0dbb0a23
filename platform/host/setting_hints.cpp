#include "platform/host/setting_hints.h"

#include <algorithm>
#include <utility>

#include "platform/command_line.h"
#include "platform/host/end_hints.h"
#include "platform/host/quoted_text.h"
#include "platform/host/text_filter.h"
#include "platform/pace.h"
#include "platform/text_file.h"

namespace platform {
namespace {

// Hands the file's bytes on as they are read, judging the first
// kTextDecisionSize of them on the way.
class Utf8TextWatch final : public ByteSource {
 public:
  Utf8TextWatch(std::unique_ptr<ByteSource> file, ShownLess& shownLess)
      : file_(std::move(file)), shownLess_(shownLess) {}

  Result Read(std::span<uint8_t> into) override {
    const Result result = file_->Read(into);
    if (judged_ < kTextDecisionSize && result.count > 0) {
      const std::size_t count = std::min(result.count, kTextDecisionSize - judged_);
      judge_.Take({reinterpret_cast<const char*>(into.data()), count});
      judged_ += count;
      shownLess_.utf8Text = judge_.LooksLikeUtf8Text();
    }
    return result;
  }

 private:
  std::unique_ptr<ByteSource> file_;
  ShownLess& shownLess_;
  Utf8TextJudge judge_;
  std::size_t judged_ = 0;
};

// The text is watched only where WELLO_TEXT was not given.
bool TextHintApplies(const ShownLess& shownLess) { return shownLess.utf8Text; }
bool OverscanHintApplies(const ShownLess& shownLess) {
  return shownLess.watchRightEdge && shownLess.beyondRightEdge;
}

}  // namespace

FileOpener WatchedForUtf8Text(FileOpener open, ShownLess& shownLess) {
  return [open = std::move(open), &shownLess](const std::string& name, int& dosError) -> std::unique_ptr<ByteSource> {
    std::unique_ptr<ByteSource> file = open(name, dosError);
    if (!file) return file;
    shownLess.utf8Text = false;
    return std::make_unique<Utf8TextWatch>(std::move(file), shownLess);
  };
}

std::string TitleHint(const Machine& machine, std::string_view displayNote) {
  std::string notes;
  const auto add = [&notes](std::string_view note) {
    notes += notes.empty() ? " (" : "; ";
    notes += note;
  };
  if (TextHintApplies(machine.shownLess)) add("UTF-8? WELLO_TEXT=auto");
  if (OverscanHintApplies(machine.shownLess)) add("80 cols? WELLO_OVERSCAN=1");
  if (!displayNote.empty()) add(displayNote);
  return notes.empty() ? notes : notes + ")";
}

std::string RunTitle(const Machine& machine, std::string_view displayNote) {
  const std::string_view name = FirstWord(machine.commandTail);
  if (name.empty()) return "WELLO";
  const std::string pace = PaceLabel(machine.pace);
  return "WELLO - " + QuotedName(name) + (pace.empty() ? "" : " [pace " + pace + "]") +
         (machine.fileEndFound ? " [end]" : "") + TitleHint(machine, displayNote);
}

HintWords WelloHintWords(std::string_view invokedAs, const Machine& machine) {
  std::string program = ShellWord(invokedAs);
  std::string name = ShellWord(FirstWord(machine.commandTail));
  return {"wello", "WELLO_TEXT=auto", "WELLO_OVERSCAN=1",
          [program = std::move(program), name = std::move(name)](std::string_view setting) {
            return std::string(setting) + " " + program + " " + name;
          }};
}

void NoteSettingHints(const Machine& machine, const HintWords& words) {
  const std::string start = std::string(words.program) + ": " + QuotedName(FirstWord(machine.commandTail));
  if (TextHintApplies(machine.shownLess)) {
    NoteEndHint(start + " looks like UTF-8 text; to show it as such: " + words.command(words.utf8Text));
  }
  if (OverscanHintApplies(machine.shownLess)) {
    NoteEndHint(start + " has characters in columns 79 and 80, beyond the picture; to show them: " +
                words.command(words.overscan));
  }
}

}  // namespace platform
