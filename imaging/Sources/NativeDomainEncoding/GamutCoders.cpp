/*
 * Converts linear images to log codes and back with per-pixel kernels that are registered once and
 * run through a small filter. The CIRAW pair moves to a wider gamut before the log curve, the
 * LibRAW pair applies the curve alone, and the matrix pair only turns RGB into a mean and two
 * colour differences. Log encoding ends with the sRGB-to-linear tone curve and decoding starts
 * with its inverse, so a decode undoes its encode's steps in reverse order.
 */
#include "NativeDomainEncoding/GamutCoders.h"

#include <any>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "ImageEngine/ColorMath.h"
#include "ImageEngine/Kernel.h"
#include "PhotographyCore/KitFilters.h"

namespace pelora {

namespace {

using Matrix = std::array<std::array<float, 3>, 3>;

// Offset added before the logarithm so that zero has a finite code. With it 0 encodes to 0, 64 to
// 1, and 1.0 to about 0.667: log2(1 + 2^-12) + 12, divided by a range of about 18.
constexpr double kC = 1.0 / 4096;  // 2^-12
const double kLogC = std::log2(kC);
const double kRange = std::log2(64 + kC) - std::log2(kC);

// Linear sRGB (D65) to ACES AP0 (D60, Bradford), each row scaled to sum to
// 1 so that greys stay exactly grey: the three channels of a grey then take
// the same code and its round trip keeps the curve's precision.
std::array<std::array<double, 3>, 3> toWideGamut() {
  std::array<std::array<double, 3>, 3> m{{{0.4397010, 0.3829780, 0.1773350},
                                          {0.0897923, 0.8134230, 0.0967616},
                                          {0.0175440, 0.1115440, 0.8707040}}};
  // The first row sums to 1.000014 and the third to 0.999792, so undivided they would give a grey
  // unequal channels. The inverse of a matrix with unit row sums has them too, so decoding also
  // keeps greys.
  for (auto& row : m) {
    const double sum = row[0] + row[1] + row[2];
    for (double& value : row) value /= sum;
  }
  return m;
}

std::array<std::array<double, 3>, 3> inverted(const std::array<std::array<double, 3>, 3>& m) {
  const auto flat = engine::inverse({m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]});
  return {{{flat[0], flat[1], flat[2]}, {flat[3], flat[4], flat[5]}, {flat[6], flat[7], flat[8]}}};
}

// Comes after normalising and inverting, which stay in double, so the coefficients are rounded to
// float only at the end.
Matrix narrowed(const std::array<std::array<double, 3>, 3>& m) {
  Matrix r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(m[i][j]);
  return r;
}

void applyMatrix(const PlanarRow& row, const Matrix& m) {
  for (std::size_t i = 0; i < row.count; ++i) {
    // Copied first because the row is overwritten in place: the green and blue sums still need the
    // original red.
    const float r = row.r[i], g = row.g[i], b = row.b[i];
    row.r[i] = m[0][0] * r + m[0][1] * g + m[0][2] * b;
    row.g[i] = m[1][0] * r + m[1][1] * g + m[1][2] * b;
    row.b[i] = m[2][0] * r + m[2][1] * g + m[2][2] * b;
  }
}

float encodeLog(float v) {
  const double shifted = static_cast<double>(v) + kC;
  // The negated test sends NaN here as well. Inputs between -2^-12 and 0 pass it and get negative
  // codes: -2^-13 gives about -1/18.
  if (!(shifted > 0)) return static_cast<float>(-1.0);  // below the curve's reach: lost in storage
  return static_cast<float>((std::log2(shifted) - kLogC) / kRange);
}

float decodeLog(float e) { return static_cast<float>(kC * std::exp2(static_cast<double>(e) * kRange) - kC); }

void applyCurve(const PlanarRow& row, float (*curve)(float)) {
  for (float* channel : {row.r, row.g, row.b})
    for (std::size_t i = 0; i < row.count; ++i) channel[i] = curve(channel[i]);
}

enum class Step { matrixThenLog, logThenMatrix, logOnly, expOnly, matrixOnly };

ColorKernelRef makeKernel(const char* name, Step step, Matrix matrix) {
  return KernelRegistry::shared().add(
      ColorKernel::make(name, {}, [step, matrix](const KernelArguments&) -> ColorKernel::RowFunction {
        switch (step) {
          // The matrix goes first because it can lift negative channels into the logarithm's
          // reach: (1, -0.1, 0) becomes about (0.40, 0.008, 0.006).
          case Step::matrixThenLog:
            return [matrix](const PlanarRow& row) {
              applyMatrix(row, matrix);
              applyCurve(row, encodeLog);
            };
          // The curve here is decodeLog, the exponential, despite the step's name. It must precede
          // the matrix, which mixes linear values, not codes.
          case Step::logThenMatrix:
            return [matrix](const PlanarRow& row) {
              applyCurve(row, decodeLog);
              applyMatrix(row, matrix);
            };
          // The curve-only steps ignore the matrix and treat each channel alone, which is what
          // permits channelWise; the matrix steps mix channels.
          case Step::logOnly: return ColorKernel::channelWise([](const PlanarRow& row) { applyCurve(row, encodeLog); });
          case Step::expOnly: return ColorKernel::channelWise([](const PlanarRow& row) { applyCurve(row, decodeLog); });
          case Step::matrixOnly: return [matrix](const PlanarRow& row) { applyMatrix(row, matrix); };
        }
        return {};
      }));
}

// The six kernels, made once on first use, whichever thread asks first.
struct Kernels {
  ColorKernelRef cirawEncode, cirawDecode, cirawEncodeMatrix, cirawDecodeMatrix, librawEncode, librawDecode;
};

const Kernels& kernels() {
  static const Kernels shared = [] {
    // Rows are the mean, half of red minus blue, and green against the red-blue average. (0.9,
    // 0.6, 0) becomes (0.5, 0.45, 0.075), and the inverse returns red as 0.5 + 0.45 - 0.05 = 0.9.
    // A grey has zero in the last two.
    const std::array<std::array<double, 3>, 3> opponent{
        {{1.0 / 3, 1.0 / 3, 1.0 / 3}, {0.5, 0, -0.5}, {-0.25, 0.5, -0.25}}};
    const std::array<std::array<double, 3>, 3> opponentInverse{{{1, 1, -2.0 / 3}, {1, 0, 4.0 / 3}, {1, -1, -2.0 / 3}}};
    const Matrix identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const auto wide = toWideGamut();
    // Filled by position: the order must match the fields of Kernels, and as these share one type,
    // a swap would still compile.
    return Kernels{makeKernel("ciraw_encode", Step::matrixThenLog, narrowed(wide)),
                   makeKernel("ciraw_decode", Step::logThenMatrix, narrowed(inverted(wide))),
                   makeKernel("ciraw_encode_matrix", Step::matrixOnly, narrowed(opponent)),
                   makeKernel("ciraw_decode_matrix", Step::matrixOnly, narrowed(opponentInverse)),
                   makeKernel("libraw_encode", Step::logOnly, identity),
                   makeKernel("libraw_decode", Step::expOnly, identity)};
  }();
  return shared;
}

// One filter per kernel: only "inputImage", no output without it.
class GamutFilter : public KitFilter {
 public:
  // Keeps a pointer to member, so creating a filter does not build the kernels; that waits for an
  // output with an input set.
  explicit GamutFilter(ColorKernelRef Kernels::*kernel) : kernel_(kernel) {}
  void setValue(std::string_view key, const std::any& value) override {
    if (key != "inputImage") return;
    const auto* image = std::any_cast<ImagePtr>(&value);
    // A null image or a value of another type clears the earlier input instead of leaving it in
    // place.
    input_ = image && *image ? std::optional<ImagePtr>(*image) : std::nullopt;
  }
  ImagePtr outputImage() const override {
    if (!input_) return nullptr;
    return (kernels().*kernel_)->apply(*input_, {});
  }

