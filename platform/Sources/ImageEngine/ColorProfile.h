// Colour spaces of the engine (the stand-in for Core Graphics colour spaces).
// Named spaces are exact: our own primaries, white points and transfer
// curves, with Bradford adaptation between white points. Any other space
// comes from ICC data and is converted with lcms2. The working space of every
// render is extended linear sRGB (Rec. 709 primaries, D65 white).
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelora {

namespace engine {
class ICCShaper;
}

enum class NamedColorSpace : std::uint8_t {
  sRGB,
  linearSRGB,
  extendedSRGB,
  extendedLinearSRGB,
  displayP3,
  linearDisplayP3,
  extendedDisplayP3,
  extendedLinearDisplayP3,
  adobeRGB1998,
  linearAdobeRGB1998,
  extendedAdobeRGB1998,
  extendedLinearAdobeRGB1998,
  itur2020,
  linearITUR2020,
  extendedITUR2020,
  extendedLinearITUR2020,
  rommRGB,  // ProPhoto RGB
  linearROMMRGB,
  extendedROMMRGB,
  extendedLinearROMMRGB,
  genericGrayGamma2_2,
  linearGray,
  extendedGray,
  extendedLinearGray,
};

enum class ColorModel : std::uint8_t { rgb, gray };

// The tone curve of a named space, decoding an encoded value to linear light.
// Extended spaces mirror the curve for negative values (f(-x) = -f(x)) and
// continue it above 1.
enum class TransferFunction : std::uint8_t {
  linear,
  sRGB,      // IEC 61966-2-1 (also Display P3)
  gamma,     // a pure power (Adobe RGB 563/256, grey 2.2)
  rec709,    // ITU-R BT.709 / BT.2020 camera curve
  romm,      // ROMM RGB: power 1.8 with a linear toe below 1/512
};

struct ColorProfileError : std::exception {
  enum class Code { invalidICCData, unsupportedColorModel, transformFailed };
  explicit ColorProfileError(Code code) : code(code) {}
  const char* what() const noexcept override;
  Code code;
};

class ColorProfile;
using ColorProfileRef = std::shared_ptr<const ColorProfile>;

class ColorProfile {
 public:
  // The process-wide value of a named space, made once on first use.
  static const ColorProfileRef& named(NamedColorSpace name);
  // The working space of every render: extended linear sRGB.
  static const ColorProfileRef& working() { return named(NamedColorSpace::extendedLinearSRGB); }
  // A space from ICC profile data. Throws ColorProfileError: invalidICCData
  // when lcms2 cannot read it, unsupportedColorModel unless it is an RGB or
  // grey profile, transformFailed when no transform to the working space can
  // be made from it.
  static ColorProfileRef fromICCData(std::span<const std::uint8_t> data);
  // A space of a decoding curve and, for RGB, a white point and primaries
  // (CIE xy: white, red, green, blue; absent: those of sRGB), as a PNG's
  // gAMA and cHRM chunks describe one; a grey space takes the curve alone
  // (its white is ICC's D50, as the named grey spaces'). Made with lcms2 as
  // ICC data described as `description`, the same bytes for the same values.
  // Throws as fromICCData.
  static ColorProfileRef fromCurve(ColorModel model, TransferFunction transfer, double gamma,
                                   const std::optional<std::array<double, 8>>& chromaticities,
                                   const std::string& description);

  ~ColorProfile();
  ColorProfile(const ColorProfile&) = delete;
  ColorProfile& operator=(const ColorProfile&) = delete;

  ColorModel model() const { return model_; }
  std::optional<NamedColorSpace> namedSpace() const { return named_; }
  // The name of a named space ("sRGB", "Extended Linear Display P3", ...), or
  // the profile's description for ICC spaces.
  const std::string& name() const { return name_; }
  bool isExtended() const { return extended_; }
  bool isLinear() const;
  // ICC profile bytes: those given for ICC spaces, an equivalent v4
  // matrix/TRC profile made by lcms2 for named spaces (made once).
  std::vector<std::uint8_t> iccData() const;

  // Named RGB spaces: the matrix from linear values of this space to linear
  // extended sRGB (row-major), and the transfer function. Absent for ICC
  // spaces and grey.
  std::optional<std::array<double, 9>> matrixToWorkingSpace() const;
  TransferFunction transferFunction() const { return transfer_; }
  double gammaExponent() const { return gamma_; }

  // Same space: the same name, or the same ICC bytes (as Core Foundation
  // equality of colour spaces compares them).
  bool operator==(const ColorProfile& other) const;
  // Agrees with ==: the name, or the ICC bytes.
  std::size_t hashValue() const;

  // Internal to the engine: for ICC spaces, the lcms2 transforms
  // (cmsHTRANSFORM) into and out of the working space on planar float rows,
  // made once on first use; null for named spaces or when lcms2 fails.
  void* lcmsTransformToWorking() const;
  void* lcmsTransformFromWorking() const;
  // For ICC spaces of matrix/curve form, the tables that stand in for the
  // transform into the working space (made with it); null otherwise.
  const engine::ICCShaper* iccShaperToWorking() const;

 private:
  ColorProfile() = default;
  friend struct ColorProfileFactory;

  ColorModel model_ = ColorModel::rgb;
  std::optional<NamedColorSpace> named_;
  std::string name_;
  bool extended_ = false;
  TransferFunction transfer_ = TransferFunction::linear;
  double gamma_ = 1;
  std::array<double, 9> toWorking_{};
  std::vector<std::uint8_t> icc_;
  void* lcms_ = nullptr;
  mutable std::once_flag transformsOnce_;
  mutable void* toWorkingTransform_ = nullptr;
  mutable void* fromWorkingTransform_ = nullptr;
  mutable std::shared_ptr<const engine::ICCShaper> shaperToWorking_;
};

// Printing inks through a CMYK ICC profile, into the working space: the
// colours an image of inks shows when it names its profile. Made with lcms2.
class InkProfile {
 public:
  // Null when lcms2 reads no CMYK profile in `icc`, or can make no
  // transform from it.
  static std::shared_ptr<const InkProfile> fromICCData(std::span<const std::uint8_t> icc);
  ~InkProfile();
  InkProfile(const InkProfile&) = delete;
  InkProfile& operator=(const InkProfile&) = delete;

  // `count` pixels of four inks, cyan, magenta, yellow and black, 16 bits
  // each (0 no ink, 65535 full ink), to linear RGB of the working space,
  // three floats a pixel. Threads may share one.
  void toWorking(const std::uint16_t* inks, float* rgb, std::size_t count) const;

 private:
  InkProfile() = default;
  void* transform_ = nullptr;
};

// Equality of possibly absent spaces: both absent, or both present and equal.
bool sameColorSpace(const ColorProfileRef& a, const ColorProfileRef& b);

// Scalar forms of the transfer curves (the kernels use SIMD forms of the same
// formulas). `decode` maps an encoded value to linear light.
double decodeTransfer(TransferFunction function, double gamma, double encoded);
double encodeTransfer(TransferFunction function, double gamma, double linear);

// CIE L*a*b* relative to the D50 white of ICC, as the engine's Lab
// conversions produce it: L in 0…100, a and b about −128…127.
std::array<double, 3> workingRGBToLab(const std::array<double, 3>& rgb);
std::array<double, 3> labToWorkingRGB(const std::array<double, 3>& lab);
// L*a*b* relative to another white (CIE xy), as a file may name its own,
// adapted from that white to the working space's with Bradford.
std::array<double, 3> labToWorkingRGB(const std::array<double, 3>& lab, const std::array<double, 2>& white);

}  // namespace pelora
