// The photo grid of a project window: its state keeps the window's shared
// canvas colour, column setting and grid mode, so it lays out from the same
// values as every other holder. Of its actions only those its parents read
// exist yet (cells, the drop target, the context menu, Copy); it takes them
// and changes nothing itself.
#pragma once

#include <cstdint>
#include <variant>

#include "CanvasColor/CanvasColor.h"
#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "PhotoInfoFeature/PhotoContextMenuFeature.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SharedState/Shared.h"

namespace pelora {

struct PhotoGridFeature {
  struct State {
    std::int64_t projectId = 0;
    Shared<CanvasColor> canvasColor{CanvasColor::middleGray};
    Shared<PhotoGridColumns> gridColumns{PhotoGridColumns()};
    Shared<PhotoGridMode> gridMode{PhotoGridMode::extended};

    State() = default;
    State(std::int64_t projectId, Shared<CanvasColor> canvasColor, Shared<PhotoGridColumns> gridColumns,
          Shared<PhotoGridMode> gridMode)
        : projectId(projectId),
          canvasColor(std::move(canvasColor)),
          gridColumns(std::move(gridColumns)),
          gridMode(std::move(gridMode)) {}

    PELORA_RECORD(State, projectId, canvasColor, gridColumns, gridMode)
  };

  // What one photo cell reports.
  struct CellAction {
    struct cellDidDoubleClick {
      std::int64_t id = 0;
      PELORA_UNLABELLED_CASE(cellDidDoubleClick, "cellDidDoubleClick", id)
    };
    std::variant<cellDidDoubleClick> value;
    PELORA_SINGLE_VALUE(CellAction, value)
  };

  // What the grid's drop target reports of files dragged over it.
  struct DropDestinationAction {
    struct urls {
      URLsDropAction action;
      friend bool operator==(const urls&, const urls&) = default;
    };
    std::variant<urls> value;
    friend bool operator==(const DropDestinationAction&, const DropDestinationAction&) = default;
  };

  struct CollectionAction {
    struct cell {
      CellAction action;
      PELORA_UNLABELLED_CASE(cell, "cell", action)
    };
    struct dropDestination {
      DropDestinationAction action;
      friend bool operator==(const dropDestination&, const dropDestination&) = default;
    };
    struct photoContextMenu {
      PhotoContextMenuFeature::Action action;
      PELORA_UNLABELLED_CASE(photoContextMenu, "photoContextMenu", action)
    };
    struct copyCommand {
      PELORA_EMPTY_CASE(copyCommand, "copyCommand")
    };
    std::variant<cell, dropDestination, photoContextMenu, copyCommand> value;
    friend bool operator==(const CollectionAction&, const CollectionAction&) = default;
  };

  struct collection {
    CollectionAction action;
    friend bool operator==(const collection&, const collection&) = default;
  };
  using Action = std::variant<collection>;

  // A double-click on a cell.
  static Action doubleClick(std::int64_t id) {
    return collection{CollectionAction{CollectionAction::cell{CellAction{CellAction::cellDidDoubleClick{id}}}}};
  }

  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora
