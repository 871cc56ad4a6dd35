// The lens corrections Sony, Fujifilm and Olympus cameras write into their
// RAW files, read through ExifTool and turned into one spline with the image
// size the file reports.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CameraMetadata/MetadataField.h"
#include "CameraMetadata/MetadataReader.h"
#include "EmbeddedLensCorrectionsReader/EmbeddedLensCorrectionSpline.h"
#include "ExifTool/ExifToolRequest.h"

namespace pelora {

// The maker records, raw maker units, as the tags give them.
struct SonyRawCorrectionData {
  std::int64_t nc = 0;
  std::vector<float> distortion, caR, caB, vignetting;  // nc each
  bool operator==(const SonyRawCorrectionData&) const = default;
  std::string description() const;
  // 2 ≤ nc ≤ 16 (one knot would sit at 0.5 / 0, which cannot be stored):
  // knot (i + 0.5) / (nc − 1); green d·2⁻¹⁴ + 1, red and blue green × (ca·2⁻²¹ + 1);
  // brightness 2^(0.5 − 2^(v·2⁻¹³ − 1)).
  EmbeddedLensCorrectionSpline spline() const;
};

struct FujiRawCorrectionData {
  std::int64_t nc = 0;
  std::vector<float> knots, distortion, caR, caB, vignetting;  // nc each
  float cropf = 1;  // 1.25 for the crop modes 2 and 4
  bool operator==(const FujiRawCorrectionData&) const = default;
  std::string description() const;
  // Knots × cropf, with a knot at radius 0 first when the first is above 0;
  // distortion 1 + d / 100 resampled at 16 radii i / 15 (knot h / ratio).
  EmbeddedLensCorrectionSpline spline() const;
};

struct OlympusRawCorrectionData {
  std::optional<std::vector<float>> zare;  // four values
  std::optional<std::vector<float>> ca;    // six values
  bool operator==(const OlympusRawCorrectionData&) const = default;
  std::string description() const;
  // 16 knots i / 15; ratios d3 (r² (d0 + r² (d1 + d2 r²)) + 1) at r = d3 knot,
  // then red and blue shifted by the CA polynomials; brightness 1.
  EmbeddedLensCorrectionSpline spline() const;
};

// The three maker fields, each asked of ExifTool by its own tags.
inline constexpr MetadataField<SonyRawCorrectionData> SonyLensCorrectionField{"SonyLensCorrectionField"};
inline constexpr MetadataField<FujiRawCorrectionData> FujiLensCorrectionField{"FujiLensCorrectionField"};
inline constexpr MetadataField<OlympusRawCorrectionData> OlympusLensCorrectionField{"OlympusLensCorrectionField"};

namespace MakerLensCorrectionRequests {
extern const ExifToolTypedRequest<SonyRawCorrectionData> Sony;
extern const ExifToolTypedRequest<FujiRawCorrectionData> Fuji;
extern const ExifToolTypedRequest<OlympusRawCorrectionData> Olympus;
extern const ExifToolTypedRequest<std::int64_t> ReportedImageWidth;
extern const ExifToolTypedRequest<std::int64_t> ReportedImageHeight;
// A tag's text split at spaces, each piece read as a float (others skipped);
// nothing without a text value.
std::optional<std::vector<float>> numberList(const ExifToolDictionary& values, std::string_view tag);
}  // namespace MakerLensCorrectionRequests

class EmbeddedLensCorrectionsReader {
 public:
  // The width and height the file reports, kept apart from the image
  // metadata's own size fields.
  static constexpr MetadataField<std::int64_t> ReportedImageWidth{"ReportedImageWidth"};
  static constexpr MetadataField<std::int64_t> ReportedImageHeight{"ReportedImageHeight"};

  // A metadata reader whose one backend is ExifTool over `exiftool`.
  explicit EmbeddedLensCorrectionsReader(std::shared_ptr<ExifToolBackend> exiftool);

  const MetadataReader& metadataReader() const { return metadataReader_; }

  // The first maker record present (Sony, then Fujifilm, then Olympus) as a
  // spline, with the reported size when both sides are above 0; nothing
  // when no maker record is usable. Throws only what the metadata read throws.
  std::optional<EmbeddedLensCorrections> read(const URL& url) const;

 private:
  MetadataReader metadataReader_;
};

}  // namespace pelora
