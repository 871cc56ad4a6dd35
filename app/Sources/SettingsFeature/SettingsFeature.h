// The settings window's root: which section it shows and the editor a deep
// link asked for. The panes themselves come later; until then the window
// shows the requested section by name.
#pragma once

#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Reducer.h"
#include "SettingsModel/ExportPreset.h"
#include "SettingsModel/ImportSource.h"
#include "SettingsModel/TransferPreset.h"

namespace pelora {

struct SettingsFeature {
  enum class Section { projects, exports, lensCorrections, keyboard, performance, transfer, imports };

  struct DeepLink {
    struct section {
      Section value = Section::projects;
      PELORA_CASE(section, "section", value)
    };
    struct editExportPreset {
      std::optional<ExportPreset::ID> id;
      PELORA_CASE(editExportPreset, "editExportPreset", id)
    };
    struct editTransferPreset {
      std::optional<TransferPreset::ID> id;
      PELORA_CASE(editTransferPreset, "editTransferPreset", id)
    };
    struct editImportSource {
      std::optional<ImportSource::ID> id;
      PELORA_CASE(editImportSource, "editImportSource", id)
    };
    struct newExportPreset {
      PELORA_EMPTY_CASE(newExportPreset, "newExportPreset")
    };
    struct newTransferPreset {
      PELORA_EMPTY_CASE(newTransferPreset, "newTransferPreset")
    };
    std::variant<section, editExportPreset, editTransferPreset, editImportSource, newExportPreset, newTransferPreset>
        value;
    PELORA_SINGLE_VALUE(DeepLink, value)

    // The section that shows what the link names.
    Section targetSection() const;
  };

  struct State {
    Section selectedSection = Section::projects;
    // The last link followed, until another replaces it.
    std::optional<DeepLink> deepLink;
    bool isWindowVisible = false;
    PELORA_STATE(State, selectedSection, deepLink, isWindowVisible)
  };

  struct requestDeepLink {
    DeepLink link;
    PELORA_CASE(requestDeepLink, "requestDeepLink", link)
  };
  struct sectionSelected {
    Section section = Section::projects;
    PELORA_CASE(sectionSelected, "sectionSelected", section)
  };
  struct windowVisibilityChanged {
    bool isVisible = false;
    PELORA_CASE(windowVisibilityChanged, "windowVisibilityChanged", isVisible)
  };
  struct Action : std::variant<requestDeepLink, sectionSelected, windowVisibilityChanged> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

PELORA_ENUM_TEXTS(SettingsFeature::Section, {projects, "projects"}, {exports, "exports"},
                  {lensCorrections, "lensCorrections"}, {keyboard, "keyboard"}, {performance, "performance"},
                  {transfer, "transfer"}, {imports, "imports"})

}  // namespace pelora
