// The Lightroom picker's photo grid: the catalog photos of the sidebar's
// scope that pass the flag, rating and colour-label filter, in the chosen
// order, and the photos chosen to add, which survive every change of scope,
// filter or sort. Loads through the catalog client, one load at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "CatalogPicker/Lightroom/LightroomCatalogClient.h"
#include "CatalogPicker/PhotoSort.h"
#include "CatalogPicker/Shared/PhotoGridOptionsFeature.h"
#include "CatalogPickerModel/CatalogSelection.h"
#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "LightroomCatalog/LightroomCatalog.h"

namespace pelora {

// The filter that lets every photo through: every flag state, no minimum
// rating, any colour label. A filter is in force when it differs from it.
LightroomCatalog::Filter openLightroomFilter();

struct LightroomGridFeature {
  struct State {
    LightroomCatalog::Mapping catalog;
    std::optional<LightroomCatalog::Scope> scope;  // none: nothing chosen, nothing shown
    LightroomCatalog::Filter filter = openLightroomFilter();
    PhotoSort sort{PhotoSort::Field::captureTime, false};
    PhotoGridOptionsFeature::State options;
    // The last loaded list, ids unique; empty after a failed load or without scope.
    std::vector<LightroomPickerPhoto> photos;
    // The chosen photos in the order they were chosen; may hold photos not shown.
    std::vector<LightroomPickerPhoto> selection;

    explicit State(LightroomCatalog::Mapping catalog);

    bool isSelected(std::int64_t id) const;
    // For each chosen photo with a known master file, in the order chosen:
    // the master, then its sidecars other than XMP, each with the photo's number.
    std::vector<LightroomPhotoFile> selectedPhotoFiles() const;
    // The ids of the shown photos that are chosen, in display order.
    std::vector<std::int64_t> shownSelection() const;
    bool isFiltered() const { return filter != openLightroomFilter(); }

    bool operator==(const State&) const = default;
  };

  struct scopeChanged {
    std::optional<LightroomCatalog::Scope> scope;
    bool operator==(const scopeChanged&) const = default;
  };
  struct filterChanged {
    LightroomCatalog::Filter filter;
    bool operator==(const filterChanged&) const = default;
  };
  struct options {
    PhotoGridOptionsFeature::Action action;
    bool operator==(const options&) const = default;
  };
  // The load's outcome: the photos, or the error's text.
  struct photosLoaded {
    std::variant<std::vector<LightroomPickerPhoto>, std::string> result;
    bool operator==(const photosLoaded&) const = default;
    const std::string* error() const { return std::get_if<std::string>(&result); }
  };
  struct selectionChanged {
    std::set<std::int64_t> ids;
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
