/*
 * Looks up, rescales, checks and stores the radial curves of a lens correction. Rescaling samples
 * the curves through value() to find one factor, then applies it to knots and ratios together.
 * isValid() is what allows plain indexing up to nc: scaled() asks it first, and decoding ends with
 * it. scaledSpline() joins the stored curves to the reported image size.
 */
#include "EmbeddedLensCorrectionsReader/EmbeddedLensCorrectionSpline.h"

#include <algorithm>
#include <cmath>

namespace pelora {

EmbeddedLensCorrectionSpline::EmbeddedLensCorrectionSpline(const EmbeddedLensCorrectionSpline&) = default;
EmbeddedLensCorrectionSpline::EmbeddedLensCorrectionSpline(EmbeddedLensCorrectionSpline&&) noexcept = default;
EmbeddedLensCorrectionSpline& EmbeddedLensCorrectionSpline::operator=(const EmbeddedLensCorrectionSpline&) = default;
EmbeddedLensCorrectionSpline& EmbeddedLensCorrectionSpline::operator=(EmbeddedLensCorrectionSpline&&) noexcept = default;
EmbeddedLensCorrectionSpline::~EmbeddedLensCorrectionSpline() = default;
bool operator==(const EmbeddedLensCorrectionSpline&, const EmbeddedLensCorrectionSpline&) = default;

bool EmbeddedLensCorrectionSpline::isValid() const {
  if (corRGB.size() != 3) return false;
  // A negative count is raised to 0 before the unsigned cast; −1 would otherwise become a huge
  // length. Arrays longer than the count are fine, as identity() makes them.
  const auto distortion = static_cast<std::uint64_t>(std::max<std::int64_t>(nc, 0));
  const auto vignetting = static_cast<std::uint64_t>(std::max<std::int64_t>(ncVig, 0));
  if (knotsZare.size() < distortion) return false;
  for (const auto& channel : corRGB)
    if (channel.size() < distortion) return false;
  return knotsVig.size() >= vignetting && vig.size() >= vignetting;
}

float EmbeddedLensCorrectionSpline::value(std::span<const float> knots, std::span<const float> values,
                                          std::int64_t count, float x) {
  const std::int64_t n = std::min<std::int64_t>({count, static_cast<std::int64_t>(knots.size()),
                                                 static_cast<std::int64_t>(values.size())});
  if (n < 1) return 1;
  if (x < knots[0]) return values[0];
  for (std::int64_t i = 1; i < n; ++i) {
    const float k0 = knots[static_cast<std::size_t>(i - 1)], k1 = knots[static_cast<std::size_t>(i)];
    // Both ends are included, so an x on a shared knot is served by the interval to its left. With
    // knots 0, 0.5, 1 and values 1, 0.98, 0.94, x = 0.75 gives 0.98 + 0.25 · (−0.04 / 0.5) = 0.96.
    if (k0 <= x && x <= k1) {
      const float v0 = values[static_cast<std::size_t>(i - 1)], v1 = values[static_cast<std::size_t>(i)];
      if (k1 == k0) return v0;  // a zero-width interval: no slope to follow
      return v0 + (x - k0) * ((v1 - v0) / (k1 - k0));
    }
  }
  return values[static_cast<std::size_t>(n - 1)];
}

EmbeddedLensCorrectionSpline EmbeddedLensCorrectionSpline::scaled(float width, float height) const {
  if (!(width > 0) || !(height > 0) || !isValid()) return *this;
  const float a = width / 2, b = height / 2;
  // Points on the frame's border have radii from r0 to 1, so only that range decides the scale. A
  // 6000 × 4000 image has r0 = 2000 / 3605.6, about 0.555.
  const float r0 = std::min(a, b) / std::sqrt(a * a + b * b);
  float s = 0;
  for (int i = 0; i < 200; ++i) {
    const float r = r0 + (1 - r0) * static_cast<float>(i) / 199.0f;
    // One factor serves all three channels, which keeps their ratios to each other and so the
    // colour correction. A NaN lookup loses the comparison in std::max and leaves s as it was.
    for (const auto& channel : corRGB) s = std::max(s, value(knotsZare, channel, nc, r));
  }
  if (!(s > 0)) return *this;
  EmbeddedLensCorrectionSpline out = *this;
  for (std::int64_t i = 0; i < nc; ++i) {
    // Knots and ratios change inversely, so each knot still samples the same source radius. With s
    // = 1.02, a knot at 0.5 with ratio c moves to 0.51 with ratio c / 1.02, and the product stays
    // 0.5 · c.
    out.knotsZare[static_cast<std::size_t>(i)] *= s;
    for (auto& channel : out.corRGB) channel[static_cast<std::size_t>(i)] /= s;
  }
  return out;
}

EmbeddedLensCorrectionSpline EmbeddedLensCorrectionSpline::identity(std::int64_t nc) {
  const auto slots = static_cast<std::size_t>(std::max<std::int64_t>(16, nc));
  EmbeddedLensCorrectionSpline out;
  out.nc = nc;
  out.ncVig = nc;
  // Knots all at 0 still look up as 1: x = 0 falls in a zero-width interval and larger radii take
  // the last value.
  out.knotsZare.assign(slots, 0);
  out.corRGB.assign(3, std::vector<float>(slots, 1));
  out.knotsVig.assign(slots, 0);
  out.vig.assign(slots, 1);
  return out;
}

// Knot radii are not looked at, since a curve of ones is 1 at every radius. The negated comparison
// makes a NaN ratio count as a change, and nc = 0 passes as identity.
bool EmbeddedLensCorrectionSpline::isDistortionIdentity(float tolerance) const {
  for (const auto& channel : corRGB)
    for (std::int64_t i = 0; i < nc && i < static_cast<std::int64_t>(channel.size()); ++i)
      if (!(std::abs(channel[static_cast<std::size_t>(i)] - 1) <= tolerance)) return false;
  return true;
}

bool EmbeddedLensCorrectionSpline::isVignetteIdentity(float tolerance) const {
  for (std::int64_t i = 0; i < ncVig && i < static_cast<std::int64_t>(vig.size()); ++i)
    if (!(std::abs(vig[static_cast<std::size_t>(i)] - 1) <= tolerance)) return false;
  return true;
}

// These names are the stored form and decode() reads the same ones. Whole arrays are written, so
// entries past the counts survive a round trip.
void Codable<EmbeddedLensCorrectionSpline>::encode(Encoder& e, const EmbeddedLensCorrectionSpline& v) {
  e.encodeEmptyObject();
  e.field("nc", [&](Encoder& c) { encodeValue(c, v.nc); });
  e.field("knotsZare", [&](Encoder& c) { encodeValue(c, v.knotsZare); });
  e.field("corRGB", [&](Encoder& c) { encodeValue(c, v.corRGB); });
  e.field("ncVig", [&](Encoder& c) { encodeValue(c, v.ncVig); });
  e.field("knotsVig", [&](Encoder& c) { encodeValue(c, v.knotsVig); });
  e.field("vig", [&](Encoder& c) { encodeValue(c, v.vig); });
}

EmbeddedLensCorrectionSpline Codable<EmbeddedLensCorrectionSpline>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  EmbeddedLensCorrectionSpline v;
  v.nc = d.field("nc", [](const Decoder& c) { return decodeValue<std::int64_t>(c); });
  v.knotsZare = d.field("knotsZare", [](const Decoder& c) { return decodeValue<std::vector<float>>(c); });
  v.corRGB = d.field("corRGB", [](const Decoder& c) { return decodeValue<std::vector<std::vector<float>>>(c); });
  v.ncVig = d.field("ncVig", [](const Decoder& c) { return decodeValue<std::int64_t>(c); });
  v.knotsVig = d.field("knotsVig", [](const Decoder& c) { return decodeValue<std::vector<float>>(c); });
  v.vig = d.field("vig", [](const Decoder& c) { return decodeValue<std::vector<float>>(c); });
  // Counts and arrays are stored separately and can disagree, so the check has to wait until all
  // six fields are read.
  if (!v.isValid())
    d.fail(DecodingError::Kind::dataCorrupted,
           "A lens-correction spline needs three corRGB arrays of at least nc entries, nc knots and ncVig "
           "vignetting knots and values.");
  return v;
}

std::optional<EmbeddedLensCorrections::ImageSize> EmbeddedLensCorrections::ImageSize::make(float width, float height) {
  // The negated comparisons already catch a NaN; isfinite is there for infinity, which is greater
  // than 0.
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
  return ImageSize{width, height};
}

std::optional<EmbeddedLensCorrectionSpline> EmbeddedLensCorrections::scaledSpline() const {
  if (!imageSize) return std::nullopt;
  return unscaled.scaled(imageSize->width, imageSize->height);
}

}  // namespace pelora
