// The border tool: exposure, colour, blur, thickness, corner radius and
// aspect ratio of a border drawn around the photo.
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

struct Border {
  PELORA_AMOUNT_SETTING(AspectRatio, 1.33, 0.3, 3.0);
  PELORA_AMOUNT_SETTING(Blur, 0.0, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(Exposure, 0.0, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(Radius, 0.125, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(Temperature, 0.0, -1.0, 1.0);
  PELORA_AMOUNT_SETTING(Tint, 0.0, -1.0, 1.0);
  PELORA_AMOUNT_SETTING(Thickness, 0.2, 0.0, 1.0);

  Control<AspectRatio> aspectRatio;
  Control<Blur> blur;
  Control<Exposure> exposure;
  Control<Radius> radius;
  Control<Temperature> temperature;
  Control<Tint> tint;
  Control<Thickness> thickness;

  PELORA_RECORD(Border, aspectRatio, blur, exposure, radius, temperature, tint, thickness)
  PELORA_SHARED_DEFAULT(Border, Border{})
  PELORA_PAYLOAD_CASE("border")
};

PELORA_CODED_ONCE(Border)

}  // namespace pelora
