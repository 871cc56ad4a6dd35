// The take-in settings of RAW photos decoded by LibRaw into the scene-linear
// open domain: exposure, highlight reconstruction (a mode and a colour shift
// of the rebuilt highlights), saturation, a kelvin white balance and the
// camera colour matrix. Stored documents may lack any field: each reads as
// its default when its key is absent or null.
#pragma once

#include <optional>

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/ColorMatrixKey.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"
#include "EditsModel/Tools/WhiteBalancePreferences.h"

namespace pelora {

struct InputUsingLibRAW {
  PELORA_OPTION_ENUM(HighlightsModeOption, (fixClip, "Fix Clipping"), (clip, "Clip"), (nothing, "Do Nothing"))

  PELORA_AMOUNT_SETTING(Exposure, 0.0, -6.0, 6.0);
  PELORA_CHOICE_SETTING(HighlightsMode, HighlightsModeOption, fixClip);
  PELORA_AMOUNT_SETTING(HighlightsTemperature, 0.0, -1.0, 1.0);
  PELORA_AMOUNT_SETTING(HighlightsTint, 0.0, -1.0, 1.0);
  PELORA_AMOUNT_SETTING(Saturation, 1.0, 0.0, 2.0);
  // The photographer's matrix; none leaves the choice to consumers.
  // JSON: {"selection": …}, the key left out when there is none.
  struct ColorMatrix {
    std::optional<ColorMatrixKey> selection;
    PELORA_RECORD(ColorMatrix, selection)
    PELORA_SHARED_DEFAULT(ColorMatrix, ColorMatrix{})
  };

  Control<Exposure> exposure;
  Control<HighlightsMode> highlightsMode;
  Control<HighlightsTemperature> highlightsTemperature;
  Control<HighlightsTint> highlightsTint;
  Control<Saturation> saturation;
  KWhiteBalance whiteBalance;
  Control<ColorMatrix> colorMatrix;

  bool operator==(const InputUsingLibRAW&) const = default;
  // A template, so that only units that code the record build its fields.
  template <class T = InputUsingLibRAW>
  static constexpr auto codingFields() {
    return std::make_tuple(field("exposure", &T::exposure).keepingInitialValue(),
                           field("highlightsMode", &T::highlightsMode).keepingInitialValue(),
                           field("highlightsTemperature", &T::highlightsTemperature).keepingInitialValue(),
                           field("highlightsTint", &T::highlightsTint).keepingInitialValue(),
                           field("saturation", &T::saturation).keepingInitialValue(),
                           field("whiteBalance", &T::whiteBalance).keepingInitialValue(),
                           field("colorMatrix", &T::colorMatrix).keepingInitialValue());
  }
  PELORA_SHARED_DEFAULT(InputUsingLibRAW, InputUsingLibRAW{})
  PELORA_MODIFIABLE_AGAINST_DEFAULT(InputUsingLibRAW)
};

PELORA_CODED_ONCE(InputUsingLibRAW)

}  // namespace pelora
