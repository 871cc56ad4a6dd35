/*
 * Turns an ICC profile into a set of lookup tables and runs pixels through them. `make` rejects
 * unusable profiles, returns null when sRGB needs no change, and otherwise tries `matchByMatrix`
 * before it falls back to sampling a grid. The finished match is handed out as const, and its
 * tables are only read from then on. Frames take the tables inside the render through
 * `rowEncoding_`, which points into the match's own vectors; finished 8-bit pixels go through
 * `apply`, row by row in parallel.
 */
#include "DisplayColorMatching/DisplayColorMatch.h"

#include "DisplayColorMatching/DisplayMatchRows.h"

#include "ImageEngine/ImageContext.h"
#include "ImageEngine/OutputRowEncoding.h"

#include <lcms2.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace pelora {

namespace {

// Closes the profile on every way out of a scope, exceptions included. Not to be copied: both
// copies would close the same handle. Transforms and tone curves have no such owner here and are
// freed by hand.
struct ProfileHandle {
  cmsHPROFILE profile = nullptr;
  ~ProfileHandle() {
    if (profile) cmsCloseProfile(profile);
  }
};

std::string describe(cmsHPROFILE profile) {
  char text[256] = {};
  // A profile without a description gives an empty name, not an error. A long one is cut to fit
  // the buffer.
  if (cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text) == 0) return "";
  return text;
}

// Whether sRGB pixels come out of `transform` as they went in: each of the
// 256 levels of grey and of the three primaries alone, and a cube of mixes.
bool preservesSRGB(cmsHTRANSFORM transform) {
  std::vector<std::uint8_t> in;
  for (int level = 0; level < 256; ++level) {
    const auto v = static_cast<std::uint8_t>(level);
    for (const std::array<std::uint8_t, 4>& pixel : {std::array<std::uint8_t, 4>{v, v, v, 255}, {v, 0, 0, 255},
                                                      {0, v, 0, 255}, {0, 0, v, 255}}) {
      in.insert(in.end(), pixel.begin(), pixel.end());
    }
  }
  // Steps of 51 give 0, 51, … 255, so 6³ = 216 mixes join the 1024 ramp pixels.
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 51) {
        in.insert(in.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 255});
      }
  std::vector<std::uint8_t> out(in.size());
  cmsDoTransform(transform, in.data(), out.data(), static_cast<cmsUInt32Number>(in.size() / 4));
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Alpha bytes are skipped; a single colour code that differs is enough to require matching.
    if (i % 4 != 3 && in[i] != out[i]) return false;
  }
  return true;
}

// The columns of a matrix/TRC profile: its colorants' XYZ (D50).
bool colorantMatrix(cmsHPROFILE profile, double m[9]) {
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  for (int column = 0; column < 3; ++column) {
    // The tag's data belongs to the profile and must not be freed.
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[column]));
    if (!xyz) return false;
    // Row-major, with X, Y and Z as rows: green, column 1, fills m[1], m[4] and m[7].
    m[0 + column] = xyz->X, m[3 + column] = xyz->Y, m[6 + column] = xyz->Z;
  }
  return true;
}

