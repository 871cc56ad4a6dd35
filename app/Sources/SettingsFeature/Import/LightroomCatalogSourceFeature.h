// The editor of a Lightroom Classic catalog source, a page of the import
// sources pane: it renames the source, points it at another catalog file,
// reveals the file and asks the pane to remove the source, shows whether the
// file can be reached here, and through the embedded root-mapping editor
// says where each of the catalog's root folders lies on this machine. Every
// change is written at once; it follows the source in the settings database
// and the status of this machine's binding of the catalog file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CatalogPicker/Lightroom/LightroomCatalogMappingFeature.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "LightroomCatalog/LightroomCatalog.h"
#include "SettingsModel/ImportSource.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/PathBindingStatus.h"
#include "SettingsModel/PathRegistration.h"
#include "SharedFetch/SharedFetch.h"
#include "URL/URL.h"

namespace pelora {

struct LightroomCatalogSourceFeature {
  struct State {
    ImportSource::ID id;
    UUID uuid;
    // As typed, untrimmed.
    std::string name;
    // The root-mapping editor; its `mapping.url` is the catalog shown, opened
    // and revealed.
    LightroomCatalogMappingFeature::State mapping;
    // The root locations as last written or read for this machine: what each
    // edit of the mapping editor is compared with.
    std::map<std::string, RootURL> savedRootLocations;
    bool isChoosingCatalog = false;
    std::optional<PathBinding::ID> pathBindingId;
    PathBindingStatus pathBindingStatus;
    SharedFetch<std::optional<LocatedImportSource>> source{std::nullopt};

    // The editor of a located catalog source: its query started on the
    // default database, `uuid` from the UUID generator unless given.
    State(ImportSource::ID id, std::string name, LightroomCatalog::Mapping mapping,
          std::optional<PathBinding::ID> pathBindingId, std::optional<UUID> uuid = std::nullopt);

    // Copied, moved and destroyed in LightroomCatalogSourceFeature.cpp: the catalog mapping's subtree
    // compiles there only.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    PELORA_STATE(State, id, uuid, name, mapping, savedRootLocations, isChoosingCatalog, pathBindingId, pathBindingStatus,
                 source)
  };

  struct catalogChooserPresentationChanged {
    bool isPresented = false;
    PELORA_CASE(catalogChooserPresentationChanged, "catalogChooserPresentationChanged", isPresented)
  };
  // The chooser's outcome: the catalog file, or the error's text.
  struct catalogChosen {
    std::variant<URL, std::string> result;
    bool operator==(const catalogChosen&) const = default;
  };
  struct mapping {
    LightroomCatalogMappingFeature::Action action;
    bool operator==(const mapping&) const = default;
  };
  struct nameChanged {
    std::string text;
    PELORA_CASE(nameChanged, "nameChanged", text)
  };
  struct pathBindingStatus {
    PathBindingStatus status;
    bool operator==(const pathBindingStatus&) const = default;
  };
  // The roots of a newly chosen catalog, or the error's text.
  struct rootsLoaded {
    std::variant<std::vector<LightroomRootLocation>, std::string> result;
    bool operator==(const rootsLoaded&) const = default;
  };
  struct sourceChanged {
    std::optional<LocatedImportSource> source;
    bool operator==(const sourceChanged&) const = default;
  };
  struct chooseCatalogButtonTapped {
    PELORA_EMPTY_CASE(chooseCatalogButtonTapped, "chooseCatalogButtonTapped")
  };
  // For the pane, which confirms and removes.
  struct deleteButtonTapped {
    PELORA_EMPTY_CASE(deleteButtonTapped, "deleteButtonTapped")
  };
  struct revealInFileManagerButtonTapped {
    PELORA_EMPTY_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped")
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct Action : std::variant<catalogChooserPresentationChanged, catalogChosen, mapping, nameChanged, pathBindingStatus,
                               rootsLoaded, sourceChanged, chooseCatalogButtonTapped, deleteButtonTapped,
                               revealInFileManagerButtonTapped, task> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
