/*
 * Implements colour profiles of two kinds: named spaces, described by a table of curve and
 * primaries, and ICC profiles, held as bytes with an open lcms2 handle. Named profiles are made
 * once and shared, and leave the lcms2 members null. For ICC profiles the transforms to and from
 * the working space and the shaper are built together, once, by lcmsTransformToWorking, which the
 * other two accessors call first. Profiles built from a curve are serialised and read back as ICC
 * data. CMYK input profiles, and transfer and Lab conversions of single values, are here as well.
 */
#include "ImageEngine/ColorProfile.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "ImageEngine/ColorMath.h"
#include "ImageEngine/ICCShaper.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

using namespace engine;

// Returns string literals, so nothing is allocated and the pointer stays valid after the exception
// is gone.
const char* ColorProfileError::what() const noexcept {
  switch (code) {
    case Code::invalidICCData: return "The colour profile data is not a valid ICC profile.";
    case Code::unsupportedColorModel: return "Only RGB and grey colour profiles are supported.";
    case Code::transformFailed: return "No colour transform can be made with this colour profile.";
  }
  return "Colour profile error.";
}

namespace {

// One row of the table of named spaces, also filled by hand in fromCurve to reuse makeLcmsProfile.
struct NamedSpec {
  NamedColorSpace name;
  const char* text;
  ColorModel model;
  // Grey rows carry rec709, which gives an identity matrix; their colour model decides the
  // conversion, not the primaries.
  Primaries primaries;
  TransferFunction transfer;
  // Exponent for TransferFunction::gamma. The rows with other curves hold 1, which their formulas
  // ignore.
  double gamma;
  // Whether matching out of the working space keeps values beyond 0 to 1.
  bool extended;
};

// Equals 2.19921875, a whole number of 256ths, not the rounded 2.2 of the grey spaces.
constexpr double kAdobeGamma = 563.0 / 256.0;

// The rows must stand in the order of the NamedColorSpace enumerators, because specOf and named
// use the enumerator's number as an index. Adding a space means adding its row at the same
// position; a swapped pair would silently exchange two spaces.
constexpr NamedSpec kNamedSpecs[] = {
    {NamedColorSpace::sRGB, "sRGB", ColorModel::rgb, Primaries::rec709, TransferFunction::sRGB, 1, false},
    {NamedColorSpace::linearSRGB, "Linear sRGB", ColorModel::rgb, Primaries::rec709, TransferFunction::linear, 1, false},
    {NamedColorSpace::extendedSRGB, "Extended sRGB", ColorModel::rgb, Primaries::rec709, TransferFunction::sRGB, 1, true},
    {NamedColorSpace::extendedLinearSRGB, "Extended Linear sRGB", ColorModel::rgb, Primaries::rec709,
     TransferFunction::linear, 1, true},
    {NamedColorSpace::displayP3, "Display P3", ColorModel::rgb, Primaries::displayP3, TransferFunction::sRGB, 1, false},
    {NamedColorSpace::linearDisplayP3, "Linear Display P3", ColorModel::rgb, Primaries::displayP3,
     TransferFunction::linear, 1, false},
    {NamedColorSpace::extendedDisplayP3, "Extended Display P3", ColorModel::rgb, Primaries::displayP3,
     TransferFunction::sRGB, 1, true},
    {NamedColorSpace::extendedLinearDisplayP3, "Extended Linear Display P3", ColorModel::rgb, Primaries::displayP3,
     TransferFunction::linear, 1, true},
    {NamedColorSpace::adobeRGB1998, "Adobe RGB (1998)", ColorModel::rgb, Primaries::adobeRGB, TransferFunction::gamma,
     kAdobeGamma, false},
    {NamedColorSpace::linearAdobeRGB1998, "Linear Adobe RGB (1998)", ColorModel::rgb, Primaries::adobeRGB,
     TransferFunction::linear, 1, false},
    {NamedColorSpace::extendedAdobeRGB1998, "Extended Adobe RGB (1998)", ColorModel::rgb, Primaries::adobeRGB,
     TransferFunction::gamma, kAdobeGamma, true},
    {NamedColorSpace::extendedLinearAdobeRGB1998, "Extended Linear Adobe RGB (1998)", ColorModel::rgb,
     Primaries::adobeRGB, TransferFunction::linear, 1, true},
    {NamedColorSpace::itur2020, "ITU-R BT.2020", ColorModel::rgb, Primaries::rec2020, TransferFunction::rec709, 1,
     false},
    {NamedColorSpace::linearITUR2020, "Linear ITU-R BT.2020", ColorModel::rgb, Primaries::rec2020,
     TransferFunction::linear, 1, false},
    {NamedColorSpace::extendedITUR2020, "Extended ITU-R BT.2020", ColorModel::rgb, Primaries::rec2020,
     TransferFunction::rec709, 1, true},
    {NamedColorSpace::extendedLinearITUR2020, "Extended Linear ITU-R BT.2020", ColorModel::rgb, Primaries::rec2020,
     TransferFunction::linear, 1, true},
    {NamedColorSpace::rommRGB, "ROMM RGB", ColorModel::rgb, Primaries::proPhoto, TransferFunction::romm, 1, false},
    {NamedColorSpace::linearROMMRGB, "Linear ROMM RGB", ColorModel::rgb, Primaries::proPhoto, TransferFunction::linear,
     1, false},
    {NamedColorSpace::extendedROMMRGB, "Extended ROMM RGB", ColorModel::rgb, Primaries::proPhoto,
     TransferFunction::romm, 1, true},
    {NamedColorSpace::extendedLinearROMMRGB, "Extended Linear ROMM RGB", ColorModel::rgb, Primaries::proPhoto,
     TransferFunction::linear, 1, true},
    {NamedColorSpace::genericGrayGamma2_2, "Generic Gray Gamma 2.2", ColorModel::gray, Primaries::rec709,
     TransferFunction::gamma, 2.2, false},
    {NamedColorSpace::linearGray, "Linear Gray", ColorModel::gray, Primaries::rec709, TransferFunction::linear, 1,
     false},
    {NamedColorSpace::extendedGray, "Extended Gray", ColorModel::gray, Primaries::rec709, TransferFunction::gamma,
     2.2, true},
    {NamedColorSpace::extendedLinearGray, "Extended Linear Gray", ColorModel::gray, Primaries::rec709,
     TransferFunction::linear, 1, true},
};

constexpr std::size_t kNamedCount = std::size(kNamedSpecs);

// Does no range check, so name must be an enumerator that has a row.
const NamedSpec& specOf(NamedColorSpace name) { return kNamedSpecs[static_cast<std::size_t>(name)]; }

// The parametric ICC curve that decodes a transfer function.
cmsToneCurve* makeToneCurve(TransferFunction function, double gamma) {
  // The caller owns the curve and frees it. Type 1 in lcms2 is a plain power; type 4 is (aX + b)^g
  // from X = d upwards and cX below, with parameters in the order g, a, b, c, d.
  switch (function) {
    case TransferFunction::linear: {
      const cmsFloat64Number p[1] = {1.0};
      return cmsBuildParametricToneCurve(nullptr, 1, p);
    }
    case TransferFunction::gamma: {
      const cmsFloat64Number p[1] = {gamma};
      return cmsBuildParametricToneCurve(nullptr, 1, p);
    }
    case TransferFunction::sRGB: {
      // The same constants as decodeTransfer, with the division by 1.055 spread over a and b.
      const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
      return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case TransferFunction::rec709: {
      // The break d is on the encoded side, so the linear constant kRec709Beta is multiplied by
      // the slope 4.5, giving about 0.0812.
      const cmsFloat64Number p[5] = {1 / 0.45, 1 / kRec709Alpha, (kRec709Alpha - 1) / kRec709Alpha, 1 / 4.5,
                                     4.5 * kRec709Beta};
      return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case TransferFunction::romm: {
      // Here a is 1 and b is 0, leaving a pure power of 1.8 above the encoded value 0.03125 and a
      // slope of 1/16 below.
      const cmsFloat64Number p[5] = {1.8, 1, 0, 1.0 / 16, 16.0 / 512};
      return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
  }
  return nullptr;
}

// cmsWriteTag stores its own duplicate of the text, so the local one is freed here.
void setDescription(cmsHPROFILE profile, const std::string& text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", text.c_str());
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
  cmsMLUfree(mlu);
}

// An lcms2 profile equivalent to a named space (without the extension
// beyond 0…1, which ICC cannot express).
cmsHPROFILE makeLcmsProfile(const NamedSpec& spec) {
  // Returns null when lcms2 cannot make the profile; otherwise the caller closes it.
  cmsToneCurve* curve = makeToneCurve(spec.transfer, spec.gamma);
  cmsHPROFILE profile = nullptr;
  if (spec.model == ColorModel::gray) {
    // Grey profiles are made on D50, the white of the ICC connection space, so neutral input stays
    // neutral.
    profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  } else {
    const PrimariesSpec& p = primariesSpec(spec.primaries);
    const cmsCIExyY white = {p.white[0], p.white[1], 1.0};
    const cmsCIExyYTRIPLE primaries = {{p.red[0], p.red[1], 1.0}, {p.green[0], p.green[1], 1.0},
                                       {p.blue[0], p.blue[1], 1.0}};
    // One curve serves all three channels. lcms2 duplicates it into the profile, so it is freed
    // once, below, in both branches.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    profile = cmsCreateRGBProfile(&white, &primaries, curves);
  }
  cmsFreeToneCurve(curve);
  if (profile != nullptr) {
    // Sets the header version explicitly, so it does not depend on the default of lcms2.
    cmsSetProfileVersion(profile, 4.3);
    setDescription(profile, spec.text);
  }
  return profile;
}

// Saves in two passes: the first, without a buffer, only asks for the size. Failure in either pass
// gives an empty vector, which callers have to expect.
std::vector<std::uint8_t> saveProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0) return {};
  std::vector<std::uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return {};
  bytes.resize(size);
  return bytes;
}

}  // namespace

// Fills the members of new ColorProfile objects; callers receive them through ColorProfileRef.
struct ColorProfileFactory {
  static ColorProfileRef makeNamed(NamedColorSpace name) {
    const NamedSpec& spec = specOf(name);
    // The lcms2 handle is left unset, which makes lcmsTransformToWorking return null for named
    // spaces.
    auto profile = std::shared_ptr<ColorProfile>(new ColorProfile());
    profile->model_ = spec.model;
    profile->named_ = name;
    profile->name_ = spec.text;
    profile->extended_ = spec.extended;
    profile->transfer_ = spec.transfer;
    profile->gamma_ = spec.gamma;
    profile->toWorking_ = matrixToLinearSRGB(spec.primaries);
    return profile;
  }

