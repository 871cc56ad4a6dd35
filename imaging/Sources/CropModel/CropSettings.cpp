/*
 * Converts a crop between its stored form (fractions, ratio, angle) and a pixel rectangle for one
 * image size, and reads and writes the stored values as JSON. Going to pixels, the CropCalculation
 * constructor fits the ratio into the image, applies the stored scale and centre, then keeps the
 * result inside the frame. Going back, fromCalculation and update share takeCenter and
 * takeRatioAndScale, which read the unscaled cropRect and leave rotationScale out. Free ratios
 * become whole-number pairs through estimateRelation on that way back.
 */
#include "CropModel/CropSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CropModel/PlaneMath.h"

namespace pelora {

namespace {

// Ratio comparisons in the editor's presets: 16:9 and 1.78 are the same crop.
constexpr double kRatioTolerance = 0.01001;
constexpr std::int64_t kRelationDenominators = 100;

// NaN fails the > 0 tests and infinity the isfinite ones, so callers may divide by either side
// after this check.
bool isUsableSize(Size size) {
  return size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height);
}

// Half-extents of the bounding box of `width` x `height` rotated by `t`.
std::pair<double, double> rotatedHalfExtents(double t, double width, double height) {
  // The absolute values make the box independent of the turn's direction. At a quarter turn c is
  // about 0 and s is 1, so 100 x 50 gives half-extents of about (25, 50).
  const double c = std::abs(std::cos(t)), s = std::abs(std::sin(t));
  return {(c * width + s * height) / 2, (s * width + c * height) / 2};
}

}  // namespace

// ---------------------------------------------------------------------------
// Centre, ratio, rotation, orientation

const CropCenter& CropCenter::defaultValue() {
  static const CropCenter value{};
  return value;
}

const CropRatio& CropRatio::square() {
  static const CropRatio value = CropRatio::ratio(1.0);
  return value;
}

double CropRatio::value(Size imageSize) const {
  if (const auto* r = relationCase()) return static_cast<double>(r->width) / static_cast<double>(r->height);
  if (const auto* r = ratioCase()) return r->value;
  return imageSize.width / imageSize.height;
}

std::optional<double> CropRatio::fixedValue() const {
  if (isOriginal()) return std::nullopt;
  // The empty size is never read: value() uses it just for `original`, which has already returned.
  return value(Size{});
}

// Unlike oriented(), this turns `original` into a fixed number: a 4000 x 3000 image gives 0.75.
CropRatio CropRatio::inverted(Size originalSize) const {
  if (const auto* r = relationCase()) return relation(r->height, r->width);
  if (const auto* r = ratioCase()) return ratio(1 / r->value);
  return ratio(originalSize.height / originalSize.width);
}

CropRatio CropRatio::oriented(const CropOrientation& orientation) const {
  if (!orientation.isQuarterTurn()) return *this;
  if (const auto* r = relationCase()) return relation(r->height, r->width);
  if (const auto* r = ratioCase()) return ratio(1 / r->value);
  return *this;
}

// A stored relation is returned as it is, without reducing it, so 32:18 stays 32:18; a free ratio
// of 1.5 becomes 3:2.
std::pair<std::int64_t, std::int64_t> CropRatio::relationEstimate(Size originalSize) const {
  if (const auto* r = relationCase()) return {r->width, r->height};
  return estimateRelation(kRelationDenominators, value(originalSize));
}

CropRatio CropRatio::asRelation(Size originalSize) const {
  auto [a, b] = relationEstimate(originalSize);
  return relation(a, b);
}

CropRotation::CropRotation(double value) {
  // NaN is tested first because its comparisons are all false, so it would otherwise reach the
  // last branch and be stored.
  if (std::isnan(value))
    radians = 0;
  else if (value > limit)
    radians = limit;
  else if (value <= -limit)
    radians = -limit;
  else
    radians = value;
}

const CropRotation& CropRotation::zero() {
  static const CropRotation value{};
  return value;
}

int CropOrientation::imageOrientation() const {
  switch (value) {
    case up: return 1;
    case right: return 6;
    case down: return 3;
    case left: return 8;
  }
  return 1;
}

int CropOrientation::degrees() const {
  switch (value) {
    case up: return 0;
    case right: return 90;
    case down: return 180;
    case left: return 270;
  }
  return 0;
}

