#include "ExportSettingsModel/ExportSettings.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>
#include <set>

#include "Calendar/Locale.h"
#include "Calendar/TimeZone.h"
#include "Dependencies/Dependencies.h"
#include "TokenTemplating/TokenTemplating.h"

namespace pelora {

namespace {

std::string formatted(icu::NumberFormat* (*make)(const icu::Locale&, UErrorCode&), auto value) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(make(icu::Locale(dependency<LocaleKey>().identifier.c_str()), status));
  if (U_FAILURE(status) || !format) return std::to_string(value);
  icu::UnicodeString text;
  format->format(value, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string percent(double quality) { return formatted(&icu::NumberFormat::createPercentInstance, quality); }
std::string integer(std::int64_t pixels) {
  return formatted(&icu::NumberFormat::createInstance, static_cast<int64_t>(pixels));
}

struct Overloaded {
  template <class... F>
  struct Set : F... {
    using F::operator()...;
  };
};
template <class... F>
Overloaded::Set<F...> overloaded(F... f) {
  return {f...};
}

}  // namespace

std::string ExportFormat::summary() const {
  std::string text = std::visit(
      overloaded([](const HEIFFormat& f) { return "HEIC " + percent(f.quality); },
                 [](const HEIF10Format&) { return std::string("HEIC 10"); },
                 [](const JPGFormat& f) { return "JPG " + percent(f.quality); },
                 [](const TIFFFormat& f) {
                   return std::string(f.pixelFormat == ExportPixelFormat::rgba16 ? "TIFF 16" : "TIFF");
                 },
                 [](const PNGFormat& f) {
                   return std::string(f.pixelFormat == ExportPixelFormat::rgba16 ? "PNG 16" : "PNG");
                 }),
      dataFormat);
  text += " \u2022 ";
  text += std::visit(overloaded([](const FullSize&) { return std::string("Original size"); },
                                [](const LongEdge& s) { return integer(s.pixels) + "px long"; },
                                [](const ShortEdge& s) { return integer(s.pixels) + "px short"; }),
                     size);
  const char* space = colorSpace == ColorSpace::adobeRGB      ? "AdobeRGB"
                      : colorSpace == ColorSpace::displayP3   ? "P3"
                      : colorSpace == ColorSpace::itur2020    ? "Rec.2020"
                      : colorSpace == ColorSpace::proPhotoRGB ? "ProPhotoRGB / ROMM"
                                                              : nullptr;
  if (space) text += std::string(" \u2022 ") + space;
  return text;
}

namespace {

// The tokens that one export run gives a single value.
class BatchTokenResolver final : public TokenResolver {
 public:
  explicit BatchTokenResolver(const ExportBatchContext& batch)
      : batch_(batch), locale_(dependency<LocaleKey>()), timeZone_(dependency<TimeZoneKey>()) {}

  std::optional<std::string> resolve(std::string_view key) const override {
    if (key == "preset")
      return batch_.presetName ? std::optional(TokenTemplating::sanitizeFileName(*batch_.presetName)) : std::nullopt;
    if (key == "project")
      return batch_.projectName ? std::optional(TokenTemplating::sanitizeFileName(*batch_.projectName))
                                : std::nullopt;
    auto pattern = TokenTemplating::calendarTokenPattern(key);
    if (!pattern) return std::nullopt;
    return TokenTemplating::formatDate(batch_.date, *pattern, locale_, timeZone_);
  }

 private:
  const ExportBatchContext& batch_;
  Locale locale_;
  TimeZone timeZone_;
};

}  // namespace

std::vector<std::string> ExportPathTemplate::batchDirectories(const ExportBatchContext& batch) const {
  static const std::set<std::string, std::less<>> runWide{"preset", "project", "date", "year", "month", "day"};
  auto components = TemplateParser::parse(rawValue).templateValue.pathComponents();
  std::vector<std::string> names;
  if (components.size() < 2) return names;
  BatchTokenResolver resolver(batch);
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    std::string name;
    for (const auto& segment : components[i].segments) {
      if (!segment.isToken()) {
        name += segment.text;
        continue;
      }
      if (!runWide.contains(segment.text)) return names;
      auto value = resolver.resolve(segment.text);
      if (!value) return names;
      name += *value;
    }
    if (name.empty()) return names;
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace pelora
