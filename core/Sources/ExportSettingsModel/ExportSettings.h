// How an export batch writes its files: the format, the path template of
// exported files, what happens when a file exists, and the preset's name.
// Presets store the first three one by one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Date.h"
#include "Database/JSONColumn.h"
#include "Database/ValueColumns.h"
#include "ExportSettingsModel/ExportFormat.h"

namespace pelora {

struct TemplateIssue;
struct TemplateParseResult;

// Where each exported file goes below the export folder, in the export token
// language ("/" separates folder levels; the last level is the file name,
// which gets its extension only through "{ext}"). Any text is a template and
// is stored as typed; a template with issues is refused when a batch
// resolves it. A column holds the text itself.
struct ExportPathTemplate {
  std::string rawValue;

  static ExportPathTemplate defaultValue() { return {"{preset}/{filename}.{ext}"}; }

  TemplateParseResult parsed() const;
  // Parse errors first, then every token the export set lacks.
  std::vector<TemplateIssue> issues() const;
  bool isValid() const;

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
  bool operator==(const ExportBatchContext&) const = default;
};

// Everything a batch needs to know about how to write files.
struct ExportSettings {
  ExportFormat format;
  ExportPathTemplate pathTemplate;
  CollisionStrategy collisionStrategy = CollisionStrategy::autoSuffix;
  std::string presetName;
  bool operator==(const ExportSettings&) const = default;
};

}  // namespace pelora

PELORA_SINGLE_VALUE_COLUMN(pelora::ExportPathTemplate);
PELORA_JSON_COLUMN(pelora::CollisionStrategy);