// The adjugate divided by the determinant; the minus signs of the cofactors are absorbed by
// swapping their two products.
bool invert(const double m[9], double out[9]) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  // Colorants that lie (nearly) in one plane have no usable inverse. The caller then turns to the
  // grid.
  if (std::abs(det) < 1e-12) return false;
  out[0] = (m[4] * m[8] - m[5] * m[7]) / det, out[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  out[2] = (m[1] * m[5] - m[2] * m[4]) / det, out[3] = (m[5] * m[6] - m[3] * m[8]) / det;
  out[4] = (m[0] * m[8] - m[2] * m[6]) / det, out[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  out[6] = (m[3] * m[7] - m[4] * m[6]) / det, out[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  out[8] = (m[0] * m[4] - m[1] * m[3]) / det;
  return true;
}

// The last step of a render for a matrix/TRC monitor (see the header's
// formula), on the match's own tables.
class MatrixRowEncoding final : public OutputRowEncoding {
 public:
  // Borrows the tables. They must outlive this object and must not be reallocated, which holds
  // while the match owns both and leaves its vectors alone.
  MatrixRowEncoding(const float* matrix, const float* encode, int steps)
      : matrix_(matrix), encode_(encode), steps_(steps) {}
  void encode(const PlanarRow& row) const override {
    // The planes are overwritten: linear values go in, the monitor's code values over 0…1 come
    // out.
    encodeDisplayRow(row.r, row.g, row.b, row.count, matrix_, encode_, steps_);
  }

 private:
  const float* matrix_;
  const float* encode_;
  int steps_;
};

// The last step of a render for any other monitor, through the match's
// grid over √ of the linear values.
class GridRowEncoding final : public OutputRowEncoding {
 public:
  GridRowEncoding(const float* grid, int points) : grid_(grid), points_(points) {}
  void encode(const PlanarRow& row) const override {
    encodeDisplayRowByGrid(row.r, row.g, row.b, row.count, grid_, points_);
  }

 private:
  const float* grid_;
  int points_;
};

}  // namespace

// A monitor with a matrix/TRC profile and a black of zero (so that black
// point compensation, and the perceptual intent of such profiles, change
// nothing) is matched by its matrix and curves.
bool DisplayColorMatch::matchByMatrix(DisplayColorMatch& match, void* srgb, void* monitor) {
  // A profile can carry lookup tables beside its matrix; for those the matrix alone would give
  // other colours than the perceptual transform. Every `return false` here sends `make` on to the
  // grid, and `byMatrix_` and `rowEncoding_` are set only at the end, so a half-filled match is
  // never taken for a matrix one.
  if (!cmsIsMatrixShaper(monitor) || cmsIsCLUT(monitor, INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT)) return false;
  cmsCIEXYZ black;
  if (!cmsDetectBlackPoint(&black, monitor, INTENT_PERCEPTUAL, 0) || black.Y > 1e-4) return false;
  double source[9], target[9], inverse[9];
  if (!colorantMatrix(srgb, source) || !colorantMatrix(monitor, target) || !invert(target, inverse)) return false;
  const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  const auto* srgbCurve = static_cast<const cmsToneCurve*>(cmsReadTag(srgb, cmsSigRedTRCTag));
  if (!srgbCurve) return false;
  // The red curve stands for all three channels, which share one curve in lcms2's sRGB profile.
  for (int v = 0; v < 256; ++v) match.decode_[v] = cmsEvalToneCurveFloat(srgbCurve, static_cast<float>(v / 255.0));
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      double sum = 0;
      // Linear sRGB to XYZ by `source`, then XYZ to the monitor's linear values by the inverse of
      // its colorants. Equal colorants on both sides would give the identity.
      for (int k = 0; k < 3; ++k) sum += inverse[3 * row + k] * source[3 * k + column];
      match.matrix_[3 * row + column] = static_cast<float>(sum);
    }
  }
  // One entry more than there are steps, so that a linear value of exactly 1 has its own. Channel
  // i starts at i * (steps + 1).
  match.encode_.resize(3 * (kOutputSteps + 1));
  match.encodeRoot_.resize(3 * (kRootSteps + 1));
  for (int channel = 0; channel < 3; ++channel) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(monitor, curves[channel]));
    if (!curve) return false;
    // Unlike `curve`, which the profile owns, the reversed curve is a new object and is freed
    // below.
    cmsToneCurve* reversed = cmsReverseToneCurve(curve);
    if (!reversed) return false;
    for (int step = 0; step <= kOutputSteps; ++step) {
      const double encoded = cmsEvalToneCurveFloat(reversed, static_cast<float>(double(step) / kOutputSteps));
      match.encode_[channel * (kOutputSteps + 1) + step] =
          static_cast<std::uint8_t>(std::clamp(std::lround(encoded * 255.0), 0L, 255L));
    }
    for (int step = 0; step <= kRootSteps; ++step) {
      const double root = double(step) / kRootSteps;
      // The table is indexed by the root, the curve by the linear value: step 2048 of 4096 is root
      // 0.5 and holds the code for linear 0.25.
      const double encoded = cmsEvalToneCurveFloat(reversed, static_cast<float>(root * root));
      match.encodeRoot_[channel * (kRootSteps + 1) + step] = static_cast<float>(std::clamp(encoded, 0.0, 1.0));
    }
    cmsFreeToneCurve(reversed);
  }
  match.encodeWide_.assign(match.encode_.begin(), match.encode_.end());
  // Only now, since the encoding keeps the raw address of `encodeRoot_`; a later resize would
  // leave it dangling.
  match.rowEncoding_ = std::make_unique<MatrixRowEncoding>(match.matrix_, match.encodeRoot_.data(), kRootSteps);
  match.byMatrix_ = true;
  return true;
}

