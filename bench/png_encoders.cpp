// Time and bytes per page for the ways of deflating WELLO's pictures into a
// palette PNG: libpng with zlib at level 1 (its state made anew for every
// page, the baseline), and zlib with Z_RLE, libdeflate and ISA-L's igzip at
// level 1, each keeping its state from page to page (8 bits a pixel), and
// wello-render's own encoder, which writes the pages 4 bits a pixel through
// the page deflate. The pages are the viewer's own, drawn in memory from a
// file of prose and from each FILE. Every PNG is decoded again and must give
// the page's indices and the PC palette.
//   png_encoders [ROUNDS [FILE...]]   (9 rounds; generated prose, then each FILE)
//   png_encoders --eight-bit DIR FILE...   (writes the pages as 8-bit PNGs)

#include <libdeflate.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "encoders/png_chunks.h"
#include "encoders/png_encoder.h"
#include "platform/emulated/machine.h"
#include "platform/host/posix_file.h"
#include "platform/memory/scripted_host.h"
#include "platform/palette.h"
#include "platform/program.h"
#include "viewer/wello.h"

namespace {

using Page = std::vector<uint8_t>;
using Png = std::vector<uint8_t>;
constexpr int kWidth = platform::kScreenWidth;
constexpr int kHeight = platform::kScreenHeight;

// Every page the viewer shows for FILE, up to limit pages.
std::vector<Page> DrawPages(const std::string& file, std::size_t limit) {
  std::vector<Page> pages;
  platform::ScriptedHost host;
  platform::Machine machine;
  machine.host = &host;
  machine.commandTail = file;
  machine.openFile = platform::OpenPosixFile;
  host.onKeyRead = [&](const platform::Machine& state) {
    pages.emplace_back(state.pixels.begin(), state.pixels.end());
    if (pages.size() == limit) platform::EndProgram(0);
  };
  platform::RunProgram(machine, WelloProgram);
  return pages;
}

std::string ProseFile(int pages) {
  char name[] = "/tmp/wello-prose-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) std::exit(1);
  ::close(fd);
  std::ofstream out(name, std::ios::binary);
  const char* text = "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs!!";
  for (int line = 1; line <= pages * 23; ++line) {
    char row[96];
    std::snprintf(row, sizeof row, "%06d %.71s\r\n", line, text);
    out << row;
  }
  return name;
}

// libpng as wello-render used it before: level 1, no filter, a new write
// struct for every page.
void EncodeLibpng(const Page& page, Png& png) {
  png.clear();
  png_structp write = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(write);
  png_set_write_fn(
      write, &png,
      [](png_structp p, png_bytep data, png_size_t size) {
        auto* out = static_cast<Png*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + size);
      },
      nullptr);
  png_set_compression_level(write, Z_BEST_SPEED);
  png_set_filter(write, 0, PNG_FILTER_NONE);
  png_set_IHDR(write, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  const auto& colours = platform::PcPalette();
  for (int i = 0; i < 256; ++i) palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
  png_set_PLTE(write, info, palette, 256);
  std::vector<png_bytep> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) rows[y] = const_cast<png_bytep>(page.data() + y * kWidth);
  png_set_rows(write, info, rows.data());
  png_write_png(write, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&write, &info);
}

// zlib's deflate with the Z_RLE strategy into the same PNG chunks.
class ZlibRle {
 public:
  ZlibRle() { deflateInit2(&stream_, 1, Z_DEFLATED, 15, 8, Z_RLE); }
  ~ZlibRle() { deflateEnd(&stream_); }
  void operator()(const Page& page, Png& png) {
    encoders::ToScanlines(page, kWidth, kHeight, raw_);
    const std::size_t idatStart =
        encoders::BeginPng(kWidth, kHeight, encoders::PngColour::kPalette, platform::PcPalette(), png);
    const std::size_t at = png.size();
    deflateReset(&stream_);
    png.resize(at + deflateBound(&stream_, raw_.size()));
    stream_.next_in = raw_.data();
    stream_.avail_in = raw_.size();
    stream_.next_out = png.data() + at;
    stream_.avail_out = png.size() - at;
    deflate(&stream_, Z_FINISH);
    png.resize(at + stream_.total_out);
    encoders::EndPng(idatStart, png);
  }

