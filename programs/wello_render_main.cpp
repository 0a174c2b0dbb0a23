// wello-render: runs the viewer headless and writes what the screen shows.
//   wello-render [OPTION...] FILE OUTDIR      (wello-render --help lists them)
// Each key read writes the picture to OUTDIR/page-NNN.png; an end in the
// graphics mode writes OUTDIR/final.png; the text screen's last content goes
// to OUTDIR/screen.txt. The viewer runs on this thread, and the pages are
// drawn and encoded on others (see programs/page_drawers.h), or with one
// thread or an animation, drawn here and encoded on encoder threads. The
// exit status is the viewer's.

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "encoders/animation_recorder.h"
#include "encoders/file_identity.h"
#include "encoders/file_sink.h"
#include "encoders/gif_animation.h"
#include "encoders/output_file.h"
#include "encoders/output_folder.h"
#include "encoders/page_writer.h"
#include "encoders/temporary_files.h"
#include "platform/command_line.h"
#include "platform/emulated/machine.h"
#include "platform/emulated/machine_adapter.h"
#include "platform/emulated/screen_text.h"
#include "platform/host/end_hints.h"
#include "platform/host/posix_file.h"
#include "platform/host/quoted_text.h"
#include "platform/host/setting_hints.h"
#include "platform/host/settings.h"
#include "platform/memory/scripted_host.h"
#include "platform/picture/shown_picture.h"
#include "platform/program.h"
#include "programs/page_drawers.h"
#include "programs/page_scan.h"
#include "programs/progress_line.h"
#include "programs/render_options.h"
#include "viewer/usage.h"
#include "viewer/wello.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kWriteError = 3;

int Usage(const std::string& message) {
  std::fprintf(stderr, "wello-render: %s\nusage: wello-render [OPTION...] FILE OUTDIR (--help lists the options)\n",
               message.c_str());
  return kUsageError;
}

bool SameFile(const std::string& one, const std::string& other) {
  const std::optional<encoders::FileIdentity> first = encoders::IdentityOfPath(one);
  return first && first == encoders::IdentityOfPath(other);
}

constexpr const char* kOwnFiles = "one of OUTDIR's own files (page-NNN.png, final.png, screen.txt), which the run "
                                  "replaces or removes";

}  // namespace

