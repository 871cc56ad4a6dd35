/*
 * Ties the shared paste configuration to a JSON file in the application's data folder, with the
 * default value beside it, and instantiates the shared type's templates in one place.
 */
#include "PasteConfigFeature/PasteConfig.h"

#include "ApplicationDirectories/ApplicationDirectoryAccessors.h"

namespace pelora {

std::filesystem::path pasteConfigFilePath(const std::filesystem::path& applicationSupportDirectory) {
  return applicationSupportDirectory / "pasteConfig.json";
}

Shared<PasteConfig> sharedPasteConfig() {
  const std::filesystem::path folder = applicationDataDirectory().fileSystemPath();
  return Shared<PasteConfig>(SharedKey::file(pasteConfigFilePath(folder)), PasteConfig::defaultValue());
}

PELORA_SHARED_INSTANTIATE(PasteConfig)

}  // namespace pelora
