// The arithmetic of the 2499 display rendering transform, one function per
// kernel, on single unpremultiplied pixels (the kernels run these over rows).
//
// Domains:
// - linear: scene-linear light in the working space (linear Rec. 709, D65).
// - intermediate: the DaVinci Intermediate log encoding of linear values,
//     encode(x) = x·M                         for x ≤ LIN_CUT (negatives too)
//               = (log2(x + A) + B)·C         otherwise
//     decode(y) = y / M                       for y ≤ LOG_CUT
//               = 2^(min(y/C − B, 126)) − A   otherwise (the cap keeps huge
//                                             codes finite)
//   with A 0.0075, B 7.0, C 0.07329248, M 10.44426855, LIN_CUT 0.00262409,
//   LOG_CUT 0.02740668: encode(0.18) = 0.336043, encode(1) = 0.513837.
// - display: display-linear light for an sRGB display, in the working space;
//   the engine's output matching applies the sRGB curve once, so the 2499
//   exit, the bypass and the lookup-table outputs all hand on this one form.
//
// Matrices are three vectors q1, q2, q3 acting as rows: out_i = q_i · rgb.
// Each vector sums to 1, so greys stay grey.
//
// Neutral settings are exact identities bit for bit: every stage whose
// settings are neutral is skipped rather than computed.
#pragma once

#include <array>
#include <cmath>

