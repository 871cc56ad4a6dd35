// Picks photos of one Lightroom Classic catalog to import. Made from the
// catalog's mapping and the name the source shows; while it is shown it
// holds the catalog open (its grid reads through that open) and closes it
// once when it goes. It ends with `didAdd` and the files of the chosen
// photos, each with its photo's number, or with `didCancel`; it never
// closes itself.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CatalogPicker/Lightroom/LightroomCatalogClient.h"
#include "CatalogPicker/Lightroom/LightroomGridFeature.h"
#include "CatalogPicker/Lightroom/LightroomSidebarFeature.h"
#include "CatalogPicker/PickerPosition.h"
#include "CatalogPickerModel/CatalogSelection.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "LightroomCatalog/LightroomCatalog.h"
#include "SharedState/Shared.h"

namespace pelora {

// Where the photographer left a catalog: the sidebar row, the filter and the sort.
using LightroomPickerPosition = PickerPosition<LightroomSidebarItem, LightroomCatalog::Filter>;

struct LightroomPickerFeature {
  // "CatalogPickerLightroom:" and the catalog file's percent-encoded path,
  // every "." written "%2E".
  static std::string positionKey(const AbsoluteURL& catalog);
  // The remembered position of a catalog; `all`, the open filter, newest
  // first when nothing (or nothing readable) is stored.
  static Shared<LightroomPickerPosition> position(const AbsoluteURL& catalog);
  static LightroomPickerPosition defaultPosition();
  // The catalog file's name without its extension.
  static std::string defaultName(const AbsoluteURL& catalog);

  static constexpr const char* catalogAlertTitle = "The catalog could not be opened.";
  static constexpr const char* photosAlertTitle = "The photos could not be read.";

  // The one button an alert may carry: "Close", which ends the picker.
  enum class AlertAction { closeButtonTapped };

  struct State {
    LightroomCatalog::Mapping catalog;
    std::string name;
    LightroomSidebarFeature::State sidebar;
    LightroomGridFeature::State grid;
    Presentation<AlertState<AlertAction>> alert;
    Shared<LightroomPickerPosition> position;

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

  struct Delegate {
    struct didAdd {
      std::vector<LightroomPhotoFile> files;
      PELORA_UNLABELLED_CASE(didAdd, "didAdd", files)
    };
    struct didCancel {
      PELORA_EMPTY_CASE(didCancel, "didCancel")
    };
    std::variant<didAdd, didCancel> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  // The view came on screen: open the catalog and read it.
  struct task {
    bool operator==(const task&) const = default;
  };
  // The catalog's contents, or the error's text.
  struct contentsLoaded {
    std::variant<LightroomCatalogContents, std::string> result;
    const std::string* error() const { return std::get_if<std::string>(&result); }
    bool operator==(const contentsLoaded&) const = default;
  };
  struct sidebar {
    LightroomSidebarFeature::Action action;
    bool operator==(const sidebar&) const = default;
  };
  struct grid {
    LightroomGridFeature::Action action;
    bool operator==(const grid&) const = default;
  };
  struct addButtonTapped {
    PELORA_EMPTY_CASE(addButtonTapped, "addButtonTapped")
  };
  struct cancelButtonTapped {
    PELORA_EMPTY_CASE(cancelButtonTapped, "cancelButtonTapped")
  };
  struct alert {
    PresentationAction<AlertAction> action;
    bool operator==(const alert&) const = default;
  };
  struct delegate {
    Delegate message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  struct Action : std::variant<task, contentsLoaded, sidebar, grid, addButtonTapped, cancelButtonTapped, alert, delegate> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

PELORA_ENUM_TEXTS(LightroomPickerFeature::AlertAction, {closeButtonTapped, "closeButtonTapped"})

}  // namespace pelora
