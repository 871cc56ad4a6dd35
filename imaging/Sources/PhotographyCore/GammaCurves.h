// Transfer curves between a linear signal and an encoded one: a plain power
// law and the sRGB, ACEScct, S-Log and S-Log3 standards. The same functions
// serve single values (curve views) and the per-pixel kernels, so a render and
// a plotted curve can never disagree.
//
// Forward (F) encodes linear to curve values, inverse (I) decodes. Values
// outside a curve's natural domain never produce NaN:
//  - pow mirrors negative inputs: F(-x) = -F(x), I(-y) = -I(y);
//  - sRGB, ACEScct and S-Log3 continue their linear toe segment below zero;
//  - S-Log's forward log has no toe, so inputs below 0 encode as F(0);
//  - ACEScct's inverse saturates at 65504 (half-float max), also for NaN.
// Only a NaN input to the other curves stays NaN (it is not created here).
#pragma once

#include <cstddef>

#include "PhotographyCore/ValueRange.h"

namespace pelora {

struct ColourRow;

struct GammaCurve {
  enum class Kind { aces_cct, linear, pow, sLog, sLog3, sRGB };
  Kind kind = Kind::linear;
  double exponent = 1;  // meaningful for `pow` only

  static GammaCurve aces_cct() { return {Kind::aces_cct}; }
  static GammaCurve linear() { return {Kind::linear}; }
  static GammaCurve power(double exponent) { return {Kind::pow, exponent}; }
  static GammaCurve sLog() { return {Kind::sLog}; }
  static GammaCurve sLog3() { return {Kind::sLog3}; }
  static GammaCurve sRGB() { return {Kind::sRGB}; }

  // Forward direction.
  double value(double x) const;

  // Same case and, for pow, numerically equal exponents.
  friend bool operator==(const GammaCurve& a, const GammaCurve& b) {
    return a.kind == b.kind && (a.kind != Kind::pow || a.exponent == b.exponent);
  }
};

struct GammaInput {
  GammaCurve curve;
  bool isInverted = false;

  static GammaInput linear() { return {GammaCurve::linear(), false}; }
  // F when not inverted, I when inverted.
  double value(double x) const;
  bool operator==(const GammaInput&) const = default;
};

// The image gamma setting of the adjustments: the image is raised to 1/amount.
struct PowerGammaInput {
  double amount = 1;
  ValueRange<double> amountRange{0.01, 4.0};
  // The curve the filter applies: pow(amount), inverted.
  GammaInput gammaInput() const { return {GammaCurve::power(amount), true}; }
  bool operator==(const PowerGammaInput&) const = default;
};

namespace gamma {
double srgbForward(double x);
double srgbInverse(double y);
double acesCctForward(double x);
double acesCctInverse(double y);
double sLogForward(double x);
double sLogInverse(double y);
double sLog3Forward(double x);
double sLog3Inverse(double y);
// sign(x)·|x|^p; p = 0 maps every value to 1 (like pow), keeping the sign.
double mirroredPow(double x, double p);

// The power the image filter uses for a pow curve: g forward, 1/g inverted,
// 0 when g is 0 (the evaluation uses the reciprocal of this for each flag).
double powFilterPower(double exponent, bool isInverted);
}  // namespace gamma

// Per-pixel application over unpremultiplied RGBA; alpha is kept.
void applyGammaPixels(const GammaInput& input, const ColourRow& row);

}  // namespace pelora
