/*
 * Computes the 2499 transform and its grading stages on one RGB triple at a time. A scene pixel is
 * encoded by SceneToIntermediate, may be graded in that code space, and is decoded and tone-mapped
 * by IntermediateToDisplay; DisplayToIntermediate goes back through the inverse tone curve. The
 * matrix builders run ahead of these stages, which receive finished matrices and only read their
 * own parameters while handling a pixel. Many steps are guarded by an exact test against their
 * neutral value, so a neutral setting leaves the pixel bit for bit alone instead of passing it
 * through rounding.
 */
#include "DRT2499/DRT2499Maths.h"

#include <algorithm>
#include <cstdio>
#include <numbers>

#include "IssueReporting/IssueReporting.h"

namespace pelora::drt2499 {

namespace {

bool finite(const Matrix3& m) {
  for (const auto& row : m.q)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

// NaN is not turned into a number here, so callers that need one test for NaN first.
float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

}  // namespace

// Relies on a default Matrix3 being the identity, as do the builders that return an empty one as
// their fallback. The comparison is exact, so a matrix a rounding error away still gets applied.
bool Matrix3::isIdentity() const { return *this == Matrix3{}; }

Matrix3 hueRotationMatrix(float a, float b, float c) {
  // The argument order matters: std::max returns its first argument when a comparison with NaN
  // fails, so a NaN angle survives to the finite check below instead of passing as zero.
  const auto p = [](float x) { return std::max(x, 0.0f); };
  const auto n = [](float x) { return std::max(-x, 0.0f); };
  Matrix3 m;
  const float s1 = 1 + p(b) + n(c), s2 = 1 + p(a) + p(c), s3 = 1 + n(a) + n(b);
  m.q[0] = {1 / s1, p(b) / s1, n(c) / s1};
  m.q[1] = {p(a) / s2, 1 / s2, p(c) / s2};
  m.q[2] = {n(a) / s3, n(b) / s3, 1 / s3};
  if (!finite(m)) {
    reportIssue("2499 hue rotation matrix is not finite; the identity stands in");
    return {};
  }
  return m;
}

// Returns false and leaves result untouched when there is no usable inverse. The answer is built
// in a local, so m and result may be the same object.
bool invert(const Matrix3& m, Matrix3& result) {
  // Cofactors in double; q holds the stored vectors as rows of the matrix.
  const auto& a = m.q;
  auto at = [&](int r, int c) { return static_cast<double>(a[r][c]); };
  const double c00 = at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1);
  const double c01 = at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2);
  const double c02 = at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0);
  const double det = at(0, 0) * c00 + at(0, 1) * c01 + at(0, 2) * c02;
  if (!std::isfinite(det) || det == 0) return false;
  Matrix3 inv;
  inv.q[0] = {static_cast<float>(c00 / det),
              static_cast<float>((at(0, 2) * at(2, 1) - at(0, 1) * at(2, 2)) / det),
              static_cast<float>((at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1)) / det)};
  inv.q[1] = {static_cast<float>(c01 / det),
              static_cast<float>((at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0)) / det),
              static_cast<float>((at(0, 2) * at(1, 0) - at(0, 0) * at(1, 2)) / det)};
  inv.q[2] = {static_cast<float>(c02 / det),
              static_cast<float>((at(0, 1) * at(2, 0) - at(0, 0) * at(2, 1)) / det),
              static_cast<float>((at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)) / det)};
  // A tiny determinant can give quotients that fit a double but overflow a float, so the narrowed
  // entries are tested again.
  if (!finite(inv)) return false;
  result = inv;
  return true;
}

// Mixes the same weighted sum into each channel and divides by s, so each stored vector adds up to
// 1 and zero weights give the identity. With a = 1 and b = c = 0, s is 2 and the vectors are (1,
// 0, 0), (0.5, 0.5, 0) and (0.5, 0, 0.5).
Matrix3 desaturationMatrix(float a, float b, float c, bool inverted) {
  const float s = 1 + a + b + c;
  Matrix3 m;
  m.q[0] = {(1 + a) / s, b / s, c / s};
  m.q[1] = {a / s, (1 + b) / s, c / s};
  m.q[2] = {a / s, b / s, (1 + c) / s};
  // Weights adding up to −1 make s zero, and the divisions then leave infinities or NaN for this
  // test to catch.
  if (!finite(m)) {
    reportIssue("2499 saturation matrix is singular or not finite; the identity stands in");
    return {};
  }
  if (!inverted) return m;
  // The stored vectors are the columns of the built matrix; the columns of
  // its inverse are the rows of the inverse of the stored array, which is
  // what inverting the stored array gives.
  Matrix3 inv;
  if (!invert(m, inv)) {
    reportIssue("2499 saturation matrix is singular or not finite; the identity stands in");
    return {};
  }
  return inv;
}