 private:
  ColorKernelRef Kernels::*kernel_;
  std::optional<ImagePtr> input_;
};

ImagePtr filtered(ColorKernelRef Kernels::*kernel, const ImagePtr& image) {
  GamutFilter filter(kernel);
  // The any must hold exactly an ImagePtr, or the cast in setValue finds nothing and the output is
  // null.
  filter.setValue("inputImage", std::any(image));
  return filter.outputImage();
}

ImagePtr builtin(const char* name, const ImagePtr& image) {
  return KernelRegistry::shared().colorKernel(name)->apply(image, {});
}

}  // namespace

ImagePtr CIRAWGamutCoder::encode(const ImagePtr& image) {
  // The log code is treated as an sRGB-curve value and linearised, so applying the sRGB curve to
  // the result brings the code back.
  return builtin("sRGBToneCurveToLinear", filtered(&Kernels::cirawEncode, image));
}
ImagePtr CIRAWGamutCoder::decode(const ImagePtr& image) {
  // The tone curve comes first to recover the log code; the exponential would misread the
  // linearised value.
  return filtered(&Kernels::cirawDecode, builtin("linearToSRGBToneCurve", image));
}
ImagePtr CIRAWGamutCoder::encodeMatrix(const ImagePtr& image) { return filtered(&Kernels::cirawEncodeMatrix, image); }
ImagePtr CIRAWGamutCoder::decodeMatrix(const ImagePtr& image) { return filtered(&Kernels::cirawDecodeMatrix, image); }
ImagePtr LibRAWGamutCoder::encode(const ImagePtr& image) {
  return builtin("sRGBToneCurveToLinear", filtered(&Kernels::librawEncode, image));
}
ImagePtr LibRAWGamutCoder::decode(const ImagePtr& image) {
  return filtered(&Kernels::librawDecode, builtin("linearToSRGBToneCurve", image));
}

}  // namespace pelora
