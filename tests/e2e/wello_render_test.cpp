// wello-render as a user runs it: pictures, text screen and exit status.

#include <png.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/ink.h"
#include "platform/palette.h"
#include "platform/picture/sharp_scale.h"
#include "tests/support/child_process.h"
#include "tests/support/gif_frames.h"
#include "tests/support/viewer_harness.h"

namespace {

namespace fs = std::filesystem;

int RunRender(const std::string& arguments) {
  const std::string command = std::string(WELLO_RENDER) + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct PalettePng {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;
  int bitDepth = 0;  // of a palette picture
  std::vector<platform::Rgb> palette;
  std::vector<uint8_t> rgb;  // of an RGB picture, in place of indices and palette
};

PalettePng ReadPng(const std::string& path) {
  PalettePng result;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return result;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::vector<png_byte>> lines;  // made before libpng can jump out
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return PalettePng{};
  }
  png_init_io(png, file.get());
  // The file's bit depth, then 4-bit indices read one a byte, as 8-bit ones are.
  png_read_info(png, info);
  const int depth = png_get_bit_depth(png, info);
  png_set_packing(png);
  png_read_update_info(png, info);
  lines.assign(png_get_image_height(png, info), std::vector<png_byte>(png_get_rowbytes(png, info)));
  for (auto& line : lines) rows.push_back(line.data());
  png_read_image(png, rows.data());
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && (depth == 8 || depth == 4)) {
    result.bitDepth = depth;
    result.width = static_cast<int>(png_get_image_width(png, info));
    result.height = static_cast<int>(png_get_image_height(png, info));
    for (int y = 0; y < result.height; ++y) result.indices.insert(result.indices.end(), rows[y], rows[y] + result.width);
    png_colorp colours;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i) result.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  } else if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
    result.width = static_cast<int>(png_get_image_width(png, info));
    result.height = static_cast<int>(png_get_image_height(png, info));
    for (int y = 0; y < result.height; ++y) result.rgb.insert(result.rgb.end(), rows[y], rows[y] + 3 * result.width);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RenderTool, WritesEachPageAsTheViewerShowsItInThePcPalette) {
  const std::string out = wello_test::FreshTemporaryFolder() + "/pages";
  EXPECT_EQ(RunRender(std::string("--keys x@30 ") + wello_test::Sample() + " " + out), 0);

  const auto run = wello_test::RunViewer(wello_test::Sample(), {.keys = "x@30"});
  ASSERT_EQ(run.pages.size(), 2u);
  for (std::size_t i = 0; i < run.pages.size(); ++i) {
    const PalettePng png = ReadPng(out + "/page-00" + std::to_string(i + 1) + ".png");
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 350);
    EXPECT_EQ(png.indices, run.pages[i]) << "page " << i + 1;
    // Every index of the page fits in 4 bits: the 16 PC colours.
    EXPECT_EQ(png.bitDepth, 4);
    ASSERT_EQ(png.palette.size(), 16u);
    EXPECT_TRUE(std::equal(png.palette.begin(), png.palette.end(), platform::PcPalette().begin()));
  }
  EXPECT_FALSE(fs::exists(out + "/page-003.png"));
  EXPECT_FALSE(fs::exists(out + "/final.png")) << "the program ended in text mode";
  EXPECT_EQ(ReadText(out + "/screen.txt"), std::string(25, '\n'));
}

