// Noise reduction applied to the decoded image before formation and looks;
// a blur radius of 0 (the default) leaves the image untouched.
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

struct Denoise {
  PELORA_AMOUNT_SETTING(BlurRadius, 0.0, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(LumContribution, 0.25, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(ChromContribution, 1.0, 0.0, 1.0);

  Control<BlurRadius> blurRadius;
  Control<LumContribution> lumContribution;
  Control<ChromContribution> chromContribution;

  PELORA_RECORD(Denoise, blurRadius, lumContribution, chromContribution)
  PELORA_SHARED_DEFAULT(Denoise, Denoise{})
};

PELORA_CODED_ONCE(Denoise)

}  // namespace pelora
