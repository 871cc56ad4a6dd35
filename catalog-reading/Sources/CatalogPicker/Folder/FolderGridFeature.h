// The folder picker's photo grid: the photos of the sidebar's scope that
// pass the rating filter, in the chosen order, and the photos chosen to add,
// which survive every change of scope, filter or sort. Loads through the
// folder catalog client, one load at a time (a new one cancels the last).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "CatalogPicker/Folder/FolderCatalogClient.h"
#include "CatalogPicker/PhotoSort.h"
#include "CatalogPicker/Shared/PhotoGridOptionsFeature.h"
#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "FolderCatalog/FolderCatalog.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

struct FolderGridFeature {
  struct State {
    RootURL root;
    std::optional<FolderCatalog::Scope> scope;  // none: nothing chosen, nothing shown
    FolderCatalog::Filter filter;
    PhotoSort sort{PhotoSort::Field::captureTime, false};
    PhotoGridOptionsFeature::State options;
    // The last loaded list, ids unique; empty after a failed load or without scope.
    std::vector<FolderPickerPhoto> photos;
    // The chosen photos in the order they were chosen; may hold photos not shown.
    std::vector<FolderPickerPhoto> selection;

    explicit State(RootURL root);

    bool isSelected(const AbsoluteURL& id) const;
    // Every image file of every chosen photo (a RAW and JPEG pair gives
    // both), photos in the order chosen, images in their stored order.
    std::vector<AbsoluteURL> selectedImageURLs() const;
    // The ids of the shown photos that are chosen, in display order.
    std::vector<AbsoluteURL> shownSelection() const;
    bool isFiltered() const { return filter.minimumRating.has_value(); }

    bool operator==(const State&) const = default;
  };

  struct scopeChanged {
    std::optional<FolderCatalog::Scope> scope;
    bool operator==(const scopeChanged&) const = default;
  };
  struct filterChanged {
    FolderCatalog::Filter filter;
    bool operator==(const filterChanged&) const = default;
  };
  struct options {
    PhotoGridOptionsFeature::Action action;
    bool operator==(const options&) const = default;
  };
  // The load's outcome: the photos, or the error's text.
  struct photosLoaded {
    std::variant<std::vector<FolderPickerPhoto>, std::string> result;
    bool operator==(const photosLoaded&) const = default;
    const std::string* error() const { return std::get_if<std::string>(&result); }
  };
  struct selectionChanged {
    std::set<AbsoluteURL> ids;
    bool operator==(const selectionChanged&) const = default;
  };
  struct sortChanged {
    PhotoSort sort;
    bool operator==(const sortChanged&) const = default;
  };
  struct deselectAll {
    bool operator==(const deselectAll&) const = default;
  };
  using Action = std::variant<scopeChanged, filterChanged, options, photosLoaded, selectionChanged, sortChanged, deselectAll>;

  enum class CancelID { load };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
