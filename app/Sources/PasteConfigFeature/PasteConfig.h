// Which parts of an edit "Paste Adjustments" pastes and "Adjust From
// Previous Photo" applies. One value for the whole application, kept in
// "pasteConfig.json" in the application-support folder; without that file
// (or with one that does not decode) every part but the input type.
#pragma once

#include <filesystem>

#include "Coding/Coding.h"
#include "EditingComponents/EditingScope.h"
#include "SharedState/Shared.h"

namespace pelora {

struct PasteConfig {
  EditingScopes scope = EditingScope::defaultScopes();

  static PasteConfig defaultValue() { return {}; }
  // Nothing to carry over.
  static PasteConfig empty() { return {EditingScopes{}}; }
  PELORA_RECORD(PasteConfig, scope)
};

// The file of the shared value inside an application-support folder.
std::filesystem::path pasteConfigFilePath(const std::filesystem::path& applicationSupportDirectory);
// The shared value, under the current application-support folder.
Shared<PasteConfig> sharedPasteConfig();

PELORA_SHARED_EXTERN(PasteConfig)

}  // namespace pelora
