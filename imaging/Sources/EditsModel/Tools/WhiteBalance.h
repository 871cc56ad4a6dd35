// The white balance tool of a look graph: unitless temperature and tint
// shifts around 0. (The white balance of a RAW input is KWhiteBalance.)
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

struct WhiteBalance {
  PELORA_AMOUNT_SETTING(Temperature, 0.0, -1.0, 1.0);
  PELORA_AMOUNT_SETTING(Tint, 0.0, -1.0, 1.0);

  Control<Temperature> temperature;
  Control<Tint> tint;

  PELORA_RECORD(WhiteBalance, temperature, tint)
  PELORA_SHARED_DEFAULT(WhiteBalance, WhiteBalance{})
  PELORA_PAYLOAD_CASE("whiteBalance")
};

PELORA_CODED_ONCE(WhiteBalance)

}  // namespace pelora