std::shared_ptr<const DisplayColorMatch> DisplayColorMatch::make(std::span<const std::uint8_t> icc) {
  ProfileHandle monitor{cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()))};
  if (!monitor.profile) throw std::invalid_argument("It is not an ICC profile.");
  // A device link joins two devices and describes no single monitor, so it is refused even if its
  // colour space is RGB.
  if (cmsGetColorSpace(monitor.profile) != cmsSigRgbData || cmsGetDeviceClass(monitor.profile) == cmsSigLinkClass) {
    throw std::invalid_argument("It is not an RGB display profile.");
  }
  ProfileHandle srgb{cmsCreate_sRGBProfile()};
  // This 8-bit transform serves the identity test alone; no displayed pixel goes through it.
  cmsHTRANSFORM transform =
      cmsCreateTransform(srgb.profile, TYPE_RGBA_8, monitor.profile, TYPE_RGBA_8, INTENT_PERCEPTUAL,
                         cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_COPY_ALPHA);
  if (!transform) throw std::invalid_argument("No colour transform to it can be made.");
  const bool identity = preservesSRGB(transform);
  cmsDeleteTransform(transform);
  // Null means that no matching is needed. Callers must not take it for a failure, which is
  // thrown.
  if (identity) return nullptr;

  // The constructor is private, which rules out std::make_shared.
  std::shared_ptr<DisplayColorMatch> match(new DisplayColorMatch());
  match->name_ = describe(monitor.profile);
  match->icc_.assign(icc.begin(), icc.end());
  if (matchByMatrix(*match, srgb.profile, monitor.profile)) return match;

  // The grid, from sRGB values of the linear values s², in floats without
  // lcms2's own approximations.
  cmsHTRANSFORM floats = cmsCreateTransform(srgb.profile, TYPE_RGB_FLT, monitor.profile, TYPE_RGB_FLT,
                                            INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE |
                                                                   cmsFLAGS_NOCACHE);
  const auto* srgbCurve = static_cast<const cmsToneCurve*>(cmsReadTag(srgb.profile, cmsSigRedTRCTag));
  cmsToneCurve* srgbEncode = srgbCurve ? cmsReverseToneCurve(srgbCurve) : nullptr;
  // Either of the two may have failed, so the one that exists is released before the throw.
  if (!floats || !srgbEncode) {
    if (floats) cmsDeleteTransform(floats);
    if (srgbEncode) cmsFreeToneCurve(srgbEncode);
    throw std::invalid_argument("No colour transform to it can be made.");
  }
  for (int v = 0; v < 256; ++v) match->decode_[v] = cmsEvalToneCurveFloat(srgbCurve, static_cast<float>(v / 255.0));
  constexpr int n = kGridPoints;
  std::vector<float> encoded(n);
  for (int i = 0; i < n; ++i) {
    const double s = double(i) / (n - 1);
    // Nodes are evenly spaced in s, not in light: node 17 of 0…51 is s = 1/3, linear 1/9. The
    // transform expects sRGB codes, hence the encoding.
    encoded[i] = cmsEvalToneCurveFloat(srgbEncode, static_cast<float>(s * s));
  }
  cmsFreeToneCurve(srgbEncode);
  match->grid_.resize(std::size_t{n} * n * n * 4);
  std::vector<float> line(std::size_t{n} * 3), out(std::size_t{n} * 3);
  for (int r = 0; r < n; ++r) {
    for (int g = 0; g < n; ++g) {
      for (int b = 0; b < n; ++b) {
        line[3 * b + 0] = encoded[r], line[3 * b + 1] = encoded[g], line[3 * b + 2] = encoded[b];
      }
      cmsDoTransform(floats, line.data(), out.data(), n);
      // Red is slowest and blue fastest, four floats to a node. With 52 points a step in red is
      // 10816 floats, in green 208, in blue 4; `encodeDisplayRowByGrid` computes the same strides.
      float* node = match->grid_.data() + (std::size_t(r) * n + g) * n * 4;
      for (int b = 0; b < n; ++b) {
        // Float transforms may leave 0…1, and the clamp keeps every interpolated value in range.
        // The fourth float stays at the zero of the resize.
        for (int k = 0; k < 3; ++k) node[4 * b + k] = std::clamp(out[3 * b + k], 0.0f, 1.0f);
      }
    }
  }
  cmsDeleteTransform(floats);
  match->rowEncoding_ = std::make_unique<GridRowEncoding>(match->grid_.data(), n);
  return match;
}

// Defined here because the header only declares OutputRowEncoding, and the unique_ptr needs the
// complete type to delete it.
DisplayColorMatch::~DisplayColorMatch() = default;

void DisplayColorMatch::apply(const MutableBitmapView& pixels) const {
  // Extended-range frames are no 8-bit display pixels; they pass as they are.
  if (pixels.format != PixelFormat::rgba8 || !pixels.data) return;
  apply(reinterpret_cast<std::uint8_t*>(pixels.data), pixels.width, pixels.height, pixels.rowBytes);
}

void DisplayColorMatch::apply(std::uint8_t* pixels, int width, int height, std::size_t rowBytes) const {
  if (width <= 0 || height <= 0) return;
  // Each task writes its own rows and only reads the tables, so no locking is needed. The call
  // returns when all rows are done.
  oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<int>(0, height, 8), [&](const auto& rows) {
    for (int y = rows.begin(); y != rows.end(); ++y) {
      std::uint8_t* row = pixels + static_cast<std::size_t>(y) * rowBytes;
      byMatrix_ ? applyRowByMatrix(row, width) : applyRowByGrid(row, width);
    }
  });
}

