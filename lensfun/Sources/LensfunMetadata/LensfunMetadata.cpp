/*
 * Gathers the camera, lens and exposure facts of a photo through ExifTool and turns them into the
 * record used for lens and camera searches. LensfunMetadataReader::read first tries to rule the
 * file out from its TIFF directories, then lets CaptureMetadataReader collect the raw fields, and
 * metadata() completes them from the camera database. The three fields defined by this module are
 * registered twice: at static initialisation, to be asked along with other ExifTool commands, and
 * on construction of the first CaptureMetadataReader, to be readable by name.
 */
#include "LensfunMetadata/LensfunMetadata.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>

#include "CameraMetadata/MetadataFields.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"
#include "TIFFDirectories/TIFFDirectories.h"

namespace pelora {

namespace {

// The pointer refers into the dictionary, so it must not outlive it.
const ExifToolValue* find(const ExifToolDictionary& values, std::string_view key) {
  auto it = values.find(key);
  return it == values.end() ? nullptr : &it->second;
}

// A tag read as a distance: its number, else its text without " m".
std::optional<double> distance(const ExifToolDictionary& values, std::string_view key) {
  const auto* value = find(values, key);
  if (!value) return std::nullopt;
  if (value->doubleValue) return value->doubleValue;
  if (!value->string) return std::nullopt;
  std::string text;
  std::string_view rest = *value->string;
  // Removes each " m" and keeps the text around it, so "1.5 m" becomes "1.5" before it is parsed.
  for (auto at = rest.find(" m"); at != std::string_view::npos; at = rest.find(" m")) {
    text += rest.substr(0, at);
    rest.remove_prefix(at + 2);
  }
  text += rest;
  auto number = numberInText(text);
  // NaN is no distance: it would poison every interpolated coefficient.
  if (!number || std::isnan(*number)) return std::nullopt;
  return number;
}

// A source that is present but unreadable counts as absent, and the search moves on to the next
// one.
std::optional<double> parseFocusDistance(const ExifToolDictionary& values) {
  for (auto key : {"FocusDistance2", "FocusDistance", "ApproximateFocusDistance"})
    if (auto d = distance(values, key)) return d;
  // With limits of 4 and 2 the result is 3. An infinite upper limit makes the mean infinite too,
  // which metadata() later turns into 1000.
  const auto upper = distance(values, "FocusDistanceUpper"), lower = distance(values, "FocusDistanceLower");
  if (upper && lower) return (*upper + *lower) * 0.5;
  if (upper) return upper;
  if (lower) return lower;
  if (auto subject = distance(values, "SubjectDistance")) return subject;
  const auto* position = find(values, "FocusPosition2");
  const auto* focal = find(values, "FocalLengthIn35mmFormat");
  if (position && focal && position->doubleValue && focal->doubleValue) {
    // For a position of 80 and a focal length of 50 the exponent is 80 · 0.0625 − 5 = 0, so the
    // distance is (1 + 1) · 50 / 1000 = 0.1 m.
    const double d = (std::pow(2.0, *position->doubleValue * 0.0625 - 5) + 1) * *focal->doubleValue / 1000;
    // The bracket is never below 1, so a focal length of zero or less is what fails here; NaN
    // fails as well.
    if (d > 0) return d;
  }
  return std::nullopt;
}

// Both size requests must stay defined above readAlong, which uses them during static
// initialisation: objects of one source file are initialised in the order of their definitions.
const ExifToolTypedRequest<std::int64_t> reportedWidthRequest{
    {"ReportedImageWidth", {"ImageWidth"}}, [](const ExifToolDictionary& v) -> std::optional<std::int64_t> {
      const auto* value = find(v, "ImageWidth");
      return value ? value->intValue : std::nullopt;
    }};
const ExifToolTypedRequest<std::int64_t> reportedHeightRequest{
    {"ReportedImageHeight", {"ImageHeight"}}, [](const ExifToolDictionary& v) -> std::optional<std::int64_t> {
      const auto* value = find(v, "ImageHeight");
      return value ? value->intValue : std::nullopt;
    }};

// Turns MissingField into an empty result for fields the lookup can do without or checks later.
// Other exceptions pass through.
template <class V>
std::optional<V> valueOrNothing(const MetadataValues& values, const MetadataField<V>& field) {
  try {
    return values.value(field);
  } catch (const MissingField&) {
    return std::nullopt;
  }
}

}  // namespace

// The function-local static is built on first use, so the request is ready even when readAlong
// asks for it during static initialisation, and each caller gets the same object.
const ExifToolTypedRequest<double>& CaptureMetadataReader::focusDistanceRequest() {
  static const ExifToolTypedRequest<double> request{
      {"FocusDistance",
       {"FocusDistance*", "SubjectDistance*", "FocusPosition2", "FocalLengthIn35mmFormat#",
        "ApproximateFocusDistance"}},
      parseFocusDistance};
  return request;
}

namespace {

// Any image may carry the capture fields Lensfun matches on: they are asked
// along with the first ExifTool command for a file (the photo's metadata
// read, or another reader's when the photo's details were read before), so
// this reader costs no command of its own. A sidecar carries none.
bool mayCarryCaptureFields(std::string_view extension) { return extension != "xmp"; }
// The comma expression runs the registrations for their effect and ends in true; the variable
// exists just to trigger them at program start.
const bool readAlong = (readAlongExifToolRequest(CaptureMetadataReader::focusDistanceRequest(), mayCarryCaptureFields),
                        readAlongExifToolRequest(reportedWidthRequest, mayCarryCaptureFields),
                        readAlongExifToolRequest(reportedHeightRequest, mayCarryCaptureFields),
                        readAlongExifToolRequest(ExifToolFieldRequests::ApertureRequest, mayCarryCaptureFields),
                        readAlongExifToolRequest(ExifToolFieldRequests::CameraMakeRequest, mayCarryCaptureFields),
                        readAlongExifToolRequest(ExifToolFieldRequests::CameraModelRequest, mayCarryCaptureFields),
                        readAlongExifToolRequest(ExifToolFieldRequests::FocalLengthRequest, mayCarryCaptureFields),
                        readAlongExifToolRequest(ExifToolFieldRequests::LensMakeRequest, mayCarryCaptureFields),
                        readAlongExifToolRequest(ExifToolFieldRequests::LensModelRequest, mayCarryCaptureFields),
                        readAlongExifToolRequest(ExifToolFieldRequests::LensIDRequest, mayCarryCaptureFields), true);

}  // namespace

CaptureMetadataReader::CaptureMetadataReader(std::shared_ptr<ExifToolBackend> exiftool)
    : metadataReader_(std::make_shared<ExifToolMetadataBackend>(
          exiftool ? std::move(exiftool) : std::static_pointer_cast<ExifToolBackend>(ExifToolStayOpen::shared()))) {
  // The links are process-wide, so they are made once however many readers are built. They come
  // before the constructor returns because read() asks for these three fields.
  static std::once_flag linked;
  std::call_once(linked, [] {
    makeExifToolReadable(FocusDistance, focusDistanceRequest());
    makeExifToolReadable(ReportedImageWidth, reportedWidthRequest);
    makeExifToolReadable(ReportedImageHeight, reportedHeightRequest);
  });
}

// Two ways of taking a field are mixed on purpose: value() lets MissingField escape, while
// valueOrNothing() leaves focus distance, image size and lens identification empty. Moving a field
// from one to the other changes whether read() throws.
CaptureMetadata CaptureMetadataReader::read(const std::string& path) const {
  namespace F = MetadataFields;
  const auto values = metadataReader_.read({F::Aperture, F::CameraMake, F::CameraModel, F::FocalLength, FocusDistance,
                                            F::LensMake, F::LensModel, F::LensID, ReportedImageWidth,
                                            ReportedImageHeight},
                                           URL::fileURL(path));
  CaptureMetadata capture;
  capture.aperture = values.value(F::Aperture);
  capture.cameraMake = values.value(F::CameraMake);
  capture.cameraModel = values.value(F::CameraModel);
  capture.focalLength = values.value(F::FocalLength);
  capture.focusDistance = valueOrNothing(values, FocusDistance);
  capture.imageWidth = valueOrNothing(values, ReportedImageWidth);
  capture.imageHeight = valueOrNothing(values, ReportedImageHeight);
  capture.lensMake = values.value(F::LensMake);
  capture.lensModel = values.value(F::LensModel);
  capture.lensModelAlt = valueOrNothing(values, F::LensID);
  return capture;
}

bool LensfunMetadataReader::holdsNoAperture(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // The suffix is compared in lower case, so ".DNG" counts too. The cast to unsigned char is
  // needed because std::tolower is undefined for negative values other than EOF.
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".dng") return false;
  // When the directories cannot be read the result is false, and the file takes the normal route
  // through ExifTool.
  const auto directories = TIFFDirectories::read(path);
  return directories && directories->plain();
}

