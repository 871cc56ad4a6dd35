// The contrast tool: nine grading amounts for the grading step of the 2499
// transform, the same step the base grade feeds.
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"
#include "EditsModel/Tools/SliderMappings.h"

namespace pelora {

struct Contrast {
  // Default and bounds are in stored units: an editor shows `realToView(1.0)` for the default and
  // stores `viewToReal` of the slider's position. The default is therefore not tied to the middle
  // of 0.1…2.0, which is 1.05.
  PELORA_MAPPED_AMOUNT_SETTING(ContrastAmount, 1.0, 0.1, 2.0, ContrastMapping);
  PELORA_AMOUNT_SETTING(ContrastPivot, 0.0, -4.0, 4.0);
  PELORA_MAPPED_AMOUNT_SETTING(Shadow, 0.0, -0.09, 0.09, ShadowMapping);
  // The mapping makes this setting RangeMapped; the base grade's highlight has the same default
  // and bounds but no mapping, so it is Ranged.
  PELORA_MAPPED_AMOUNT_SETTING(Highlight, 0.0, -1.0, 1.0, IdentityMapping);
  PELORA_MAPPED_AMOUNT_SETTING(Gain, 1.0, 0.2, 2.0, GainMapping);
  PELORA_MAPPED_AMOUNT_SETTING(Lift, 0.0, -0.15, 0.15, LiftMapping);
  PELORA_MAPPED_AMOUNT_SETTING(Offset, 0.0, -0.2, 0.2, OffsetMapping);
  PELORA_MAPPED_AMOUNT_SETTING(Power, 1.0, 0.2, 3.0, PowerMapping);
  PELORA_AMOUNT_SETTING(Saturation, 1.0, 0.0, 2.0);

  Control<ContrastAmount> contrastAmount;
  Control<ContrastPivot> contrastPivot;
  Control<Shadow> shadow;
  Control<Highlight> highlight;
  Control<Gain> gain;
  Control<Lift> lift;
  Control<Offset> offset;
  Control<Power> power;
  Control<Saturation> saturation;

  // Names each control declared above; a control added to the struct has to be added here too to
  // belong to the record.
  PELORA_RECORD(Contrast, contrastAmount, contrastPivot, shadow, highlight, gain, lift, offset, power, saturation)
  PELORA_SHARED_DEFAULT(Contrast, Contrast{})
  PELORA_PAYLOAD_CASE("contrast")
};

PELORA_CODED_ONCE(Contrast)

}  // namespace pelora