// A hyperbola that gives half of kToneP at kToneK and approaches kToneP beyond it. It is odd, so
// negative values keep their sign. Infinity would come out as infinity over infinity, hence the
// explicit limit.
float toneScale(float x) {
  const float ax = std::fabs(x);
  const float y = kToneP * ax / (ax + kToneK);
  return std::copysign(std::isinf(ax) ? kToneP : y, x);
}

// Solves toneScale for its input: kToneP / 2 gives back kToneK. The cap just below kToneP keeps
// the divisor above zero and limits the result to about 2^20 times kToneK. A NaN also takes the
// cap, because fmin returns its other operand.
float inverseToneScale(float y) {
  const float ay = std::fmin(std::fabs(y), kToneP * (1.0f - 0x1p-20f));
  return std::copysign(kToneK * ay / (kToneP - ay), y);
}

RGB linearToIntermediate(RGB c) { return {encode(c[0]), encode(c[1]), encode(c[2])}; }
RGB intermediateToLinear(RGB c) { return {decode(c[0]), decode(c[1]), decode(c[2])}; }

// The flags are worked out once here, not per pixel. Rotation is skipped only if both H and B are
// the identity, since a blend with just one of them still changes colours.
SceneToIntermediate::SceneToIntermediate(float den, float saturationIn, Matrix3 H, Matrix3 B, Matrix3 A)
    : den(den), saturationIn(saturationIn), H(H), B(B), A(A), rotates(!(H.isIdentity() && B.isIdentity())),
      attenuates(!A.isIdentity()) {}

RGB SceneToIntermediate::operator()(RGB c) const {
  if (saturationIn != 1) c = saturate(c, luminance(c), saturationIn);
  if (rotates) {
    // Negative luminance counts as black, which keeps y + 1 from reaching zero.
    const float y = std::max(luminance(c), 0.0f);
    // Luminance 0 uses B alone, 1 an even mix, and very bright pixels almost only H. Infinity is
    // set to 1 because the quotient would be NaN.
    const float w = std::isinf(y) ? 1.0f : y / (y + 1);
    Matrix3 blend;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) blend.q[i][j] = B.q[i][j] + w * (H.q[i][j] - B.q[i][j]);
    c = blend.apply(c);
  }
  if (attenuates) c = A.apply(c);
  // Scales by a power of two that grows with the pixel's saturation, so greys keep their level.
  // With den = 2, (1, 0.5, 0.5) has s = 0.5 and is multiplied by 2^−0.5, about 0.71. A negative
  // lowest channel would push s past 1, hence the clamp; without a positive finite maximum s is 0.
  if (den != 1) {
    const float hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
    const float s = hi > 0 && std::isfinite(hi) ? clamp01((hi - lo) / hi) : 0.0f;
    const float f = std::exp2(-(den - 1) * s);
    c = {c[0] * f, c[1] * f, c[2] * f};
  }
  return linearToIntermediate(c);
}

// The resaturation works on linear values, so it has to sit between the decoding and the tone
// curve.
RGB IntermediateToDisplay::operator()(RGB c) const {
  c = intermediateToLinear(c);
  if (resaturates) c = O.apply(c);
  return {toneScale(c[0]), toneScale(c[1]), toneScale(c[2])};
}

RGB DisplayToIntermediate::operator()(RGB c) const {
  c = {inverseToneScale(c[0]), inverseToneScale(c[1]), inverseToneScale(c[2])};
  if (exposure != 0) {
    const float f = std::exp2(exposure);
    c = {c[0] * f, c[1] * f, c[2] * f};
  }
  // Positive temperature raises red and lowers blue by the same factor, and positive tint lowers
  // green; a temperature of 1 doubles red and halves blue.
  if (temperature != 0 || tint != 0) c = {c[0] * std::exp2(temperature), c[1] * std::exp2(-tint),
                                          c[2] * std::exp2(-temperature)};
  // Added after the gains, so exposure and temperature do not scale it.
  if (offset != 0) c = {c[0] + offset, c[1] + offset, c[2] + offset};
  if (weights) c = M.apply(c);
  return linearToIntermediate(c);
}