// Adding 3 modulo 4 is one step back without a negative remainder: up (0) gives 3, which is left.
// This relies on the order of the enumerators.
CropOrientation CropOrientation::stepped(bool forward) const {
  const int step = forward ? 1 : 3;
  return static_cast<Value>((static_cast<int>(value) + step) % 4);
}

Size CropOrientation::orientedSize(Size size) const {
  return isQuarterTurn() ? Size{size.height, size.width} : size;
}

const CropOrientation& CropOrientation::defaultValue() {
  static const CropOrientation value{up};
  return value;
}

std::string_view CropOrientation::text() const {
  switch (value) {
    case up: return "up";
    case right: return "right";
    case down: return "down";
    case left: return "left";
  }
  return "up";
}

// ---------------------------------------------------------------------------
// Settings and calculation

const CropSettings& CropSettings::defaultValue() {
  static const CropSettings value{};
  return value;
}

CropCalculation CropSettings::calculation(Size imageSize) const { return CropCalculation(imageSize, *this); }

void CropSettings::setCalculation(const CropCalculation& calculation, Size imageSize) {
  update(calculation, imageSize);
}

namespace {

// The three parts of the settings that follow an edited rectangle. An image
// without area gives no meaningful fractions, so nothing is taken from it.
void takeCenter(CropSettings& settings, const CropCalculation& calculation, Size size) {
  if (!isUsableSize(size)) return;
  const Rect r = plane::standardized(calculation.cropRect);
  settings.center = {r.midX() / size.width, r.midY() / size.height};
}

void takeRatioAndScale(CropSettings& settings, const CropCalculation& calculation, Size size) {
  if (!isUsableSize(size)) return;
  const Rect r = plane::standardized(calculation.cropRect);
  // A constrained `original` stays symbolic, so it keeps following the aspect of whatever image it
  // is applied to. Otherwise the rectangle's own ratio is stored: 4000 x 2250 becomes 16:9. A
  // rectangle without height gives infinity or NaN, which estimateRelation answers with 1:1.
  if (!(settings.ratio.isOriginal() && settings.isRatioConstrained)) {
    auto [a, b] = estimateRelation(kRelationDenominators, r.width / r.height);
    settings.ratio = CropRatio::relation(a, b);
  }
  // The largest crop of a ratio fills at least one image side, so the larger fraction is the
  // scale. A 2000 x 2000 crop of a 4000 x 3000 image gives max(0.5, 0.667) = 0.667, and the
  // constructor turns that back into 0.667 of 3000.
  settings.scaleAfterFit = std::max(r.width / size.width, r.height / size.height);
}

}  // namespace

// Centre, ratio and scale are taken even when the angle differs from the previous one, which the
// two-argument update does not do.
CropSettings CropSettings::fromCalculation(const CropCalculation& calculation, Size imageSize,
                                           const CropSettings& previous) {
  CropSettings settings = previous;
  takeCenter(settings, calculation, imageSize);
  takeRatioAndScale(settings, calculation, imageSize);
  settings.rotation = CropRotation::unclamped(calculation.rotationRadians);
  return settings;
}

void CropSettings::update(const CropCalculation& calculation, Size imageSize) {
  // The comparison is exact and has to run before `rotation` is overwritten below; afterwards the
  // two angles would always match and a pure rotation edit would also rewrite centre, ratio and
  // scale.
  if (calculation.rotationRadians == rotation.radians) {
    takeCenter(*this, calculation, imageSize);
    takeRatioAndScale(*this, calculation, imageSize);
  }
  rotation = CropRotation::unclamped(calculation.rotationRadians);
}

void CropSettings::update(const CropCalculation& calculation, Size imageSize, bool ratioAndScale, bool center) {
  if (center) takeCenter(*this, calculation, imageSize);
  if (ratioAndScale) takeRatioAndScale(*this, calculation, imageSize);
  rotation = CropRotation::unclamped(calculation.rotationRadians);
}

CropCalculation::CropCalculation(Size imageSize, const CropSettings& settings)
    : size(imageSize), rotationRadians(settings.rotation.radians), rotationScale(1) {
  const double W = imageSize.width, H = imageSize.height;
  if (!isUsableSize(imageSize)) {
    // Nothing to cut from: the crop is the (empty) frame itself.
    cropRect = Rect{0, 0, std::isfinite(W) && W > 0 ? W : 0, std::isfinite(H) && H > 0 ? H : 0};
    return;
  }
  double r = settings.ratio.value(imageSize);
  if (!(r > 0) || !std::isfinite(r)) r = W / H;  // a degenerate stored ratio: the image's own aspect

  // The image's own aspect keeps its height exactly: W / (W / H) can miss H
  // by a rounding error, which would shrink the whole-image crop.
  const double w0 = W, h0 = settings.ratio.isOriginal() ? H : W / r;
  // The starting frame is as wide as the image, and the smaller factor makes both sides fit. For
  // ratio 1 on 4000 x 3000 the frame is 4000 x 4000, fitH is 0.75 and fitW is 1, giving 3000 x
  // 3000.
  const double fitH = H / h0, fitW = W / w0;
  const double f = fitH < fitW ? fitH : fitW;
  double k = settings.scaleAfterFit;
  if (std::isnan(k))
    k = 1;
  else if (k > 1)
    k = 1;
  else if (k < 0)
    k = 0;
  const double w = k * w0 * f, h = k * h0 * f;
  const double cx = W * settings.center.x, cy = H * settings.center.y;
  const Rect rect{cx - w / 2, cy - h / 2, w, h};

  const double t = settings.rotation.radians;
  const double fitScale = rotationFitScale(t, imageSize, rect);
  // Without rotation an overhanging crop is moved and keeps its size: 3000 wide centred at x =
  // 1000 moves to 1500. With rotation it stays centred where it was stored and rotationScale
  // shrinks it instead, so cropRect itself may reach outside the image; scaledCropRect() gives the
  // part to cut.
  if (t == 0) {
    cropRect = clampRotatedRect(imageSize, 0, rect);
    rotationScale = 1;
  } else {
    cropRect = rect;
    rotationScale = fitScale;
  }
}

Rect CropCalculation::scaledCropRect() const { return scaledRect(cropRect, rotationScale); }

Rect scaledRect(Rect rect, double s) {
  const Rect r = plane::standardized(rect);
  return Rect{r.x + (r.width - s * r.width) / 2, r.y + (r.height - s * r.height) / 2, s * r.width, s * r.height};
}

// The rotated bounding box grows linearly with the scale, so each image side allows the centre's
// distance to it divided by the half-extent. A centre 100 from the left with a half-extent of 200
// allows 0.5; the smallest of the four limits wins.
double rotationFitScale(double t, Size imageSize, Rect rect) {
  rect = plane::standardized(rect);
  const double W = imageSize.width, H = imageSize.height;
  const double cx = rect.midX(), cy = rect.midY();
  const auto [ex, ey] = rotatedHalfExtents(t, rect.width, rect.height);
  // An empty or NaN box would make the divisions below meaningless, so it counts as fitting.
  if (!(2 * ex > 0) || !(2 * ey > 0)) return 1;
  double s = 1;
  if (cx < ex) s = std::min(cx / ex, 1.0);
  if (W < cx + ex && (W - cx) / ex < s) s = (W - cx) / ex;
  if (cy < ey && cy / ey < s) s = cy / ey;
  if (H < cy + ey && (H - cy) / ey < s) s = (H - cy) / ey;
  // A centre outside the image makes a limit negative; that, like NaN, ends as 0.
  return s >= 0 ? s : 0;
}

Rect clampRotatedRect(Size imageSize, double t, Rect rect) {
  rect = plane::standardized(rect);
  const auto [ex, ey] = rotatedHalfExtents(t, rect.width, rect.height);
  // The upper bound is applied first and the lower one last, so the lower bound wins when the box
  // is too large: width 100 with a half-extent of 80 puts the centre at 80.
  const double cx = std::max(ex, std::min(imageSize.width - ex, rect.midX()));
  const double cy = std::max(ey, std::min(imageSize.height - ey, rect.midY()));
  return Rect{cx - rect.width / 2, cy - rect.height / 2, rect.width, rect.height};
}

// Tries denominators in rising order and keeps a strictly better fraction, so ties go to the
// smaller denominator. For 1.78, 16/9 is off by about 0.002 and 89/50 then matches and ends the
// search.
std::pair<std::int64_t, std::int64_t> estimateRelation(std::int64_t maxDenominator, double x) {
  std::pair<std::int64_t, std::int64_t> best{1, 1};
  if (!std::isfinite(x) || !(x > 0)) return best;
  double error = std::abs(x - 1);
  // Numerators beyond this are not representable; stop with what was found.
  constexpr double kLargest = 9.0e18;
  for (std::int64_t d = 1; d <= maxDenominator; ++d) {
    const double scaled = std::round(x * static_cast<double>(d));
    // Checked before the cast, because converting a double outside the int64 range is undefined.
    if (!(scaled < kLargest)) break;
    const auto p = static_cast<std::int64_t>(scaled);
    // A small value can round to a numerator of 0, which is no ratio: 0.3 skips d = 1 and is
    // matched by 3/10.
    if (p < 1) continue;
    const double e = std::abs(static_cast<double>(p) / static_cast<double>(d) - x);
    if (e < error) {
      best = {p, d};
      error = e;
    }
    if (e < 1e-10) break;
  }
  return best;
}

bool operator==(const RatioEstimate& a, const RatioEstimate& b) {
  const auto* ra = a.ratio.relationCase();
  const auto* rb = b.ratio.relationCase();
  // Two relations compare exactly, pair by pair, so 16:9 and 32:18 differ here; the tolerance
  // applies once a free ratio is involved.
  if (ra && rb) return *ra == *rb;
  if (a.ratio.isOriginal() || b.ratio.isOriginal()) return a.ratio.isOriginal() && b.ratio.isOriginal();
  // Neither side is `original` at this point, so both optionals hold a value.
  return std::abs(*a.ratio.fixedValue() - *b.ratio.fixedValue()) <= kRatioTolerance;
}

bool operator==(const RatioWithOriginalSizeEstimate& a, const RatioWithOriginalSizeEstimate& b) {
  const auto* ra = a.ratio.relationCase();
  const auto* rb = b.ratio.relationCase();
  if (ra && rb) return *ra == *rb;
  // `original` takes part as a number here: on 6048 x 4024 it is about 1.503 and equals 3:2.
  return std::abs(a.ratio.value(a.size) - b.ratio.value(b.size)) <= kRatioTolerance;
}

// ---------------------------------------------------------------------------
// JSON

void Codable<CropCenter>::encode(Encoder& e, const CropCenter& v) {
  e.encodeEmptyArray();
  e.element([&](Encoder& c) { c.encode(v.x); });
  e.element([&](Encoder& c) { c.encode(v.y); });
}

CropCenter Codable<CropCenter>::decode(const Decoder& d) {
  auto values = decodeValue<std::vector<double>>(d);
  // The count is checked before the two values are indexed.
  if (values.size() != 2) d.fail(DecodingError::Kind::dataCorrupted, "Invalid format");
  return CropCenter{values[0], values[1]};
}

void Codable<CropRatio>::encode(Encoder& e, const CropRatio& v) {
  if (const auto* r = v.relationCase()) {
    encodeValue(e, std::vector<std::int64_t>{r->width, r->height});
  } else if (const auto* r = v.ratioCase()) {
    e.encode(r->value);
  } else {
    // 0 is the mark for `original`, so a free ratio of 0 also reads back as `original`.
    e.encode(std::int64_t{0});
  }
}

// The JSON kind selects the case. Signs and zero heights are not checked here; the CropCalculation
// constructor replaces an unusable ratio with the image's aspect.
CropRatio Codable<CropRatio>::decode(const Decoder& d) {
  if (d.kind() == Decoder::Kind::number) {
    const double value = d.decodeDouble();
    return value == 0 ? CropRatio::original() : CropRatio::ratio(value);
  }
  if (d.kind() != Decoder::Kind::array) d.typeMismatch("an array of integers");
  auto parts = decodeValue<std::vector<std::int64_t>>(d);
  if (parts.size() != 2) d.fail(DecodingError::Kind::dataCorrupted, "Invalid relation format");
  return CropRatio::relation(parts[0], parts[1]);
}

void Codable<CropRotation>::encode(Encoder& e, const CropRotation& v) { e.encode(v.radians); }

// Decoding goes through the clamping constructor while encoding writes the angle as held, so an
// unclamped 1.0 reads back as pi/4.
CropRotation Codable<CropRotation>::decode(const Decoder& d) { return CropRotation(d.decodeDouble()); }

void Codable<CropOrientation>::encode(Encoder& e, const CropOrientation& v) { e.encode(v.text()); }

CropOrientation Codable<CropOrientation>::decode(const Decoder& d) {
  const std::string text = d.decodeString();
  // Matching against text() keeps reading and writing on the same spellings.
  for (auto o : {CropOrientation::up, CropOrientation::right, CropOrientation::down, CropOrientation::left})
    if (CropOrientation(o).text() == text) return o;
  d.fail(DecodingError::Kind::dataCorrupted, "Cannot initialize CropOrientation from invalid String value " + text);
}

}  // namespace pelora
