#include "ImageMetadataReader/ImageMetadataReader.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "CameraMetadata/MetadataFields.h"
#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"
#include "FileEnumeration/FileEnumeration.h"
#include "ImageEngine/ImageFile.h"
#include "ImageEngine/ImageFileKind.h"
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"
#include "ImageIOMetadataBackend/TIFFFirstPage.h"
#include "UniformTypes/ImageKinds.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

namespace F = MetadataFields;

std::optional<std::int64_t> exifToolInteger(const ExifToolDictionary& values, std::string_view tag) {
  auto it = values.find(tag);
  return it == values.end() ? std::nullopt : it->second.intValue;
}

const ExifToolTypedRequest<std::int64_t> reportedWidthRequest{
    {"ReportedImageWidthRequest", {"ImageWidth"}},
    [](const ExifToolDictionary& values) { return exifToolInteger(values, "ImageWidth"); }};
const ExifToolTypedRequest<std::int64_t> reportedHeightRequest{
    {"ReportedImageHeightRequest", {"ImageHeight"}},
    [](const ExifToolDictionary& values) { return exifToolInteger(values, "ImageHeight"); }};

std::optional<std::int64_t> reportedWidth(const ImageIOPropertyDictionary& primary) {
  return imageIOInteger(primary, ImageIOProperty::pixelWidth);
}
std::optional<std::int64_t> reportedHeight(const ImageIOPropertyDictionary& primary) {
  return imageIOInteger(primary, ImageIOProperty::pixelHeight);
}

void linkReportedSizeFields() {
  static std::once_flag once;
  std::call_once(once, [] {
    makeExifToolReadable(ImageMetadataReader::ReportedImageWidth, reportedWidthRequest);
    makeExifToolReadable(ImageMetadataReader::ReportedImageHeight, reportedHeightRequest);
    makeImageIOReadable(ImageMetadataReader::ReportedImageWidth, ImageIOPropertyGroup::primary, &reportedWidth);
    makeImageIOReadable(ImageMetadataReader::ReportedImageHeight, ImageIOPropertyGroup::primary, &reportedHeight);
  });
}

template <class Wrapper, class V>
std::optional<Wrapper> wrapped(const std::optional<V>& value) {
  return value ? std::optional<Wrapper>(Wrapper(*value)) : std::nullopt;
}

// The sizes that follow the orientation.
void orientSizes(ImageMetadata& metadata) {
  if (metadata.pixelSize)
    metadata.orientedPixelSize = PixelSize::make(metadata.pixelSize->width(), metadata.pixelSize->height(),
                                                 metadata.orientation.value_or(ImageOrientation::up));
}

// The size and orientation a file is drawn with, in place of those another
// backend read: ExifTool prefers a PNG's or AVIF's XMP Orientation to its
// EXIF one, reports a HEIF's EXIF Orientation where its container turns the
// image and its coded size where its container crops it, and a RAW file's
// size and Orientation as the file's tables give them where LibRaw draws
// another area of the sensor, turned its own way. The reading is the
// "ImageIO" backend's, the folder index's: a HEIF's decoded picture and its
// container's turn, else the EXIF Orientation, else the XMP one; a RAW
// file's picture as the renderer draws it (LibRAW.h, rawDrawnGeometry); a
// file no metadata reader opens, decoded. A file of a kind the image
// readers decode that this reading cannot open (a JPEG whose first EXIF
// block exiv2 refuses, where ExifTool reads a later one) is drawn as it is
// stored, and so has no orientation. Any other file the reading cannot
// open keeps the record as it is.
void takeDrawnGeometry(const URL& url, ImageMetadata& metadata) {
  static const ImageIOMetadataBackend drawn("ImageIO");
  std::optional<MetadataValues> values;
  try {
    values = drawn.read({F::Orientation, ImageMetadataReader::ReportedImageWidth,
                         ImageMetadataReader::ReportedImageHeight},
                        url);
  } catch (const ImageIOMetadataError&) {
    if (!readableImageKind(url.fileSystemPath())) return;
  } catch (const std::exception&) {
    return;  // not read now (too large, the system's refusal): the record as it is
  }
  metadata.orientation = values ? values->value(F::Orientation) : std::nullopt;
  const auto width = values ? values->value(ImageMetadataReader::ReportedImageWidth) : std::nullopt;
  const auto height = values ? values->value(ImageMetadataReader::ReportedImageHeight) : std::nullopt;
  if (width && height && *width > 0 && *height > 0)
    metadata.pixelSize = PixelSize::make(std::pair{static_cast<double>(*width), static_cast<double>(*height)},
                                         ImageOrientation::up);
  orientSizes(metadata);
}