std::optional<LensfunMetadata> LensfunMetadataReader::read(const std::string& path) const {
  // Checked first because it spares the ExifTool read for files that would end without metadata
  // anyway.
  if (holdsNoAperture(path)) return std::nullopt;
  return metadata(CaptureMetadataReader(exiftool_).read(path));
}

// Needs no file access, so it can be run on a capture obtained elsewhere. A camera unknown to the
// database does not end the lookup: the mount stays empty and the crop factor becomes 1.
std::optional<LensfunMetadata> LensfunMetadataReader::metadata(const CaptureMetadata& c) const {
  if (!c.aperture || !c.cameraMake || !c.cameraModel || !c.focalLength || !c.imageWidth || !c.imageHeight)
    return std::nullopt;
  const auto camera = reader_.findCamera(*c.cameraModel, c.cameraMake);
  LensfunMetadata m;
  m.imageWidth = *c.imageWidth;
  m.imageHeight = *c.imageHeight;
  m.cameraMake = c.cameraMake;
  m.cameraModel = c.cameraModel;
  // The mount demands a closer match than the crop factor. A camera found with confidence 0.7
  // supplies its crop factor but no mount, and so does one at exactly 0.85.
  if (camera && camera->confidence > 0.85f) m.cameraMount = camera->camera.mount;
  m.cropFactor = camera ? camera->camera.cropFactor : 1.0f;
  // The lens name falls back from the lens model to ExifTool's identification and then to the
  // camera model. The alternative name is filled only beside a real lens model; once promoted to
  // the main name it is not repeated.
  if (c.lensModel) {
    m.lensModel = *c.lensModel;
    m.lensModelAlt = c.lensModelAlt;
  } else if (c.lensModelAlt) {
    m.lensModel = *c.lensModelAlt;
  } else {
    m.lensModel = *c.cameraModel;
  }
  m.lensMake = c.lensMake;
  double distance = 10;
  // A missing distance stays at 10 m, 3.2 is kept, and both 2500 and +∞ become 1000, so the stored
  // value remains finite for distant subjects.
  if (c.focusDistance) distance = std::isinf(*c.focusDistance) && *c.focusDistance > 0 ? 1000 : std::min(*c.focusDistance, 1000.0);
  m.aperture = static_cast<float>(*c.aperture);
  m.focalLength = static_cast<float>(*c.focalLength);
  m.focusDistance = static_cast<float>(distance);
  return m;
}

std::string shortestFloatText(float value) {
  char buffer[64];
  // Without a format argument std::to_chars writes the shortest text that restores the same float,
  // independent of the locale.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, error == std::errc() ? end : buffer);
  // 50 is written as "50" and gains ".0"; 1.5 and exponent forms such as "1e+20" are left alone.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // "inf" and "nan" contain n
  return text;
}

std::string LensfunMetadata::description() const {
  return cameraMake.value_or("unknown") + " + " + lensModel + " @ " + shortestFloatText(focalLength) + "mm f/" +
         shortestFloatText(aperture) + " (crop: " + shortestFloatText(cropFactor) +
         "x, distance: " + shortestFloatText(focusDistance) + "m)";
}

// The braces fill the parameters by position, and all but the first value here are optional
// strings, so a swapped pair would still compile.
LensSearchParameters LensfunMetadata::lensSearchParameters() const {
  return {lensModel, lensMake, lensModelAlt, cameraMount, cameraMake, cameraModel};
}

// The camera model is required for a search; the make may be empty.
std::optional<CameraSearchParameters> LensfunMetadata::cameraSearchParameters() const {
  if (!cameraModel) return std::nullopt;
  return CameraSearchParameters{*cameraModel, cameraMake};
}

}  // namespace pelora
