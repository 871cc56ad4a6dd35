// How an export batch writes its files: the format, the path template of
// exported files, what happens when a file exists, and the preset's name.
// Presets store the first three one by one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Coding/Date.h"

#include "Coding/Coding.h"
#include "Database/JSONColumn.h"
#include "Database/ValueColumns.h"
#include "ExportSettingsModel/ExportFormat.h"

namespace pelora {

struct ExportBatchContext;

// Where each exported file goes below the export folder, in the export token
// language ("/" separates folder levels). Any text is a template; whether it
// is valid is decided where it is resolved. A column holds the text itself.
struct ExportPathTemplate {
  std::string rawValue;

  static ExportPathTemplate defaultValue() { return {"{preset}/{filename}.{ext}"}; }

  // The leading folder names that the batch alone decides: the template is
  // split at "/", the last component (the file name) dropped, and each
  // component is kept, resolved, while it uses only the run-wide tokens
  // (preset, project, date, year, month, day) and every token of it has a
  // value; it stops at the first that does not or that comes out empty.
  std::vector<std::string> batchDirectories(const ExportBatchContext& batch) const;

  PELORA_SINGLE_VALUE(ExportPathTemplate, rawValue)
};

// What an export does when the file it would write exists. Its column holds
// its JSON form: the case's text between double quotes.
enum class CollisionStrategy { autoSuffix, overwrite, skip };
PELORA_ENUM_TEXTS(CollisionStrategy, {autoSuffix, "autoSuffix"}, {overwrite, "overwrite"}, {skip, "skip"})

// What every photo of one export batch shares: the preset's and project's
// names (sanitised where they become names) and the moment the run started.
struct ExportBatchContext {
  std::optional<std::string> presetName;
  std::optional<std::string> projectName;
  Date date;
  friend bool operator==(const ExportBatchContext&, const ExportBatchContext&) = default;
};

// Everything a batch needs to know about how to write files.
struct ExportSettings {
  ExportFormat format;
  ExportPathTemplate pathTemplate;
  CollisionStrategy collisionStrategy = CollisionStrategy::autoSuffix;
  std::string presetName;
  friend bool operator==(const ExportSettings&, const ExportSettings&) = default;
};

}  // namespace pelora

PELORA_SINGLE_VALUE_COLUMN(pelora::ExportPathTemplate);
PELORA_JSON_COLUMN(pelora::CollisionStrategy);