// The ink changes the colour light green shows, in the pages' palette, in
// the animation's and in a picture in RGB; never an index.
TEST(RenderTool, AnInkChangesTheColourOfLightGreenAndNoIndex) {
  const std::string folder = wello_test::FreshTemporaryFolder();
  const auto render = [&](const std::string& name, const std::string& options) {
    const std::string out = folder + "/" + name;
    return RunRender(options + " --keys x@30 --animate " + out + ".gif " + wello_test::Sample() + " " + out) == 0 &&
           RunRender(options + " --aspect 4:3 " + wello_test::Sample() + " " + out + "-43") == 0;
  };
  ASSERT_TRUE(render("default", ""));
  const wello_test::Decoded defaultFrames = wello_test::DecodeWhole(folder + "/default.gif");
  ASSERT_FALSE(defaultFrames.frames.empty());
  struct Row {
    const char* name;
    platform::Ink ink;
  };
  for (const Row row : {Row{"green", platform::Ink::kGreen}, Row{"amber", platform::Ink::kAmber},
                        Row{"white", platform::Ink::kWhite}}) {
    ASSERT_TRUE(render(row.name, std::string("--ink ") + row.name)) << row.name;
    const platform::Palette palette = platform::PaletteWithInk(row.ink);
    for (const char* page : {"/page-001.png", "/page-002.png"}) {
      const PalettePng png = ReadPng(folder + "/" + row.name + page);
      EXPECT_EQ(png.indices, ReadPng(folder + "/default" + page).indices) << row.name << page;
      ASSERT_EQ(png.palette.size(), 16u) << row.name;
      EXPECT_TRUE(std::equal(png.palette.begin(), png.palette.end(), palette.begin())) << row.name << page;
    }
    // The animation read back in the ink's palette: the default's frames.
    const wello_test::Decoded frames = wello_test::DecodeWhole(folder + "/" + row.name + ".gif", palette);
    ASSERT_EQ(frames.frames.size(), defaultFrames.frames.size()) << row.name;
    for (std::size_t i = 0; i < frames.frames.size(); ++i) {
      EXPECT_EQ(frames.frames[i].picture, defaultFrames.frames[i].picture) << row.name << " frame " << i;
      EXPECT_EQ(frames.frames[i].hundredths, defaultFrames.frames[i].hundredths) << row.name << " frame " << i;
    }
    // In RGB the pure pixels of the ink are its colour; none is green
    // unless the ink is.
    const PalettePng rgb = ReadPng(folder + "/" + row.name + "-43/page-001.png");
    ASSERT_FALSE(rgb.rgb.empty()) << row.name;
    const platform::Rgb ink = platform::InkColour(row.ink);
    bool inkShown = false, greenShown = false;
    for (std::size_t i = 0; i < rgb.rgb.size(); i += 3) {
      const platform::Rgb pixel{rgb.rgb[i], rgb.rgb[i + 1], rgb.rgb[i + 2]};
      inkShown |= pixel == ink;
      greenShown |= pixel == platform::PcPalette()[platform::kLightGreen];
    }
    EXPECT_TRUE(inkShown) << row.name;
    EXPECT_EQ(greenShown, row.ink == platform::Ink::kGreen) << row.name;
  }
}

