// Picks photos of one Lightroom Classic catalog to import. Made from the
// catalog's mapping and the name the source shows; while it is shown it
// holds the catalog open (its grid reads through that open) and closes it
// once when it goes: `task` (the view came on screen) opens the catalog and
// reads it. It ends with `didAdd` and the files of the chosen photos, each
// with its photo's number, or with `didCancel`; it never closes itself.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CatalogPicker/Lightroom/LightroomCatalogClient.h"
#include "CatalogPicker/Lightroom/LightroomGridFeature.h"
#include "CatalogPicker/Lightroom/LightroomSidebarFeature.h"
#include "CatalogPicker/Shared/PickerSourceFeature.h"
#include "CatalogPickerModel/CatalogSelection.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "LightroomCatalog/LightroomCatalog.h"
#include "SharedState/Shared.h"

namespace pelora {

struct LightroomPickerFeature
    : PickerSourceCases<LightroomSidebarFeature, LightroomGridFeature, LightroomCatalogContents, LightroomPhotoFile> {
  // "CatalogPickerLightroom:" and the catalog file's percent-encoded path,
  // every "." written "%2E".
  static std::string positionKey(const AbsoluteURL& catalog);
  // The remembered position of a catalog; `all`, the open filter, newest
  // first when nothing (or nothing readable) is stored.
  static Shared<Position> position(const AbsoluteURL& catalog);
  static Position defaultPosition();
  // The catalog file's name without its extension.
  static std::string defaultName(const AbsoluteURL& catalog);

  static constexpr const char* catalogAlertTitle = "The catalog could not be opened.";

  struct State {
    LightroomCatalog::Mapping catalog;
    std::string name;
    LightroomSidebarFeature::State sidebar;
    LightroomGridFeature::State grid;
    Presentation<AlertState<AlertAction>> alert;
    Shared<Position> position;

    // The sidebar and grid start from the remembered position (read once,
    // never written here); the grid has no scope until contents arrive.
    State(LightroomCatalog::Mapping catalog, std::optional<std::string> name = std::nullopt);
    // Copied, moved and destroyed in LightroomPickerFeature.cpp: the
    // sidebar's and grid's subtrees compile there only, not in every unit
    // that holds a picker.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, catalog, name, sidebar, grid, alert, position)
  };

  struct Action : std::variant<task, contentsLoaded, sidebar, grid, addButtonTapped, cancelButtonTapped, alert, delegate> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

// Where the photographer left a catalog: the sidebar row, the filter and the sort.
using LightroomPickerPosition = LightroomPickerFeature::Position;

}  // namespace pelora