  // Throws for data lcms2 cannot open and for models other than RGB and grey. It does not test
  // whether transforms can be made; fromICCData does.
  static ColorProfileRef makeICC(std::span<const std::uint8_t> data) {
    cmsHPROFILE handle = cmsOpenProfileFromMem(data.data(), static_cast<cmsUInt32Number>(data.size()));
    if (handle == nullptr) throw ColorProfileError(ColorProfileError::Code::invalidICCData);
    const cmsColorSpaceSignature space = cmsGetColorSpace(handle);
    if (space != cmsSigRgbData && space != cmsSigGrayData) {
      // No ColorProfile owns the handle yet, so it has to be closed before throwing.
      cmsCloseProfile(handle);
      throw ColorProfileError(ColorProfileError::Code::unsupportedColorModel);
    }
    auto profile = std::shared_ptr<ColorProfile>(new ColorProfile());
    profile->model_ = space == cmsSigRgbData ? ColorModel::rgb : ColorModel::gray;
    // The bytes are kept as given: iccData returns them, and equality and hashing work on them.
    profile->icc_.assign(data.begin(), data.end());
    // From here the destructor of ColorProfile closes the handle.
    profile->lcms_ = handle;
    // Zeroed first, so the name is empty if the profile has no description. Longer ones are cut to
    // fit the buffer.
    char description[256] = {};
    cmsGetProfileInfoASCII(handle, cmsInfoDescription, "en", "US", description, sizeof description);
    profile->name_ = description;
    return profile;
  }
};

const ColorProfileRef& ColorProfile::named(NamedColorSpace name) {
  // The first call builds all named profiles, and C++ guarantees that this happens once even with
  // several threads. Later calls return the same objects, so equal names also mean equal pointers.
  static const std::array<ColorProfileRef, kNamedCount> all = [] {
    std::array<ColorProfileRef, kNamedCount> result;
    for (std::size_t i = 0; i < kNamedCount; ++i) {
      result[i] = ColorProfileFactory::makeNamed(static_cast<NamedColorSpace>(i));
    }
    return result;
  }();
  return all[static_cast<std::size_t>(name)];
}

// Throws ColorProfileError, never returns null. The check below also builds the transforms and the
// shaper, so later calls merely read them. If it throws, the local reference releases the profile
// and its handle.
ColorProfileRef ColorProfile::fromICCData(std::span<const std::uint8_t> data) {
  ColorProfileRef profile = ColorProfileFactory::makeICC(data);
  // Fail here rather than at render time when lcms2 cannot transform with it.
  if (profile->lcmsTransformToWorking() == nullptr || profile->lcmsTransformFromWorking() == nullptr) {
    throw ColorProfileError(ColorProfileError::Code::transformFailed);
  }
  return profile;
}

// Makes an ICC profile, not a named one, even when curve and primaries match a named space.
// Chromaticities are x, y pairs in the order white, red, green, blue. They count for RGB alone:
// grey ignores them, and RGB without them gets the rec709 primaries.
ColorProfileRef ColorProfile::fromCurve(ColorModel model, TransferFunction transfer, double gamma,
                                        const std::optional<std::array<double, 8>>& chromaticities,
                                        const std::string& description) {
  // The name is a filler that makeLcmsProfile does not read. The text pointer borrows from
  // description, which outlives spec.
  NamedSpec spec{NamedColorSpace::sRGB, description.c_str(), model, Primaries::rec709, transfer, gamma, false};
  cmsHPROFILE profile = nullptr;
  if (model == ColorModel::rgb && chromaticities) {
    const auto& c = *chromaticities;
    cmsToneCurve* curve = makeToneCurve(transfer, gamma);
    const cmsCIExyY white = {c[0], c[1], 1.0};
    const cmsCIExyYTRIPLE primaries = {{c[2], c[3], 1.0}, {c[4], c[5], 1.0}, {c[6], c[7], 1.0}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    profile = curve != nullptr ? cmsCreateRGBProfile(&white, &primaries, curves) : nullptr;
    cmsFreeToneCurve(curve);
    if (profile != nullptr) {
      cmsSetProfileVersion(profile, 4.3);
      setDescription(profile, description);
    }
  } else {
    profile = makeLcmsProfile(spec);
  }
  if (profile == nullptr) throw ColorProfileError(ColorProfileError::Code::invalidICCData);
  // The profile itself is discarded; what goes on is its saved form, so the result matches one
  // read from a file with these bytes.
  std::vector<std::uint8_t> bytes = saveProfile(profile);
  cmsCloseProfile(profile);
  // The header's creation time (bytes 24...35) left at zero: one space is
  // one set of bytes, whenever it was made.
  if (bytes.size() < 128) throw ColorProfileError(ColorProfileError::Code::invalidICCData);
  // The end is exclusive, so this clears 12 bytes. Equality and hashes compare raw bytes, and a
  // time left in place would make two equal spaces differ.
  std::fill(bytes.begin() + 24, bytes.begin() + 36, std::uint8_t{0});
  return fromICCData(bytes);
}

// Named profiles hold none of these handles, and an ICC profile whose transform failed may lack
// some, so each is tested.
ColorProfile::~ColorProfile() {
  if (toWorkingTransform_ != nullptr) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(toWorkingTransform_));
  if (fromWorkingTransform_ != nullptr) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(fromWorkingTransform_));
  if (lcms_ != nullptr) cmsCloseProfile(static_cast<cmsHPROFILE>(lcms_));
}