TEST(RenderTool, PaletteHoldsThePcColoursAndTheVgaDefaults) {
  const auto& palette = platform::PcPalette();
  EXPECT_EQ(palette[10], (platform::Rgb{0x55, 0xFF, 0x55}));
  EXPECT_EQ(palette[6], (platform::Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(palette[31], (platform::Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(palette[32], (platform::Rgb{0x00, 0x00, 0xFF}));
  EXPECT_EQ(palette[40], (platform::Rgb{0xFF, 0x00, 0x00}));
  EXPECT_EQ(palette[247], (platform::Rgb{0x2D, 0x31, 0x41}));
  EXPECT_EQ(palette[248], (platform::Rgb{0, 0, 0}));
}

TEST(RenderTool, UsageScreenGoesToScreenText) {
  const std::string out = wello_test::FreshTemporaryFolder();
  EXPECT_EQ(RunRender("'' " + out), 1);
  const std::string screen = ReadText(out + "/screen.txt");
  EXPECT_NE(screen.find("\nWELLO, der etwas andere Text-Viewer !!       (c) WELLO\n\n\n    Syntax:\n\n"
                        "         WELLO Filename.ext\n"),
            std::string::npos)
      << screen;
  EXPECT_TRUE(fs::is_empty(out) == false && !fs::exists(out + "/page-001.png"));
}

TEST(RenderTool, BreakLeavesTheFinalPicture) {
  const std::string file = wello_test::WriteFixture("\x01\x02\x03 box \xc9\xcd\xbb");
  const std::string out = wello_test::FreshTemporaryFolder();
  EXPECT_EQ(RunRender("--keys Break " + file + " " + out), 255);
  const PalettePng final = ReadPng(out + "/final.png");
  ASSERT_EQ(final.indices.size(), 640u * 350u);
  EXPECT_GT(std::count(final.indices.begin(), final.indices.end(), 7), 0) << "^C in the text colour";
  EXPECT_TRUE(fs::exists(out + "/page-001.png"));
  EXPECT_EQ(ReadText(out + "/screen.txt"), std::string(25, '\n')) << "the text screen was never written";
}

// KEY@Tms counts the old machine's time whatever the pace's factor, so the
// key ends the page at the same character at any pace.
TEST(RenderTool, AKeyByTheMachinesTimeCutsThePageAtTheSamePlaceAtAnyPace) {
  const std::string folder = wello_test::FreshTemporaryFolder();
  ASSERT_EQ(RunRender(wello_test::Sample() + " " + folder + "/whole"), 0);
  const std::string whole = ReadText(folder + "/whole/page-001.png");
  std::string atPeriodPace;
  for (const char* pace : {"period", "4", "0.25", "100"}) {
    const std::string out = folder + "/pace-" + pace;
    ASSERT_EQ(RunRender(std::string("--pace ") + pace + " --keys x@1500ms " + wello_test::Sample() + " " + out), 0) << pace;
    const std::string cut = ReadText(out + "/page-001.png");
    EXPECT_NE(cut, whole) << "--pace " << pace << ": the page is not cut short";
    if (atPeriodPace.empty()) atPeriodPace = cut;
    EXPECT_EQ(cut, atPeriodPace) << "--pace " << pace << " cuts the page elsewhere than the period pace";
  }
}

TEST(RenderTool, BadKeyListOrCommandLineRunsNothing) {
  const std::string out = wello_test::FreshTemporaryFolder() + "/never";
  EXPECT_EQ(RunRender(std::string("--keys Foo ") + wello_test::Sample() + " " + out), 2);
  EXPECT_EQ(RunRender(wello_test::Sample()), 2);
  EXPECT_EQ(RunRender(""), 2);
  EXPECT_FALSE(fs::exists(out));
}

TEST(RenderTool, FailedReadReportsOnStandardOutput) {
  const std::string out = wello_test::FreshTemporaryFolder();
  const std::string command = std::string(WELLO_RENDER) + " /proc/self/mem " + out + " 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  char line[128] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, pipe));
  const int status = ::pclose(pipe);
  EXPECT_STREQ(line, "Runtime error 161 at 0000:0000.\n");
  EXPECT_EQ(WEXITSTATUS(status), 161);
  EXPECT_TRUE(fs::exists(out + "/final.png"));
}

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// One thread or several: the same files, and each page the viewer's picture.
TEST(RenderTool, EncoderThreadsWriteTheSamePicturesUnderTheSameNames) {
  std::string text;
  for (int line = 0; line < 23 * 40; ++line) text += "line " + std::to_string(line) + std::string(line % 70, '#') + "\r\n";
  const std::string file = wello_test::WriteFixture(text);
  const auto run = wello_test::RunViewer(file);
  ASSERT_GT(run.pages.size(), 30u);
  std::vector<std::string> names;
  for (const char* jobs : {"1", "5"}) {
    const std::string out = wello_test::FreshTemporaryFolder() + "/jobs-" + jobs;
    ASSERT_EQ(RunRender(std::string("--jobs ") + jobs + " " + file + " " + out), 0);
    if (names.empty()) names = FileNames(out);
    EXPECT_EQ(FileNames(out), names) << jobs << " jobs";
    for (std::size_t i = 0; i < run.pages.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/page-%03zu.png", i + 1);
      EXPECT_EQ(ReadPng(out + name).indices, run.pages[i]) << jobs << " jobs, " << name;
    }
  }
  EXPECT_EQ(names.size(), run.pages.size() + 1) << "the pages and screen.txt";
}

TEST(RenderTool, HelpAndVersionGoToStandardOutput) {
  const auto help = wello_test::RunChild({WELLO_RENDER, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: wello-render [OPTION...] FILE OUTDIR\n", 0), 0u) << help.out;
  for (const char* option : {"--keys LIST", "--jobs N", "--aspect 4:3", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");
  const auto version = wello_test::RunChild({WELLO_RENDER, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("wello-render [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
  const auto wrong = wello_test::RunChild({WELLO_RENDER, "--jobs", "0", wello_test::Sample(), "/nonexistent/out"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err.rfind("wello-render: --jobs needs a number", 0), 0u) << wrong.err;
}

// The window's shape: 640 x 480 in RGB, each picture line sharp-scaled.
TEST(RenderTool, AspectFourToThreeWritesTheWindowShape) {
  const std::string out = wello_test::FreshTemporaryFolder();
  ASSERT_EQ(RunRender(std::string("--aspect 4:3 ") + wello_test::Sample() + " " + out), 0);
  const PalettePng png = ReadPng(out + "/page-001.png");
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  const auto run = wello_test::RunViewer(wello_test::Sample());
  ASSERT_EQ(run.pages.size(), 1u);
  const std::vector<uint8_t> expected = platform::ScalePictureToRgba(
      {run.pages[0].data(), 640, 350}, platform::PcPalette(), platform::ScaleFilter::kSharp, 640, 480);
  ASSERT_EQ(png.rgb.size(), 640u * 480u * 3u);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < 640u * 480u; ++i) {
    differing += !std::equal(&png.rgb[i * 3], &png.rgb[i * 3] + 3, &expected[i * 4]);
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_TRUE(std::find(png.rgb.begin(), png.rgb.end(), 0x55) != png.rgb.end()) << "light green drawn";
  const auto bad = wello_test::RunChild({WELLO_RENDER, "--aspect", "16:9", wello_test::Sample(), out});
  EXPECT_EQ(bad.status, 2);
}

}  // namespace

// --text utf-8: the pages that the DOS file of the same text gives; a bad
// mode runs nothing.
TEST(RenderTool, TextUtf8WritesThePagesOfTheDosFileOfTheSameText) {
  const std::string utf8 = wello_test::WriteFixture("Grüße\n╔═╗\tx\n");
  const auto dos = wello_test::RunViewer(wello_test::WriteFixture("Gr\x81\xE1" "e\r\xC9\xCD\xBB     x\r"));
  for (const char* mode : {"utf-8", "auto"}) {
    const std::string out = wello_test::FreshTemporaryFolder();
    ASSERT_EQ(RunRender(std::string("--text ") + mode + " " + utf8 + " " + out), 0) << mode;
    ASSERT_EQ(dos.pages.size(), 1u);
    EXPECT_EQ(ReadPng(out + "/page-001.png").indices, dos.pages[0]) << mode;
  }
  // A pipe that gives a few ASCII bytes first and the UTF-8 text after a
  // pause is decided on the same start as the file.
  const auto slowDos = wello_test::RunViewer(wello_test::WriteFixture("abcGr\x81\xE1" "e\r\xC9\xCD\xBB     x\r"));
  const std::string slowOut = wello_test::FreshTemporaryFolder();
  const std::string slowPipe = "(printf abc; sleep 0.5; cat " + utf8 + ") | " + WELLO_RENDER + " --text auto /dev/stdin " +
                               slowOut + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(slowPipe.c_str()), 0);
  ASSERT_EQ(slowDos.pages.size(), 1u);
  EXPECT_EQ(ReadPng(slowOut + "/page-001.png").indices, slowDos.pages[0]) << "auto, from a slow pipe";
  const auto wrong = wello_test::RunChild({WELLO_RENDER, "--text", "latin-1", utf8, "/nonexistent/out"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err.rfind("wello-render: --text can be dos, utf-8 or auto\n", 0), 0u) << wrong.err;
}

// --overscan: an 80-character line shows all 80 glyphs, and row 23's lowest
// line shows too; the picture within is the one without overscan, which
// stays 640 x 350.
TEST(RenderTool, OverscanShowsTheWholeGrid) {
  std::string text(80, 'X');  // a full row; the next one starts by itself
  for (int row = 2; row <= 22; ++row) text += "row\r\n";
  text += "\xDB\xDB\xDB\xDB";  // full blocks in row 23 reach its lowest line
  const std::string file = wello_test::WriteFixture(text);
  const std::string plainOut = wello_test::FreshTemporaryFolder();
  const std::string overscanOut = wello_test::FreshTemporaryFolder();
  ASSERT_EQ(RunRender(file + " " + plainOut), 0);
  ASSERT_EQ(RunRender("--overscan " + file + " " + overscanOut), 0);
  const PalettePng plain = ReadPng(plainOut + "/page-001.png");
  const PalettePng whole = ReadPng(overscanOut + "/page-001.png");
  ASSERT_EQ(plain.width, 640);
  ASSERT_EQ(plain.height, 350);
  ASSERT_EQ(whole.width, 656);
  ASSERT_EQ(whole.height, 351);
  const auto lit = [&](int x, int y) { return whole.indices[std::size_t(y) * 656 + x] != 0; };
  // Column c's cell starts at x = (c + 1) * 8; row 1's cells at y = 28.
  for (int column = 79; column <= 80; ++column) {
    bool glyph = false;
    for (int x = (column + 1) * 8; x < (column + 2) * 8; ++x) {
      for (int y = 28; y < 42; ++y) glyph = glyph || lit(x, y);
    }
    EXPECT_TRUE(glyph) << "column " << column;
  }
  bool lowestLine = false;
  for (int x = 0; x < 656; ++x) lowestLine = lowestLine || lit(x, 350);
  EXPECT_TRUE(lowestLine);
  for (int y = 0; y < 350; ++y) {
    ASSERT_TRUE(std::equal(&plain.indices[std::size_t(y) * 640], &plain.indices[std::size_t(y) * 640] + 640,
                           &whole.indices[std::size_t(y) * 656]))
        << "line " << y;
  }
}

// A file shown less fully than an option not given would show it: one line
// on standard error names the option; none where it is given, none for a
// DOS file that fits the picture.
TEST(RenderTool, SaysWhichOptionWouldShowTheFileBetter) {
  const std::string folder = wello_test::FreshTemporaryFolder();
  const std::string today = wello_test::WriteFixture("Gr\xC3\xBC\xC3\x9F" "e\nzweite Zeile\n", "today.txt");
  const std::string wide = wello_test::WriteFixture(std::string(80, '\xCD') + "\r\n", "wide.txt");
  // The line ends with the command that shows the file better: this one
  // with the option added.
  const auto textLine = [&folder](const std::string& quoted, const std::string& word) {
    return "wello-render: \"" + quoted + "\" looks like UTF-8 text; to show it as such: " + WELLO_RENDER +
           " --text auto " + word + " " + folder + "\n";
  };
  const std::string wideLine = "wello-render: \"" + wide +
                               "\" has characters in columns 79 and 80, beyond the picture; to show them: " +
                               WELLO_RENDER + " --overscan " + wide + " " + folder + "\n";
  // A name whose C1 controls would set a terminal's title is shown escaped,
  // and offered to the shell in its $'...' form.
  const std::string titleSetter = wello_test::WriteFixture("Gr\xC3\xBC\xC3\x9F" "e\n", "\x9D" "0;pwned\x9C.txt");
  const std::string titleSetterFolder = titleSetter.substr(0, titleSetter.rfind('/'));
  const std::string titleSetterLine = textLine(titleSetterFolder + "/\\x9d0;pwned\\x9c.txt",
                                               "$'" + titleSetterFolder + "/\\x9d0;pwned\\x9c.txt'");
  // One UTF-8 character among NUL bytes is no text.
  const std::string zeros(500, '\0');
  const std::string binary = wello_test::WriteFixture(zeros + "\xC3\xA4" + zeros, "binary.bin");
  struct Row {
    std::vector<std::string> options;
    std::string file;
    std::string err;
  };
  const Row rows[] = {
      {{}, today, textLine(today, today)},
      {{"--text", "auto"}, today, ""},
      {{"--text", "dos"}, today, ""},
      {{}, wello_test::Sample(), ""},
      {{}, wide, wideLine},
      {{"--overscan"}, wide, ""},
      {{}, titleSetter, titleSetterLine},
      {{}, binary, ""},
  };
  for (const Row& row : rows) {
    std::vector<std::string> arguments{WELLO_RENDER};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    arguments.insert(arguments.end(), {row.file, folder});
    const auto run = wello_test::RunChild(arguments);
    EXPECT_EQ(run.status, 0) << run.Describe();
    EXPECT_EQ(run.err, row.err) << row.file << (row.options.empty() ? "" : " with " + row.options[0]);
  }
}
