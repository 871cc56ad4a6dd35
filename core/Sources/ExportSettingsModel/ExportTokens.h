// The vocabulary of export path templates and where each value comes from:
// the run (preset, project, export date), the photo (file name, extension,
// position, capture date) and the version number a resolution picked.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Calendar/Locale.h"
#include "Calendar/TimeZone.h"
#include "ExportSettingsModel/ExportSettings.h"
#include "ImageMetadata/CaptureDateTime.h"
#include "TokenTemplating/TokenTemplating.h"

namespace pelora {

namespace ExportTokens {

// "exportPath": the 17 export tokens in display order and their 4 groups,
// built once.
const TokenSet& tokenSet();
// The keys whose value is the same for every photo of a run: preset,
// project, date, year, month, day.
const std::set<std::string, std::less<>>& runWideKeys();
// The keys of the set's sequence tokens ("version").
const std::set<std::string, std::less<>>& sequenceKeys();

}  // namespace ExportTokens

// What one photo contributes to its path.
struct ExportItemContext {
  // The original file name without its extension; absent when unknown.
  std::optional<std::string> filename;
  // The output format's extension, without a dot ("jpg").
  std::string ext;
  // The photo's place in the batch, counted from 1.
  std::int64_t position = 0;
  // As the camera recorded it, without a time zone.
  std::optional<CaptureDateTime> captureDateTime;
  bool operator==(const ExportItemContext&) const = default;
};

// The export tokens' values for one photo of a run. Free text (file, preset
// and project names) is sanitised into a file name; the export date is
// written in the resolver's zone, capture values as recorded; numbers are
// zero-padded ("seq" to 3 digits, "version" and the capture fields but the
// year to 2). Any other key, and a value the contexts lack, is nothing.
class ExportTokenResolver final : public TokenResolver {
 public:
  // Locale and time zone from the registry's `locale` and `timeZone`.
  ExportTokenResolver(ExportBatchContext batch, ExportItemContext item, std::optional<std::int64_t> version);
  ExportTokenResolver(ExportBatchContext batch, ExportItemContext item, std::optional<std::int64_t> version,
                      Locale locale, TimeZone timeZone);

  std::optional<std::string> resolve(std::string_view key) const override;

  ExportBatchContext batch;
  ExportItemContext item;
  std::optional<std::int64_t> version;
  Locale locale;
  TimeZone timeZone;
};

}  // namespace pelora
