#pragma once
// The program's settings, WELLO_* in the environment, read once at start
// into one record; the machine and the display are made from it, and
// wello-render fills the same record from its options. A bad value is only
// held: the program ends on it, with its message on standard error and the
// bad-setting status, when the graphics mode is to be entered. The usage
// screen never depends on a setting.

#include <string>
#include <string_view>

#include "platform/host/text_filter.h"
#include "platform/ink.h"
#include "platform/pace.h"
#include "platform/picture/scale_filter.h"

namespace platform {

struct Machine;

struct Settings {
  // WELLO_DISPLAY: the name of a row of the table of displays; empty for
  // the first that can run here. Checked against the table as it is chosen.
  std::string display;
  // WELLO_PACE: "period" (or empty), "instant", or a factor of the period pace.
  Pace pace = kPeriodPace;
  // WELLO_OVERSCAN: "1" keeps the pixels beyond the picture, "0" (or empty)
  // does not.
  bool overscan = false;
  // WELLO_SCALE: "sharp" (or empty) or "nearest", how a picture is scaled
  // to the window or the terminal's pixels.
  ScaleFilter scale = ScaleFilter::kSharp;
  // WELLO_TEXT: "dos" (or empty), "utf-8" or "auto", how a file's bytes
  // reach the viewer.
  TextMode text = TextMode::kDos;
  // WELLO_INK: "green" (or empty), "amber" or "white", the colour that the
  // viewer's light green shows.
  Ink ink = Ink::kGreen;
  // WELLO_TEXT and WELLO_OVERSCAN were given (not unset or empty): the user
  // has chosen, and no hint suggests another value.
  bool textChosen = false;
  bool overscanChosen = false;
  // The message of the first bad value (its field keeps its default);
  // empty while every value is good.
  std::string badSetting;
};

// The settings from the environment; unset and empty are alike.
Settings ReadSettings();

// The machine as the settings make it: its pace, the pixels it keeps beyond
// the picture, the ink in its DAC, its files seen through the text filter, what it watches for
// the hints of a setting not chosen, and the bad setting it ends on as the
// graphics mode is entered.
void ApplySettings(const Settings& settings, Machine& machine);


}  // namespace platform
