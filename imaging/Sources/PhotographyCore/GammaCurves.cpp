/*
 * Evaluates the transfer curves in double precision, for one value or for rows of pixels. The
 * functions in the gamma namespace hold the formulas; evaluate picks one for a single value, while
 * applyGammaPixels picks one per row and runs it on the colour channels through mapColour. Both
 * paths share the formulas but work out the power of a pow curve separately.
 */
#include "PhotographyCore/GammaCurves.h"

#include <cmath>

#include "PhotographyCore/PixelF.h"

namespace pelora::gamma {

double srgbForward(double x) {
  return x <= 0.00313066844250063 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}

double srgbInverse(double y) {
  // The threshold is the forward one times 12.92, about 0.04045, so both directions change segment
  // at the same point.
  return y <= 0.0404482362771082 ? y / 12.92 : std::pow((y + 0.055) / 1.055, 2.4);
}

double acesCctForward(double x) {
  return x <= 0.0078125 ? 10.5402377416545 * x + 0.0729055341958355 : (std::log2(x) + 9.72) / 17.52;
}

double acesCctInverse(double y) {
  // This threshold is the forward toe's value at x = 0.0078125, about 0.15525.
  if (y <= 0.155251141552511) return (y - 0.0729055341958355) / 10.5402377416545;
  // The upper limit is the code of 65504: (log2(65504) + 9.72) / 17.52 is about 1.468. NaN fails
  // both comparisons and so reaches the last return.
  if (y <= 1.4679963120447153) return std::exp2(17.52 * y - 9.72);
  return 65504;  // also NaN
}

double sLogForward(double x) {
  // The log has no toe: its domain ends at x = -0.037584, where the curve
  // falls to minus infinity, and below that end the curve holds that value
  // (the inverse takes it back to the end).
  const double shifted = x + 0.037584;
  return 0.432699 * std::log10(shifted < 0 ? 0.0 : shifted) + 0.616596 + 0.03;
}

double sLogInverse(double y) { return std::pow(10.0, (y - 0.616596 - 0.03) / 0.432699) - 0.037584; }

namespace {
// The rise of the toe in 10-bit code values, from 95 at x = 0 to about 171.21 at x = 0.01125,
// where the log segment takes over at the same value.
constexpr double kSLog3K = 171.2102946929 - 95;
}

double sLog3Forward(double x) {
  return x >= 0.01125 ? (420 + 261.5 * std::log10((x + 0.01) / 0.19)) / 1023
                      : (x * kSLog3K / 0.01125 + 95) / 1023;
}

double sLog3Inverse(double y) {
  return y >= 171.2102946929 / 1023 ? 0.19 * std::pow(10.0, (1023 * y - 420) / 261.5) - 0.01
                                    : (1023 * y - 95) * 0.01125 / kSLog3K;
}

// std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken off
// first and put back: x = -4 with p = 0.5 gives -2.
double mirroredPow(double x, double p) { return x < 0 ? -std::pow(-x, p) : std::pow(x, p); }

double powFilterPower(double exponent, bool isInverted) {
  // Tested before the reciprocal, which would otherwise be infinite for an inverted curve.
  if (exponent == 0) return 0;
  return isInverted ? 1 / exponent : exponent;
}

}  // namespace pelora::gamma

namespace pelora {

namespace {
double evaluate(const GammaCurve& curve, bool inverted, double x) {
  using K = GammaCurve::Kind;
  switch (curve.kind) {
    case K::linear: return x;
    case K::pow: return gamma::mirroredPow(x, inverted ? curve.exponent : 1 / curve.exponent);
    case K::aces_cct: return inverted ? gamma::acesCctInverse(x) : gamma::acesCctForward(x);
    case K::sLog: return inverted ? gamma::sLogInverse(x) : gamma::sLogForward(x);
    case K::sLog3: return inverted ? gamma::sLog3Inverse(x) : gamma::sLog3Forward(x);
    case K::sRGB: return inverted ? gamma::srgbInverse(x) : gamma::srgbForward(x);
  }
  // Reached only by a kind outside the enumeration, which then acts as linear.
  return x;
}

template <class F>
void mapColour(const ColourRow& row, F f) {
  // Each channel is widened to double for the formula and rounded back to float once, at the end.
  mapColourChannels(row, [f](float x) { return static_cast<float>(f(x)); });
}
}  // namespace

double GammaCurve::value(double x) const { return evaluate(*this, false, x); }
double GammaInput::value(double x) const { return evaluate(curve, isInverted, x); }

void applyGammaPixels(const GammaInput& input, const ColourRow& row) {
  using K = GammaCurve::Kind;
  const bool inv = input.isInverted;
  switch (input.curve.kind) {
    case K::linear: return;
    case K::pow: {
      // The image filter's power (reciprocal of the evaluation's exponent).
      const double p = gamma::powFilterPower(input.curve.exponent, inv);
      // A power of 1 leaves the row untouched. PowerGammaInput with amount 2 arrives here
      // inverted, so p is 0.5 and a channel of 0.25 becomes 0.5.
      if (p == 1) return;
      return mapColour(row, [p](double x) { return gamma::mirroredPow(x, p); });
    }
    case K::aces_cct:
      return inv ? mapColour(row, gamma::acesCctInverse) : mapColour(row, gamma::acesCctForward);
    case K::sLog:
      return inv ? mapColour(row, gamma::sLogInverse) : mapColour(row, gamma::sLogForward);
    case K::sLog3:
      return inv ? mapColour(row, gamma::sLog3Inverse) : mapColour(row, gamma::sLog3Forward);
    case K::sRGB:
      return inv ? mapColour(row, gamma::srgbInverse) : mapColour(row, gamma::srgbForward);
  }
}

}  // namespace pelora
