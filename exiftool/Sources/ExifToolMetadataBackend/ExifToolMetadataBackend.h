// Reads metadata fields with ExifTool: every field made readable here, for
// any content type, in one ExifTool command over all their tags.
//
// A field is readable when it has been linked to an ExifTool request
// (`makeExifToolReadable`); 22 of the standard fields are linked from the
// start (not ImageWidth and ImageHeight). Other modules link fields of their
// own the same way.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "CameraMetadata/MetadataFields.h"
#include "CameraMetadata/MetadataReader.h"
#include "CameraMetadata/MetadataValues.h"
#include "ExifTool/ExifToolRequest.h"

namespace pelora {

struct ExifToolReadable {
  const ExifToolRequest* request;
  std::function<std::optional<MetadataEntry>(const ExifToolDictionary&)> entry;
};

// Links `field` to `request`: its value is the request's conversion.
// `request` must outlive the program's reads (a namespace-scope constant).
template <class V>
void makeExifToolReadable(const MetadataField<V>& field, const ExifToolTypedRequest<V>& request);
void makeExifToolReadable(AnyMetadataField field, ExifToolReadable readable);
// The link of `field`, if it is readable.
std::optional<ExifToolReadable> exifToolReadable(AnyMetadataField field);

class ExifToolMetadataBackend final : public MetadataBackend {
 public:
  explicit ExifToolMetadataBackend(std::shared_ptr<ExifToolBackend> exiftool) : exiftool_(std::move(exiftool)) {}

  std::string name() const override { return "ExifTool"; }
  bool supports(AnyMetadataField field, const UTType& contentType) const override;
  MetadataValues read(const std::vector<AnyMetadataField>& fields, const URL& url) const override;

 private:
  std::shared_ptr<ExifToolBackend> exiftool_;
};

template <class V>
void makeExifToolReadable(const MetadataField<V>& field, const ExifToolTypedRequest<V>& request) {
  makeExifToolReadable(AnyMetadataField(field),
                       ExifToolReadable{&request, [&field, &request](const ExifToolDictionary& values) {
                                          auto value = request.value(values);
                                          return value ? std::optional<MetadataEntry>(MetadataEntry(field, *value))
                                                       : std::nullopt;
                                        }});
}

// The requests of the standard fields.
namespace ExifToolFieldRequests {
extern const ExifToolTypedRequest<std::string> LensModelRequest;
extern const ExifToolTypedRequest<double> ApertureRequest;
extern const ExifToolTypedRequest<double> FocalLengthRequest;
extern const ExifToolTypedRequest<DateTimeOriginalValue> DateTimeOriginalRequest;
extern const ExifToolTypedRequest<TimeZone> OffsetTimeOriginalRequest;
extern const ExifToolTypedRequest<std::string> CameraMakeRequest;
extern const ExifToolTypedRequest<std::string> CameraModelRequest;
extern const ExifToolTypedRequest<std::string> LensMakeRequest;
extern const ExifToolTypedRequest<std::string> LensIDRequest;
extern const ExifToolTypedRequest<std::string> ArtistRequest;
extern const ExifToolTypedRequest<std::string> CopyrightRequest;
extern const ExifToolTypedRequest<double> ExposureTimeRequest;
extern const ExifToolTypedRequest<double> ExposureBiasRequest;
extern const ExifToolTypedRequest<std::int64_t> FocalLength35mmRequest;
extern const ExifToolTypedRequest<std::int64_t> ISORequest;
extern const ExifToolTypedRequest<bool> FlashRequest;
extern const ExifToolTypedRequest<std::int64_t> MeteringModeRequest;
extern const ExifToolTypedRequest<std::int64_t> ExposureProgramRequest;
extern const ExifToolTypedRequest<std::int64_t> WhiteBalanceRequest;
extern const ExifToolTypedRequest<ImageOrientation> OrientationRequest;
extern const ExifToolTypedRequest<std::int64_t> RatingRequest;
// Latitude and longitude as ExifTool signs them; the altitude below sea level
// (reference 1) is −|altitude| (ExifTool may sign it already).
extern const ExifToolTypedRequest<GPSPositionValue> GPSPositionRequest;
}  // namespace ExifToolFieldRequests

}  // namespace pelora
