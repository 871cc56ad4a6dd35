// The photo grid of a picker source: the photos of the sidebar's scope that
// pass the filter, in the chosen order, and the photos chosen to add, which
// survive every change of scope, filter or sort. It loads through the
// source's client, one load at a time (a new one cancels the last); without
// a scope it shows nothing and loads nothing.
//
// `Source` holds what differs between the sources:
//   Origin, Scope, Filter, Photo  what the photos are read from (fixed for
//       the life of a state), the source's scope and filter, and its photo,
//       whose `id()` keys the grid and whose `isAvailable` false keeps it
//       from being chosen;
//   openFilter()  the filter that lets every photo through: the grid's
//       first, and one that differs from it is in force;
//   photos(origin, scope, filter, sort)  the load, through the source's
//       client; it throws what the client throws;
//   Fields<State>  the state's own members, first in it: the origin under
//       the source's name for it (`origin()` answers it) and the add list.
// The reducer is in PickerGridFeatureDefinitions.h, which each source's unit
// instantiates.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "CatalogPicker/PhotoSort.h"
#include "CatalogPicker/Shared/PhotoGridOptionsFeature.h"
#include "FeatureStore/Effect.h"

namespace pelora {

template <class Source>
struct PickerGridFeature {
  using Origin = typename Source::Origin;
  using Scope = typename Source::Scope;
  using Filter = typename Source::Filter;
  using Photo = typename Source::Photo;
  using Id = std::decay_t<decltype(std::declval<const Photo&>().id())>;

  static Filter openFilter() { return Source::openFilter(); }

  struct State : Source::template Fields<State> {
    std::optional<Scope> scope;  // none: nothing chosen, nothing shown
    Filter filter = Source::openFilter();
    PhotoSort sort{PhotoSort::Field::captureTime, false};
    PhotoGridOptionsFeature::State options;
    // The last loaded list, ids unique; empty after a failed load or without scope.
    std::vector<Photo> photos;
    // The chosen photos in the order they were chosen; may hold photos not shown.
    std::vector<Photo> selection;

    explicit State(Origin origin) : Source::template Fields<State>{std::move(origin)} {}

    bool isSelected(const Id& id) const;
    // The ids of the shown photos that are chosen, in display order.
    std::vector<Id> shownSelection() const;
    bool isFiltered() const { return filter != Source::openFilter(); }

    bool operator==(const State&) const = default;
  };

  struct scopeChanged {
    std::optional<Scope> scope;
    bool operator==(const scopeChanged&) const = default;
  };
  struct filterChanged {
    Filter filter;
    bool operator==(const filterChanged&) const = default;
  };
  struct options {
    PhotoGridOptionsFeature::Action action;
    bool operator==(const options&) const = default;
  };
  // The load's outcome: the photos, or the error's text.
  struct photosLoaded {
    std::variant<std::vector<Photo>, std::string> result;
    bool operator==(const photosLoaded&) const = default;
    const std::string* error() const { return std::get_if<std::string>(&result); }
  };
  struct selectionChanged {
    std::set<Id> ids;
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
