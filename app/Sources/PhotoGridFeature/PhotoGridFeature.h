// The photo grid of a project window: its state follows the working set, the
// persistent selection, the project and the cell data of the photos near the
// screen through observed queries, and shares the window's canvas colour,
// column setting and grid mode. Its reducer turns clicks, double clicks,
// arrow keys and the cells' ratings and source-file choices into named
// undoable database writes; the selection itself is never kept in the state,
// only read back. It has no delegate: its parent sees every grid action as
// it passes, and acts on Copy and drops, which the grid leaves alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "CanvasColor/CanvasColor.h"
#include "Coding/Coding.h"
#include "Dependencies/DependenciesBox.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "PhotoGridFeature/CollectionItemsData.h"
#include "PhotoGridFeature/PhotoGridFeatureFwd.h"
#include "PhotoGridFeature/WorkingSetItems.h"
#include "PhotoInfoFeature/PhotoContextMenuFeature.h"
#include "PhotoInfoFeature/SourceImages.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

// The window's view settings held in shared values by many features are
// compiled once, in the modules that own them (ProjectModel, SettingsModel,
// AppWindowFeature).
PELORA_SHARED_EXTERN(CanvasColor)
PELORA_SHARED_EXTERN(PhotoGridMode)
PELORA_SHARED_EXTERN(PhotoGridColumns)

// How a click changes the selection: a plain click, a toggling click, a
// range-extending click.
enum class SelectionModifier { select, toggle, extend };
PELORA_ENUM_TEXTS(SelectionModifier, {select, "select"}, {toggle, "toggle"}, {extend, "extend"})

enum class ArrowDirection { left, right, up, down };
PELORA_ENUM_TEXTS(ArrowDirection, {left, "left"}, {right, "right"}, {up, "up"}, {down, "down"})

// What a cell shows of its photo's place in the selection; none when the
// photo is not selected.
enum class PhotoGridSelection { primary, selected };

struct PhotoGridFeature::State {
  // The ids laid out around the viewport, written by the grid's view; a
  // value of this state alone, stored nowhere.
  Shared<std::set<std::int64_t>> visibleItemIds{std::set<std::int64_t>()};
  // The cell data of the visible ids, reloaded by `task`.
  SharedFetch<CollectionItemsDataRequest::Value> itemsData{CollectionItemsDataRequest::Value()};
  SharedFetch<WorkingSetItems::Value> workingSetItems{WorkingSetItems::Value::empty};
  SharedFetch<WorkingSetSelectionValue> workingSetSelection{WorkingSetSelectionValue::empty};
  SharedFetch<std::optional<Project>> project{std::optional<Project>()};
  // The dependencies in force when the state was made; cells render with them.
  DependenciesBox dependencies;
  PhotoContextMenuFeature::State photoContextMenu;
  Shared<CanvasColor> canvasColor{CanvasColor::middleGray};
  Shared<PhotoGridColumns> gridColumns{PhotoGridColumns()};
  Shared<PhotoGridMode> gridMode{PhotoGridMode::extended};

  // A grid that observes nothing; for previews and tests.
  State() = default;
  // The grid of project `projectId`: the working set, the selection and
  // the project row follow the default database from now on; the cell
  // data waits for `task`. The three display values are held as given.
  State(std::int64_t projectId, Shared<CanvasColor> canvasColor, Shared<PhotoGridColumns> gridColumns,
        Shared<PhotoGridMode> gridMode);

  PELORA_STATE(State, visibleItemIds, itemsData, workingSetItems, workingSetSelection, project, dependencies,
                photoContextMenu, canvasColor, gridColumns, gridMode)
};

// What one photo cell reports.
struct PhotoGridFeature::CellAction {
  struct cellDidDoubleClick {
    std::int64_t id = 0;
    PELORA_UNLABELLED_CASE(cellDidDoubleClick, "cellDidDoubleClick", id)
  };
  struct ratingButtonTapped {
    std::int64_t id = 0;
    std::optional<Rating> rating;
    PELORA_CASE(ratingButtonTapped, "ratingButtonTapped", id, rating)
  };
  struct sourceFileSelected {
    std::int64_t id = 0;
    SourceFileSelection selection;
    bool operator==(const sourceFileSelected&) const = default;
  };
  std::variant<cellDidDoubleClick, ratingButtonTapped, sourceFileSelected> value;
  bool operator==(const CellAction&) const = default;
};

