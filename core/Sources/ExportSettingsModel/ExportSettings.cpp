/*
 * Derives display text, file extensions and template checks from export settings. summary joins
 * format, size and colour space into one line, with numbers written for the registry's locale. The
 * template methods build on each other: isValid asks issues, which checks the result of parsed
 * against the export token set.
 */
#include "ExportSettingsModel/ExportSettings.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>

#include "Dependencies/Dependencies.h"
#include "ExportSettingsModel/ExportTokens.h"

namespace pelora {

namespace {

// Shared by percent and integer, which differ in the ICU factory passed as make. The factory
// returns an object the caller owns, hence the unique_ptr.
std::string formatted(icu::NumberFormat* (*make)(const icu::Locale&, UErrorCode&), auto value) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(make(icu::Locale(dependency<LocaleKey>().identifier.c_str()), status));
  // Without a formatter the text is still usable but plain: a quality of 0.8 becomes "0.800000".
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

// Merges several lambdas into one callable with an overload per variant alternative, for
// std::visit.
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

// There is no catch-all overload, so a new alternative in DataFormat stops this from compiling
// until it gets an extension.
std::string fileExtension(const ExportFormat::DataFormat& dataFormat) {
  struct Extension {
    std::string operator()(const ExportFormat::HEIFFormat&) const { return "heif"; }
    std::string operator()(const ExportFormat::HEIF10Format&) const { return "heif"; }
    std::string operator()(const ExportFormat::JPGFormat&) const { return "jpg"; }
    std::string operator()(const ExportFormat::TIFFFormat&) const { return "tiff"; }
    std::string operator()(const ExportFormat::PNGFormat&) const { return "png"; }
  };
  return std::visit(Extension{}, dataFormat);
}

// For an English locale, JPG at quality 0.9 with a long edge of 2048 in Display P3 gives "JPG 90%
// • 2,048px long • P3".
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
  // Any other colour space leaves the pointer null, and the text then ends after the size.
  const char* space = colorSpace == ColorSpace::adobeRGB      ? "AdobeRGB"
                      : colorSpace == ColorSpace::displayP3   ? "P3"
                      : colorSpace == ColorSpace::itur2020    ? "Rec.2020"
                      : colorSpace == ColorSpace::proPhotoRGB ? "ProPhotoRGB / ROMM"
                                                              : nullptr;
  if (space) text += std::string(" \u2022 ") + space;
  return text;
}

// Parses rawValue on every call and caches nothing, so the result follows any change to the text.
TemplateParseResult ExportPathTemplate::parsed() const { return TemplateParser::parse(rawValue); }

std::vector<TemplateIssue> ExportPathTemplate::issues() const { return parsed().issues(ExportTokens::tokenSet()); }

bool ExportPathTemplate::isValid() const { return issues().empty(); }

}  // namespace pelora
