// The value records that configure the 2499 filters. Each value carries its
// nominal range beside it; ranges are descriptive (nothing clamps) and only
// the initialiser sets them. JSON: keyed by field name, ranges as [lower,
// upper]; every key required, a reversed range rejected.
#pragma once

#include "Coding/Coding.h"
#include "EditsModel/SettingInterfaces.h"

namespace pelora {

// The display-domain input stage: exposure, white balance and offset, and
// the saturation weights that the entry applies and the exit undoes.
struct DRT2499DisplayInput {
  // Measured in stops, since DisplayToIntermediate multiplies linear light by 2^exposure: 6 is a
  // gain of 64 and -6 a gain of 1/64.
  double exposure = 0;
  ClosedRange exposureRange{-6, 6};
  // Moves red and blue by opposite powers of two and leaves green alone: 0.6 scales red by about
  // 1.516 and blue by about 0.660.
  double temperature = 0;
  ClosedRange temperatureRange{-0.6, 0.6};
  double tint = 0;
  ClosedRange tintRange{-1, 1};
  // Added after the exposure and white balance gains, so they do not scale it.
  double offset = 0;
  ClosedRange offsetRange{-0.02, 0.02};
  // The three weights act together. Taken as a, b, c of desaturationMatrix, 0, 0, 0 is the
  // identity and 1, 0, 0 gives the rows (1, 0, 0), (0.5, 0.5, 0), (0.5, 0, 0.5).
  double rsat = 0;
  ClosedRange rsatRange{0, 1};
  double gsat = 0;
  ClosedRange gsatRange{0, 1};
  double bsat = 0;
  ClosedRange bsatRange{0, 1};

  DRT2499DisplayInput() = default;
  // Ranges are not arguments and keep their member defaults. The arguments are all doubles, so a
  // swapped pair compiles silently.
  DRT2499DisplayInput(double exposure, double temperature, double tint, double offset, double rsat, double gsat,
                      double bsat)
      : exposure(exposure), temperature(temperature), tint(tint), offset(offset), rsat(rsat), gsat(gsat), bsat(bsat) {}

  // Renaming a field changes its JSON key, and since every key is required, a new field makes JSON
  // saved without it fail to load.
  PELORA_RECORD(DRT2499DisplayInput, exposure, exposureRange, temperature, temperatureRange, tint, tintRange, offset,
                offsetRange, rsat, rsatRange, gsat, gsatRange, bsat, bsatRange)
};

// Lift, power, gain, saturation and offset on display values.
struct DRT2499DisplayGradingInput {
  // Black lands on lift and white on gain: lift 0.1 with gain 1 turns 0.5 into 0.55. Lift equal to
  // gain flattens the picture to one level.
  double lift = 0;
  ClosedRange liftRange{-0.02, 1};
  double power = 1;
  ClosedRange powerRange{0.2, 5};
  double gain = 1;
  ClosedRange gainRange{0.01, 2};
  // Above 1 a channel can go negative: pure red (1, 0, 0) at 2 gets green and blue of about
  // -0.213.
  double saturation = 1;
  ClosedRange saturationRange{0, 2};
  // Applied last, moving black and white alike, whereas lift leaves white at gain.
  double offset = 0;
  ClosedRange offsetRange{-0.02, 0.02};

  DRT2499DisplayGradingInput() = default;
  DRT2499DisplayGradingInput(double lift, double power, double gain, double saturation, double offset)
      : lift(lift), power(power), gain(gain), saturation(saturation), offset(offset) {}

  PELORA_RECORD(DRT2499DisplayGradingInput, lift, liftRange, power, powerRange, gain, gainRange, saturation,
                saturationRange, offset, offsetRange)
};

// The film-response curves in the intermediate domain.
struct DRT2499IntermediateCurvesInput {
  double saturation = 1;
  ClosedRange saturationRange{0, 1};
  // An exponent, so neutral is 0 here but 1 in the grading record: 1 doubles each code's distance
  // from mid grey and -1 halves it.
  double contrast = 0;
  ClosedRange contrastRange{-1, 1};
  // A fraction of the white code (about 0.748), not of display light: with black 0, a target of
  // 0.5 puts white at code 0.374, which displays at about 0.24.
  double displayWhiteTarget = 1;
  ClosedRange displayWhiteTargetRange{0.5, 1};
  // With both targets at 0.5 the slope white - black is 0, and every code collapses to about
  // 0.374.
  double displayBlackTarget = 0;
  ClosedRange displayBlackTargetRange{0, 0.5};
  double temperature = 0;
  ClosedRange temperatureRange{-0.6, 0.6};
  double tint = 0;
  ClosedRange tintRange{-1, 1};
  // Tilts the shift across the tones even when temperature is 0: a skew of 1 adds -0.5 at black,
  // nothing halfway to the white code and +0.5 at white.
  double temperatureSkew = 0;
  ClosedRange temperatureSkewRange{-1, 1};
  double tintSkew = 0;
  ClosedRange tintSkewRange{-1, 1};
  // Weights the temperature and tint shifts at black, as highMix does at white; with both at 0 the
  // shifts and their skews have no effect.
  double shadowMix = 1;
  ClosedRange shadowMixRange{0, 1};
  double highMix = 1;
  ClosedRange highMixRange{0, 1};

