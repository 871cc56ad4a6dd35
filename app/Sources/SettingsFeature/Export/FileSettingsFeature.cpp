/*
 * Applies the user's choices about a preset's folder, naming pattern and collision rule to that
 * preset's row in the settings database. Reading and writing are separate paths: `reduce` writes
 * through `writeFileSettings`, while the accessors read what the configuration query last
 * delivered. A choice is therefore not put into the state here. Folder and reveal actions need the
 * loaded configuration and do nothing before it arrives; the pattern and collision updates need
 * only the preset's id.
 */
#include "SettingsFeature/Export/FileSettingsFeature.h"

#include <source_location>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "RootedPaths/RootedPaths.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {

using FileSettingsAction = FileSettingsFeature::Action;
using FileSettingsState = FileSettingsFeature::State;

namespace {

// Every issue of this feature names its source.
void reportFileSettingsFailure(std::exception_ptr error,
                               std::source_location location = std::source_location::current()) {
  // The default argument is evaluated at the call, so the issue carries the caller's line. For a
  // failed write that is the line in `writeFileSettings`, whichever action started it.
  reportIssue("SettingsFeature/FileSettingsFeature: " + describeError(error), location);
}

// One write transaction; a cancellation is dropped, any other failure reported.
void writeFileSettings(const std::function<void(Connection&)>& body) {
  // The bodies passed in capture locals by reference, so they must have run by the time this
  // returns. No failure reaches `reduce`.
  try {
    dependency<DefaultDatabaseKey>().write(body);
  } catch (const CancellationError&) {
  } catch (...) {
    reportFileSettingsFailure(std::current_exception());
  }
}

}  // namespace

FileSettingsFeature::State::State(ExportPreset::ID exportPresetId)
    : exportPresetId(exportPresetId),
      configuration(std::nullopt, ExportConfigurationRequest(exportPresetId), dependency<DefaultDatabaseKey>()) {}

std::string FileSettingsFeature::State::filePath() const {
  // Read once, so that the test and the value returned come from the same delivery.
  const auto value = configuration.get();
  if (value && value->exportPreset.relativePathTemplate) return value->exportPreset.relativePathTemplate->rawValue;
  return ExportPathTemplate::defaultValue().rawValue;
}

CollisionStrategy FileSettingsFeature::State::collisionStrategy() const {
  const auto value = configuration.get();
  if (value && value->exportPreset.collisionStrategy) return *value->exportPreset.collisionStrategy;
  return CollisionStrategy::autoSuffix;
}

Effect<FileSettingsAction> FileSettingsFeature::reduce(FileSettingsState& state,
                                                       const FileSettingsAction& action) const {
  if (const auto* b = std::get_if<binding>(&action)) {
    b->action.apply(state);
    return Effect<FileSettingsAction>::none();
  }
  if (std::holds_alternative<chooseCustomFolderButtonTapped>(action)) {
    state.isDirectoryPickerPresented = true;
  } else if (std::holds_alternative<chooseProjectFolderButtonTapped>(action)) {
    // No folder (`nullopt`) stands for the project folder.
    if (const auto configuration = state.configuration.get())
      writeFileSettings(
          [&](Connection& c) { setExportPresetRootFolder(c, std::nullopt, configuration->exportPreset); });
  } else if (const auto* result = std::get_if<fileImporterResult>(&action)) {
    state.isDirectoryPickerPresented = false;
    if (const auto* error = std::get_if<std::exception_ptr>(&result->result.value)) {
      reportFileSettingsFailure(*error);
      return Effect<FileSettingsAction>::none();
    }
    // The failure case has returned above, so the variant holds the URL list here.
    const auto& urls = std::get<std::vector<URL>>(result->result.value);
    if (urls.empty()) return Effect<FileSettingsAction>::none();
    // Only the first folder counts.
    const auto folder = RootURL::fromURL(urls.front());
    const auto configuration = state.configuration.get();
    // A URL that gives no root, or a configuration not yet delivered, drops the choice without a
    // report; the chooser is already closed.
    if (!folder || !configuration) return Effect<FileSettingsAction>::none();
    writeFileSettings([&](Connection& c) { setExportPresetRootFolder(c, *folder, configuration->exportPreset); });
  } else if (std::holds_alternative<fileImporterCancelled>(action)) {
    state.isDirectoryPickerPresented = false;
  } else if (const auto* path = std::get_if<filePathChanged>(&action)) {
    // Stored as typed: checking the pattern is the naming field's concern.
    writeFileSettings([&](Connection& c) {
      // The values bind in the order of the question marks: pattern, then id. If the row has been
      // deleted, the update matches nothing and raises no error.
      c.execute(R"(UPDATE "exportPresets" SET "relativePathTemplate" = ? WHERE "id" = ?)",
                ExportPathTemplate{path->text}, state.exportPresetId);
    });
  } else if (const auto* strategy = std::get_if<collisionStrategyChanged>(&action)) {
    writeFileSettings([&](Connection& c) {
      c.execute(R"(UPDATE "exportPresets" SET "collisionStrategy" = ? WHERE "id" = ?)", strategy->strategy,
                state.exportPresetId);
    });
  } else if (std::holds_alternative<revealInFileManagerButtonTapped>(action)) {
    const auto configuration = state.configuration.get();
    if (!configuration) return Effect<FileSettingsAction>::none();
    const auto root = configuration->rootURL();
    if (!root) return Effect<FileSettingsAction>::none();
    const auto url = URL::fromString(root->rawValue());
    if (!url) return Effect<FileSettingsAction>::none();
    // The effect runs apart from this call, so it takes its own copy of the URL and touches no
    // state.
    return Effect<FileSettingsAction>::run(
        [url = *url](Send<FileSettingsAction>) { dependency<RevealInFileManagerKey>()(url); });
  }
  return Effect<FileSettingsAction>::none();
}

PELORA_ACTION_DEFINITION(FileSettingsFeature)
PELORA_STATE_DEFINITION(FileSettingsFeature)

}  // namespace pelora
