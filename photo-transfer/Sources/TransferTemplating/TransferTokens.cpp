/*
 * Answers one key at a time by exact comparison, changing nothing, so keys can be asked in any
 * order and repeatedly. An unknown key and a fact the file lacks both come back as none, and the
 * result does not tell them apart.
 */
#include "TransferTemplating/TransferTokens.h"

#include <cstdio>

namespace pelora {

namespace {

// `format` must hold exactly one "%lld" conversion, which the cast matches on every platform. With
// "%03lld", 7 gives "007" and 1234 gives "1234"; a 64-bit value needs at most 20 characters, so 32
// are enough.
std::string formatted(const char* format, std::int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<long long>(value));
  return text;
}

std::optional<std::string> pathSafe(const std::optional<std::string>& value) {
  // Absent stays absent; sanitizing an empty string instead would put "Untitled" into the path.
  if (!value) return std::nullopt;
  return TokenTemplating::sanitizeFileName(*value);
}

}  // namespace

std::optional<Date> TemplatePlacementInputs::captureDateIn(const TimeZone& fallback) const {
  if (!captureDate) return std::nullopt;
  return captureDate->date(captureOffset ? *captureOffset : fallback);
}

std::optional<std::string> TransferTokenResolver::resolve(std::string_view key) const {
  if (key == "original") return item_.original;
  if (key == "filename") return TokenTemplating::sanitizeFileName(item_.filename);
  if (key == "ext") return item_.ext;
  if (key == "path") return item_.directory;
  if (key == "tags") return pathSafe(context_.tags);
  if (key == "seq") return formatted("%03lld", item_.position);
  if (key == "exif:make") return pathSafe(inputs_.make);
  if (key == "exif:model") return pathSafe(inputs_.model);
  if (key == "exif:serial") return pathSafe(inputs_.serial);
  if (!key.starts_with("exif:")) return std::nullopt;
  const auto& date = inputs_.captureDate;
  // The remaining keys read fields of `date`, so this test has to come before them.
  if (!date) return std::nullopt;
  if (key == "exif:date")
    return formatted("%04lld", date->year) + "-" + formatted("%02lld", date->month) + "-" +
           formatted("%02lld", date->day);
  if (key == "exif:year") return formatted("%04lld", date->year);
  if (key == "exif:month") return formatted("%02lld", date->month);
  if (key == "exif:day") return formatted("%02lld", date->day);
  if (key == "exif:hour") return formatted("%02lld", date->hour);
  if (key == "exif:minute") return formatted("%02lld", date->minute);
  return std::nullopt;
}

}  // namespace pelora