namespace {
// Keeps the sign of v: −0.25 with power 0.5 has exponent −1 and gives −0.5. Zero returns early
// because its logarithm is minus infinity.
float signedPower(float v, float p) {
  // 2^(p·log2|v|) with the exponent capped, so every finite input stays finite.
  if (v == 0) return v;
  // The limits are the exponents of the smallest subnormal and the largest power of two a float
  // can hold.
  const float e = std::clamp(p * std::log2(std::fabs(v)), -149.0f, 127.0f);
  return std::copysign(std::exp2(e), v);
}
}  // namespace

RGB DisplayGrading::operator()(RGB c) const {
  // Maps 0 to lift and 1 to gain: with lift 0.1 and gain 1.1, 0.5 becomes 0.6.
  if (lift != 0 || gain != 1)
    for (float& v : c) v = lift + v * (gain - lift);
  if (power != 1)
    for (float& v : c) v = signedPower(v, power);
  if (saturation != 1) c = saturate(c, luminance(c), saturation);
  if (offset != 0)
    for (float& v : c) v += offset;
  return c;
}

RGB gamutClip(RGB c) {
  for (float& v : c) v = std::isnan(v) ? 0.0f : clamp01(v);
  return c;
}

// Measures how far each channel lies below the largest one, relative to it, and squeezes distances
// above 0.8 into the range below 1. In (1, 0, 0) a zero channel has d = 1, which becomes 0.9, so
// it rises to 0.1; −0.2 has d = 1.2 and ends near 0.067. The curve leaves 0.8 with slope 1, so no
// kink shows, and the largest channel does not move.
RGB compressTowardGrey(RGB c) {
  const float m = std::max({c[0], c[1], c[2]});
  // Written as a negated comparison so that a NaN maximum returns here along with zero and
  // negative ones.
  if (!(m > 0) || std::isinf(m)) return c;
  for (float& v : c) {
    const float d = (m - v) / m;
    if (d > 0.8f) {
      const float x = std::isinf(d) ? 1.0f : d - 0.8f;
      const float compressed = std::isinf(d) ? 1.0f : 0.8f + 0.2f * x / (x + 0.2f);
      v = m - compressed * m;
    }
  }
  return c;
}

RGB gamutMap(RGB c) { return compressTowardGrey(c); }

// The pivot is in stops around 0.18, so 1 puts it at the code of 0.36. Encoding it here saves
// doing so for each pixel.
IntermediateGrading::IntermediateGrading(float lift, float power, float gain, float contrast, float pivot,
                                         float saturation, float offset, float shadow, float highlight)
    : lift(lift), power(power), gain(gain), contrast(contrast), pivot(pivot), saturation(saturation),
      offset(offset), shadow(shadow), highlight(highlight), pivotCode(encode(0.18f * std::exp2(pivot))) {}

RGB IntermediateGrading::operator()(RGB c) const {
  // Comes first, so the later gain, power and contrast act on the offset as well; DisplayGrading
  // adds its offset last.
  if (offset != 0)
    for (float& v : c) v += offset;
  if (lift != 0 || gain != 1)
    for (float& v : c) v = v * gain + lift * (1 - v);
  if (power != 1)
    for (float& v : c) v = signedPower(v, power);
  if (contrast != 1) {
    for (float& v : c) v = pivotCode + (v - pivotCode) * contrast;
  }
  if (shadow != 0)
    for (float& v : c) {
      // The weight is 1 at code 0 and below, a quarter halfway to mid grey, and 0 from mid grey
      // up, so the adjustment fades out smoothly.
      const float w = 1 - clamp01(v / kMidGreyCode);
      v += shadow * w * w;
    }
  if (highlight != 0)
    for (float& v : c) {
      // Mirrors the shadow weight: 0 up to mid grey and 1 from code 1 upwards. It reads v after
      // the shadow step.
      const float w = clamp01((v - kMidGreyCode) / (1 - kMidGreyCode));
      v += 0.1f * highlight * w * w;
    }
  if (saturation != 1) c = saturate(c, luminance(c), saturation);
  return c;
}

IntermediateCurves::IntermediateCurves(float saturation, float contrast, float white, float black, float temperature,
                                       float tint, float temperatureSkew, float tintSkew, float shadowMix,
                                       float highMix)
    : saturation(saturation), contrast(contrast), white(white), black(black), temperature(temperature), tint(tint),
      temperatureSkew(temperatureSkew), tintSkew(tintSkew), shadowMix(shadowMix), highMix(highMix),
      slope(std::exp2(contrast)) {}

