// The take-in settings of photos decoded straight into the display domain
// (JPEG, HEIC and the like): exposure, a small offset, and temperature and
// tint shifts.
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

struct InputUsingDisplayDomain {
  PELORA_AMOUNT_SETTING(Exposure, 0.0, -6.0, 6.0);
  PELORA_AMOUNT_SETTING(Offset, 0.0, -0.02, 0.02);
  PELORA_AMOUNT_SETTING(Temperature, 0.0, -0.6, 0.6);
  PELORA_AMOUNT_SETTING(Tint, 0.0, -0.6, 0.6);

  Control<Exposure> exposure;
  Control<Offset> offset;
  Control<Temperature> temperature;
  Control<Tint> tint;

  PELORA_RECORD(InputUsingDisplayDomain, exposure, offset, temperature, tint)
  PELORA_SHARED_DEFAULT(InputUsingDisplayDomain, InputUsingDisplayDomain{})
  PELORA_MODIFIABLE_AGAINST_DEFAULT(InputUsingDisplayDomain)
};

PELORA_CODED_ONCE(InputUsingDisplayDomain)

}  // namespace pelora
