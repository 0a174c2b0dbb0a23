// The point of comparison for the window's first page: a bare SDL program
// that opens a window of the same size, with the same hints, renderer and
// texture as wello's window, fills the texture once with a finished page and
// presents it. It then waits until it is closed or killed.
//   bare_sdl_window PAGE.rgb TITLE [--every-frame]
// With --every-frame it scales the whole page again and presents the whole
// window 60 times a second, as a window that redraws everything each
// refresh while a page builds: bench/page_build_cpu.sh's point of comparison.
// PAGE.rgb: the 640 x 350 picture as raw 8-bit RGB (ImageMagick's rgb:).

#include <SDL.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/palette.h"
#include "platform/picture/sharp_scale.h"
#include "platform/window/window_fit.h"

namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 350;

// The picture's colour indices, from its RGB pixels in the PC palette.
bool ReadPicture(const char* name, std::vector<uint8_t>& indices) {
  std::FILE* file = std::fopen(name, "rb");
  if (!file) return false;
  std::vector<uint8_t> rgb(size_t{kPictureWidth} * kPictureHeight * 3);
  const bool complete = std::fread(rgb.data(), 1, rgb.size(), file) == rgb.size();
  std::fclose(file);
  if (!complete) return false;
  const auto& palette = platform::PcPalette();
  indices.resize(rgb.size() / 3);
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint8_t* pixel = &rgb[i * 3];
    for (int index = 0; index < 256; ++index) {
      if (palette[index].red == pixel[0] && palette[index].green == pixel[1] && palette[index].blue == pixel[2]) {
        indices[i] = static_cast<uint8_t>(index);
        break;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool everyFrame = argc == 4 && std::strcmp(argv[3], "--every-frame") == 0;
  if (argc != 3 && !everyFrame) {
    std::fprintf(stderr, "usage: bare_sdl_window PAGE.rgb TITLE [--every-frame]\n");
    return 2;
  }
  std::vector<uint8_t> indices;
  if (!ReadPicture(argv[1], indices)) {
    std::fprintf(stderr, "bare_sdl_window: cannot read a 640x350 RGB picture from %s\n", argv[1]);
    return 2;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Rect usable{};
  SDL_GetDisplayUsableBounds(0, &usable);
  const platform::PixelRect size = platform::FirstWindowSize(usable.w, usable.h);
  SDL_Window* window = SDL_CreateWindow(argv[2], SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                        size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
  const platform::PixelRect box = platform::FitPictureToWindow(outputWidth, outputHeight);
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, box.width, box.height);
  const auto fill = [&] {
    void* texels = nullptr;
    int pitch = 0;
    SDL_LockTexture(texture, nullptr, &texels, &pitch);
    platform::ScalePictureToRgb({indices.data(), kPictureWidth, kPictureHeight}, platform::PcPalette(),
                                platform::ScaleFilter::kSharp, static_cast<uint8_t*>(texels), box.width, box.height,
                                static_cast<size_t>(pitch), 4);
    SDL_UnlockTexture(texture);
  };
  fill();
  const SDL_Rect target{box.x, box.y, box.width, box.height};
  const auto present = [&] {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_RenderPresent(renderer);
  };
  present();

  // What the window manager uncovers is drawn again, as wello does.
  SDL_Event event;
  if (everyFrame) {
    constexpr Uint32 kFrameMilliseconds = 1000 / 60;
    Uint32 nextFrame = SDL_GetTicks() + kFrameMilliseconds;
    for (;;) {
      const Uint32 now = SDL_GetTicks();
      if (now >= nextFrame) {
        fill();
        present();
        nextFrame += kFrameMilliseconds;
        continue;
      }
      if (SDL_WaitEventTimeout(&event, static_cast<int>(nextFrame - now)) && event.type == SDL_QUIT) break;
    }
    SDL_Quit();
    return 0;
  }
  while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) present();
  }
  SDL_Quit();
  return 0;
}