// Whether the image readers decode files of the type.
bool isDecodedByTheImageReaders(const UTType& contentType) {
  const ImageKind* kind = imageKindOfType(contentType.identifier());
  return kind && kind->isRead() && kind->decoder != ImageDecoder::raw;
}

// Whether LibRaw draws files of the type.
bool isDrawnByLibRaw(const UTType& contentType) {
  const ImageKind* kind = imageKindOfType(contentType.identifier());
  return contentType.conforms(UTType::rawImage()) || (kind && kind->decoder == ImageDecoder::raw);
}

// A file the image readers draw whose headers give no size (damaged, yet
// decoded): the decoded picture's size stands in. Left without one when it
// does not decode.
void takeDecodedSize(const URL& url, ImageMetadata& metadata) {
  try {
    const ImagePtr image = readImageFileOrThrow(url.fileSystemPath());
    if (!image) return;
    const Rect extent = image->extent();
    metadata.pixelSize = PixelSize::make(std::pair{extent.width, extent.height}, ImageOrientation::up);
    orientSizes(metadata);
  } catch (const std::exception&) {
  }
}

// A TIFF of several pages is its first page, the one the image readers
// decode: its size, and its orientation where it names one (without, the
// backend's reading stands). A backend may take another directory's
// (TIFFFirstPage.h tells whose). The record is kept as it is when libtiff
// cannot read the file.
void takeTIFFFirstPage(const URL& url, ImageMetadata& metadata) {
  const auto page = tiffFirstPage(url.fileSystemPath());
  if (!page) return;
  if (page->orientation) metadata.orientation = imageOrientation(*page->orientation);
  const std::pair<double, double> size{static_cast<double>(page->width), static_cast<double>(page->height)};
  metadata.pixelSize = PixelSize::make(size, ImageOrientation::up);
  metadata.orientedPixelSize = PixelSize::make(size, metadata.orientation.value_or(ImageOrientation::up));
}

