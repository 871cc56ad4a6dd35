/*
 * Turns ExifTool's tag values into typed metadata entries. A process-wide registry, guarded by a
 * mutex, maps a field to a request, which names the tags to ask for, and to a conversion that
 * picks the value out of the answer. A read looks up its fields there, asks for the tags of the
 * linked ones in a single call, then runs each conversion over the one shared dictionary. A tag
 * that is missing or cannot be converted travels as an empty optional and ends as a missing entry,
 * not an error.
 */
#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "CameraMetadata/MetadataFields.h"

namespace pelora {

namespace {

using Values = const ExifToolDictionary&;

// The pointer refers into `values`, so it must not be kept after the dictionary is gone.
const ExifToolValue* find(Values values, std::string_view key) {
  auto it = values.find(key);
  return it == values.end() ? nullptr : &it->second;
}
// Nothing both when the key is absent and when its value has no double form; callers cannot tell
// the two apart.
std::optional<double> doubleOf(Values values, std::string_view key) {
  auto* value = find(values, key);
  return value ? value->doubleValue : std::nullopt;
}
// Takes only the integer form the value already carries: no double is rounded and no text is
// parsed here.
std::optional<std::int64_t> intOf(Values values, std::string_view key) {
  auto* value = find(values, key);
  return value ? value->intValue : std::nullopt;
}
// The text trimmed of white space and line breaks; nothing when empty.
std::optional<std::string> textOf(Values values, std::string_view key) {
  auto* value = find(values, key);
  if (!value || !value->string) return std::nullopt;
  std::string_view text = *value->string;
  constexpr std::string_view space = " \t\n\r\v\f";
  // For " 50mm \n" the first kept character is at 1 and the last at 4, so 4 - 1 + 1 = 4 characters
  // remain. Text of blanks alone must leave before `substr`, which would throw on `npos`.
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

// Callers spell out V, because it cannot be deduced from a lambda passed for the `std::function`.
template <class V>
ExifToolTypedRequest<V> request(const char* name, std::vector<std::string> tags,
                                std::function<std::optional<V>(Values)> value) {
  return ExifToolTypedRequest<V>{{name, std::move(tags)}, std::move(value)};
}

// The closure keeps the bare pointer, not a copy of the text, so `key` must be a string literal or
// live as long as the request. The same holds for `number` and `integer`.
std::function<std::optional<std::string>(Values)> text(const char* key) {
  return [key](Values values) { return textOf(values, key); };
}
std::function<std::optional<double>(Values)> number(const char* key) {
  return [key](Values values) { return doubleOf(values, key); };
}
std::function<std::optional<std::int64_t>(Values)> integer(const char* key) {
  return [key](Values values) { return intOf(values, key); };
}

// `mutex` guards `links` once the registry is built; take it for every lookup or change.
struct Registry {
  std::mutex mutex;
  std::unordered_map<AnyMetadataField, ExifToolReadable> links;
};

// Built on first use and never deleted, so it stays usable while other static objects are
// destroyed. The static's initialisation runs once while other threads wait, so the links are
// filled without the lock. They are inserted directly because `makeExifToolReadable` would call
// `registry()` again in the middle of that initialisation.
Registry& registry() {
  static Registry* instance = [] {
    auto* made = new Registry();
    namespace F = MetadataFields;
    namespace R = ExifToolFieldRequests;
    auto link = [made](auto& field, auto& request) {
      // The closure holds references to the field and the request, so both must outlive the
      // registry; namespace-scope constants do.
      made->links.insert_or_assign(AnyMetadataField(field),
                                   ExifToolReadable{&request, [&field, &request](Values values) {
                                                      auto value = request.value(values);
                                                      return value ? std::optional(MetadataEntry(field, *value))
                                                                   : std::nullopt;
                                                    }});
    };
    link(F::LensModel, R::LensModelRequest);
    link(F::Aperture, R::ApertureRequest);
    link(F::FocalLength, R::FocalLengthRequest);
    link(F::DateTimeOriginal, R::DateTimeOriginalRequest);
    link(F::OffsetTimeOriginal, R::OffsetTimeOriginalRequest);
    link(F::CameraMake, R::CameraMakeRequest);
    link(F::CameraModel, R::CameraModelRequest);
    link(F::LensMake, R::LensMakeRequest);
    link(F::LensID, R::LensIDRequest);
    link(F::Artist, R::ArtistRequest);
    link(F::Copyright, R::CopyrightRequest);
    link(F::ExposureTime, R::ExposureTimeRequest);
    link(F::ExposureBias, R::ExposureBiasRequest);
    link(F::FocalLength35mm, R::FocalLength35mmRequest);
    link(F::ISO, R::ISORequest);
    link(F::Flash, R::FlashRequest);
    link(F::MeteringMode, R::MeteringModeRequest);
    link(F::ExposureProgram, R::ExposureProgramRequest);
    link(F::WhiteBalance, R::WhiteBalanceRequest);
    link(F::Orientation, R::OrientationRequest);
    link(F::Rating, R::RatingRequest);
    link(F::GPSPosition, R::GPSPositionRequest);
    return made;
  }();
  return *instance;
}

}  // namespace

namespace ExifToolFieldRequests {

// Tags are requested with an optional group and "#" (the unformatted value) but looked up by bare
// name: "EXIF:FNumber#" is found as "FNumber". Change the tag and the key together, or the
// conversion finds nothing.
const ExifToolTypedRequest<std::string> LensModelRequest = request<std::string>("LensModelRequest", {"LensModel"}, text("LensModel"));
const ExifToolTypedRequest<double> ApertureRequest =
    request<double>("ApertureRequest", {"EXIF:FNumber#", "Aperture#"}, [](Values values) {
      // The recorded f-number wins over "Aperture": 2.8 and 2.83 give 2.8. The test is for
      // presence, so an f-number of 0 also wins.
      auto fNumber = doubleOf(values, "FNumber");
      return fNumber ? fNumber : doubleOf(values, "Aperture");
    });
const ExifToolTypedRequest<double> FocalLengthRequest =
    request<double>("FocalLengthRequest", {"EXIF:FocalLength#"}, number("FocalLength"));
const ExifToolTypedRequest<DateTimeOriginalValue> DateTimeOriginalRequest = request<DateTimeOriginalValue>(
    "DateTimeOriginalRequest", {"EXIF:DateTimeOriginal"}, [](Values values) {
      auto* value = find(values, "DateTimeOriginal");
      return DateTimeOriginalValue::parse(value && value->string ? std::optional<std::string_view>(*value->string)
                                                                 : std::nullopt);
    });
const ExifToolTypedRequest<TimeZone> OffsetTimeOriginalRequest =
    request<TimeZone>("OffsetTimeOriginalRequest", {"EXIF:OffsetTimeOriginal"}, [](Values values) {
      auto* value = find(values, "OffsetTimeOriginal");
      return OffsetTimeOriginalField::parse(value && value->string ? std::optional<std::string_view>(*value->string)
                                                                   : std::nullopt);
    });
const ExifToolTypedRequest<std::string> CameraMakeRequest = request<std::string>("CameraMakeRequest", {"Make"}, text("Make"));
const ExifToolTypedRequest<std::string> CameraModelRequest =
    request<std::string>("CameraModelRequest", {"EXIF:Model"}, text("Model"));
const ExifToolTypedRequest<std::string> LensMakeRequest = request<std::string>("LensMakeRequest", {"LensMake"}, text("LensMake"));
// A blank "LensID" counts as missing, since `textOf` gives nothing for it, and so falls through to
// "Lens".
const ExifToolTypedRequest<std::string> LensIDRequest =
    request<std::string>("LensIDRequest", {"LensID", "Lens"}, [](Values values) {
      auto id = textOf(values, "LensID");
      return id ? id : textOf(values, "Lens");
    });
const ExifToolTypedRequest<std::string> ArtistRequest = request<std::string>("ArtistRequest", {"Artist"}, text("Artist"));
const ExifToolTypedRequest<std::string> CopyrightRequest =
    request<std::string>("CopyrightRequest", {"Copyright"}, text("Copyright"));
const ExifToolTypedRequest<double> ExposureTimeRequest =
    request<double>("ExposureTimeRequest", {"EXIF:ExposureTime#"}, number("ExposureTime"));
const ExifToolTypedRequest<double> ExposureBiasRequest =
    request<double>("ExposureBiasRequest", {"EXIF:ExposureCompensation#"}, number("ExposureCompensation"));
const ExifToolTypedRequest<std::int64_t> FocalLength35mmRequest = request<std::int64_t>(
    "FocalLength35mmRequest", {"EXIF:FocalLengthIn35mmFormat#"}, integer("FocalLengthIn35mmFormat"));
const ExifToolTypedRequest<std::int64_t> ISORequest = request<std::int64_t>("ISORequest", {"EXIF:ISO#"}, integer("ISO"));
const ExifToolTypedRequest<bool> FlashRequest = request<bool>("FlashRequest", {"Flash#"}, [](Values values) {
  auto flash = intOf(values, "Flash");
  // Only the lowest bit says whether the flash fired; the others describe mode and return light.
  // So 25 gives true and 16 gives false, although neither is zero.
  return flash ? std::optional<bool>((*flash & 1) == 1) : std::nullopt;
});
const ExifToolTypedRequest<std::int64_t> MeteringModeRequest =
    request<std::int64_t>("MeteringModeRequest", {"EXIF:MeteringMode#"}, integer("MeteringMode"));
const ExifToolTypedRequest<std::int64_t> ExposureProgramRequest =
    request<std::int64_t>("ExposureProgramRequest", {"EXIF:ExposureProgram#"}, integer("ExposureProgram"));
const ExifToolTypedRequest<std::int64_t> WhiteBalanceRequest =
    request<std::int64_t>("WhiteBalanceRequest", {"EXIF:WhiteBalance#"}, integer("WhiteBalance"));
const ExifToolTypedRequest<ImageOrientation> OrientationRequest = request<ImageOrientation>(
    "OrientationRequest", {"Orientation#"}, [](Values values) { return imageOrientation(intOf(values, "Orientation")); });
const ExifToolTypedRequest<std::int64_t> RatingRequest = request<std::int64_t>("RatingRequest", {"Rating"}, integer("Rating"));
const ExifToolTypedRequest<GPSPositionValue> GPSPositionRequest = request<GPSPositionValue>(
    "GPSPositionRequest", {"GPSLatitude#", "GPSLongitude#", "GPSAltitude#", "GPSAltitudeRef#"},
    [](Values values) -> std::optional<GPSPositionValue> {
      auto latitude = doubleOf(values, "GPSLatitude");
      auto longitude = doubleOf(values, "GPSLongitude");
      // A position needs both coordinates, while the altitude may be missing.
      if (!latitude || !longitude) return std::nullopt;
      GPSPositionValue position{.latitude = *latitude, .longitude = *longitude};
      // With reference 1, both 12.5 and -12.5 become -12.5. A missing reference does not compare
      // equal to 1, so the altitude then keeps its sign.
      if (auto altitude = doubleOf(values, "GPSAltitude")) {
        // ExifTool may already print an altitude below sea level as negative.
        position.altitude = intOf(values, "GPSAltitudeRef") == 1 ? -std::fabs(*altitude) : *altitude;
      }
      return position;
    });

}  // namespace ExifToolFieldRequests

// Linking a field again replaces its earlier link, including a standard one.
void makeExifToolReadable(AnyMetadataField field, ExifToolReadable readable) {
  auto& links = registry();
  std::lock_guard lock(links.mutex);
  links.links.insert_or_assign(field, std::move(readable));
}

// Returns a copy, so the conversion runs without the lock and a later relink does not disturb a
// read under way.
std::optional<ExifToolReadable> exifToolReadable(AnyMetadataField field) {
  auto& links = registry();
  std::lock_guard lock(links.mutex);
  auto it = links.links.find(field);
  if (it == links.links.end()) return std::nullopt;
  return it->second;
}

bool ExifToolMetadataBackend::supports(AnyMetadataField field, const UTType&) const {
  return exifToolReadable(field).has_value();
}

MetadataValues ExifToolMetadataBackend::read(const std::vector<AnyMetadataField>& fields, const URL& url) const {
  std::vector<ExifToolReadable> readables;
  std::vector<const ExifToolRequest*> requests;
  for (const auto& field : fields) {
    // Fields without a link are skipped silently. A field listed twice is requested and converted
    // twice.
    if (auto readable = exifToolReadable(field)) {
      requests.push_back(readable->request);
      readables.push_back(std::move(*readable));
    }
  }
  // With nothing readable, ExifTool is not called at all.
  if (readables.empty()) return MetadataValues({}, {});
  // Nothing is caught here, so an exception from `readAll` ends the whole read with no partial
  // result.
  const auto values = readAll(*exiftool_, requests, url.path());
  std::vector<MetadataEntry> entries;
  for (const auto& readable : readables) {
    if (auto entry = readable.entry(values)) entries.push_back(std::move(*entry));
  }
  return MetadataValues(std::move(entries), {});
}

}  // namespace pelora
