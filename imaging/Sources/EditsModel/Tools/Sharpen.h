// The sharpen tool. The editor shows its amounts as "Halo Reduction"
// (`amount`), "Frequency" (`size`), "Strength" (`power`) and "Grain Overshoot
// Reduction" (`offset`).
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

struct Sharpen {
  PELORA_AMOUNT_SETTING(Amount, 0.0, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(Size, 0.1, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(Power, 0.0, 0.0, 3.0);
  PELORA_AMOUNT_SETTING(Offset, 0.5, 0.0, 1.0);

  Control<Amount> amount;
  Control<Size> size;
  Control<Power> power;
  Control<Offset> offset;

  PELORA_RECORD(Sharpen, amount, size, power, offset)
  PELORA_SHARED_DEFAULT(Sharpen, Sharpen{})
  PELORA_PAYLOAD_CASE("sharpen")
};

PELORA_CODED_ONCE(Sharpen)

}  // namespace pelora