// The type of a file named `.raw`: Panasonic's (and Leica's of its
// cameras) begin as theirs do, "IIU\0"; other makers named their files so
// too (Kodak's, among others), whose type is their maker's RAW type where
// the table has one, else RAW at large. Other types stand as named.
std::optional<UTType> refinedRAWType(const URL& url, const std::optional<UTType>& contentType,
                                     const std::optional<std::string>& cameraMake) {
  static const UTType panasonic("com.panasonic.raw-image");
  if (!contentType || *contentType != panasonic) return contentType;
  unsigned char head[4] = {};
  try {
    const UserFile file = UserFile::openPhoto(url.fileSystemPath());
    if (::pread(file.descriptor(), head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return contentType;
  } catch (const std::exception&) {
    return contentType;
  }
  if (std::memcmp(head, "IIU\0", 4) == 0) return contentType;
  std::string make = cameraMake.value_or("");
  std::transform(make.begin(), make.end(), make.begin(), [](unsigned char c) { return std::tolower(c); });
  if (make.find("kodak") != std::string::npos) return UTType("com.kodak.raw-image");
  return UTType::rawImage();
}

}  // namespace

ImageMetadataReader::ImageMetadataReader(MetadataReader metadataReader) : metadataReader(std::move(metadataReader)) {
  linkReportedSizeFields();
}

const std::vector<AnyMetadataField>& ImageMetadataReader::requestedFields() {
  static const std::vector<AnyMetadataField> fields = {
      F::Aperture,     F::Artist,       F::CameraMake,      F::CameraModel,  F::Copyright,
      F::DateTimeOriginal, F::OffsetTimeOriginal, F::ExposureBias, F::ExposureTime, F::ExposureProgram,
      F::Flash,        F::FocalLength,  F::FocalLength35mm, F::GPSPosition,  F::ISO,
      F::LensMake,     F::LensModel,    F::LensID,          F::MeteringMode, F::Orientation,
      F::Rating,       ReportedImageWidth, ReportedImageHeight, F::WhiteBalance};
  return fields;
}

ImageMetadata ImageMetadataReader::read(const URL& url) const {
  std::optional<UTType> contentType;
  try {
    contentType = resourceValues(url, {URLResourceKey::contentType}).contentType;
  } catch (const std::exception&) {
    // No image type then; the record is still made.
  }
  const bool readByImageIO = dynamic_cast<const ImageIOMetadataBackend*>(&metadataReader.backend()) != nullptr;
  // A JPEG of several EXIF blocks is read from its first alone, the one the
  // image readers and the "ImageIO" backend take: ExifTool would make one
  // record of both (one block's orientation, the other's date, camera and
  // position).
  if (!readByImageIO && contentType && contentType->conforms(UTType::jpeg()) && jpegEXIFBlocks(url.fileSystemPath()).size() > 1)
    return ImageMetadataReader(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO"))).read(url);
  const MetadataValues values = metadataReader.read(requestedFields(), url);
  ImageMetadata metadata = makeImageMetadata(values, url.lastPathComponent(), contentType);
  if (const auto refined = refinedRAWType(url, contentType, metadata.cameraMake); refined != contentType)
    metadata.imageType = ImageType::fromContentType(refined);
  // The "ImageIO" backend's own size and orientation are that reading
  // already.
  if (contentType && (isDecodedByTheImageReaders(*contentType) || isDrawnByLibRaw(*contentType)) && !readByImageIO)
    takeDrawnGeometry(url, metadata);
  if (contentType && contentType->conforms(UTType::tiff())) takeTIFFFirstPage(url, metadata);
  if (contentType && isDecodedByTheImageReaders(*contentType) && !metadata.pixelSize) takeDecodedSize(url, metadata);
  return metadata;
}

ImageMetadata makeImageMetadata(const MetadataValues& values, const std::string& fileName,
                                const std::optional<UTType>& contentType) {
  const auto orientation = values.value(F::Orientation);
  const auto width = values.value(ImageMetadataReader::ReportedImageWidth);
  const auto height = values.value(ImageMetadataReader::ReportedImageHeight);
  const auto dateTimeOriginal = values.value(F::DateTimeOriginal);
  const auto aperture = values.value(F::Aperture);
  const auto artist = values.value(F::Artist);
  const auto cameraMake = values.value(F::CameraMake);
  const auto cameraModel = values.value(F::CameraModel);
  const auto copyright = values.value(F::Copyright);
  const auto offset = values.value(F::OffsetTimeOriginal);
  const auto exposureBias = values.value(F::ExposureBias);
  const auto exposureProgram = values.value(F::ExposureProgram);
  const auto flash = values.value(F::Flash);
  const auto focalLength = values.value(F::FocalLength);
  const auto focalLength35mm = values.value(F::FocalLength35mm);
  const auto gps = values.value(F::GPSPosition);
  const auto iso = values.value(F::ISO);
  const auto lensMake = values.value(F::LensMake);
  auto lensModel = values.value(F::LensModel);
  if (!lensModel) {
    try {
      lensModel = values.value(F::LensID);
    } catch (const MissingField&) {
      // A backend without lens IDs (ImageIO) leaves the lens model absent.
    }
  }
  const auto meteringMode = values.value(F::MeteringMode);
  const auto rating = values.value(F::Rating);
  const auto exposureTime = values.value(F::ExposureTime);
  const auto whiteBalance = values.value(F::WhiteBalance);

  std::optional<std::pair<double, double>> reportedSize;
  if (width && height) reportedSize = std::pair{static_cast<double>(*width), static_cast<double>(*height)};

  // A date that names no day ("0000:00:00 00:00:00", February 30) leaves
  // the photo undated rather than filed under a day it does not name.
  std::optional<CaptureDateTime> captureDateTime;
  if (dateTimeOriginal) {
    const auto& d = *dateTimeOriginal;
    const CaptureDateTime read{d.year, d.month, d.day, d.hour, d.minute, d.second};
    if (read.isCalendarDate()) captureDateTime = read;
  }

  return ImageMetadata{
      .aperture = wrapped<ImageMetadata::Aperture>(aperture),
      .artist = artist,
      .cameraMake = cameraMake,
      .cameraModel = cameraModel,
      .copyright = copyright,
      .captureDateTime = captureDateTime,
      .captureOffsetSeconds = offset ? std::optional(offset->secondsFromGMT(Date::now())) : std::nullopt,
      .exposureBias = exposureBias,
      .exposureProgram = wrapped<ImageMetadata::ExposureProgram>(exposureProgram),
      .flash = flash,
      .focalLength = wrapped<ImageMetadata::FocalLength>(focalLength),
      .focalLength35mm = focalLength35mm
                             ? std::optional(ImageMetadata::FocalLength(static_cast<double>(*focalLength35mm)))
                             : std::nullopt,
      .gps = gps,
      .iso = wrapped<ImageMetadata::ISO>(iso),
      .lensMake = lensMake,
      .lensModel = lensModel,
      .meteringMode = wrapped<ImageMetadata::MeteringMode>(meteringMode),
      .originalFileName = fileName,
      .orientation = orientation,
      .orientedPixelSize = reportedSize ? PixelSize::make(reportedSize, orientation.value_or(ImageOrientation::up))
                                        : std::nullopt,
      .pixelSize = reportedSize ? PixelSize::make(reportedSize, ImageOrientation::up) : std::nullopt,
      .rating = rating,
      .imageType = ImageType::fromContentType(contentType),
      .shutterSpeed = wrapped<ShutterSpeed>(exposureTime),
      .whiteBalanceMode = wrapped<WhiteBalanceMode>(whiteBalance),
  };
}

}  // namespace pelora
