#pragma once
// How a picture of colour indices is scaled to the pixels that show it (see
// sharp_scale.h): a choice that the settings make and the scaling acts on.

namespace platform {

enum class ScaleFilter {
  kSharp,
  kNearest,  // each output pixel shows the picture pixel under its centre
  // Sharp along an axis grown at least twice, nearest along one grown less,
  // where the one-pixel blend at each edge would leave thin strokes no pure
  // pixel at all.
  kSharpFromTwice,
};

}  // namespace platform
