// The facts of a shot that a Lensfun lookup needs (camera, lens, focal
// length, aperture, focus distance, image size), read through ExifTool and
// completed with the matched camera's mount and crop factor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CameraMetadata/MetadataReader.h"
#include "Coding/Coding.h"
#include "ExifTool/ExifToolBackend.h"
#include "ExifTool/ExifToolRequest.h"
#include "LensfunDatabase/LensfunDatabaseReader.h"

namespace pelora {

struct CaptureMetadata {
  std::optional<double> aperture;
  std::optional<std::string> cameraMake;
  std::optional<std::string> cameraModel;
  std::optional<double> focalLength;
  std::optional<double> focusDistance;  // metres; may be +∞
  std::optional<std::int64_t> imageWidth;
  std::optional<std::int64_t> imageHeight;
  std::optional<std::string> lensMake;
  std::optional<std::string> lensModel;
  std::optional<std::string> lensModelAlt;  // ExifTool's lens identification

  PELORA_RECORD(CaptureMetadata, aperture, cameraMake, cameraModel, focalLength, focusDistance, imageWidth,
                imageHeight, lensMake, lensModel, lensModelAlt)
};

struct LensfunMetadata {
  std::int64_t imageWidth = 0;
  std::int64_t imageHeight = 0;
  std::optional<std::string> cameraMake;
  std::optional<std::string> cameraModel;
  std::optional<std::string> cameraMount;
  std::optional<std::string> lensMake;
  std::string lensModel;
  std::optional<std::string> lensModelAlt;
  float aperture = 0;
  float cropFactor = 1;
  float focalLength = 0;
  float focusDistance = 10;  // metres, at most 1000

  bool operator==(const LensfunMetadata&) const = default;

  // "Sony + FE 24-70mm F2.8 GM II @ 50.0mm f/2.8 (crop: 1.0x, distance: 10.0m)"
  // (numbers in their shortest single-precision text).
  std::string description() const;
  LensSearchParameters lensSearchParameters() const;
  std::optional<CameraSearchParameters> cameraSearchParameters() const;
};

// The shortest text that reads back as the same float, with a fraction
// part: 50 → "50.0", 1.5 → "1.5".
std::string shortestFloatText(float value);

class CaptureMetadataReader {
 public:
  // The focus distance in metres, from the first of: FocusDistance2,
  // FocusDistance, ApproximateFocusDistance, the mean of FocusDistanceUpper
  // and FocusDistanceLower (or the one present), SubjectDistance, and
  // (2^(P/16 − 5) + 1) · F / 1000 from FocusPosition2 P and the 35 mm focal
  // length F when positive. A text value is read with " m" removed, in the
  // C locale ("inf" is +∞, "nan" is unreadable).
  static constexpr MetadataField<double> FocusDistance{"FocusDistance"};
  // The size the file reports.
  static constexpr MetadataField<std::int64_t> ReportedImageWidth{"ReportedImageWidth"};
  static constexpr MetadataField<std::int64_t> ReportedImageHeight{"ReportedImageHeight"};

  static const ExifToolTypedRequest<double>& focusDistanceRequest();

  // Reads through ExifTool over `exiftool` (the shared stay-open runner by
  // default).
  explicit CaptureMetadataReader(std::shared_ptr<ExifToolBackend> exiftool = nullptr);

  // Throws the metadata reader's errors, and MissingField when ExifTool
  // cannot serve one of the camera, lens, focal-length or aperture fields.
  CaptureMetadata read(const std::string& path) const;

 private:
  MetadataReader metadataReader_;
};

class LensfunMetadataReader {
 public:
  explicit LensfunMetadataReader(LensfunDatabaseReader reader, std::shared_ptr<ExifToolBackend> exiftool = nullptr)
      : reader_(std::move(reader)), exiftool_(std::move(exiftool)) {}

  const LensfunDatabaseReader& reader() const { return reader_; }

  // Nothing when the file lacks aperture, camera make or model, focal
  // length, or image size.
  std::optional<LensfunMetadata> read(const std::string& path) const;
  // True when the file's own directories show that ExifTool would give it
  // no aperture, so that it has no Lensfun metadata: a DNG whose every
  // directory holds plain image tags only (TIFFDirectories::plain). Read
  // without ExifTool; false when in doubt.
  static bool holdsNoAperture(const std::string& path);
  std::optional<LensfunMetadata> metadata(const CaptureMetadata& capture) const;

 private:
  LensfunDatabaseReader reader_;
  std::shared_ptr<ExifToolBackend> exiftool_;
};

}  // namespace pelora
