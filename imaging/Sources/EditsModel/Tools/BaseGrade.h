// The base grade of a photo: contrast, highlight, saturation and shadow,
// handed with neutral lift, power, gain, pivot and offset to the grading step
// of the 2499 transform. The edit document holds it inside a control.
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"
#include "EditsModel/Tools/SliderMappings.h"

namespace pelora {

struct BaseGrade {
  PELORA_MAPPED_AMOUNT_SETTING(Contrast, 1.0, 0.1, 2.0, ContrastMapping);
  PELORA_AMOUNT_SETTING(Highlight, 0.0, -1.0, 1.0);
  PELORA_AMOUNT_SETTING(Saturation, 1.0, 0.0, 2.0);
  PELORA_MAPPED_AMOUNT_SETTING(Shadow, 0.0, -0.09, 0.09, ShadowMapping);

  Control<Contrast> contrast;
  Control<Highlight> highlight;
  Control<Saturation> saturation;
  Control<Shadow> shadow;

  PELORA_RECORD(BaseGrade, contrast, highlight, saturation, shadow)
  PELORA_SHARED_DEFAULT(BaseGrade, BaseGrade{})
};

PELORA_CODED_ONCE(BaseGrade)

}  // namespace pelora
