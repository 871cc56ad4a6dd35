/*
 * Turns catalog rows into model values: photos, capture times and capture days with their counts.
 * Text is cut at separators, the pieces are read as integers, and a value is made only from the
 * right number of them, so unreadable text gives an empty optional rather than an exception. From
 * a photo and its root, a mapping then builds the master file's URL, from which the photo derives
 * its companion files. Nothing here keeps state between calls.
 */
#include "LightroomCatalog/LightroomCatalog.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "LightroomCatalog/Internal/CatalogValues.h"
#include "LightroomCatalog/Internal/CatalogTables.h"
#include "URL/URL.h"

namespace pelora {

namespace {

using Catalog = LightroomCatalog;

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table unchecked; callers test the range first.
std::int64_t daysInMonth(std::int64_t year, std::int64_t month) {
  static constexpr std::int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeapYear(year)) return 29;
  return days[month - 1];
}

// The first `count` characters (code points) of UTF-8 text; bytes that are
// not UTF-8 count one each.
std::string_view prefixOfCharacters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
    // The first byte is taken unconditionally, so each pass advances; the continuation bytes
    // (10xxxxxx) after it belong to the same character, and the cut never splits one.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

}  // namespace

namespace lrcat {

std::optional<std::int64_t> parseDecimalInteger(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tested before multiplying, because signed overflow is undefined. With 922337203685477580
    // read so far, a 7 still fits and gives the largest value, while an 8 is refused.
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::vector<std::int64_t> integerPieces(std::string_view text, std::string_view separators) {
  std::vector<std::int64_t> values;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      if (auto value = parseDecimalInteger(piece)) values.push_back(*value);
    }
    // After the last piece `end` is the text's size, so this steps past it and ends the loop.
    start = end + 1;
  }
  return values;
}

std::optional<std::int64_t> wholeStars(double rating) {
  // Truncation toward zero; a value that no integer holds is no rating.
  if (!std::isfinite(rating)) return std::nullopt;
  const double whole = std::trunc(rating);
  // Both bounds are powers of two that a double holds exactly. The largest 64-bit integer is not,
  // hence `>=` against 2^63; casting a value outside the range would be undefined.
  if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

std::optional<Catalog::Flag> flagOfPick(double pick) {
  if (pick == 1) return Catalog::Flag::picked;
  if (pick == -1) return Catalog::Flag::rejected;
  return std::nullopt;
}

// Inverts flagOfPick for 1, -1 and 0 only: a stored 2 also reads as unflagged but comes back as 0.
double pickOfFlag(std::optional<Catalog::Flag> flag) {
  if (!flag) return 0;
  return *flag == Catalog::Flag::picked ? 1 : -1;
}

}  // namespace lrcat

std::optional<Catalog::CaptureTime> Catalog::CaptureTime::fromText(std::string_view text) {
  // The cut at 19 removes the fraction. Left in, "27.48" would not read as an integer, and five
  // values would remain instead of six.
  const auto values = lrcat::integerPieces(prefixOfCharacters(text, 19), "-T:");
  if (values.size() != 6) return std::nullopt;
  return CaptureTime{values[0], values[1], values[2], values[3], values[4], values[5]};
}

std::optional<Catalog::CaptureDay> Catalog::CaptureDay::fromText(std::string_view text) {
  const auto values = lrcat::integerPieces(text, "-");
  if (values.size() != 3) return std::nullopt;
  const CaptureDay day{values[0], values[1], values[2]};
  // The month is tested before daysInMonth uses it as an index. "2021-02-29" fails here, as that
  // February has 28 days.
  if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > daysInMonth(day.year, day.month)) {
    return std::nullopt;
  }
  return day;
}

std::string Catalog::CaptureDay::text() const {
  // Three 64-bit numbers of up to 20 characters, two dashes and the terminator need 63 bytes.
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day));
  return buffer;
}

std::optional<Catalog::CaptureDay> Catalog::CaptureDay::following() const {
  if (month >= 1 && month <= 12 && day >= 1 && day < daysInMonth(year, month)) {
    return CaptureDay{year, month, day + 1};
  }
  // Reached on a month's last day or beyond it: 2021-02-28 gives 2021-03-01, while December falls
  // through to the next year.
  if (month >= 1 && month < 12) return CaptureDay{year, month + 1, 1};
  if (month < 1) return CaptureDay{year, 1, 1};
  if (year == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return CaptureDay{year + 1, 1, 1};
}

std::optional<Catalog::CaptureDayCount> Catalog::CaptureDayCount::fromRow(const lrcat::CaptureDayRow& row) {
  auto day = CaptureDay::fromText(row.day);
  if (!day) return std::nullopt;
  return CaptureDayCount{*day, row.photoCount};
}

Catalog::Photo Catalog::Photo::fromRow(const lrcat::PhotoRow& row) {
  Photo photo;
  photo.id = row.id;
  photo.rootId = row.rootId;
  photo.pathFromRoot = row.folderPath + row.baseName + "." + row.fileExtension;
  if (row.sidecarExtensions) {
    std::string_view list = *row.sidecarExtensions;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t end = list.find(',', start);
      if (end == std::string_view::npos) end = list.size();
      // Skipping empty entries keeps the promise that no extension is empty: "xmp,,JPG" gives two.
      if (end > start) photo.sidecarExtensions.emplace_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  if (row.captureTime) photo.captureTime = CaptureTime::fromText(*row.captureTime);
  if (row.rating && *row.rating != 0) photo.rating = lrcat::wholeStars(*row.rating);
  photo.flag = lrcat::flagOfPick(row.pick);
  if (!row.colorLabels.empty()) photo.colorLabel = row.colorLabels;
  return photo;
}

std::vector<AbsoluteURL> Catalog::Photo::files(const AbsoluteURL& masterFile) const {
  std::vector<AbsoluteURL> files{masterFile};
  const std::string base = masterFile.fileURL().deletingPathExtension().path();
  for (const std::string& extension : sidecarExtensions) {
    // Lowered only for the comparison; the file name below uses the extension as stored.
    std::string lowered = extension;
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lowered == "xmp") continue;
    // No file name holds a "/" or a NUL: such an entry names no companion
    // file, and taken as a path it would point into other folders.
    if (extension.find('/') != std::string::npos || extension.find('\0') != std::string::npos) continue;
    files.push_back(AbsoluteURL::fromFileSystemPath(base + "." + extension));
  }
  return files;
}

Catalog::Scope Catalog::Scope::captureDays(CaptureDay lower, CaptureDay upper) {
  // Equal days pass and make a one-day range.
  if (upper < lower) throw std::invalid_argument("a capture-day range must not end before it begins");
  return {InCaptureDays{lower, upper}};
}

RootURL Catalog::Mapping::location(const Root& root) const {
  if (auto found = rootLocations.find(root.absolutePath); found != rootLocations.end()) return found->second;
  return RootURL::fromFileSystemPath(root.absolutePath);
}

AbsoluteURL Catalog::Mapping::fileURL(const Photo& photo, const Root& root) const {
  return AbsoluteURL::fromPath(photo.pathFromRoot, location(root));
}

}  // namespace pelora
