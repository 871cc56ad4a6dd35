// The take-in settings of RAW photos decoded by the system RAW decoder into
// the scene-linear open domain: exposure, saturation and a kelvin white
// balance (switched by its own flag, not a control).
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"
#include "EditsModel/Tools/WhiteBalancePreferences.h"

namespace pelora {

struct InputUsingCIRAW {
  PELORA_AMOUNT_SETTING(Exposure, 0.0, -6.0, 6.0);
  PELORA_AMOUNT_SETTING(Saturation, 1.0, 0.0, 2.0);

  Control<Exposure> exposure;
  Control<Saturation> saturation;
  KWhiteBalance whiteBalance;

  PELORA_RECORD(InputUsingCIRAW, exposure, saturation, whiteBalance)
  PELORA_SHARED_DEFAULT(InputUsingCIRAW, InputUsingCIRAW{})
  PELORA_MODIFIABLE_AGAINST_DEFAULT(InputUsingCIRAW)
};

PELORA_CODED_ONCE(InputUsingCIRAW)

}  // namespace pelora
