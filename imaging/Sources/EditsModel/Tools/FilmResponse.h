// The film response tool: a base curve chosen from named film
// characteristics and blended in by a strength, with contrast, display
// targets, saturation, a highlight colour cast and split toning.
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

struct FilmResponse {
  // Case names are the JSON texts and the second entries only picker titles: a document stores
  // `classicPrintV1` while the picker shows "Classic Print 1". Renaming a case changes what
  // documents must contain, whereas a title can change freely. The order here is also the order
  // `options()` returns.
  PELORA_OPTION_ENUM(BaseCurveOption, (linear, "None"), (cinemaNegative, "Cinema Negative"),
                     (classicPrintV1, "Classic Print 1"), (classicPrintV2, "Classic Print 2"),
                     (classicPrintV3, "Classic Print 3"), (classicPrintV4, "Classic Print 4"),
                     (classicPrintV5, "Classic Print 5"), (classicReversal, "Classic Reversal"), (cprint, "C Print"),
                     (cristal, "Cristal"), (instantFilm, "Instant Film"), (nippon, "Nippon"),
                     (strongBW, "Strong B&W"))

  PELORA_CHOICE_SETTING(BaseCurve, BaseCurveOption, linear);
  // Starts at the top of its range, so a newly picked curve has its full mix without a second
  // control being moved.
  PELORA_AMOUNT_SETTING(BaseCurveMix, 1.0, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(Contrast, 0.0, -1.0, 1.0);
  // The black range ends at 0.5, where the white range begins, so editors that keep to both ranges
  // cannot put black above white. Stored values are not clamped and may still cross.
  PELORA_AMOUNT_SETTING(DisplayBlackTarget, 0.0, 0.0, 0.5);
  PELORA_AMOUNT_SETTING(DisplayWhiteTarget, 1.0, 0.5, 1.0);
  PELORA_AMOUNT_SETTING(HighMix, 1.0, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(Saturation, 1.0, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(ShadowMix, 1.0, 0.0, 1.0);
  // Narrower than the tint range: half the travel from the centre is 0.3 here but 0.5 for tint.
  PELORA_AMOUNT_SETTING(Temperature, 0.0, -0.6, 0.6);
  PELORA_AMOUNT_SETTING(TemperatureSkew, 0.0, -1.0, 1.0);
  PELORA_AMOUNT_SETTING(Tint, 0.0, -1.0, 1.0);
  PELORA_AMOUNT_SETTING(TintSkew, 0.0, -1.0, 1.0);

  Control<BaseCurve> baseCurve;
  Control<BaseCurveMix> baseCurveMix;
  Control<Contrast> contrast;
  Control<DisplayBlackTarget> displayBlackTarget;
  Control<DisplayWhiteTarget> displayWhiteTarget;
  Control<HighMix> highMix;
  Control<Saturation> saturation;
  Control<ShadowMix> shadowMix;
  Control<Temperature> temperature;
  Control<TemperatureSkew> temperatureSkew;
  Control<Tint> tint;
  Control<TintSkew> tintSkew;

  PELORA_RECORD(FilmResponse, baseCurve, baseCurveMix, contrast, displayBlackTarget, displayWhiteTarget, highMix,
                saturation, shadowMix, temperature, temperatureSkew, tint, tintSkew)
  PELORA_SHARED_DEFAULT(FilmResponse, FilmResponse{})
  PELORA_PAYLOAD_CASE("filmResponse")
};

PELORA_CODED_ONCE(FilmResponse)

}  // namespace pelora
