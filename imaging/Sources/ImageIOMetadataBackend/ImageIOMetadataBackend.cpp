/*
 * Turns the property dictionaries of an image file into typed metadata entries. A process-wide
 * registry behind a mutex links a field to a property group and a decoder; it is filled with the
 * standard links on first use, and makeImageIOReadable adds or replaces links later. The backend's
 * read gathers the file's properties once, may fall back to decoding the picture when that fails,
 * then runs the linked decoder of each requested field on its group's dictionary. The decoders
 * share a few strict conversions, and a value that is absent or does not convert gives no entry
 * instead of an error.
 */
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "CameraMetadata/MetadataFields.h"
#include "ImageEngine/ImageFile.h"
#include "ImageEngine/ImageFileKind.h"
#include "IssueReporting/ReasonSentence.h"
#include "UniformTypes/ImageKinds.h"

namespace pelora {

namespace {

// The pointer refers into `dictionary`, so it holds only while that map lives and keeps the entry.
const ImageIOPropertyValue* find(const ImageIOPropertyDictionary& dictionary, std::string_view key) {
  auto it = dictionary.find(key);
  return it == dictionary.end() ? nullptr : &it->second;
}

// Texts are not parsed: "5" gives nothing, while 5 and 5.0 both give 5. The range test has to
// precede the cast, because casting a double outside the 64-bit range is undefined; the upper
// bound is exclusive since 2^63 - 1 has no exact double.
std::optional<std::int64_t> integerOf(const ImageIOScalar& value) {
  if (auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
  if (auto* real = std::get_if<double>(&value)) {
    // Exactly integral and inside [-2^63, 2^63).
    if (std::isfinite(*real) && std::trunc(*real) == *real && *real >= -9223372036854775808.0 &&
        *real < 9223372036854775808.0)
      return static_cast<std::int64_t>(*real);
  }
  return std::nullopt;
}

// A stored double passes through untested, NaN and infinity included; only integers can be refused
// here.
std::optional<double> realOf(const ImageIOScalar& value) {
  if (auto* real = std::get_if<double>(&value)) return *real;
  if (auto* integer = std::get_if<std::int64_t>(&value)) {
    // 2^53 + 1 becomes 2^53 as a double, so casting back gives another number and the value is
    // dropped. The largest 64-bit integer rounds up to 2^63, which the comparison must catch
    // before the cast back, as that cast would overflow.
    const double converted = static_cast<double>(*integer);
    // Round-trips only when no bit was lost (2^63 itself is out of range).
    if (converted < 9223372036854775808.0 && static_cast<std::int64_t>(converted) == *integer) return converted;
  }
  return std::nullopt;
}

// The property variant and the scalar variant are distinct types, so each alternative is wrapped
// anew. A list is no scalar and gives nothing, even when it holds one element.
std::optional<ImageIOScalar> scalar(const ImageIOPropertyDictionary& dictionary, std::string_view key) {
  const auto* value = find(dictionary, key);
  if (!value) return std::nullopt;
  if (auto* integer = std::get_if<std::int64_t>(value)) return ImageIOScalar(*integer);
  if (auto* real = std::get_if<double>(value)) return ImageIOScalar(*real);
  if (auto* text = std::get_if<std::string>(value)) return ImageIOScalar(*text);
  return std::nullopt;
}

using Dictionary = const ImageIOPropertyDictionary&;
namespace P = ImageIOProperty;

// The key is a template argument so that each instantiation is a plain function whose address the
// link table can take. It is passed by reference because a string_view cannot itself be a template
// argument by value.
template <std::string_view const& Key>
std::optional<std::int64_t> integerField(Dictionary d) {
  return imageIOInteger(d, Key);
}
template <std::string_view const& Key>
std::optional<double> realField(Dictionary d) {
  return imageIOReal(d, Key);
}
template <std::string_view const& Key>
std::optional<std::string> textField(Dictionary d) {
  return imageIOTrimmedText(d, Key);
}

// The range test runs before the conversion to an orientation, so -1 or 2^32 is dropped here.
std::optional<ImageOrientation> orientationField(Dictionary d) {
  auto number = imageIOInteger(d, P::orientation);
  if (!number || *number < 0 || *number > 0xFFFFFFFFll) return std::nullopt;  // not an unsigned 32-bit number
  return imageOrientation(*number);
}

// Only the lowest bit of the EXIF flash word says whether the flash fired; the others describe
// mode and return light. 25 gives true, 16 gives false, and a missing word gives nothing, not
// false.
std::optional<bool> flashField(Dictionary d) {
  auto word = imageIOInteger(d, P::exifFlash);
  if (!word) return std::nullopt;
  return (*word & 1) == 1;
}

// The property is expected as a list, and its first element counts: {400, 800} gives 400. A bare
// number, an empty list or a first element that is not integral gives nothing.
std::optional<std::int64_t> isoField(Dictionary d) {
  const auto* value = find(d, P::exifISOSpeedRatings);
  if (!value) return std::nullopt;
  const auto* list = std::get_if<std::vector<ImageIOScalar>>(value);
  if (!list || list->empty()) return std::nullopt;
  return integerOf(list->front());
}

std::optional<DateTimeOriginalValue> dateTimeOriginalField(Dictionary d) {
  auto text = imageIOText(d, P::exifDateTimeOriginal);
  if (!text) return std::nullopt;
  return DateTimeOriginalValue::parse(std::string_view(*text));
}

std::optional<TimeZone> offsetTimeOriginalField(Dictionary d) {
  auto text = imageIOText(d, P::exifOffsetTimeOriginal);
  if (!text) return std::nullopt;
  return OffsetTimeOriginalField::parse(std::string_view(*text));
}

// Latitude and longitude are needed together: with either missing there is no position, whatever
// the altitude says. The references carry the sign, so 33.9 with "S" becomes -33.9.
std::optional<GPSPositionValue> gpsPositionField(Dictionary d) {
  auto latitude = imageIOReal(d, P::gpsLatitude);
  auto longitude = imageIOReal(d, P::gpsLongitude);
  if (!latitude || !longitude) return std::nullopt;
  GPSPositionValue position{.latitude = *latitude, .longitude = *longitude};
  if (auto altitude = imageIOReal(d, P::gpsAltitude)) {
    // A reference of 1 means below sea level: 12.5 becomes -12.5. A missing reference, or another
    // value, keeps the altitude as read.
    position.altitude = imageIOInteger(d, P::gpsAltitudeRef) == 1 ? -*altitude : *altitude;
  }
  // Exactly "S" and "W": another text (a lower-case letter too) leaves the sign.
  if (imageIOText(d, P::gpsLatitudeRef) == "S") position.latitude = -position.latitude;
  if (imageIOText(d, P::gpsLongitudeRef) == "W") position.longitude = -position.longitude;
  return position;
}

struct Registry {
  std::mutex mutex;
  std::unordered_map<AnyMetadataField, ImageIOReadable> links;
};

// Allocated once and not deleted, so links stay usable while other static objects are destroyed at
// exit. The language serialises this first initialisation, which is why the links below are
// inserted without the mutex.
Registry& registry() {
  static Registry* instance = [] {
    auto* made = new Registry();
    namespace F = MetadataFields;
    using G = ImageIOPropertyGroup;
    // Inserts into `made` directly: makeImageIOReadable would call registry() again while its
    // static is still being initialised.
    auto link = [made](const auto& field, G group, auto decode) {
      using V = typename std::remove_cvref_t<decltype(field)>::Value;
      // The decoder keeps this pointer for as long as the link exists, so the field passed in must
      // outlive the registry's use.
      const MetadataField<V>* base = &field;
      made->links.insert_or_assign(AnyMetadataField(*base),
                                   ImageIOReadable{group, [base, decode](Dictionary dictionary) {
                                                     std::optional<V> value = decode(dictionary);
                                                     return value ? std::optional(MetadataEntry(*base, *value))
                                                                  : std::nullopt;
                                                   }});
    };
    link(F::ImageWidth, G::primary, &integerField<P::pixelWidth>);
    link(F::ImageHeight, G::primary, &integerField<P::pixelHeight>);
    link(F::Orientation, G::primary, &orientationField);
    link(F::CameraMake, G::tiff, &textField<P::tiffMake>);
    link(F::CameraModel, G::tiff, &textField<P::tiffModel>);
    link(F::Artist, G::tiff, &textField<P::tiffArtist>);
    link(F::Copyright, G::tiff, &textField<P::tiffCopyright>);
    link(F::LensMake, G::exif, &textField<P::exifLensMake>);
    link(F::LensModel, G::exif, &textField<P::exifLensModel>);
    link(F::FocalLength, G::exif, &realField<P::exifFocalLength>);
    link(F::FocalLength35mm, G::exif, &integerField<P::exifFocalLenIn35mmFilm>);
    link(F::Aperture, G::exif, &realField<P::exifFNumber>);
    link(F::ExposureTime, G::exif, &realField<P::exifExposureTime>);
    link(F::ExposureBias, G::exif, &realField<P::exifExposureBiasValue>);
    link(F::ExposureProgram, G::exif, &integerField<P::exifExposureProgram>);
    link(F::MeteringMode, G::exif, &integerField<P::exifMeteringMode>);
    link(F::WhiteBalance, G::exif, &integerField<P::exifWhiteBalance>);
    link(F::Flash, G::exif, &flashField);
    link(F::ISO, G::exif, &isoField);
    link(F::DateTimeOriginal, G::exif, &dateTimeOriginalField);
    link(F::OffsetTimeOriginal, G::exif, &offsetTimeOriginalField);
    link(F::GPSPosition, G::gps, &gpsPositionField);
    link(F::Rating, G::iptc, &integerField<P::iptcStarRating>);
    return made;
  }();
  return *instance;
}

}  // namespace

// The parameter `reason` has been moved from by the time the sentence is built, hence
// `this->reason`. This relies on `reason` being declared before `text_`, as members are
// initialised in declaration order.
ImageIOMetadataError::ImageIOMetadataError(URL url, std::string reason)
    : url(std::move(url)),
      reason(std::move(reason)),
      text_(sentenceWithReason("The file could not be read as an image", this->reason)) {}

// The primary dictionary is a member of its own, so it is returned even when empty; null is
// possible only for the other groups.
const ImageIOPropertyDictionary* ImageIOProperties::dictionary(ImageIOPropertyGroup group) const {
  if (group == ImageIOPropertyGroup::primary) return &primary;
  auto it = groups.find(group);
  return it == groups.end() ? nullptr : &it->second;
}

std::optional<std::int64_t> imageIOInteger(const ImageIOPropertyDictionary& dictionary, std::string_view key) {
  auto value = scalar(dictionary, key);
  return value ? integerOf(*value) : std::nullopt;
}

std::optional<double> imageIOReal(const ImageIOPropertyDictionary& dictionary, std::string_view key) {
  auto value = scalar(dictionary, key);
  return value ? realOf(*value) : std::nullopt;
}

std::optional<std::string> imageIOText(const ImageIOPropertyDictionary& dictionary, std::string_view key) {
  const auto* value = find(dictionary, key);
  if (!value) return std::nullopt;
  if (auto* text = std::get_if<std::string>(value)) return *text;
  return std::nullopt;
}

std::optional<std::string> imageIOTrimmedText(const ImageIOPropertyDictionary& dictionary, std::string_view key) {
  auto text = imageIOText(dictionary, key);
  if (!text) return std::nullopt;
  constexpr std::string_view space = " \t\n\r\v\f";
  const auto first = text->find_first_not_of(space);
  if (first == std::string::npos) return std::nullopt;
  // `first` was found, so the search from the end finds a character too. For " ab \n" the first is
  // at 1 and the last at 2, which gives a length of 2.
  return text->substr(first, text->find_last_not_of(space) - first + 1);
}

// Linking a field a second time replaces its earlier link, a standard one included.
void makeImageIOReadable(AnyMetadataField field, ImageIOReadable readable) {
  auto& links = registry();
  std::lock_guard lock(links.mutex);
  links.links.insert_or_assign(field, std::move(readable));
}

std::optional<ImageIOReadable> imageIOReadable(AnyMetadataField field) {
  auto& links = registry();
  std::lock_guard lock(links.mutex);
  auto it = links.links.find(field);
  if (it == links.links.end()) return std::nullopt;
  // Returns a copy, so the caller runs the decoder after the lock is released; a decoder may then
  // use the registry itself without deadlock.
  return it->second;
}

const std::unordered_set<UTType>& ImageIOMetadataBackend::readableContentTypes() {
  // The kinds a reader decodes: the image readers' by their pixels, RAW
  // files by LibRaw for the size and exiv2 for the properties.
  static const std::unordered_set<UTType> types = [] {
    std::unordered_set<UTType> made;
    for (const ImageKind& kind : imageKinds())
      if (kind.isRead()) made.emplace(kind.identifier);
    return made;
  }();
  return types;
}

// The field is tested first: one without a link is unsupported for every content type.
bool ImageIOMetadataBackend::supports(AnyMetadataField field, const UTType& contentType) const {
  if (!imageIOReadable(field)) return false;
  if (readableContentTypes().contains(contentType)) return true;
  // A kind Pelora knows by name but does not read is served too: its read
  // refuses the file with the reason the image readers give.
  const ImageKind* kind = imageKindOfType(contentType.identifier());
  return kind != nullptr && kind->name != nullptr;
}

namespace {

// The properties of a file that is not RAW and that no metadata reader
// opened, as the image readers, the import's, see it: their reason when
// they refuse it; its decoded size when they read it (some sound files hold
// headers exiv2 refuses), without anything of its metadata. An image too
// large to decode, and a decoder the system refused its threads, fail as
// the readers fail.
ImageIOProperties decodedProperties(const URL& url) {
  ImagePtr image;
  try {
    image = readImageFileOrThrow(url.fileSystemPath());
  } catch (const ImageFileError& failure) {
    throw ImageIOMetadataError::cannotOpen(url, failure.what());
  }
  // Only the size goes into `primary` and no group is added, so orientation and the fields of the
  // other groups come out absent.
  const Rect extent = image->extent();
  ImageIOProperties properties;
  properties.primary.emplace(std::string(ImageIOProperty::pixelWidth), static_cast<std::int64_t>(extent.width));
  properties.primary.emplace(std::string(ImageIOProperty::pixelHeight), static_cast<std::int64_t>(extent.height));
  return properties;
}

// Judges by the extension alone, without opening the file; an extension that maps to no type
// counts as not RAW.
bool isRAWByName(const URL& url) {
  const auto type = UTType::fromFilenameExtension(url.pathExtension());
  return type && type->conforms(UTType::rawImage());
}

}  // namespace

MetadataValues ImageIOMetadataBackend::read(const std::vector<AnyMetadataField>& fields, const URL& url) const {
  ImageIOProperties properties;
  // A refusal thrown inside this block is caught by the handler just below as well. It is rethrown
  // if the file has an unreadable reason, otherwise the decoding readers get the last word.
  // Exceptions of other types pass straight through.
  try {
    properties = copyImageIOProperties(url);
    // What the image readers refuse by its headers (a layout or kind they
    // do not read), the import refuses: so is it here, with their reason,
    // though exiv2 reads its properties.
    if (!isRAWByName(url))
      if (auto refusal = imageFileRefusal(url.fileSystemPath())) throw ImageIOMetadataError::cannotOpen(url, *refusal);
  } catch (const ImageIOMetadataError&) {
    // A RAW file is LibRaw's; one refused for what it is, or that cannot be
    // opened, has its reason already.
    if (isRAWByName(url) || unreadableFileReason(url.fileSystemPath())) throw;
    // Replaces the properties as a whole, so nothing read before the refusal is mixed with the
    // decoded size.
    properties = decodedProperties(url);
  }
  // Entries follow the order of `fields`; a field without a link, dictionary or usable value is
  // left out and the rest are still read.
  std::vector<MetadataEntry> entries;
  for (const auto& field : fields) {
    auto readable = imageIOReadable(field);
    if (!readable) continue;
    const auto* dictionary = properties.dictionary(readable->group);
    if (!dictionary) continue;
    if (auto entry = readable->entry(*dictionary)) entries.push_back(std::move(*entry));
  }
  return MetadataValues(std::move(entries), {});
}

}  // namespace pelora
