// The diffusion tool: strength, radius and a per-channel hue shift.
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

struct Diffusion {
  PELORA_AMOUNT_SETTING(Amount, 0.0, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(Radius, 1.0, 0.0, 1.0);
  // The three channels start from different values, so resetting a diffusion node brings back
  // 0.94, 1.0 and 1.26, not 1.0 for each. The middle of the range is neutral only as a position,
  // not as the default.
  PELORA_AMOUNT_SETTING(Red, 0.94, 0.0, 2.0);
  PELORA_AMOUNT_SETTING(Green, 1.0, 0.0, 2.0);
  PELORA_AMOUNT_SETTING(Blue, 1.26, 0.0, 2.0);

  Control<Amount> amount;
  Control<Radius> radius;
  Control<Red> red;
  Control<Green> green;
  Control<Blue> blue;

  PELORA_RECORD(Diffusion, amount, radius, red, green, blue)
  PELORA_SHARED_DEFAULT(Diffusion, Diffusion{})
  PELORA_PAYLOAD_CASE("diffusion")
};

PELORA_CODED_ONCE(Diffusion)

}  // namespace pelora
