// Image formation through the 2499 display rendering transform: per primary
// an attenuation and hue rotations at base level and in the highlights, a
// density, a saturation, and the switch of the transform itself.
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

struct FormationUsing2499 {
  // Attenuation (desaturation) of each primary; a group with its own switch.
  struct Attenuation {
    PELORA_AMOUNT_SETTING(Red, 1.0, 0.0, 1.0);
    PELORA_AMOUNT_SETTING(Green, 0.95592, 0.0, 1.0);
    PELORA_AMOUNT_SETTING(Blue, 1.0, 0.0, 1.0);
    Control<Red> red;
    Control<Green> green;
    Control<Blue> blue;
    bool isEnabled = true;
    PELORA_RECORD(Attenuation, red, green, blue, isEnabled)
  };
  // Hue rotation of each primary.
  struct Base {
    PELORA_AMOUNT_SETTING(Red, 0.05, -0.5, 0.5);
    PELORA_AMOUNT_SETTING(Green, 0.05, -0.5, 0.5);
    PELORA_AMOUNT_SETTING(Blue, 0.23, -0.5, 0.5);
    Control<Red> red;
    Control<Green> green;
    Control<Blue> blue;
    bool isEnabled = true;
    PELORA_RECORD(Base, red, green, blue, isEnabled)
  };
  // Hue rotation of each primary in the highlights.
  struct Highlights {
    PELORA_AMOUNT_SETTING(Red, 0.0, -0.5, 0.5);
    PELORA_AMOUNT_SETTING(Green, 0.3, -0.5, 0.5);
    PELORA_AMOUNT_SETTING(Blue, -0.02, -0.5, 0.5);
    Control<Red> red;
    Control<Green> green;
    Control<Blue> blue;
    bool isEnabled = true;
    PELORA_RECORD(Highlights, red, green, blue, isEnabled)
  };
  PELORA_AMOUNT_SETTING(Density, 1.0, 0.0, 1.5);
  PELORA_SWITCH_SETTING(DRT2499, true);
  PELORA_AMOUNT_SETTING(Saturation, 1.0, 0.0, 2.0);

  Attenuation attenuation;
  Base base;
  Control<Density> density;
  Control<DRT2499> drt2499;
  Highlights highlights;
  Control<Saturation> saturation;

  PELORA_RECORD(FormationUsing2499, attenuation, base, density, drt2499, highlights, saturation)
  PELORA_SHARED_DEFAULT(FormationUsing2499, FormationUsing2499{})
  PELORA_MODIFIABLE_AGAINST_DEFAULT(FormationUsing2499)
};

PELORA_CODED_ONCE(FormationUsing2499)

}  // namespace pelora
