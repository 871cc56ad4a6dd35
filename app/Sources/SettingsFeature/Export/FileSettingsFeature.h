// The file part of the export preset editor: where a preset's files go
// (inside each project, or one custom folder registered for this machine),
// their naming pattern, and what an export does with a file that exists.
// It keeps no copy of the preset: it follows the preset's configuration in
// the settings database and writes every change there at once.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "ExportSettingsModel/ExportSettings.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Reducer.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SharedFetch/SharedFetch.h"
#include "URL/URL.h"

namespace pelora {

struct FileSettingsFeature {
  struct State {
    // The preset being edited; never changes.
    ExportPreset::ID exportPresetId;
    // The preset row with its root registration and this machine's binding;
    // nothing until the query delivers, and nothing for a deleted row.
    SharedFetch<std::optional<ExportConfiguration>> configuration;
    // The folder chooser is shown.
    bool isDirectoryPickerPresented = false;

    // Starts the configuration query on the default database.
    explicit State(ExportPreset::ID exportPresetId);

    // The stored naming pattern; "{preset}/{filename}.{ext}" without one.
    std::string filePath() const;
    // The stored strategy; `autoSuffix` without one.
    CollisionStrategy collisionStrategy() const;

    PELORA_STATE(State, exportPresetId, configuration, isDirectoryPickerPresented)
  };

  // The folder chooser's outcome: the chosen URLs, or its failure.
  struct FileImporterResult {
    std::variant<std::vector<URL>, std::exception_ptr> value;
    friend bool operator==(const FileImporterResult& a, const FileImporterResult& b) { return a.value == b.value; }
  };

  struct binding {
    BindingAction<State> action;
    bool operator==(const binding&) const = default;
  };
  struct chooseCustomFolderButtonTapped {
    PELORA_EMPTY_CASE(chooseCustomFolderButtonTapped, "chooseCustomFolderButtonTapped")
  };
  struct chooseProjectFolderButtonTapped {
    PELORA_EMPTY_CASE(chooseProjectFolderButtonTapped, "chooseProjectFolderButtonTapped")
  };
  struct fileImporterResult {
    FileImporterResult result;
    bool operator==(const fileImporterResult&) const = default;
  };
  struct fileImporterCancelled {
    PELORA_EMPTY_CASE(fileImporterCancelled, "fileImporterCancelled")
  };
  struct filePathChanged {
    std::string text;
    PELORA_CASE(filePathChanged, "filePathChanged", text)
  };
  struct collisionStrategyChanged {
    CollisionStrategy strategy = CollisionStrategy::autoSuffix;
    PELORA_CASE(collisionStrategyChanged, "collisionStrategyChanged", strategy)
  };
  struct revealInFileManagerButtonTapped {
    PELORA_EMPTY_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped")
  };
  struct Action : std::variant<binding, chooseCustomFolderButtonTapped, chooseProjectFolderButtonTapped,
                               fileImporterResult, fileImporterCancelled, filePathChanged, collisionStrategyChanged,
                               revealInFileManagerButtonTapped> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