void DisplayColorMatch::render(const ImageContext& context, const ImagePtr& image, const Rect& bounds,
                               const MutableBitmapView& destination, const ColorProfileRef& colorSpace) const {
  // The row encoding replaces sRGB's own curve, so it fits only a render bound for sRGB in 8 bits.
  // A null colour space takes the general way below.
  if (rowEncoding_ && destination.format == PixelFormat::rgba8 && colorSpace &&
      colorSpace->namedSpace() == NamedColorSpace::sRGB) {
    context.renderEncoded(image, bounds, destination, *rowEncoding_);
    return;
  }
  // The general way matches after rendering; `apply` leaves destinations that are not rgba8
  // untouched.
  context.render(image, bounds, destination, colorSpace);
  apply(destination);
}

void DisplayColorMatch::applyRowByGrid(std::uint8_t* row, int width) const {
  // In runs of pixels decoded into planes, matched as the render's last
  // step matches them and encoded again.
  constexpr int kRun = 256;
  alignas(64) float r[kRun], g[kRun], b[kRun];
  for (int start = 0; start < width; start += kRun) {
    const int count = std::min(kRun, width - start);
    std::uint8_t* pixels = row + 4 * start;
    for (int x = 0; x < count; ++x) {
      const std::uint8_t* p = pixels + 4 * x;
      const int a = p[3];
      int c[3] = {p[0], p[1], p[2]};
      // For a = 128 a stored 64 becomes (64 * 255 + 64) / 128 = 128. The cap covers a stored
      // colour above its alpha. Clear pixels skip the division by zero and are left unwritten
      // below.
      if (a != 255 && a != 0) {
        // Premultiplied: matched on the colour itself.
        for (int& v : c) v = std::min(255, (v * 255 + a / 2) / a);
      }
      r[x] = decode_[c[0]], g[x] = decode_[c[1]], b[x] = decode_[c[2]];
    }
    encodeDisplayRowByGrid(r, g, b, static_cast<std::size_t>(count), grid_.data(), kGridPoints);
    for (int x = 0; x < count; ++x) {
      std::uint8_t* p = pixels + 4 * x;
      const int a = p[3];
      if (a == 0) continue;
      const float matched[3] = {r[x], g[x], b[x]};
      for (int i = 0; i < 3; ++i) {
        // Rounded to the nearest code, then premultiplied again: 128 at a = 128 gives (128 * 128 +
        // 127) / 255 = 64.
        int value = static_cast<int>(matched[i] * 255.0f + 0.5f);
        if (a != 255) value = (value * a + 127) / 255;
        p[i] = static_cast<std::uint8_t>(value);
      }
    }
  }
}

void DisplayColorMatch::applyRowByMatrix(std::uint8_t* row, int width) const {
  // Runs of opaque pixels go through the SIMD rows; the others one by one.
  int x = 0;
  // Each turn moves x on, by a whole opaque run or by one other pixel, so the loop ends at
  // `width`.
  while (x < width) {
    int end = x;
    while (end < width && row[4 * end + 3] == 255) ++end;
    if (end > x) {
      matchOpaqueRGBA8(row + 4 * x, static_cast<std::size_t>(end - x), decode_, matrix_, encodeWide_.data(),
                       kOutputSteps);
      x = end;
    } else {
      matchTranslucentPixel(row + 4 * x);
      ++x;
    }
  }
}

// One pixel that is neither opaque nor clear: matched on its colour, then
// premultiplied again.
void DisplayColorMatch::matchTranslucentPixel(std::uint8_t* p) const {
  const int a = p[3];
  // Leaves clear pixels as they are and guards the division by a.
  if (a == 0) return;
  const float* m = matrix_;
  constexpr int kPlane = kOutputSteps + 1;
  int c[3] = {p[0], p[1], p[2]};
  for (int& v : c) v = std::min(255, (v * 255 + a / 2) / a);
  const float r = decode_[c[0]], g = decode_[c[1]], b = decode_[c[2]];
  for (int i = 0; i < 3; ++i) {
    const float linear = std::clamp(m[3 * i] * r + m[3 * i + 1] * g + m[3 * i + 2] * b, 0.0f, 1.0f);
    // Rounds to the nearest step within the channel's plane: linear 0.5 in green is 16385 + 8192 =
    // 24577. These are the values the opaque runs look up in `encodeWide_`, so both kinds of
    // pixels follow one curve.
    const int value = encode_[i * kPlane + static_cast<int>(linear * kOutputSteps + 0.5f)];
    p[i] = static_cast<std::uint8_t>((value * a + 127) / 255);
  }
}

}  // namespace pelora