 private:
  z_stream stream_{};
  std::vector<uint8_t> raw_;
};

class Libdeflate {
 public:
  Libdeflate() : compressor_(libdeflate_alloc_compressor(1)) {}
  ~Libdeflate() { libdeflate_free_compressor(compressor_); }
  void operator()(const Page& page, Png& png) {
    encoders::ToScanlines(page, kWidth, kHeight, raw_);
    const std::size_t idatStart =
        encoders::BeginPng(kWidth, kHeight, encoders::PngColour::kPalette, platform::PcPalette(), png);
    const std::size_t at = png.size();
    png.resize(at + libdeflate_zlib_compress_bound(compressor_, raw_.size()));
    png.resize(at + libdeflate_zlib_compress(compressor_, raw_.data(), raw_.size(), png.data() + at, png.size() - at));
    encoders::EndPng(idatStart, png);
  }

 private:
  libdeflate_compressor* compressor_;
  std::vector<uint8_t> raw_;
};

// igzip as wello-render uses it for pictures of more than two colours.
class Igzip {
 public:
  void operator()(const Page& page, Png& png) {
    encoders::ToScanlines(page, kWidth, kHeight, raw_);
    const auto bytes = encoder_.Encode(raw_, kWidth, kHeight, encoders::PngColour::kPalette);
    png.assign(bytes.begin(), bytes.end());
  }

 private:
  encoders::PngEncoder encoder_{platform::PcPalette()};
  std::vector<uint8_t> raw_;
};

// wello-render's encoder: the viewer's pages, of the background and one ink,
// 4 bits a pixel through the page deflate.
class PageDeflate {
 public:
  void operator()(const Page& page, Png& png) {
    const auto bytes = encoder_.EncodeIndices(page, kWidth, kHeight);
    png.assign(bytes.begin(), bytes.end());
  }

 private:
  encoders::PngEncoder encoder_{platform::PcPalette()};
};

// Decodes png and checks it is a palette picture of page's indices in the
// PC's colours: 8 bits a pixel and the 256 colours, or 4 bits and the first 16.
bool SameAsPage(const Png& png, const Page& page) {
  // Every warning counts as a fault: libpng reads past a bad zlib header.
  png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr,
                                            [](png_structp p, png_const_charp message) { png_error(p, message); });
  png_infop info = png_create_info_struct(read);
  struct Cursor {
    const Png* data;
    std::size_t at;
  } cursor{&png, 0};
  volatile bool same = false;
  if (setjmp(png_jmpbuf(read)) != 0) {
    same = false;  // a libpng error ends the reading here
  } else {
    png_set_read_fn(read, &cursor, [](png_structp p, png_bytep out, png_size_t size) {
      auto* c = static_cast<Cursor*>(png_get_io_ptr(p));
      if (c->at + size > c->data->size()) png_error(p, "short");
      std::memcpy(out, c->data->data() + c->at, size);
      c->at += size;
    });
    png_read_info(read, info);
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(read, info, &palette, &entries);
    const int depth = png_get_bit_depth(read, info);
    same = png_get_image_width(read, info) == kWidth && png_get_image_height(read, info) == kHeight &&
           png_get_color_type(read, info) == PNG_COLOR_TYPE_PALETTE && (depth == 8 || depth == 4) &&
           entries == 1 << depth;
    // Two 4-bit indices a byte come out one a byte.
    png_set_packing(read);
    png_read_update_info(read, info);
    const auto& colours = platform::PcPalette();
    for (int i = 0; same && i < entries; ++i) {
      same = palette[i].red == colours[i].red && palette[i].green == colours[i].green &&
             palette[i].blue == colours[i].blue;
    }
    std::vector<uint8_t> row(kWidth);
    for (int y = 0; same && y < kHeight; ++y) {
      png_read_row(read, row.data(), nullptr);
      same = std::memcmp(row.data(), &page[y * kWidth], kWidth) == 0;
    }
    if (same) png_read_end(read, nullptr);
  }
  png_destroy_read_struct(&read, &info, nullptr);
  return same;
}

