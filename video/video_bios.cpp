#include "video/video_bios.h"

void SetVideoMode(uint8_t Mode) { platform::BiosSetVideoMode(Mode); }