RGB IntermediateCurves::operator()(RGB c) const {
  const float e = kWhiteCode;
  if (contrast != 0) {
    for (float& v : c) v = kMidGreyCode + (v - kMidGreyCode) * slope;
  }
  // Moves code 0 to black · e and code e to white · e.
  if (white != 1 || black != 0)
    for (float& v : c) v = black * e + v * (white - black);
  if (saturation != 1) c = saturate(c, luminance(c), saturation);
  if (temperature != 0 || tint != 0 || temperatureSkew != 0 || tintSkew != 0) {
    // One luminance, read before any shift, sets the amount for all three channels. NaN counts as
    // the shadow end.
    const float l = luminance(c);
    const float h = std::isnan(l) ? 0.0f : clamp01(l / e);
    const float m = shadowMix * (1 - h) + highMix * h;
    // The skew takes away half its value at black and adds half at white. With both skews 0 and
    // both mixes 1, this gives the same shifts as whiteBalance.
    const float t = (temperature + temperatureSkew * (h - 0.5f)) * 0.5f * kC * m;
    const float u = (tint + tintSkew * (h - 0.5f)) * 0.5f * kC * m;
    c = {c[0] + t, c[1] - u, c[2] - t};
  }
  return c;
}

// ------------------------------------------------------------ hue-versus

namespace {

constexpr float kSqrt3 = std::numbers::sqrt3_v<float>;
// Seven centres with uneven gaps; the eighth entry is red again at 360° and closes the last span.
constexpr std::array<float, 8> kCentres{0, 30, 60, 120, 180, 240, 300, 360};

struct Opponent {
  float m, a, b;
};
// Splits a colour into its mean and two chroma axes. Greys give a = b = 0, pure red lies at 0° and
// pure green at 120°.
Opponent opponent(const RGB& c) {
  return {(c[0] + c[1] + c[2]) / 3, c[0] - (c[1] + c[2]) / 2, kSqrt3 / 2 * (c[1] - c[2])};
}
// Exact algebraic inverse of opponent; changing only a and b therefore keeps the channel mean.
RGB fromOpponent(const Opponent& o) {
  return {o.m + 2 * o.a / 3, o.m - o.a / 3 + o.b / kSqrt3, o.m - o.a / 3 - o.b / kSqrt3};
}
float hueDegrees(const Opponent& o) {
  float h = std::atan2(o.b, o.a) * (180.0f / std::numbers::pi_v<float>);
  if (h < 0) h += 360;
  return h;
}

}  // namespace

namespace {

// The eased curve through the centres, each span leaning from smoothstep
// towards a straight line by its λ (zero: s + 0 is s, the plain curve).
float easedCurve(const std::array<float, 7>& values, const std::array<float, 7>& straight, float hue) {
  // The second fmod brings negative hues into range, so −30 becomes 330. An angle rounded up to
  // exactly 360 in hueDegrees becomes 0.
  if (!(hue >= 0 && hue < 360)) hue = std::isnan(hue) ? 0.0f : std::fmod(std::fmod(hue, 360.0f) + 360.0f, 360.0f);
  std::size_t i = 0;
  while (i + 1 < 7 && hue >= kCentres[i + 1]) ++i;
  const float t = (hue - kCentres[i]) / (kCentres[i + 1] - kCentres[i]);
  const float s = t * t * (3 - 2 * t);
  // At a quarter of the span s is 0.156; λ = 0 keeps that and λ = 1 gives 0.25.
  const float g = s + straight[i] * (t - s);
  // The modulo makes the span from 300° to 360° end at red's value.
  const float from = values[i], to = values[(i + 1) % 7];
  return from + (to - from) * g;
}

}  // namespace

float hueCurve(const std::array<float, 7>& values, float hue) { return easedCurve(values, {}, hue); }

// Changes rotations that would make neighbouring hues cross, so that hue order survives. A value
// of 1 turns by 30°.
HueRotationCurve monotoneHueRotation(const std::array<float, 7>& values) {
  HueRotationCurve curve{values, {}};
  // Pool adjacent violators over the landings p_k = c_k + 30·v_k, red to
  // magenta (magenta at most 330° never passes red at 360° − 30°).
  struct Block {
    double sum;
    int count;
  };
  std::array<Block, 7> blocks{};
  int top = 0;
  for (std::size_t k = 0; k < 7; ++k) {
    blocks[top++] = {kCentres[k] + 30.0 * values[k], 1};
    // Merged blocks land on their mean, and merging repeats because the new mean may fall below
    // the block before. Values 1 at 30° and −1 at 60° land at 60 and 30; both move to 45, giving
    // 0.5 and −0.5.
    while (top > 1 && blocks[top - 2].sum / blocks[top - 2].count > blocks[top - 1].sum / blocks[top - 1].count) {
      blocks[top - 2].sum += blocks[top - 1].sum;
      blocks[top - 2].count += blocks[top - 1].count;
      --top;
    }
  }
  std::size_t k = 0;
  for (int b = 0; b < top; ++b) {
    const double landing = blocks[b].sum / blocks[b].count;
    // Blocks of one are left alone, so values that needed no pooling keep their exact bits.
    for (int j = 0; j < blocks[b].count; ++j, ++k)
      if (blocks[b].count > 1) curve.values[k] = static_cast<float>((landing - kCentres[k]) / 30.0);
  }
  for (std::size_t i = 0; i < 7; ++i) {
    const float fall = curve.values[i] - curve.values[(i + 1) % 7];
    const float width = kCentres[i + 1] - kCentres[i];
    // Smoothstep is steepest mid-span at 1.5, and λ lowers that to 1.5 − λ/2. This is the smallest
    // λ for which a falling rotation does not outrun the hue itself: a 30° span with a fall of 0.8
    // needs 0.5, and a 60° span with a fall of 1 needs none.
    if (fall > 0) curve.straight[i] = std::clamp(3 - 2 * width / (30 * fall), 0.0f, 1.0f);
  }
  return curve;
}