namespace {
// Planar 32-bit float RGB (lcms2 2.14 names no such format).
constexpr cmsUInt32Number kPlanarFloatRGB =
    FLOAT_SH(1) | COLORSPACE_SH(PT_RGB) | CHANNELS_SH(3) | BYTES_SH(4) | PLANAR_SH(1);

// The working space as lcms2 sees it: linear sRGB primaries with D65 white.
cmsHPROFILE workingLcmsProfile() {
  // Made once and kept open for the whole program, since the transforms of all profiles are
  // created against it. It must not be closed by its users.
  static const cmsHPROFILE profile = makeLcmsProfile(specOf(NamedColorSpace::extendedLinearSRGB));
  return profile;
}
}  // namespace

void* ColorProfile::lcmsTransformToWorking() const {
  // Named spaces have no handle; they are converted by curve and matrix instead.
  if (lcms_ == nullptr) return nullptr;
  // Fills three members in one go, and call_once makes other threads wait until they are complete.
  // Reading one of them without coming through here first could see it unset.
  std::call_once(transformsOnce_, [this] {
    // Grey profiles exchange one float per pixel, which is why runLcms handles grey input and
    // output separately.
    const cmsUInt32Number format = model_ == ColorModel::rgb ? kPlanarFloatRGB : TYPE_GRAY_FLT;
    // Float transforms without optimisation evaluate the curves unbounded,
    // so values outside 0…1 pass through; no cache, so threads may share them.
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;
    toWorkingTransform_ = cmsCreateTransform(static_cast<cmsHPROFILE>(lcms_), format, workingLcmsProfile(),
                                             kPlanarFloatRGB, INTENT_RELATIVE_COLORIMETRIC, flags);
    // The same pair of profiles with source and target exchanged.
    fromWorkingTransform_ = cmsCreateTransform(workingLcmsProfile(), kPlanarFloatRGB,
                                               static_cast<cmsHPROFILE>(lcms_), format,
                                               INTENT_RELATIVE_COLORIMETRIC, flags);
    // Comes after the transforms because the shaper is made from the finished toWorkingTransform_.
    shaperToWorking_ = ICCShaper::make(lcms_, toWorkingTransform_, model_ == ColorModel::gray);
  });
  return toWorkingTransform_;
}

