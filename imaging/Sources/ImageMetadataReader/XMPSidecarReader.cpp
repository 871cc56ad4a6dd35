/*
 * Reads capture time, zone offset and star rating out of an XMP packet with exiv2. `standard`
 * wraps the backend in a `MetadataReader`, and `XMPSidecarReader::read` asks it for the three
 * fields and passes the values to `makeImageMetadata`. In the backend, `pathsOf` decides both
 * which fields are supported and where their text is looked up, and the static parsers turn that
 * text into values. Text that does not parse leaves its entry out, while a file that cannot be
 * opened or decoded throws.
 */
#include "ImageMetadataReader/XMPSidecarReader.h"

#include <exiv2/exiv2.hpp>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "CameraMetadata/MetadataFields.h"
#include "FileEnumeration/FileEnumeration.h"
#include "ImageIOMetadataBackend/Exiv2Setup.h"
#include "ImageMetadataReader/ImageMetadataReader.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

namespace F = MetadataFields;

// The paths of each served field, in order.
const std::vector<std::string>& pathsOf(AnyMetadataField field) {
  // One list serves both the date and the offset, so both are parsed from the same property and an
  // offset is not paired with the clock of another one.
  static const std::vector<std::string> dates = {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated"};
  static const std::vector<std::string> rating = {"Xmp.xmp.Rating"};
  // An empty list marks a field as not served, which is what `supports` tests.
  static const std::vector<std::string> none;
  if (field == AnyMetadataField(F::DateTimeOriginal) || field == AnyMetadataField(F::OffsetTimeOriginal)) return dates;
  if (field == AnyMetadataField(F::Rating)) return rating;
  return none;
}

// The text of the first path holding a simple text value.
std::optional<std::string> textAt(const Exiv2::XmpData& xmp, const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    auto it = xmp.findKey(Exiv2::XmpKey(path));
    // Arrays and structures have other type ids and are passed over, so the search goes on to the
    // next path.
    if (it != xmp.end() && it->typeId() == Exiv2::xmpText) return it->toString();
  }
  return std::nullopt;
}

std::string readFile(const URL& url) {
  const std::string path = url.fileSystemPath();
  std::ifstream file(path, std::ios::binary);
  if (!file) throw FileError::fromErrno(errno, path);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // `bad` marks a failed read, as opposed to reaching the end. The stream need not set `errno`,
  // hence EIO when it is 0.
  if (file.bad()) throw FileError::fromErrno(errno ? errno : EIO, path);
  return bytes;
}

}  // namespace

std::optional<DateTimeOriginalValue> XMPSidecarBackend::parseDateTime(std::string_view text) {
  std::vector<std::int64_t> numbers;
  // Cutting at 19 characters drops fractions and offset: "2023-05-01T12:34:56.78+02:00" leaves
  // 2023, 5, 1, 12, 34, 56. A piece that is no number is skipped, and the count below then rejects
  // the text; a bare "2023-05-01" yields three and is rejected too.
  for (auto piece : splitDroppingEmpty(text.substr(0, 19), "-T:"))
    if (auto number = parseSignedDecimal(piece)) numbers.push_back(*number);
  if (numbers.size() != 6) return std::nullopt;
  return DateTimeOriginalValue{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
}

std::optional<TimeZone> XMPSidecarBackend::parseOffset(std::string_view text) {
  const auto t = text.find('T');
  // Searching from the "T" onwards keeps the hyphens of the date from being taken for a minus
  // sign; text without a "T" has no offset.
  const std::string_view time = t == std::string_view::npos ? std::string_view() : text.substr(t);
  if (time.ends_with('Z')) return TimeZone::gmt();
  const auto sign = time.find_last_of("+-");
  if (sign == std::string_view::npos) return std::nullopt;
  std::vector<std::int64_t> numbers;
  for (auto piece : splitDroppingEmpty(time.substr(sign + 1), ":"))
    if (auto number = parseSignedDecimal(piece)) numbers.push_back(*number);
  if (numbers.size() != 2) return std::nullopt;
  std::int64_t seconds = 0;
  // The products are written back in place and every step is checked, so absurdly large numbers
  // give no offset instead of overflowing.
  if (__builtin_mul_overflow(numbers[0], 3600, &numbers[0]) || __builtin_mul_overflow(numbers[1], 60, &numbers[1]) ||
      __builtin_add_overflow(numbers[0], numbers[1], &seconds))
    return std::nullopt;
  // The sign is applied to the sum, so the minutes follow the hours: "-05:30" is -(18000 + 1800) =
  // -19800 seconds.
  return TimeZone::fromSecondsFromGMT(time[sign] == '-' ? -seconds : seconds);
}

std::optional<std::int64_t> XMPSidecarBackend::parseRating(std::string_view text) { return parseSignedDecimal(text); }

bool XMPSidecarBackend::supports(AnyMetadataField field, const UTType& contentType) const {
  return !pathsOf(field).empty() && contentType.conforms(UTType::xmp());
}

MetadataValues XMPSidecarBackend::read(const std::vector<AnyMetadataField>& fields, const URL& url) const {
  const std::string bytes = readFile(url);
  // Taken after the file is in memory, so disk access does not hold up other users of the lock,
  // and held until return because the values are still read from `xmp` below.
  const auto lock = lockExiv2XMP();
  Exiv2::XmpData xmp;
  bool parsed = false;
  try {
    // Empty input is refused before the parser sees it. A thrown error and a non-zero result both
    // leave `parsed` false and end in the same corrupt-file error.
    parsed = !bytes.empty() && Exiv2::XmpParser::decode(xmp, bytes) == 0;
  } catch (const std::exception&) {
  }
  if (!parsed) throw FileError(FileError::Code::fileReadCorruptFile, url.fileSystemPath());

  auto requested = [&](AnyMetadataField field) { return std::find(fields.begin(), fields.end(), field) != fields.end(); };
  std::vector<MetadataEntry> entries;
  if (requested(F::DateTimeOriginal))
    if (auto text = textAt(xmp, pathsOf(F::DateTimeOriginal)))
      if (auto value = parseDateTime(*text)) entries.emplace_back(F::DateTimeOriginal, *value);
  if (requested(F::OffsetTimeOriginal))
    if (auto text = textAt(xmp, pathsOf(F::OffsetTimeOriginal)))
      if (auto zone = parseOffset(*text)) entries.emplace_back(F::OffsetTimeOriginal, *zone);
  if (requested(F::Rating))
    if (auto text = textAt(xmp, pathsOf(F::Rating)))
      if (auto rating = parseRating(*text)) entries.emplace_back(F::Rating, *rating);
  return MetadataValues(std::move(entries), {});
}

XMPSidecarReader XMPSidecarReader::standard() {
  return XMPSidecarReader{MetadataReader(std::make_shared<XMPSidecarBackend>("XMP sidecar"))};
}

ImageMetadata XMPSidecarReader::read(const URL& url) const {
  const MetadataValues values = metadataReader.read({F::DateTimeOriginal, F::OffsetTimeOriginal, F::Rating}, url);
  std::optional<UTType> contentType;
  try {
    // A failed lookup leaves the content type absent; the values already read are still worth a
    // record.
    contentType = resourceValues(url, {URLResourceKey::contentType}).contentType;
  } catch (const std::exception&) {
  }
  return makeImageMetadata(values, url.lastPathComponent(), contentType);
}

}  // namespace pelora