float hueRotation(const HueRotationCurve& curve, float hue) { return easedCurve(curve.values, curve.straight, hue); }

RGB HuevsLuminance::operator()(RGB c) const {
  const Opponent o = opponent(c);
  const float chroma = std::hypot(o.a, o.b);
  // Greys have no hue to look up; the negated test also returns NaN pixels unchanged.
  if (!(chroma > 0) || std::isinf(chroma)) return c;
  // Fades in with chroma, so near-greys, whose hue is unstable, hardly move: a curve value of 1
  // adds 0.05 at chroma 0.05 and 0.1 from chroma 0.1 up.
  const float shift = 0.1f * hueCurve(values, hueDegrees(o)) * std::min(chroma / 0.1f, 1.0f);
  return {c[0] + shift, c[1] + shift, c[2] + shift};
}

RGB HuevsSaturation::operator()(RGB c) const {
  Opponent o = opponent(c);
  const float chroma = std::hypot(o.a, o.b);
  if (!(chroma > 0) || std::isinf(chroma)) return c;
  // This is a factor, not an offset: 1 leaves the chroma as it is and 0 gives grey.
  const float f = baseSat * hueCurve(values, hueDegrees(o));
  o.a *= f;
  o.b *= f;
  return fromOpponent(o);
}

RGB HuevsHue::operator()(RGB c) const {
  // All-zero values return the pixel itself, without the rounding of a round trip through
  // opponent.
  if (values == std::array<float, 7>{}) return c;
  Opponent o = opponent(c);
  const float chroma = std::hypot(o.a, o.b);
  if (!(chroma > 0) || std::isinf(chroma)) return c;
  const float angle = hueRotation(monotoneHueRotation(values), hueDegrees(o)) * (std::numbers::pi_v<float> / 6);
  const float cs = std::cos(angle), sn = std::sin(angle);
  // Both results need the old a and b, so they are stored only after both are computed.
  const float a = o.a * cs - o.b * sn, b = o.a * sn + o.b * cs;
  o.a = a;
  o.b = b;
  return fromOpponent(o);
}

bool LookParameters::tones() const { return shadows != RGB{0, 0, 0} || highlights != RGB{0, 0, 0}; }

RGB applyLook(const LookParameters& look, RGB c) {
  const float e = kWhiteCode;
  if (look.contrast != 1)
    for (float& v : c) v = kMidGreyCode + (v - kMidGreyCode) * look.contrast;
  // Taken after contrast but before saturation; the same value then places the pixel between
  // shadow and highlight tones.
  const float l = luminance(c);
  if (look.saturation != 1) c = saturate(c, l, look.saturation);
  if (look.tones()) {
    const float x = std::isnan(l) ? 0.0f : clamp01(l / e);
    // Smoothstep weight: black gets only the shadow shift, half of kWhiteCode gets half of each,
    // and white only the highlight shift.
    const float h = x * x * (3 - 2 * x);
    for (int i = 0; i < 3; ++i) c[i] += look.shadows[i] * (1 - h) + look.highlights[i] * h;
  }
  if (look.blackLift != 0)
    for (float& v : c) v = look.blackLift + v * (1 - look.blackLift / e);
  return c;
}

// Shifts codes by adding: temperature moves red and blue in opposite directions by equal amounts,
// and positive tint lowers green.
RGB whiteBalance(float temperature, float tint, RGB c) {
  const float t = 0.5f * kC * temperature, u = 0.5f * kC * tint;
  return {c[0] + t, c[1] - u, c[2] - t};
}

}  // namespace pelora::drt2499
