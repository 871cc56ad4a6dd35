// The "ImageIO" metadata backend: reads metadata fields from the image
// properties a file's codecs report, without ExifTool and without decoding
// pixels. exiv2 reads the TIFF, EXIF, GPS and XMP properties; pixel sizes come
// from headers (exiv2 for JPEG, PNG and TIFF, libheif for HEIF, LibRaw opened
// without unpacking for DNG and the other RAW types, whose first IFD is often
// a thumbnail). A RAW file's size and orientation are those of the picture
// drawn of it (LibRAW.h, rawDrawnGeometry), whatever its tables say. A RAW
// file whose TIFF and EXIF properties exiv2 cannot read
// (CR3 files it does not know) takes make, model and the original capture
// time from LibRaw's identification; a BigTIFF, which exiv2 does not open,
// its size, orientation, make and model from libtiff. A HEIF's size is that
// of the picture libheif decodes (its stored pixels as its clean aperture
// crops them), before its container's turn; when its container turns or
// mirrors the image (HEIFOrientation.h), that turn is its orientation and
// its EXIF Orientation, which repeats the turn, is not reported. Without
// such a turn its EXIF Orientation is. A file's orientation is its EXIF
// Orientation, or without one its XMP Orientation (Exiv2Orientation.h).
//
// Properties are grouped as the codecs group them: the image's own (`primary`)
// and the TIFF, EXIF, GPS and IPTC dictionaries, keyed by the property names
// below. A field is ImageIO-readable when it is linked to one group and a
// decoder of that group's dictionary (`makeImageIOReadable`); 23 of the
// standard fields are linked from the start (not LensID), other modules link
// fields of their own the same way.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "CameraMetadata/MetadataReader.h"
#include "CameraMetadata/MetadataValues.h"
#include "URL/URL.h"
#include "UniformTypes/UTType.h"

namespace pelora {

enum class ImageIOPropertyGroup { primary, tiff, exif, gps, iptc };

// A raw property value: an integer, a real (EXIF rationals are reals), a text
// or a list of those.
using ImageIOScalar = std::variant<std::int64_t, double, std::string>;
using ImageIOPropertyValue = std::variant<std::int64_t, double, std::string, std::vector<ImageIOScalar>>;
using ImageIOPropertyDictionary = std::map<std::string, ImageIOPropertyValue, std::less<>>;

// The properties of one image: its own, and the group dictionaries present.
struct ImageIOProperties {
  ImageIOPropertyDictionary primary;
  std::map<ImageIOPropertyGroup, ImageIOPropertyDictionary> groups;

