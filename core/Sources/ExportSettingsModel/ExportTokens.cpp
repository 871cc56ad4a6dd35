/*
 * Defines the tokens an export path may use and computes their values for one photo. tokenSet is
 * the base list, from which sequenceKeys is derived, while runWideKeys is listed by hand.
 * ExportTokenResolver::resolve maps a key to text, or to nothing when the key is unknown or its
 * value is missing, and leaves the replacement to its caller. Name and number helpers below keep
 * the spelling uniform.
 */
#include "ExportSettingsModel/ExportTokens.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdio>

#include "Dependencies/Dependencies.h"

namespace pelora {

namespace ExportTokens {

// A function-local static is built on first use, so sequenceKeys can rely on it whatever the
// initialisation order.
const TokenSet& tokenSet() {
  using K = TokenDefinition::Kind;
  // The kind matters beyond display: a sequence key is left out when a path level is judged
  // run-wide. seq is a scalar because it is the photo's position, not a number found by probing.
  static const TokenSet set{
      .id = "exportPath",
      .label = "Export Tokens",
      .definitions =
          {
              {"filename", "Filename", "Source filename without extension", "DSC01", K::scalar},
              {"ext", "Extension", "Exported file extension, lowercased", "jpg", K::scalar},
              {"preset", "Preset", "Name of the export preset", "Archival", K::scalar},
              {"project", "Project", "Name of the project being exported", "Landscapes", K::scalar},
              {"date", "Date", "Date at export time (ISO)", "2026-04-23", K::scalar},
              {"year", "Year", "Year at export time (4-digit)", "2026", K::scalar},
              {"month", "Month", "Month at export time (2-digit)", "04", K::scalar},
              {"day", "Day", "Day at export time (2-digit)", "23", K::scalar},
              {"exif:date", "Capture Date", "Date the frame was taken (ISO)", "2026-08-21", K::scalar},
              {"exif:year", "Capture Year", "Year the frame was taken (4-digit)", "2026", K::scalar},
              {"exif:month", "Capture Month", "Month the frame was taken (2-digit)", "08", K::scalar},
              {"exif:day", "Capture Day", "Day the frame was taken (2-digit)", "21", K::scalar},
              {"exif:hour", "Capture Hour", "Hour the frame was taken, 24-hour (2-digit)", "14", K::scalar},
              {"exif:minute", "Capture Minute", "Minute the frame was taken (2-digit)", "05", K::scalar},
              {"exif:second", "Capture Second", "Second the frame was taken (2-digit)", "00", K::scalar},
              {"seq", "Sequence", "Position of image in the batch (3-digit)", "001", K::scalar},
              {"version", "Version", "File collision counter (2-digit)", "01", K::sequence},
          },
      .groups =
          {
              {"Source File", {"filename", "ext"}},
              {"Export Run", {"preset", "project", "date", "year", "month", "day"}},
              {"Capture",
               {"exif:date", "exif:year", "exif:month", "exif:day", "exif:hour", "exif:minute", "exif:second"}},
              {"Numbering", {"seq", "version"}},
          },
  };
  return set;
}

// The path resolver lets one photo stand for the whole run when a prefix uses just these and
// sequence keys. A key whose value depends on the photo must not be added, or other photos'
// prefixes would go untested.
const std::set<std::string, std::less<>>& runWideKeys() {
  static const std::set<std::string, std::less<>> keys{"preset", "project", "date", "year", "month", "day"};
  return keys;
}

const std::set<std::string, std::less<>>& sequenceKeys() {
  static const std::set<std::string, std::less<>> keys = [] {
    std::set<std::string, std::less<>> keys;
    // Read from the definitions, so a new sequence token is picked up here without a second list.
    for (const auto& definition : tokenSet().definitions)
      if (definition.kind == TokenDefinition::Kind::sequence) keys.insert(definition.key);
    return keys;
  }();
  return keys;
}

}  // namespace ExportTokens

namespace {

// printf's "%0<width>lld": zero-padded to the width, wider numbers in full.
std::string padded(std::int64_t value, int width) {
  // Room for any 64-bit value: at most 19 digits, a sign and the terminating NUL.
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
  return text;
}

std::string lowercased(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  // The root locale keeps the result independent of the user's language; Turkish rules would turn
  // "TIFF" into "tıff" with a dotless i.
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::optional<std::string> sanitized(const std::optional<std::string>& name) {
  // An absent name stays absent instead of becoming an empty one, so the caller can tell that the
  // token has no value.
  if (!name) return std::nullopt;
  return TokenTemplating::sanitizeFileName(*name);
}

}  // namespace

// Reads the registry on each construction; code that builds many resolvers can read once and pass
// the values to the other constructor.
ExportTokenResolver::ExportTokenResolver(ExportBatchContext batch, ExportItemContext item,
                                         std::optional<std::int64_t> version)
    : ExportTokenResolver(std::move(batch), std::move(item), version, dependency<LocaleKey>(),
                          dependency<TimeZoneKey>()) {}

ExportTokenResolver::ExportTokenResolver(ExportBatchContext batch, ExportItemContext item,
                                         std::optional<std::int64_t> version, Locale locale, TimeZone timeZone)
    : batch(std::move(batch)),
      item(std::move(item)),
      version(version),
      locale(std::move(locale)),
      timeZone(std::move(timeZone)) {}

// The checks run from top to bottom and the first match decides, with the capture fields last.
std::optional<std::string> ExportTokenResolver::resolve(std::string_view key) const {
  if (key == "filename") return sanitized(item.filename);
  if (key == "ext") return lowercased(item.ext);
  if (key == "preset") return sanitized(batch.presetName);
  if (key == "project") return sanitized(batch.projectName);
  // These keys take the moment the run started, not the current time, so a run that passes
  // midnight keeps one date.
  if (auto pattern = TokenTemplating::calendarTokenPattern(key))
    return TokenTemplating::formatDate(batch.date, *pattern, locale, timeZone);
  // Position 7 gives "007" and position 1234 gives "1234".
  if (key == "seq") return padded(item.position, 3);
  // Without a chosen number the token has no value; 3 gives "03" and 120 gives "120".
  if (key == "version") return version ? std::optional(padded(*version, 2)) : std::nullopt;
  if (!key.starts_with("exif:")) return std::nullopt;
  // A capture date that names no day ("0000:00:00") is no date at all.
  const auto& capture = item.captureDateTime;
  // The time fields go through this check as well: with an invalid date, "exif:hour" has no value
  // even if an hour was recorded.
  if (!capture || !capture->isCalendarDate()) return std::nullopt;
  // Skips the five characters of "exif:".
  std::string_view field = key.substr(5);
  // Put together from the recorded fields without any time zone conversion, so a photo taken on 21
  // August 2026 gives "2026-08-21" wherever it is exported.
  if (field == "date") return padded(capture->year, 4) + "-" + padded(capture->month, 2) + "-" + padded(capture->day, 2);
  if (field == "year") return padded(capture->year, 4);
  if (field == "month") return padded(capture->month, 2);
  if (field == "day") return padded(capture->day, 2);
  if (field == "hour") return padded(capture->hour, 2);
  if (field == "minute") return padded(capture->minute, 2);
  if (field == "second") return padded(capture->second, 2);
  return std::nullopt;
}

}  // namespace pelora