struct Figures {
  double microseconds;
  double bytes;
};

Figures Measure(const std::function<void(const Page&, Png&)>& encode, const std::vector<Page>& pages, int rounds) {
  Png png;
  double bytes = 0;
  for (const Page& page : pages) {
    encode(page, png);
    if (!SameAsPage(png, page)) {
      std::fprintf(stderr, "a picture does not decode to its page\n");
      std::exit(1);
    }
    bytes += png.size();
  }
  std::vector<double> perPage;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (const Page& page : pages) encode(page, png);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    perPage.push_back(took.count() / pages.size());
  }
  std::nth_element(perPage.begin(), perPage.begin() + rounds / 2, perPage.end());
  return {perPage[rounds / 2], bytes / pages.size()};
}

}  // namespace

// The pages of each file as the 8-bit, 256-colour PNGs that libpng makes of
// them, DIR/1-page-001.png and on for the first file: the pictures that
// bench/picture_sizes.sh gives the general optimisers.
int WriteEightBitPages(const std::string& folder, int files, char** names) {
  Png png;
  for (int file = 0; file < files; ++file) {
    const std::vector<Page> pages = DrawPages(names[file], 40);
    for (std::size_t page = 0; page < pages.size(); ++page) {
      EncodeLibpng(pages[page], png);
      char name[64];
      std::snprintf(name, sizeof name, "/%d-page-%03zu.png", file + 1, page + 1);
      std::ofstream out(folder + name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
      if (!out) return 1;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--eight-bit") return WriteEightBitPages(argv[2], argc - 3, argv + 3);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  struct Set {
    std::string name;
    std::vector<Page> pages;
  };
  std::vector<Set> sets;
  const std::string prose = ProseFile(40);
  sets.push_back({"generated prose", DrawPages(prose, 40)});
  std::remove(prose.c_str());
  for (int i = 2; i < argc; ++i) sets.push_back({argv[i], DrawPages(argv[i], 40)});

  ZlibRle zlibRle;
  Libdeflate libdeflate;
  Igzip igzip;
  PageDeflate pageDeflate;
  struct Encoder {
    const char* name;
    std::function<void(const Page&, Png&)> encode;
  } encoders[] = {
      {"libpng + zlib level 1, new state a page", EncodeLibpng},
      {"zlib Z_RLE level 1, state kept", std::ref(zlibRle)},
      {"libdeflate level 1, state kept", std::ref(libdeflate)},
      {"ISA-L igzip level 1, state kept", std::ref(igzip)},
      {"page deflate, 4 bits, one pass", std::ref(pageDeflate)},
  };
  std::printf("median of %d rounds; every picture decoded and compared with its page; ratios against libpng\n",
              rounds);
  for (const Set& set : sets) {
    std::printf("\n%s: %zu pages\n%-42s %10s %10s %12s %8s\n", set.name.c_str(), set.pages.size(), "encoder", "us/page",
                "bytes/page", "speed", "bytes");
    Figures baseline{};
    for (const Encoder& encoder : encoders) {
      const Figures f = Measure(encoder.encode, set.pages, rounds);
      if (baseline.microseconds == 0) baseline = f;
      std::printf("%-42s %10.1f %10.0f %11.2fx %7.2fx\n", encoder.name, f.microseconds, f.bytes,
                  baseline.microseconds / f.microseconds, f.bytes / baseline.bytes);
    }
  }
  return 0;
}