  DRT2499IntermediateCurvesInput() = default;
  DRT2499IntermediateCurvesInput(double saturation, double contrast, double displayWhiteTarget,
                                 double displayBlackTarget, double temperature, double tint, double temperatureSkew,
                                 double tintSkew, double shadowMix, double highMix)
      : saturation(saturation),
        contrast(contrast),
        displayWhiteTarget(displayWhiteTarget),
        displayBlackTarget(displayBlackTarget),
        temperature(temperature),
        tint(tint),
        temperatureSkew(temperatureSkew),
        tintSkew(tintSkew),
        shadowMix(shadowMix),
        highMix(highMix) {}

  PELORA_RECORD(DRT2499IntermediateCurvesInput, saturation, saturationRange, contrast, contrastRange,
                displayWhiteTarget, displayWhiteTargetRange, displayBlackTarget, displayBlackTargetRange, temperature,
                temperatureRange, tint, tintRange, temperatureSkew, temperatureSkewRange, tintSkew, tintSkewRange,
                shadowMix, shadowMixRange, highMix, highMixRange)
};

// The grading of the base grade and the contrast tool in the intermediate domain.
struct DRT2499IntermediateGradingInput {
  // Fades out toward code 1: a lift of 0.1 at gain 1 raises code 0 by 0.1 and mid grey by about
  // 0.066.
  double lift = 0;
  ClosedRange liftRange{-1, 1};
  double power = 1;
  ClosedRange powerRange{0.2, 5};
  double gain = 1;
  ClosedRange gainRange{0.01, 6};
  double contrast = 1;
  ClosedRange contrastRange{0.01, 6};
  // In stops from mid grey: 1 centres the contrast on encode(0.36), about 0.407. It has no effect
  // while contrast is 1.
  double pivot = 0;
  ClosedRange pivotRange{-4, 4};
  double saturation = 1;
  ClosedRange saturationRange{0, 2};
  // Added to the code before the other steps. A stop is about 0.0733 on the logarithmic segment,
  // so 1.466 is roughly 20 stops.
  double offset = 0;
  ClosedRange offsetRange{-1.466, 1.466};
  // Added in full at code 0 and below, by a quarter at half of mid grey's code, and not at all
  // from mid grey up.
  double shadow = 0;
  ClosedRange shadowRange{-0.02, 0.02};
  // Scaled by 0.1, unlike shadow: 1 adds 0.1 at code 1 and 0.025 midway between mid grey and 1.
  double highlight = 0;
  ClosedRange highlightRange{-1, 1};

  DRT2499IntermediateGradingInput() = default;
  DRT2499IntermediateGradingInput(double lift, double power, double gain, double contrast, double pivot,
                                  double saturation, double offset, double shadow, double highlight)
      : lift(lift),
        power(power),
        gain(gain),
        contrast(contrast),
        pivot(pivot),
        saturation(saturation),
        offset(offset),
        shadow(shadow),
        highlight(highlight) {}

