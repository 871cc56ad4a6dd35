// Picks photos of one folder source to import: made from the folder's root
// and the name the source shows, it ends with `didAdd` and the chosen files,
// or with `didCancel`.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "CatalogPicker/Folder/FolderSidebarFeature.h"
#include "CatalogPicker/PickerPosition.h"
#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "FolderCatalog/FolderCatalog.h"
#include "SharedState/Shared.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"

namespace pelora {

// Where the photographer left a folder: the sidebar row, the rating filter
// and the sort.
using FolderPickerPosition = PickerPosition<FolderSidebarItem, FolderCatalog::Filter>;

struct FolderPickerFeature {
  // The preference key of a root's remembered position: "CatalogPickerFolder:"
  // and the root's percent-encoded path (with its trailing "/"), every "."
  // written "%2E".
  static std::string positionKey(const RootURL& root);
  // The remembered position of a root; `all`, no filter, newest first when
  // nothing (or nothing readable) is stored.
  static Shared<FolderPickerPosition> position(const RootURL& root);
  static FolderPickerPosition defaultPosition();
  // The title of a root the source gives no name: its last path component,
  // decoded ("Card 1" for file:///Volumes/Card%201/).
  static std::string defaultName(const RootURL& root);

  struct State {
    RootURL root;
    std::string name;

    State(RootURL root, std::string name);
    PELORA_RECORD(State, root, name)
  };

  struct Delegate {
    struct didAdd {
      std::vector<AbsoluteURL> files;
      PELORA_UNLABELLED_CASE(didAdd, "didAdd", files)
    };
    struct didCancel {
      PELORA_EMPTY_CASE(didCancel, "didCancel")
    };
    std::variant<didAdd, didCancel> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  struct addButtonTapped {
    PELORA_EMPTY_CASE(addButtonTapped, "addButtonTapped")
  };
  struct cancelButtonTapped {
    PELORA_EMPTY_CASE(cancelButtonTapped, "cancelButtonTapped")
  };
  struct delegate {
    Delegate message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  using Action = std::variant<addButtonTapped, cancelButtonTapped, delegate>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