int main(int argc, char** argv) {
  // A reader of the report that has gone away must not change the status.
  std::signal(SIGPIPE, SIG_IGN);
  wello_render::RenderOptions options;
  std::string error;
  if (!wello_render::ParseRenderOptions(argc, argv, options, error)) return Usage(error);
  if (options.help) {
    std::fputs(wello_render::RenderUsage().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kWriteError;
  }
  if (options.version) {
    std::printf("wello-render %s\n", PROGRAM_VERSION);
    return std::fflush(stdout) == 0 ? 0 : kWriteError;
  }
  std::optional<platform::KeyScript> script = platform::ParseKeyScript(options.keys, error);
  if (!script) return Usage(error);
  // Before the encoder threads, which inherit the signals blocked.
  encoders::RemoveTemporariesOnSignal();
  encoders::OutputFolder folder;
  if (!folder.Open(options.outDir, error)) {
    std::fprintf(stderr, "wello-render: %s\n", error.c_str());
    return kWriteError;
  }

  // The settings that wello takes from the environment come from the
  // options. The pace is the old machine's for an animation and for keys
  // typed by its time; without them the pages come as fast as they can be
  // drawn.
  platform::Settings settings;
  const bool timed = !options.animate.empty() || !script->clocked.empty();
  settings.pace = options.pace.value_or(timed ? platform::kPeriodPace : platform::kInstantPace);
  settings.overscan = options.overscan;
  settings.overscanChosen = options.overscan;
  settings.text = options.text.value_or(platform::TextMode::kDos);
  settings.textChosen = options.text.has_value();
  settings.ink = options.ink;
  if (!script->clocked.empty() && platform::IsInstant(settings.pace)) {
    return Usage("KEY@Tms keys need the machine's time, which the instant pace does not have");
  }
  encoders::PageShape shape{platform::kScreenWidth, platform::kScreenHeight};
  if (options.overscan) shape = {platform::kOverscanWidth, platform::kOverscanHeight};
  // 4:3 for the 640 x 350 picture; the pixels beyond it keep that shape.
  if (options.aspect43) shape.scaledWidth = shape.width, shape.scaledHeight = (shape.height * 480 + 175) / 350;
  // The name the viewer opens: the command tail's first word.
  const std::string viewed(platform::FirstWord(options.file));
  if (folder.Holds(viewed)) return Usage("FILE " + platform::QuotedName(viewed) + " is " + kOwnFiles);

  platform::Machine machine;
  platform::ScriptedHost host(std::move(*script));
  machine.host = &host;
  machine.commandTail = options.file;
  platform::OpenFailure openFailure;
  int pages = 0;  // one for each key read
  // Each page is shown in no time, so the file is read ahead of the viewer
  // but for the moment a page is shown (see PosixFileReadAhead).
  machine.openFile = platform::NotingOpenFailure(platform::PosixFileReadAhead(pages), openFailure);
  platform::ApplySettings(settings, machine);

  // The animation in the pages' shape: the whole grid with overscan, its
  // lines repeated for 4:3, in the machine's colours.
  encoders::GifAnimation gif;
  std::optional<encoders::AnimationRecorder> recorder;
  if (!options.animate.empty()) {
    const int shownHeight = shape.scaledHeight > 0 ? shape.scaledHeight : shape.height;
    if (folder.Holds(options.animate)) return Usage("--animate " + options.animate + " is " + kOwnFiles);
    if (SameFile(options.animate, viewed)) return Usage("--animate " + options.animate + " is the file viewed");
    encoders::OutputFile file;
    const encoders::OutputFile::Opened opened = file.Open(options.animate, error);
    if (opened == encoders::OutputFile::Opened::kRefused) return Usage("--animate " + error);
    if (opened == encoders::OutputFile::Opened::kFailed ||
        !gif.Open(std::make_unique<encoders::FileSink>(std::move(file)), shape.width, shape.height, shownHeight, machine.dac, error)) {
      std::fprintf(stderr, "wello-render: %s\n", error.c_str());
      return kWriteError;
    }
    const std::chrono::duration<double> hold(options.holdSeconds.value_or(1));
    recorder.emplace(gif, std::chrono::duration_cast<std::chrono::nanoseconds>(hold), options.overscan);
  }

  // The picture as the pages are written: with overscan, the whole grid.
  const auto picture = [](const platform::Machine& state, std::vector<uint8_t>& grid) -> std::span<const uint8_t> {
    const platform::IndexPicture shown = platform::MachineGrid(state, state.overscan, grid);
    return {shown.indices, std::size_t(shown.width) * shown.height};
  };
  std::vector<uint8_t> wholeGrid;
  // Without an animation, which watches the drawing as it goes, the viewer
  // runs ahead without drawing and the pages are drawn on threads of their
  // own from the characters it plotted on them; with one thread, the viewer
  // draws each page itself.
  const int drawingThreads = options.jobs > 0 ? options.jobs : wello_render::DefaultDrawers();
  const bool drawnApart = !recorder && drawingThreads > 1;
  // Drawing threads encode their own pages; the writer's threads encode
  // what the viewer draws itself.
  const int encoderThreads = drawnApart ? 1 : options.jobs > 0 ? options.jobs : encoders::DefaultJobs();
  encoders::PageWriter writer(folder, shape, machine.dac, encoderThreads);
  wello_render::ProgressLine progress;
  wello_render::PlottedCharacters plots;  // since the picture was last cleared
  std::optional<wello_render::PageDrawers> drawers;
  if (drawnApart) {
    drawers.emplace(drawingThreads, options.overscan, picture, writer);
    wello_render::KeepPlotsIn(&plots);
    host.onKeyRead = [&](const platform::Machine&) {
      if (writer.Failed()) platform::EndProgram(kWriteError);
      drawers->Draw(++pages, plots);
      if (writer.Failed()) platform::EndProgram(kWriteError);
      progress.PageDone(pages);
    };
    host.onVideoModeSet = [&](const platform::Machine&) { plots.clear(); };
  } else {
    host.onKeyRead = [&](const platform::Machine& state) {
      if (writer.Failed()) platform::EndProgram(kWriteError);
      writer.Write(encoders::PageFileName(++pages), picture(state, wholeGrid));
      if (writer.Failed()) platform::EndProgram(kWriteError);
      if (recorder) recorder->KeyRead(state);
      progress.PageDone(pages);
    };
  }
  if (recorder) {
    host.onPoll = [&](const platform::Machine& state) {
      recorder->Watch(state);
      if (recorder->Failed()) platform::EndProgram(kWriteError);
    };
    host.onVideoModeSet = [&](const platform::Machine& state) { recorder->ModeSet(state); };
    host.onProgramEnded = [&](const platform::Machine& state) { recorder->Ended(state); };
  }

  const int status = platform::RunProgram(machine, drawnApart ? wello_render::ScanWelloPages : WelloProgram);
  if (drawers) {
    drawers->Finish();
    wello_render::KeepPlotsIn(nullptr);
    if (drawers->DrewBeyondRightEdge()) machine.shownLess.beyondRightEdge = true;
  }
  // Away before the report, which may go to the same terminal.
  progress.Clear();
  std::fwrite(host.errorReport.data(), 1, host.errorReport.size(), stdout);
  std::fflush(stdout);
  if (machine.videoMode == platform::kGraphicsMode && drawnApart) {
    const auto last = std::make_unique<platform::Machine>();
    wello_render::DrawLastPicture(machine, plots, *last);
    if (last->shownLess.beyondRightEdge) machine.shownLess.beyondRightEdge = true;
    writer.Write("final.png", picture(*last, wholeGrid));
  } else if (machine.videoMode == platform::kGraphicsMode) {
    writer.Write("final.png", picture(machine, wholeGrid));
  }
  bool written = writer.Finish();
  std::string writeError = writer.Error();
  if (written) {
    const std::string text = platform::ScreenText(machine);
    written = folder.Write("screen.txt", {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, writeError);
  }
  folder.RemoveEarlierFiles();
  if (!written) {
    std::fprintf(stderr, "wello-render: %s\n", writeError.c_str());
    return kWriteError;
  }
  if (recorder && recorder->Failed()) {
    std::fprintf(stderr, "wello-render: %s\n", recorder->Error().c_str());
    return kWriteError;
  }
  if (recorder && recorder->Frames() == 0) {
    std::fprintf(stderr, "wello-render: %s is not written: no page was shown\n", options.animate.c_str());
  } else if (recorder && !gif.Close(error)) {
    std::fprintf(stderr, "wello-render: %s\n", error.c_str());
    return kWriteError;
  }
  if (status == kUsageStatus) platform::ReportOpenFailure("wello-render", openFailure);
  // The hints' command is this one with the option added first.
  const auto command = [argc, argv](std::string_view option) {
    std::string line = platform::ShellWord(argc > 0 ? argv[0] : "wello-render") + " " + std::string(option);
    for (int i = 1; i < argc; ++i) line += " " + platform::ShellWord(argv[i]);
    return line;
  };
  platform::NoteSettingHints(machine, {"wello-render", "--text auto", "--overscan", command});
  platform::WriteEndHints();
  return status;
}
