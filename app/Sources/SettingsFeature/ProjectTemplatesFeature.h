// The new projects pane: this machine's default project template. Where new
// projects go (the projects folder, registered and bound for this machine),
// how they are named, and the display values every new project starts with.
// It keeps no copy: each edit is written to the settings database at once and
// comes back through the observed configuration. It also follows the state
// of this machine's binding of the projects folder, to warn when it is
// offline, cannot be resolved or is not set up.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CanvasColor/CanvasColor.h"
#include "Coding/Coding.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Reducer.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SettingsModel/PathBindingStatus.h"
#include "SettingsModel/ProjectConfiguration.h"
#include "SharedFetch/SharedFetch.h"
#include "URL/URL.h"

namespace pelora {

struct ProjectTemplatesFeature {
  enum class CancelID { observeBinding };

  struct State {
    // The projects folder chooser is shown.
    bool isDirectoryPickerPresented = false;
    // This machine's binding of the projects folder, as last reported.
    PathBindingStatus pathBindingStatus;
    // Why the last folder choice failed.
    std::optional<std::string> fileImporterError;
    // This machine's default project configuration; nothing until the query
    // delivers, and nothing without a project template.
    SharedFetch<std::optional<ProjectConfiguration>> configuration;

    // Starts the configuration query on the default database.
    State();

    // The stored values, each with its fallback: "{date} {name}" (an empty
    // stored pattern stays empty), no name prompt, dark gray, 4 columns,
    // capture time, not reversed.
    std::string filePath() const;
    bool askForNameEveryTime() const;
    CanvasColor canvasColor() const;
    int gridColumns() const;
    WorkingSetSort sortOrder() const;
    bool sortInvert() const;
    // The stored filter fields; none without a configuration.
    std::set<FilterField> filterFields() const;

    PELORA_RECORD(State, isDirectoryPickerPresented, pathBindingStatus, fileImporterError, configuration)
  };

  // The folder chooser's outcome: the chosen URLs, or its failure.
  struct FileImporterResult {
    std::variant<std::vector<URL>, std::exception_ptr> value;
    friend bool operator==(const FileImporterResult& a, const FileImporterResult& b) { return a.value == b.value; }
  };

  struct askForNameEveryTimeChanged {
    bool value = false;
    PELORA_CASE(askForNameEveryTimeChanged, "askForNameEveryTimeChanged", value)
  };
  struct binding {
    BindingAction<State> action;
    bool operator==(const binding&) const = default;
  };
  struct canvasColorChanged {
    CanvasColor value = CanvasColor::darkGray;
    PELORA_CASE(canvasColorChanged, "canvasColorChanged", value)
  };
  struct gridColumnsChanged {
    std::int64_t value = 0;
    PELORA_CASE(gridColumnsChanged, "gridColumnsChanged", value)
  };
  struct fileImporterResult {
    FileImporterResult result;
    bool operator==(const fileImporterResult&) const = default;
  };
  struct filePathChanged {
    std::string text;
    PELORA_CASE(filePathChanged, "filePathChanged", text)
  };
  struct filterFieldToggled {
    FilterField field{};
    bool isOn = false;
    PELORA_CASE(filterFieldToggled, "filterFieldToggled", field, isOn)
  };
  struct observeBinding {
    std::optional<PathBinding::ID> id;
    PELORA_CASE(observeBinding, "observeBinding", id)
  };
  struct pathBindingStatus {
    PathBindingStatus status;
    PELORA_CASE(pathBindingStatus, "pathBindingStatus", status)
  };
  struct sortInvertChanged {
    bool value = false;
    PELORA_CASE(sortInvertChanged, "sortInvertChanged", value)
  };
  struct sortOrderChanged {
    WorkingSetSort value{};
    PELORA_CASE(sortOrderChanged, "sortOrderChanged", value)
  };
  struct createDefaultTemplate {
    PELORA_EMPTY_CASE(createDefaultTemplate, "createDefaultTemplate")
  };
  struct fileImporterCancelled {
    PELORA_EMPTY_CASE(fileImporterCancelled, "fileImporterCancelled")
  };
  struct locationButtonTapped {
    PELORA_EMPTY_CASE(locationButtonTapped, "locationButtonTapped")
  };
  struct revealInFileManagerButtonTapped {
    PELORA_EMPTY_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped")
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  // The pane went away: the folder's status is no longer followed. Its
  // lifetime task ends the configuration's follow; the status stream it
  // started runs apart from it and ends here.
  struct onDisappear {
    PELORA_EMPTY_CASE(onDisappear, "onDisappear")
  };
  using Action = std::variant<askForNameEveryTimeChanged, binding, canvasColorChanged, gridColumnsChanged,
                              fileImporterResult, filePathChanged, filterFieldToggled, observeBinding,
                              pathBindingStatus, sortInvertChanged, sortOrderChanged, createDefaultTemplate,
                              fileImporterCancelled, locationButtonTapped, revealInFileManagerButtonTapped, task, onDisappear>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

template <>
struct Dumper<ProjectTemplatesFeature::binding> {
  static void dump(std::string& out, const ProjectTemplatesFeature::binding& a) {
    out += ".binding(";
    dumpInto(out, a.action);
    out += ')';
  }
};

}  // namespace pelora
