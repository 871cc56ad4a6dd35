// The colour controls tool: an overall saturation and, per colour range, a
// hue shift, saturation and luminance, for the hue-versus step of the 2499
// transform.
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

struct ColorControls {
  PELORA_AMOUNT_SETTING(Hue, 0.0, -1.0, 1.0);
  PELORA_AMOUNT_SETTING(Sat, 1.0, 0.0, 2.0);
  PELORA_AMOUNT_SETTING(Lum, 0.0, -1.0, 1.0);

  // One colour range; it has no switch of its own.
  struct Dim {
    Control<Hue> hue;
    Control<Sat> sat;
    Control<Lum> lum;
    PELORA_RECORD(Dim, hue, sat, lum)
    PELORA_SHARED_DEFAULT(Dim, Dim{})
  };

  Control<Sat> baseSat;
  Dim red;
  Dim skin;
  Dim yellow;
  Dim green;
  Dim cyan;
  Dim blue;
  Dim magenta;

  PELORA_RECORD(ColorControls, baseSat, red, skin, yellow, green, cyan, blue, magenta)
  PELORA_SHARED_DEFAULT(ColorControls, ColorControls{})
  PELORA_PAYLOAD_CASE("colorControls")
};

PELORA_CODED_ONCE(ColorControls)

}  // namespace pelora