namespace pelora::drt2499 {

using RGB = std::array<float, 3>;

// Three row vectors; out_i = q[i] · rgb.
struct Matrix3 {
  std::array<RGB, 3> q{RGB{1, 0, 0}, RGB{0, 1, 0}, RGB{0, 0, 1}};
  bool isIdentity() const;
  RGB apply(const RGB& c) const {
    return {q[0][0] * c[0] + q[0][1] * c[1] + q[0][2] * c[2], q[1][0] * c[0] + q[1][1] * c[1] + q[1][2] * c[2],
            q[2][0] * c[0] + q[2][1] * c[1] + q[2][2] * c[2]};
  }
  bool operator==(const Matrix3&) const = default;
};

// ------------------------------------------------------------ matrix builders

// With p(x) = max(x, 0), n(x) = max(−x, 0), in single precision:
//   q1 = (1, p(b), n(c)) / (1 + p(b) + n(c))
//   q2 = (p(a), 1, p(c)) / (1 + p(a) + p(c))
//   q3 = (n(a), n(b), 1) / (1 + n(a) + n(b))
Matrix3 hueRotationMatrix(float a, float b, float c);
// S = 1 + a + b + c; q1 = (1 + a, b, c)/S, q2 = (a, 1 + b, c)/S,
// q3 = (a, b, 1 + c)/S; `inverted` gives the numerical inverse, whose columns
// become q1, q2, q3. A singular or non-finite result reports a runtime issue
// and gives the identity.
Matrix3 desaturationMatrix(float a, float b, float c, bool inverted);
// The numerical inverse (columns and rows as stored); nothing when singular
// or not finite.
bool invert(const Matrix3& m, Matrix3& result);

// ------------------------------------------------------------ curves

inline constexpr float kA = 0.0075f, kB = 7.0f, kC = 0.07329248f, kM = 10.44426855f;
inline constexpr float kLinCut = 0.00262409f, kLogCut = 0.02740668f;

// The logarithmic segments are evaluated in double precision so that a round
// trip stays within a few parts in 10⁷.
inline float encode(float x) {
  return x <= kLinCut ? x * kM : static_cast<float>((std::log2(double{x} + kA) + kB) * double{kC});
}
inline float decode(float y) {
  return y <= kLogCut ? y / kM : static_cast<float>(std::exp2(std::fmin(double{y} / kC - kB, 126.0)) - double{kA});
}

// The tone scale from linear to display light, odd and strictly increasing:
//   T(x) = sign(x)·P·|x| / (|x| + K),  P 1.1, K 0.92
// so T(0) = 0, T(0.18) = 0.18 (mid grey keeps its level), display white 1 is
// reached at x = K/(P − 1) = 9.2 (about 5.7 stops above mid grey), and values
// approach P without reaching it.
//   T⁻¹(y) = sign(y)·K·|y| / (P − |y|), with |y| held below P·(1 − 2⁻²⁰).
inline constexpr float kToneP = 1.1f, kToneK = 0.92f;
float toneScale(float x);
float inverseToneScale(float y);

// Mid grey's code, encode(0.18), and the code that displays as white,
// E = encode(T⁻¹(1)) (T⁻¹(1) = 9.2).
inline constexpr float kMidGreyCode = 0.33604312f;
inline const float kWhiteCode = encode(kToneK / (kToneP - 1.0f));

// Rec. 709 luminance weights.
inline float luminance(const RGB& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }
// c moved away from (s > 1) or towards (s < 1) the grey of level `about`.
inline RGB saturate(const RGB& c, float about, float s) {
  return {about + (c[0] - about) * s, about + (c[1] - about) * s, about + (c[2] - about) * s};
}

// ------------------------------------------------------------ conversions

RGB linearToIntermediate(RGB c);
RGB intermediateToLinear(RGB c);

// ------------------------------------------------------------ scene input

// Scene linear to intermediate, in this order:
// 1. input saturation s about Y = luminance(c): c = Y + (c − Y)·s;
// 2. hue rotation by B blended into H with the highlight weight
//    w = Y⁺/(Y⁺ + 1), Y⁺ = max(luminance(c), 0): c = (B + w·(H − B)) c;
// 3. attenuation c = A c;
// 4. density, greys unchanged: with S = (max − min)/max of c when max > 0
//    (else 0), c = c·2^(−(den − 1)·S): density above 1 darkens saturated
//    colours, up to half a stop at 1.5;
// 5. encode.
// The record den 1, rotations 0, attenuations 1, saturationIn 1 is
// linearToIntermediate exactly.
struct SceneToIntermediate {
  SceneToIntermediate(float den, float saturationIn, Matrix3 H, Matrix3 B, Matrix3 A);
  float den = 1, saturationIn = 1;
  Matrix3 H, B, A;
  bool rotates, attenuates;  // which matrices differ from the identity
  RGB operator()(RGB c) const;
};
// Intermediate to display: decode, c = O c, then T per channel.
struct IntermediateToDisplay {
  explicit IntermediateToDisplay(Matrix3 O) : O(O), resaturates(!O.isIdentity()) {}
  Matrix3 O;
  bool resaturates;
  RGB operator()(RGB c) const;
};

// ------------------------------------------------------------ display input

// Display to intermediate: T⁻¹ per channel; exposure e: c·2^e; temperature t
// and tint u: r·2^t, g·2^(−u), b·2^(−t); offset o: c + o; c = M c; encode.
// With neutral adjustments the entry and the exit (O = M⁻¹) cancel.
struct DisplayToIntermediate {
  DisplayToIntermediate(float exposure, float temperature, float tint, float offset, Matrix3 M)
      : exposure(exposure), temperature(temperature), tint(tint), offset(offset), M(M), weights(!M.isIdentity()) {}
  float exposure = 0, temperature = 0, tint = 0, offset = 0;
  Matrix3 M;
  bool weights;
  RGB operator()(RGB c) const;
};

// Display grading on display values, in this order:
//   c = lift + c·(gain − lift)   (lift sets black's level, gain white's)
//   c = sign(c)·|c|^power
//   saturation s about luminance: c = Y + (c − Y)·s
//   c = c + offset
// Neutral: lift 0, power 1, gain 1, saturation 1, offset 0.
struct DisplayGrading {
  float lift = 0, power = 1, gain = 1, saturation = 1, offset = 0;
  RGB operator()(RGB c) const;
};

// ------------------------------------------------------------ gamut

// Clipper: each channel clamped to 0…1 (NaN becomes 0).
RGB gamutClip(RGB c);
// Mapper: the smooth compression toward grey below (compressTowardGrey).
RGB gamutMap(RGB c);
// Distance compression toward the achromatic axis: with m = max(r, g, b) > 0
// and d = (m − c)/m per channel, distances above 0.8 become
//   d' = 0.8 + 0.2·x/(x + 0.2), x = d − 0.8,
// which is continuous with slope 1 at 0.8 and stays below 1, so every channel
// ends non-negative; c' = m − d'·m. Pixels with m ≤ 0 are left unchanged.
RGB compressTowardGrey(RGB c);

// ------------------------------------------------------------ intermediate grading

// On intermediate values v, with g = encode(0.18) (mid grey), in this order:
//   offset:     v = v + offset
//   lift, gain: v = v·gain + lift·(1 − v)       (white code 1 keeps lift out)
//   power:      v = sign(v)·|v|^power
//   contrast:   v = P + (v − P)·contrast, P = encode(0.18·2^pivot)
//   shadow:     v = v + shadow·(1 − clamp(v/g, 0, 1))²
//   highlight:  v = v + 0.1·highlight·clamp((v − g)/(1 − g), 0, 1)²
//   saturation: s about the luminance of the coded values
// Each step is skipped at its neutral value (offset 0, lift 0 with gain 1,
// power 1, contrast 1, shadow 0, highlight 0, saturation 1).
struct IntermediateGrading {
  IntermediateGrading(float lift, float power, float gain, float contrast, float pivot, float saturation,
                      float offset, float shadow, float highlight);
  float lift = 0, power = 1, gain = 1, contrast = 1, pivot = 0, saturation = 1, offset = 0, shadow = 0,
        highlight = 0;
  float pivotCode;  // P
  RGB operator()(RGB c) const;
};

// ------------------------------------------------------------ intermediate curves

// On intermediate values, with g = encode(0.18) and E = encode(T⁻¹(1)) (the
// code that displays as white), in this order:
//   contrast k:  v = g + (v − g)·2^k                 (slope ½…2 for −1…1)
//   targets:     v = black·E + v·(white − black)     (code 0 to black·E,
//                                                     code E to white·E)
//   saturation s about the coded luminance L
//   temperature and tint: with h = clamp(L/E, 0, 1) and the tone weight
//     m = shadowMix·(1 − h) + highMix·h, the shifts
//     t' = temperature + temperatureSkew·(h − ½), u' = tint + tintSkew·(h − ½)
//     move r by +0.5·C·t'·m, g by −0.5·C·u'·m and b by −0.5·C·t'·m (half a
//     stop per unit on the logarithmic segment).
// Defaults (saturation 1, contrast 0, white 1, black 0, shifts and skews 0)
// are the identity.
struct IntermediateCurves {
  IntermediateCurves(float saturation, float contrast, float white, float black, float temperature, float tint,
                     float temperatureSkew, float tintSkew, float shadowMix, float highMix);
  float saturation = 1, contrast = 0, white = 1, black = 0, temperature = 0, tint = 0, temperatureSkew = 0,
        tintSkew = 0, shadowMix = 1, highMix = 1;
  float slope;  // 2^contrast
  RGB operator()(RGB c) const;
};

// ------------------------------------------------------------ hue-versus curves

// Hue lives in the opponent plane of the coded values:
//   m = (r + g + b)/3, a = r − (g + b)/2, b' = (√3/2)(g − b),
//   chroma Ch = √(a² + b'²), hue θ = atan2(b', a) in degrees 0…360
//   (r = m + 2a/3, g = m − a/3 + b'/√3, b = m − a/3 − b'/√3 reverses it).
// The seven centres: red 0°, skin 30°, yellow 60°, green 120°, cyan 180°,
// blue 240°, magenta 300°. Between neighbours (magenta wrapping to red at
// 360°) the curve eases with s(t) = t²(3 − 2t), so it is smooth and periodic.
// Pixels of zero chroma are untouched.
float hueCurve(const std::array<float, 7>& values, float hueDegrees);

// Luminance: every channel + 0.1·curve(θ)·min(Ch/0.1, 1).
struct HuevsLuminance {
  std::array<float, 7> values{};
  RGB operator()(RGB c) const;
};
// Saturation: (a, b') scaled by baseSat·curve(θ).
struct HuevsSaturation {
  float baseSat = 1;
  std::array<float, 7> values{1, 1, 1, 1, 1, 1, 1};
  RGB operator()(RGB c) const;
};
// Hue: (a, b') rotated by 30°·r(θ), where r is the curve above made to keep
// the order of hues (the hue θ + 30°·r(θ) never steps back, and a full turn
// still maps to a full turn):
//   1. Centre k at hue c_k with value v_k lands at p_k = c_k + 30°·v_k. These
//      must be in order; only the 30° spans (red–skin, skin–yellow) can break
//      it (a 60° span would need its value to fall by more than 2). Centres
//      out of order are pooled to their mean landing (pool adjacent
//      violators: the least-squares ordered fit), v'_k = (p̄ − c_k)/30°;
//      centres in order keep their values exactly.
//   2. A span of width w from v'_k to v'_{k+1} (Δ = v'_{k+1} − v'_k) eases
//      with g(t) = s(t) + λ·(t − s(t)): the hue's slope is then
//      1 + 30°·Δ/w·g'(t) with g' ≤ 1.5 − 0.5λ, so for Δ < −w/45°
//      λ = min(1, 3 − 2w/(30°·|Δ|)) keeps it ≥ 0; otherwise λ = 0 and the
//      span is the plain curve.
// So gentle settings, and any single non-zero centre, rotate exactly as the
// plain curve does; all zero is the identity, bit for bit.
struct HueRotationCurve {
  std::array<float, 7> values{};    // v'_k
  std::array<float, 7> straight{};  // λ of the span from centre k to k + 1
};
HueRotationCurve monotoneHueRotation(const std::array<float, 7>& values);
float hueRotation(const HueRotationCurve& curve, float hueDegrees);

struct HuevsHue {
  std::array<float, 7> values{};
  RGB operator()(RGB c) const;
};

// ------------------------------------------------------------ looks and white balance

// One look function on intermediate values; a look is a set of parameters:
//   contrast k about mid grey g:  v = g + (v − g)·k
//   saturation s about the coded luminance L (0 gives monochrome)
//   split toning: with h = smoothstep of L/E over 0…1, v += shadows·(1 − h)
//     + highlights·h (vectors of code shifts)
//   black lift b: v = b + v·(1 − b/E)   (code E keeps its level)
// with L and h taken after the contrast; each step is skipped at its neutral
// value (contrast 1, saturation 1, no shifts, lift 0), so the default
// parameters are the identity.
struct LookParameters {
  float contrast = 1, saturation = 1;
  RGB shadows{0, 0, 0}, highlights{0, 0, 0};
  float blackLift = 0;
  bool tones() const;  // a shift differs from 0
};
RGB applyLook(const LookParameters& look, RGB c);

// Temperature t, tint u on intermediate values: r + 0.5·C·t, g − 0.5·C·u,
// b − 0.5·C·t (half a stop per unit on the logarithmic segment).
RGB whiteBalance(float temperature, float tint, RGB c);

}  // namespace pelora::drt2499