// What the grid's drop target reports of files dragged over it.
struct PhotoGridFeature::DropDestination {
  struct urls {
    URLsDropAction action;
    bool operator==(const urls&) const = default;
  };
  std::variant<urls> value;
  bool operator==(const DropDestination&) const = default;
};

// Everything the grid's collection view sends.
struct PhotoGridFeature::CollectionAction {
  struct arrowKeyPressed {
    ArrowDirection direction = ArrowDirection::right;
    bool extending = false;
    PELORA_CASE(arrowKeyPressed, "arrowKeyPressed", direction, extending)
  };
  struct cell {
    CellAction action;
    bool operator==(const cell&) const = default;
  };
  struct dropDestination {
    DropDestination action;
    bool operator==(const dropDestination&) const = default;
  };
  struct photoContextMenu {
    PhotoContextMenuFeature::Action action;
    PELORA_UNLABELLED_CASE(photoContextMenu, "photoContextMenu", action)
  };
  struct itemClicked {
    std::int64_t id = 0;
    SelectionModifier modifier = SelectionModifier::select;
    PELORA_CASE(itemClicked, "itemClicked", id, modifier)
  };
  struct copyCommand {
    PELORA_EMPTY_CASE(copyCommand, "copyCommand")
  };
  struct deselectAll {
    PELORA_EMPTY_CASE(deselectAll, "deselectAll")
  };
  struct selectAllItems {
    PELORA_EMPTY_CASE(selectAllItems, "selectAllItems")
  };
  std::variant<arrowKeyPressed, cell, dropDestination, photoContextMenu, itemClicked, copyCommand, deselectAll,
               selectAllItems>
      value;
  bool operator==(const CollectionAction&) const = default;
};

struct PhotoGridFeature::collection {
  CollectionAction action;
  bool operator==(const collection&) const = default;
};
// One column more, up to the column range's upper end.
struct PhotoGridFeature::columnsMinusButtonTapped {
  PELORA_EMPTY_CASE(columnsMinusButtonTapped, "columnsMinusButtonTapped")
};
// One column fewer, down to 2.
struct PhotoGridFeature::columnsPlusButtonTapped {
  PELORA_EMPTY_CASE(columnsPlusButtonTapped, "columnsPlusButtonTapped")
};
// Sent by the view while it is on screen: reloads the cell data of the
// visible ids each time they change, until cancelled.
struct PhotoGridFeature::task {
  PELORA_EMPTY_CASE(task, "task")
};
struct PhotoGridFeature::toggleModeButtonTapped {
  PELORA_EMPTY_CASE(toggleModeButtonTapped, "toggleModeButtonTapped")
};
struct PhotoGridFeature::Action : std::variant<collection, columnsMinusButtonTapped, columnsPlusButtonTapped, task, toggleModeButtonTapped> {
  PELORA_ACTION(Action)
};

inline PhotoGridFeature::Action PhotoGridFeature::doubleClick(std::int64_t id) {
  return collection{CollectionAction{CollectionAction::cell{CellAction{CellAction::cellDidDoubleClick{id}}}}};
}

// The grid's rows for arrow keys: each group's ids cut into rows of
// `columns` (at least 1); every group starts a new row.
std::vector<std::vector<std::int64_t>> gridRows(const WorkingSetItems::Value& items, std::int64_t columns);

// The photo above or below `id` in `rows`: same column, or the last photo of
// a shorter row; none outside the rows or past the first or last row.
// `direction` is `up` or `down` (anything but `up` goes down).
std::optional<std::int64_t> verticalNeighbour(const std::vector<std::vector<std::int64_t>>& rows, std::int64_t id,
                                              ArrowDirection direction);

}  // namespace pelora
