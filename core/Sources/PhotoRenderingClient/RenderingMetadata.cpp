/*
 * Reads rendering metadata from image and RAW files, stores and restores it as keyed records, and
 * converts it into the configurations a render uses. The fromURL functions open a file and pass
 * the result on to fromImage or fromFilter, which refuse one without a valid size. The decoders
 * fill in or derive some values when their keys are absent. renderingConfig finally converts each
 * part that is present, so a record may hold any mix of decoders.
 */
#include "PhotoRenderingClient/RenderingMetadata.h"

#include <cmath>

#include "Coding/CodingErrors.h"
#include "ImageEngine/ImageFile.h"
#include "PhotoRenderingClient/ImageRenderingMetadata.h"
#include "PhotographyPreviewing/PreviewFixtures.h"
#include "SystemRAW/CIRAWFilter.h"

namespace pelora {

namespace {

template <class T>
void put(Encoder& e, std::string_view key, const T& value) {
  e.field(key, [&](Encoder& child) { encodeValue(child, value); });
}

template <class T>
T take(const Decoder& d, std::string_view key) {
  return d.field(key, [](const Decoder& child) { return decodeValue<T>(child); });
}

// Only an absent key gives nothing; a value that is present but malformed still fails the
// decoding.
template <class T>
std::optional<T> takeIfPresent(const Decoder& d, std::string_view key) {
  std::optional<T> value;
  d.fieldIfPresent(key, [&](const Decoder& child) { value = decodeValue<T>(child); });
  return value;
}

// Runs before any field is asked for, so input of the wrong shape is reported as a mismatch of the
// whole value rather than as a missing key.
void requireObject(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
}

}  // namespace

// --- Image codecs ----------------------------------------------------------

CIImageRenderingMetadata CIImageRenderingMetadata::fromImage(const ImagePtr& image) {
  // A null image and an extent that PixelSize::make rejects both become nullopt, so the one check
  // below covers both.
  const auto size = image ? PixelSize::make(std::pair{image->extent().width, image->extent().height},
                                            ImageOrientation::up)
                          : std::nullopt;
  if (!size) throw RenderingMetadataError("The image has no valid size.");
  return {*size};
}

CIImageRenderingMetadata CIImageRenderingMetadata::fromURL(const std::filesystem::path& path) {
  const auto image = readImageFile(path);
  if (!image) throw RenderingMetadataError("The file " + path.filename().string() + " cannot be read as an image.");
  return fromImage(image);
}

// --- System RAW decoder ------------------------------------------------------

CIRAWRenderingMetadata CIRAWRenderingMetadata::fromFilter(const CIRAWFilter& filter) {
  const auto orientation = imageOrientation(filter.orientation());
  if (!orientation) throw RenderingMetadataError("The RAW file has no valid orientation.");
  auto [width, height] = filter.nativeSize();
  // The sides are swapped here and make is then told `up`, so they are not turned twice: a 6000 ×
  // 4000 sensor with a transposing orientation is recorded as 4000 × 6000.
  if (isTransposing(*orientation)) std::swap(width, height);
  const auto size = PixelSize::make(std::pair{width, height}, ImageOrientation::up);
  if (!size) throw RenderingMetadataError("The RAW file has no valid size.");
  const CIRAWSettings& defaults = filter.defaultSettings();
  const auto [x, y] = defaults.neutralChromaticity();
  // The values are matched to the fields by position. The four flags at the end share a type, so
  // exchanging two of them would still compile.
  return {*size,
          *orientation,
          static_cast<double>(defaults.baselineExposure()),
          {x, y},
          filter.isColorNoiseReductionSupported(),
          filter.isLensCorrectionSupported(),
          filter.isLuminanceNoiseReductionSupported(),
          filter.isMoireReductionSupported()};
}

// Opening can fail by an exception or by a null filter. Both become RenderingMetadataError, the
// one type that sampleRAW catches.
CIRAWRenderingMetadata CIRAWRenderingMetadata::fromURL(const std::filesystem::path& path) {
  std::shared_ptr<CIRAWFilter> filter;
  try {
    filter = CIRAWFilter::fromFile(path);
  } catch (const std::exception& error) {
    throw RenderingMetadataError("The file " + path.filename().string() + " cannot be opened: " + error.what());
  }
  if (!filter) throw RenderingMetadataError("The file " + path.filename().string() + " is no readable RAW file.");
  return fromFilter(*filter);
}

void Codable<CIRAWRenderingMetadata>::encode(Encoder& e, const CIRAWRenderingMetadata& v) {
  e.encodeEmptyObject();
  put(e, "orientedNativeSize", v.orientedNativeSize);
  put(e, "orientation", v.orientation);
  put(e, "baselineExposure", v.baselineExposure);
  put(e, "defaultChromaticity", v.defaultChromaticity);
  put(e, "isColorNoiseReductionSupported", v.isColorNoiseReductionSupported);
  put(e, "isLensCorrectionSupported", v.isLensCorrectionSupported);
  put(e, "isLuminanceNoiseReductionSupported", v.isLuminanceNoiseReductionSupported);
  put(e, "isMoireReductionSupported", v.isMoireReductionSupported);
}

CIRAWRenderingMetadata Codable<CIRAWRenderingMetadata>::decode(const Decoder& d) {
  requireObject(d);
  CIRAWRenderingMetadata v;
  v.orientedNativeSize = take<PixelSize>(d, "orientedNativeSize");
  v.orientation = take<ImageOrientation>(d, "orientation");
  v.baselineExposure = take<double>(d, "baselineExposure");
  v.isColorNoiseReductionSupported = take<bool>(d, "isColorNoiseReductionSupported");
  v.isLensCorrectionSupported = take<bool>(d, "isLensCorrectionSupported");
  v.isLuminanceNoiseReductionSupported = take<bool>(d, "isLuminanceNoiseReductionSupported");
  v.isMoireReductionSupported = take<bool>(d, "isMoireReductionSupported");
  // A stored chromaticity wins. Without it, temperature and tint must both be present and are
  // converted, so a record with neither form fails. encode writes the chromaticity only.
  if (auto chromaticity = takeIfPresent<ChromaticityPoint>(d, "defaultChromaticity")) {
    v.defaultChromaticity = *chromaticity;
  } else {
    const double temperature = take<double>(d, "defaultTemperature");
    const double tint = take<double>(d, "defaultTint");
    v.defaultChromaticity = ChromaticityPoint::fromTemperature(temperature, tint);
  }
  return v;
}

// The configuration holds temperature and tint where the metadata holds a chromaticity, so the
// point is converted here. The fields are again matched by position.
CIRAWRenderingConfig ciRAWRenderingConfig(const CIRAWRenderingMetadata& m) {
  const auto defaults = temperatureAndTint(m.defaultChromaticity);
  return {m.orientedNativeSize,
          m.orientation,
          m.baselineExposure,
          defaults.temperature,
          defaults.tint,
          m.isColorNoiseReductionSupported,
          m.isLensCorrectionSupported,
          m.isLuminanceNoiseReductionSupported,
          m.isMoireReductionSupported};
}

// --- LibRaw -----------------------------------------------------------------

std::optional<RGBGains> LibRAWRenderingMetadata::adjustedGains(const RGBGains& gains) const {
  // Returns the gains divided by one of two balances, or nothing when no division applies or its
  // result is unusable. Only red, green1 and blue take part; the fourth gain is not read.
  auto divided = [&](const WhiteBalanceGains& by) -> std::optional<RGBGains> {
    // A damaged file can carry zero, infinite or NaN balances; dividing by them would put
    // non-finite gains into the colour transform, so the gains stay as they were.
    auto usable = [](float v) { return v != 0 && std::isfinite(v); };
    if (!usable(by.red) || !usable(by.green1) || !usable(by.blue)) return std::nullopt;
    const RGBGains result{gains.r / by.red, gains.g / by.green1, gains.b / by.blue};
    // The check above covers the divisors only. An infinite incoming gain over a finite balance
    // stays infinite, so the quotients are tested as well.
    if (!std::isfinite(result.r) || !std::isfinite(result.g) || !std::isfinite(result.b)) return std::nullopt;
    return result;
  };
  const auto& asShot = asShotWhiteBalanceGains;
  // A gain of 1.005 counts as one and 1.02 does not; NaN fails the comparison and so never counts.
  auto nearOne = [](float value) { return std::fabs(static_cast<double>(value) - 1) < 0.01; };
  // The order matters: as-shot gains near one select the analog balance even when the pre-applied
  // flag is set, since dividing by them would change almost nothing. Otherwise the flag selects
  // the as-shot gains: gains of {2, 1, 1.5} over the same as-shot values give {1, 1, 1}.
  if (nearOne(asShot.red) && nearOne(asShot.green1) && nearOne(asShot.blue)) return divided(analogBalance);
  if (hasPreAppliedWhiteBalance) return divided(asShot);
  return std::nullopt;
}

void Codable<LibRAWRenderingMetadata>::encode(Encoder& e, const LibRAWRenderingMetadata& v) {
  e.encodeEmptyObject();
  put(e, "orientedNativeSize", v.orientedNativeSize);
  // An empty optional leaves its key out, which decode reads back as an empty optional.
  if (v.orientation) put(e, "orientation", *v.orientation);
  put(e, "exposure", v.exposure);
  put(e, "asShotWhiteBalanceGains", v.asShotWhiteBalanceGains);
  put(e, "d65WhiteBalanceGains", v.d65WhiteBalanceGains);
  put(e, "analogBalance", v.analogBalance);
  put(e, "nativeToSRGBMatrix", v.nativeToSRGBMatrix);
  put(e, "isMonochrome", v.isMonochrome);
  put(e, "hasPreAppliedWhiteBalance", v.hasPreAppliedWhiteBalance);
  if (v.altNativeToSRGBMatrix) put(e, "altNativeToSRGBMatrix", *v.altNativeToSRGBMatrix);
}

LibRAWRenderingMetadata Codable<LibRAWRenderingMetadata>::decode(const Decoder& d) {
  using Gains = LibRAWRenderingMetadata::WhiteBalanceGains;
  requireObject(d);
  LibRAWRenderingMetadata v;
  v.orientedNativeSize = take<PixelSize>(d, "orientedNativeSize");
  v.orientation = takeIfPresent<ImageOrientation>(d, "orientation");
  v.exposure = take<double>(d, "exposure");
  v.d65WhiteBalanceGains = take<Gains>(d, "d65WhiteBalanceGains");
  // A missing balance becomes all ones, so a division by it in adjustedGains leaves the gains as
  // they were. The two flags below default to false in the same way.
  v.analogBalance = takeIfPresent<Gains>(d, "analogBalance").value_or(Gains{1, 1, 1, 1});
  v.nativeToSRGBMatrix = take<ColorMatrix>(d, "nativeToSRGBMatrix");
  v.isMonochrome = takeIfPresent<bool>(d, "isMonochrome").value_or(false);
  v.hasPreAppliedWhiteBalance = takeIfPresent<bool>(d, "hasPreAppliedWhiteBalance").value_or(false);
  // The fallback needs the D65 gains, which must therefore be decoded before this point.
  if (auto asShot = takeIfPresent<Gains>(d, "asShotWhiteBalanceGains")) {
    v.asShotWhiteBalanceGains = *asShot;
  } else {
    // These keys share their names with the CIRAW record, but here the values are exponents of two
    // applied to the D65 gains relative to green1. With D65 gains of 2, 1 and 1.5, temperature 0.5
    // and tint 0.5, red is 2^1 · 2 = 4, green 1 and blue 2^0 · 1.5 = 1.5.
    const double temperature = take<double>(d, "defaultTemperature");
    const double tint = take<double>(d, "defaultTint");
    const Gains& d65 = v.d65WhiteBalanceGains;
    // A green1 of zero makes the quotients infinite or NaN; such a gain is replaced by 1.
    auto finiteOrOne = [](double value) { return std::isfinite(value) ? static_cast<float>(value) : 1.0f; };
    v.asShotWhiteBalanceGains = {
        finiteOrOne(std::exp2(temperature + tint) * d65.red / d65.green1),
        finiteOrOne(static_cast<double>(d65.green1) / d65.green1),
        finiteOrOne(std::exp2(tint - temperature) * d65.blue / d65.green1),
        0,
    };
  }
  v.altNativeToSRGBMatrix = takeIfPresent<ColorMatrix>(d, "altNativeToSRGBMatrix");
  return v;
}

// --- The whole record ----------------------------------------------------------

void Codable<ImageRenderingMetadata>::encode(Encoder& e, const ImageRenderingMetadata& v) {
  // All four parts are optional, so the object is created first: a record without parts is still a
  // keyed object and passes requireObject when decoded.
  e.encodeEmptyObject();
  if (v.ciImage) put(e, "ciImage", *v.ciImage);
  if (v.ciRAW) put(e, "ciRAW", *v.ciRAW);
  if (v.libRAW) put(e, "libRAW", *v.libRAW);
  if (v.lensCorrections) put(e, "lensCorrections", *v.lensCorrections);
}

ImageRenderingMetadata Codable<ImageRenderingMetadata>::decode(const Decoder& d) {
  requireObject(d);
  ImageRenderingMetadata v;
  v.ciImage = takeIfPresent<CIImageRenderingMetadata>(d, "ciImage");
  v.ciRAW = takeIfPresent<CIRAWRenderingMetadata>(d, "ciRAW");
  v.libRAW = takeIfPresent<LibRAWRenderingMetadata>(d, "libRAW");
  // Damaged lens corrections cost only themselves, and the rest of the record stays usable. A
  // decoding error in one of the three parts above fails the whole record.
  try {
    v.lensCorrections = takeIfPresent<LensCorrectionsMetadata>(d, "lensCorrections");
  } catch (const DecodingError&) {
    v.lensCorrections.reset();
  }
  return v;
}

LibRAWRenderingConfig libRAWRenderingConfig(const LibRAWRenderingMetadata& m,
                                            const ResolvedCameraToSRGBTransform& transform) {
  // With the pre-applied flag set the gains become one, so the white balance is not multiplied in
  // a second time. A record without an orientation is treated as `up`.
  const RGBGains asShot = m.hasPreAppliedWhiteBalance
                              ? RGBGains{1, 1, 1}
                              : RGBGains{m.asShotWhiteBalanceGains.red, m.asShotWhiteBalanceGains.green1,
                                         m.asShotWhiteBalanceGains.blue};
  return LibRAWRenderingConfig::make(m.orientedNativeSize, m.orientation.value_or(ImageOrientation::up), m.exposure,
                                     asShot, transform.forWhiteBalance, transform.forRendering);
}

// The transform affects the LibRaw part alone. Without one, it is derived from that part's own
// metadata; parts that are absent stay absent in the configuration.
ImageRenderingConfig ImageRenderingMetadata::renderingConfig(
    const std::optional<ResolvedCameraToSRGBTransform>& transform) const {
  ImageRenderingConfig config;
  if (ciImage) config.ciImage = CIImageRenderingConfig{ciImage->orientedNativeSize};
  if (ciRAW) config.ciRAW = ciRAWRenderingConfig(*ciRAW);
  if (libRAW)
    config.libRAW = libRAWRenderingConfig(
        *libRAW, transform ? *transform : ResolvedCameraToSRGBTransform::fromLibRAWMetadata(*libRAW));
  config.lensCorrections = lensCorrections;
  return config;
}

std::optional<PixelSize> ImageRenderingMetadata::orientedNativeSize(const PipelineInputType& input) const {
  return orientedNativeSizeOfPart(*this, input);
}

// The lambda runs once, on the first call. A file that cannot be read leaves an empty record,
// which is kept and not tried again.
const ImageRenderingMetadata& ImageRenderingMetadata::sampleJPG() {
  static const ImageRenderingMetadata kSample = [] {
    ImageRenderingMetadata sample;
    try {
      sample.ciImage = CIImageRenderingMetadata::fromURL(previewFixtures::ggbridge_jpg());
    } catch (const RenderingMetadataError&) {
    }
    return sample;
  }();
  return kSample;
}

const ImageRenderingMetadata& ImageRenderingMetadata::sampleRAW() {
  static const ImageRenderingMetadata kSample = [] {
    ImageRenderingMetadata sample;
    try {
      sample.ciRAW = CIRAWRenderingMetadata::fromURL(previewFixtures::desert_leicaM10_DNG());
    } catch (const RenderingMetadataError&) {
      // Returning here keeps the code below from dereferencing an empty `ciRAW`, so a failed read
      // yields neither RAW part.
      return sample;
    }
    // The LibRaw part borrows size and orientation from the system decoder's result; its other
    // fields keep their defaults, as the file is not read through LibRaw here.
    LibRAWRenderingMetadata libRAW;
    libRAW.orientedNativeSize = sample.ciRAW->orientedNativeSize;
    libRAW.orientation = sample.ciRAW->orientation;
    sample.libRAW = libRAW;
    return sample;
  }();
  return kSample;
}

}  // namespace pelora
