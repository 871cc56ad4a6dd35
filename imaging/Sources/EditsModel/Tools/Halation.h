// The halation tool: strength, size, a colour per channel and the
// clip-negative switch the editor calls "Sharpness Conservation".
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

struct Halation {
  PELORA_AMOUNT_SETTING(Amount, 0.0, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(Size, 1.0, 1.0, 2.0);
  PELORA_AMOUNT_SETTING(Red, 1.0, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(Green, 0.282, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(Blue, 0.166, 0.0, 1.0);
  PELORA_SWITCH_SETTING(ClipNegative, true);

  Control<Amount> amount;
  Control<Size> size;
  Control<Red> red;
  Control<Green> green;
  Control<Blue> blue;
  Control<ClipNegative> clipNegative;

  PELORA_RECORD(Halation, amount, size, red, green, blue, clipNegative)
  PELORA_SHARED_DEFAULT(Halation, Halation{})
  PELORA_PAYLOAD_CASE("halation")
};

PELORA_CODED_ONCE(Halation)

}  // namespace pelora