  PELORA_RECORD(DRT2499IntermediateGradingInput, lift, liftRange, power, powerRange, gain, gainRange, contrast,
                contrastRange, pivot, pivotRange, saturation, saturationRange, offset, offsetRange, shadow, shadowRange,
                highlight, highlightRange)
};

// The colour controls: a base saturation, then hue-versus-hue, -saturation
// and -luminance values at the centres red, skin, yellow, green, cyan, blue
// and magenta.
struct DRT2499IntermediateHuevsInput {
  // Multiplies the hue-versus-saturation curve: 1.5 here with a curve value of 0.5 scales chroma
  // by 0.75.
  double baseSat = 1;
  ClosedRange baseSatRange{0, 2};
  // One unit turns the hue by 30°. Red 1 and skin -1 would land at 30° and 0°, out of order, so
  // both are pooled at 15° and act as 0.5 and -0.5.
  double hvhred = 0;
  ClosedRange hvhredRange{-1, 1};
  double hvhskin = 0;
  ClosedRange hvhskinRange{-1, 1};
  double hvhyellow = 0;
  ClosedRange hvhyellowRange{-1, 1};
  double hvhgreen = 0;
  ClosedRange hvhgreenRange{-1, 1};
  double hvhcyan = 0;
  ClosedRange hvhcyanRange{-1, 1};
  double hvhblue = 0;
  ClosedRange hvhblueRange{-1, 1};
  double hvhmagenta = 0;
  ClosedRange hvhmagentaRange{-1, 1};
  double hvsred = 1;
  ClosedRange hvsredRange{0, 2};
  double hvsskin = 1;
  ClosedRange hvsskinRange{0, 2};
  double hvsyellow = 1;
  ClosedRange hvsyellowRange{0, 2};
  double hvsgreen = 1;
  ClosedRange hvsgreenRange{0, 2};
  double hvscyan = 1;
  ClosedRange hvscyanRange{0, 2};
  double hvsblue = 1;
  ClosedRange hvsblueRange{0, 2};
  double hvsmagenta = 1;
  ClosedRange hvsmagentaRange{0, 2};
  // Adds up to 0.1 to all three channels, fading with chroma so near-greys do not jump: 1 at
  // chroma 0.05 adds 0.05.
  double hvlred = 0;
  ClosedRange hvlredRange{-1, 1};
  double hvlskin = 0;
  ClosedRange hvlskinRange{-1, 1};
  double hvlyellow = 0;
  ClosedRange hvlyellowRange{-1, 1};
  double hvlgreen = 0;
  ClosedRange hvlgreenRange{-1, 1};
  double hvlcyan = 0;
  ClosedRange hvlcyanRange{-1, 1};
  double hvlblue = 0;
  ClosedRange hvlblueRange{-1, 1};
  double hvlmagenta = 0;
  ClosedRange hvlmagentaRange{-1, 1};

  DRT2499IntermediateHuevsInput() = default;
  // Each group of seven follows the order of the hue centres, the order in which the kernels'
  // value arrays are indexed.
  DRT2499IntermediateHuevsInput(double baseSat, double hvhred, double hvhskin, double hvhyellow, double hvhgreen,
                                double hvhcyan, double hvhblue, double hvhmagenta, double hvsred, double hvsskin,
                                double hvsyellow, double hvsgreen, double hvscyan, double hvsblue, double hvsmagenta,
                                double hvlred, double hvlskin, double hvlyellow, double hvlgreen, double hvlcyan,
                                double hvlblue, double hvlmagenta)
      : baseSat(baseSat),
        hvhred(hvhred),
        hvhskin(hvhskin),
        hvhyellow(hvhyellow),
        hvhgreen(hvhgreen),
        hvhcyan(hvhcyan),
        hvhblue(hvhblue),
        hvhmagenta(hvhmagenta),
        hvsred(hvsred),
        hvsskin(hvsskin),
        hvsyellow(hvsyellow),
        hvsgreen(hvsgreen),
        hvscyan(hvscyan),
        hvsblue(hvsblue),
        hvsmagenta(hvsmagenta),
        hvlred(hvlred),
        hvlskin(hvlskin),
        hvlyellow(hvlyellow),
        hvlgreen(hvlgreen),
        hvlcyan(hvlcyan),
        hvlblue(hvlblue),
        hvlmagenta(hvlmagenta) {}

  PELORA_RECORD(DRT2499IntermediateHuevsInput, baseSat, baseSatRange, hvhred, hvhredRange, hvhskin, hvhskinRange,
                hvhyellow, hvhyellowRange, hvhgreen, hvhgreenRange, hvhcyan, hvhcyanRange, hvhblue, hvhblueRange,
                hvhmagenta, hvhmagentaRange, hvsred, hvsredRange, hvsskin, hvsskinRange, hvsyellow, hvsyellowRange,
                hvsgreen, hvsgreenRange, hvscyan, hvscyanRange, hvsblue, hvsblueRange, hvsmagenta, hvsmagentaRange,
                hvlred, hvlredRange, hvlskin, hvlskinRange, hvlyellow, hvlyellowRange, hvlgreen, hvlgreenRange, hvlcyan,
                hvlcyanRange, hvlblue, hvlblueRange, hvlmagenta, hvlmagentaRange)
};

// Temperature and tint shifts in the intermediate domain; 0 is neutral.
struct DRT2499IntermediateWhiteBalanceInput {
  // Half a stop per unit on the logarithmic segment: 1 adds about 0.0366 to red's code and takes
  // as much from blue's.
  double temperature = 0;
  ClosedRange temperatureRange{-1, 1};
  double tint = 0;
  ClosedRange tintRange{-1, 1};

  DRT2499IntermediateWhiteBalanceInput() = default;
  DRT2499IntermediateWhiteBalanceInput(double temperature, double tint) : temperature(temperature), tint(tint) {}

  PELORA_RECORD(DRT2499IntermediateWhiteBalanceInput, temperature, temperatureRange, tint, tintRange)
};

}  // namespace pelora