const ICCShaper* ColorProfile::iccShaperToWorking() const {
  // Called for its effect, not its result: it makes sure shaperToWorking_ has been decided. Null
  // afterwards means that the lcms2 transform has to be used.
  lcmsTransformToWorking();
  return shaperToWorking_.get();
}

void* ColorProfile::lcmsTransformFromWorking() const {
  // Both transforms are built by this call, so the direction in its name does not matter here.
  lcmsTransformToWorking();
  return fromWorkingTransform_;
}

// Returns null, and does not throw, for data lcms2 cannot open, for profiles that are not CMYK and
// when no transform can be made. An InkProfile that exists therefore has a transform.
std::shared_ptr<const InkProfile> InkProfile::fromICCData(std::span<const std::uint8_t> icc) {
  cmsHPROFILE handle = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  if (handle == nullptr) return nullptr;
  std::shared_ptr<InkProfile> profile;
  if (cmsGetColorSpace(handle) == cmsSigCmykData) {
    // No cache, so threads may share the transform; float output keeps
    // what the profile gives outside the working space's 0...1.
    cmsHTRANSFORM transform = cmsCreateTransform(handle, TYPE_CMYK_16, workingLcmsProfile(), TYPE_RGB_FLT,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    if (transform != nullptr) {
      profile = std::shared_ptr<InkProfile>(new InkProfile());
      profile->transform_ = transform;
    }
  }
  // The transform does not need the source profile once it has been created, so the handle is
  // closed on success and failure alike.
  cmsCloseProfile(handle);
  return profile;
}

InkProfile::~InkProfile() {
  if (transform_ != nullptr) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

// Reads four interleaved 16-bit inks per pixel and writes three interleaved floats. The buffers
// must hold 4 * count and 3 * count values; a count of 0 does nothing.
void InkProfile::toWorking(const std::uint16_t* inks, float* rgb, std::size_t count) const {
  // lcms2 counts pixels in 32 bits.
  constexpr std::size_t kRun = std::size_t{1} << 20;
  for (std::size_t done = 0; done < count; done += kRun) {
    // For 2,500,000 pixels the runs are 1,048,576, 1,048,576 and 402,848 long.
    const std::size_t run = std::min(kRun, count - done);
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), inks + 4 * done, rgb + 3 * done,
                   static_cast<cmsUInt32Number>(run));
  }
}

// ICC profiles answer false even if their curves happen to be straight, since only named spaces
// state their curve.
bool ColorProfile::isLinear() const { return named_.has_value() && transfer_ == TransferFunction::linear; }

std::vector<std::uint8_t> ColorProfile::iccData() const {
  // ICC profiles give back the very bytes they were made from; nothing is saved anew.
  if (!named_) return icc_;
  // One flag and one slot per name, so a space is serialised on first request and threads asking
  // for different names do not wait for each other.
  static std::array<std::once_flag, kNamedCount> once;
  static std::array<std::vector<std::uint8_t>, kNamedCount> cache;
  const std::size_t index = static_cast<std::size_t>(*named_);
  std::call_once(once[index], [&] {
    cmsHPROFILE profile = makeLcmsProfile(specOf(*named_));
    if (profile == nullptr) {
      reportIssue("lcms2 could not make the profile of a named colour space");
      // Returning normally uses up the flag, so there is no second try and this name keeps giving
      // empty data.
      return;
    }
    cache[index] = saveProfile(profile);
    cmsCloseProfile(profile);
  });
  return cache[index];
}

// Empty for ICC profiles and for grey. Callers must test for that or, like the matching kernels,
// rule both out first.
std::optional<std::array<double, 9>> ColorProfile::matrixToWorkingSpace() const {
  if (!named_ || model_ != ColorModel::rgb) return std::nullopt;
  return toWorking_;
}

bool ColorProfile::operator==(const ColorProfile& other) const {
  if (this == &other) return true;
  // If just one side is named the optionals differ, so a named space never equals an ICC profile,
  // not even one holding the bytes of its own iccData.
  if (named_ || other.named_) return named_ == other.named_;
  return icc_ == other.icc_;
}

// Follows operator==: named spaces hash by name and ICC profiles by bytes, so equal profiles have
// equal hashes.
std::size_t ColorProfile::hashValue() const {
  // FNV-1a over the ICC bytes, or over the name's number.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto mix = [&h](std::uint8_t byte) { h = (h ^ byte) * 0x100000001b3ULL; };
  if (named_) {
    // A fixed byte goes in ahead of the number, so the hash of a name covers two bytes.
    mix(0xA5);
    mix(static_cast<std::uint8_t>(*named_));
  } else {
    for (std::uint8_t byte : icc_) mix(byte);
  }
  // Where size_t has 32 bits, the lower half of the hash remains.
  return static_cast<std::size_t>(h);
}

bool sameColorSpace(const ColorProfileRef& a, const ColorProfileRef& b) {
  // Covers the same object on both sides and also two null references, which count as equal. A
  // null and a profile do not.
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

// Works on the magnitude and restores the sign at the end, so curves continue below zero as a
// mirror image: with sRGB, 0.5 gives about 0.214 and -0.5 gives about -0.214. Values above 1
// simply follow the curve. gamma matters for TransferFunction::gamma alone.
double decodeTransfer(TransferFunction function, double gamma, double encoded) {
  const double magnitude = std::fabs(encoded);
  double linear = magnitude;
  switch (function) {
    case TransferFunction::linear: return encoded;
    case TransferFunction::gamma: linear = std::pow(magnitude, gamma); break;
    case TransferFunction::sRGB:
      linear = magnitude <= 0.04045 ? magnitude / 12.92 : std::pow((magnitude + 0.055) / 1.055, 2.4);
      break;
    case TransferFunction::rec709:
      // The break is stated on the encoded side, about 0.0812, while encodeTransfer tests the
      // linear kRec709Beta.
      linear = magnitude < 4.5 * kRec709Beta ? magnitude / 4.5
                                             : std::pow((magnitude + kRec709Alpha - 1) / kRec709Alpha, 1 / 0.45);
      break;
    // The two pieces meet exactly: at 0.03125, which is 2^-5, both the division by 16 and the
    // power 1.8 give 2^-9, or 1/512.
    case TransferFunction::romm: linear = magnitude < 16.0 / 512 ? magnitude / 16 : std::pow(magnitude, 1.8); break;
  }
  return std::copysign(linear, encoded);
}

// Inverse of decodeTransfer with the same mirrored handling of negatives. It does not clamp; the
// matching kernels do that beforehand where it is wanted.
double encodeTransfer(TransferFunction function, double gamma, double linear) {
  const double magnitude = std::fabs(linear);
  double encoded = magnitude;
  switch (function) {
    case TransferFunction::linear: return linear;
    // Divides by the exponent, so gamma must not be zero.
    case TransferFunction::gamma: encoded = std::pow(magnitude, 1 / gamma); break;
    case TransferFunction::sRGB:
      // The linear limit belongs to the encoded 0.04045 of the decoder: 0.0031308 * 12.92 is about
      // 0.04045.
      encoded = magnitude <= 0.0031308 ? magnitude * 12.92 : 1.055 * std::pow(magnitude, 1 / 2.4) - 0.055;
      break;
    case TransferFunction::rec709:
      encoded = magnitude < kRec709Beta ? magnitude * 4.5 : kRec709Alpha * std::pow(magnitude, 0.45) - (kRec709Alpha - 1);
      break;
    case TransferFunction::romm: encoded = magnitude < 1.0 / 512 ? magnitude * 16 : std::pow(magnitude, 1 / 1.8); break;
  }
  return std::copysign(encoded, linear);
}

// Converts a single colour in double by the same steps as workingToLabKernel, so the two have to
// be changed together. White (1, 1, 1) gives L 100 with a and b 0, up to rounding.
std::array<double, 3> workingRGBToLab(const std::array<double, 3>& rgb) {
  const auto& m = linearSRGBToXYZD50();
  const double xyz[3] = {m[0] * rgb[0] + m[1] * rgb[1] + m[2] * rgb[2], m[3] * rgb[0] + m[4] * rgb[1] + m[5] * rgb[2],
                         m[6] * rgb[0] + m[7] * rgb[1] + m[8] * rgb[2]};
  const double fx = labF(xyz[0] / kD50White[0]);
  const double fy = labF(xyz[1] / kD50White[1]);
  const double fz = labF(xyz[2] / kD50White[2]);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

namespace {
// Linear sRGB, through `m`, of L*a*b* relative to the white `white` (XYZ).
std::array<double, 3> labThrough(const std::array<double, 3>& lab, const double white[3], const Matrix3& m) {
  // Reverses the Lab formulas: lightness alone gives fy, and a and b are offsets from it. For L
  // 100 and a, b 0 the result is the given white, so m must map that white to (1, 1, 1).
  const double fy = (lab[0] + 16) / 116;
  const double fx = fy + lab[1] / 500;
  const double fz = fy - lab[2] / 200;
  const double xyz[3] = {labFInverse(fx) * white[0], labFInverse(fy) * white[1], labFInverse(fz) * white[2]};
  return {m[0] * xyz[0] + m[1] * xyz[1] + m[2] * xyz[2], m[3] * xyz[0] + m[4] * xyz[1] + m[5] * xyz[2],
          m[6] * xyz[0] + m[7] * xyz[1] + m[8] * xyz[2]};
}
}  // namespace

// Takes Lab relative to the D50 white, the counterpart of workingRGBToLab.
std::array<double, 3> labToWorkingRGB(const std::array<double, 3>& lab) {
  return labThrough(lab, kD50White, xyzD50ToLinearSRGB());
}

// For Lab measured against any other white, given as x, y with y not zero. White itself comes out
// as (1, 1, 1), because it is adapted to the white of sRGB.
std::array<double, 3> labToWorkingRGB(const std::array<double, 3>& lab, const std::array<double, 2>& white) {
  // Made again only when the white changes: a reader converts pixel after
  // pixel of one white.
  thread_local std::array<double, 2> madeFor = {-1, -1};
  // The cached values are per thread, so no lock is needed and threads with different whites do
  // not disturb each other.
  thread_local double whiteXYZ[3] = {};
  thread_local Matrix3 toWorking{};
  // The stored white starts at negative coordinates, which no real white has, so the first call on
  // a thread builds the matrix.
  if (white != madeFor) {
    const PrimariesSpec& srgb = primariesSpec(Primaries::rec709);
    const double xy[2] = {white[0], white[1]};
    // The white as XYZ with Y = 1, the scale that rgbToXYZ uses as well.
    whiteXYZ[0] = white[0] / white[1];
    whiteXYZ[1] = 1;
    whiteXYZ[2] = (1 - white[0] - white[1]) / white[1];
    // Read from right to left: adapt XYZ to the sRGB white, then go to linear sRGB. The adaptation
    // is an exact identity when both whites are equal.
    toWorking = multiply(inverse(rgbToXYZ(srgb)), bradford(xy, srgb.white));
    // Set after the matrix and the white, so it never names a white whose values are not ready.
    madeFor = white;
  }
  return labThrough(lab, whiteXYZ, toWorking);
}

}  // namespace pelora