  // The dictionary of a group; null when the file has none.
  const ImageIOPropertyDictionary* dictionary(ImageIOPropertyGroup group) const;
  bool operator==(const ImageIOProperties&) const = default;
};

// The property names.
namespace ImageIOProperty {
inline constexpr std::string_view pixelWidth = "PixelWidth", pixelHeight = "PixelHeight",
                                  orientation = "Orientation";
inline constexpr std::string_view tiffMake = "Make", tiffModel = "Model", tiffArtist = "Artist",
                                  tiffCopyright = "Copyright";
inline constexpr std::string_view exifLensMake = "LensMake", exifLensModel = "LensModel",
                                  exifFocalLength = "FocalLength", exifFocalLenIn35mmFilm = "FocalLenIn35mmFilm",
                                  exifFNumber = "FNumber", exifExposureTime = "ExposureTime",
                                  exifExposureBiasValue = "ExposureBiasValue",
                                  exifExposureProgram = "ExposureProgram", exifMeteringMode = "MeteringMode",
                                  exifWhiteBalance = "WhiteBalance", exifFlash = "Flash",
                                  exifISOSpeedRatings = "ISOSpeedRatings",
                                  exifDateTimeOriginal = "DateTimeOriginal",
                                  exifOffsetTimeOriginal = "OffsetTimeOriginal";
inline constexpr std::string_view gpsLatitude = "Latitude", gpsLatitudeRef = "LatitudeRef",
                                  gpsLongitude = "Longitude", gpsLongitudeRef = "LongitudeRef",
                                  gpsAltitude = "Altitude", gpsAltitudeRef = "AltitudeRef";
inline constexpr std::string_view iptcStarRating = "StarRating";
}  // namespace ImageIOProperty

// Raw value kinds. An integer is a number that converts to 64 bits without
// loss (2.0 does, 2.5 does not); a real one that converts to a double without
// loss; a text a string. Anything else counts as absent.
std::optional<std::int64_t> imageIOInteger(const ImageIOPropertyDictionary& dictionary, std::string_view key);
std::optional<double> imageIOReal(const ImageIOPropertyDictionary& dictionary, std::string_view key);
std::optional<std::string> imageIOText(const ImageIOPropertyDictionary& dictionary, std::string_view key);
// The text trimmed of white space and line breaks at both ends; nothing when
// that leaves nothing.
std::optional<std::string> imageIOTrimmedText(const ImageIOPropertyDictionary& dictionary, std::string_view key);

// How one field is read: its group, and the entry of its value in the group's
// dictionary (nothing when the value is absent or malformed).
struct ImageIOReadable {
  ImageIOPropertyGroup group;
  std::function<std::optional<MetadataEntry>(const ImageIOPropertyDictionary&)> entry;
};

// Links `field` to `group` and `decode`.
template <class V>
void makeImageIOReadable(const MetadataField<V>& field, ImageIOPropertyGroup group,
                         std::optional<V> (*decode)(const ImageIOPropertyDictionary&));
void makeImageIOReadable(AnyMetadataField field, ImageIOReadable readable);
// The link of `field`, if it is readable.
std::optional<ImageIOReadable> imageIOReadable(AnyMetadataField field);

// The file could not be opened as an image, or it has no properties.
// `reason` says why in a phrase ("the file holds text, not an image"), empty
// when not known; `what()` is the sentence the views show: "The file could
// not be read as an image: <reason>." Errors are equal when their URLs are.
class ImageIOMetadataError : public std::exception {
 public:
  static ImageIOMetadataError cannotOpen(URL url, std::string reason = {}) {
    return ImageIOMetadataError(std::move(url), std::move(reason));
  }
  URL url;
  std::string reason;
  const char* what() const noexcept override { return text_.c_str(); }
  friend bool operator==(const ImageIOMetadataError& a, const ImageIOMetadataError& b) { return a.url == b.url; }

 private:
  ImageIOMetadataError(URL url, std::string reason);
  std::string text_;
};

// The properties of the first image of a file, read from its headers.
// Throws ImageIOMetadataError::cannotOpen with the image readers' reason for
// a file that is not RAW and that they refuse by what it is (text, empty, a
// kind Pelora does not read: ImageFileKind.h), whatever exiv2 makes of it;
// when no reader opens the file, with the reason its first bytes give,
// judged without decoding it.
ImageIOProperties copyImageIOProperties(const URL& url);

class ImageIOMetadataBackend final : public MetadataBackend {
 public:
  explicit ImageIOMetadataBackend(std::string name = "ImageIO") : name_(std::move(name)) {}

  std::string name() const override { return name_; }
  // Readable fields of exactly the readable content types and of the image
  // kinds a sentence names that no reader decodes (BMP, GIF, TGA, ...),
  // whose read refuses the file as the image readers do (conformance is not
  // consulted).
  bool supports(AnyMetadataField field, const UTType& contentType) const override;
  // One property read serves all fields; fields that are not readable are
  // skipped. A file that is not RAW and that copyImageIOProperties does not
  // open is handed to the image readers (ImageFile.h), so that what it says
  // of a file is what the import says: it is refused with their reason, or,
  // decoded, has its decoded size and no other field. One it opens is
  // refused as well where the image readers refuse it by its headers
  // (imageFileRefusal: a layout or kind they do not read). Throws
  // ImageIOMetadataError::cannotOpen, and what the image readers throw
  // besides (ImageAllocationError, SystemRefusalError).
  MetadataValues read(const std::vector<AnyMetadataField>& fields, const URL& url) const override;

  // The content types the readers above read: the image kinds that a reader
  // decodes (JPEG and MPO, PNG, TIFF, HEIF and AVIF, and the RAW types that
  // both exiv2 and LibRaw read). Made once.
  static const std::unordered_set<UTType>& readableContentTypes();

 private:
  std::string name_;
};

template <class V>
void makeImageIOReadable(const MetadataField<V>& field, ImageIOPropertyGroup group,
                         std::optional<V> (*decode)(const ImageIOPropertyDictionary&)) {
  makeImageIOReadable(AnyMetadataField(field),
                      ImageIOReadable{group, [&field, decode](const ImageIOPropertyDictionary& dictionary) {
                                        auto value = decode(dictionary);
                                        return value ? std::optional<MetadataEntry>(MetadataEntry(field, *value))
                                                     : std::nullopt;
                                      }});
}

}  // namespace pelora
