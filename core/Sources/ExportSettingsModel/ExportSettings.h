// The parts of an export's settings that presets store one by one: the path
// template of exported files and what happens when a file exists.
#pragma once

#include <string>

#include "Coding/Coding.h"
#include "Database/JSONColumn.h"
#include "Database/ValueColumns.h"

namespace pelora {

// Where each exported file goes below the export folder, in the export token
// language ("/" separates folder levels). Any text is a template; whether it
// is valid is decided where it is resolved. A column holds the text itself.
struct ExportPathTemplate {
  std::string rawValue;

  static ExportPathTemplate defaultValue() { return {"{preset}/{filename}.{ext}"}; }
  PELORA_SINGLE_VALUE(ExportPathTemplate, rawValue)
};

// What an export does when the file it would write exists. Its column holds
// its JSON form: the case's text between double quotes.
enum class CollisionStrategy { autoSuffix, overwrite, skip };
PELORA_ENUM_TEXTS(CollisionStrategy, {autoSuffix, "autoSuffix"}, {overwrite, "overwrite"}, {skip, "skip"})

}  // namespace pelora

PELORA_SINGLE_VALUE_COLUMN(pelora::ExportPathTemplate);
PELORA_JSON_COLUMN(pelora::CollisionStrategy);
