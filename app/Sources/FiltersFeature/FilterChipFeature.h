// One metadata facet of the filter bar as a chip: switched on and off from
// the bar's menu, its selection picked in the chip's popover, with photo
// counts loaded each time the popover opens. Whether the facet is on and
// what it selects are the project's stored navigation settings, never state
// of the chip: every change is one named undoable write of the `projects`
// row, and the chip follows the row by observation.
//
// The template only adapts the facet's types; the writes, the count load
// and the fixed-facet rule are plain functions shared by all five facets.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Database/Database.h"
#include "Database/JSONColumn.h"
#include "FeatureStore/Effect.h"
#include "FiltersFeature/FilterValues.h"
#include "FiltersFeature/MetadataFilterField.h"
#include "ProjectModel/Browsing/FilterValueCounts.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "SharedFetch/SharedFetch.h"

namespace pelora {

namespace filterChip {

enum class FetchTiming { inBackground, readNow };
// The fetched navigation settings of the project (row id 1), NavConfig's
// default until the first result (or when there is no row); observed on the
// default database. `readNow` makes the first read on the caller's thread
// before returning.
SharedFetch<NavConfig> navConfigFetch(FetchTiming timing = FetchTiming::inBackground);
// The project's facet values, empty until the first result.
SharedFetch<FilterValues> projectValuesFetch(std::int64_t projectId);

// The sidebar item of `navConfig` (All Photos when none) fixes `field`.
bool isFixed(const NavConfig& navConfig, FilterField field);

// The undoable write "<undoName>" that stores `json` (NULL when absent) in
// the facet's column of the project row and switches filtering back on. A
// cancellation is dropped, any other failure reported as a runtime issue;
// nothing is thrown.
void writeSelection(std::string_view column, const std::optional<std::string>& json, const std::string& undoName);
// "Add Camera Filter" / "Remove Camera Filter".
std::string toggleUndoName(FilterField field, bool isOn);
// "Filter Cameras".
std::string selectionUndoName(FilterField field);

// The counts beside the chips' values for the stored settings read now (the
// default settings when the project has no row), each facet counted without
// its own selection. Throws the database's error.
FilterValueCounts fetchCounts(const Database& database, std::int64_t projectId);

}  // namespace filterChip

template <class Facet>
struct FilterChipFeature {
  using Value = typename Facet::Value;

  struct State {
    std::int64_t projectId = 0;
    SharedFetch<NavConfig> navConfig{NavConfig()};
    SharedFetch<FilterValues> projectValues{FilterValues()};
    // The counts of the last popover opening; not observed.
    FilterValueCounts filterCounts;

    State() = default;
    // Observes the project's settings and values on the default database.
    explicit State(std::int64_t projectId)
        : State(projectId, filterChip::navConfigFetch(), filterChip::projectValuesFetch(projectId)) {}
    // Follows fetches the caller already holds (the filter bar gives its
    // chips one of each, so the project is observed once, not per chip).
    State(std::int64_t projectId, SharedFetch<NavConfig> navConfig, SharedFetch<FilterValues> projectValues)
        : projectId(projectId), navConfig(std::move(navConfig)), projectValues(std::move(projectValues)) {}

    // The facet is on the bar (its stored selection is present).
    bool isEnabled() const { return Facet::selection(navConfig.get()).has_value(); }
    // The stored selection, empty while the facet is off.
    std::set<Value> selection() const { return Facet::selection(navConfig.get()).value_or(std::set<Value>()); }
    std::vector<FilterOption<Value>> options() const {
      return FilterOption<Value>::makeOptions(Facet::values(projectValues.get()), selection(),
                                              Facet::counts(filterCounts), &Facet::title);
    }
    // The selected sidebar item pins this facet.
    bool isFixed() const { return filterChip::isFixed(navConfig.get(), Facet::filterField); }

    bool operator==(const State&) const = default;
  };

  struct filterCountsLoaded {
    FilterValueCounts counts;
    bool operator==(const filterCountsLoaded&) const = default;
  };
  struct menuItemToggled {
    bool isOn = false;
    PELORA_UNLABELLED_CASE(menuItemToggled, "menuItemToggled", isOn)
  };
  struct selectionChanged {
    std::set<Value> selection;
    PELORA_UNLABELLED_CASE(selectionChanged, "selectionChanged", selection)
  };
  struct popoverTask {
    PELORA_EMPTY_CASE(popoverTask, "popoverTask")
  };
  using Action = std::variant<filterCountsLoaded, menuItemToggled, selectionChanged, popoverTask>;

  Effect<Action> reduce(State& state, const Action& action) const {
    if (const auto* loaded = std::get_if<filterCountsLoaded>(&action)) {
      state.filterCounts = loaded->counts;
    } else if (const auto* toggled = std::get_if<menuItemToggled>(&action)) {
      const std::optional<std::set<Value>> stored =
          toggled->isOn ? std::optional(std::set<Value>()) : std::nullopt;
      filterChip::writeSelection(Facet::column, encode(stored),
                                 filterChip::toggleUndoName(Facet::filterField, toggled->isOn));
    } else if (const auto* changed = std::get_if<selectionChanged>(&action)) {
      filterChip::writeSelection(Facet::column, encode(changed->selection),
                                 filterChip::selectionUndoName(Facet::filterField));
    } else if (std::holds_alternative<popoverTask>(action)) {
      return Effect<Action>::run([projectId = state.projectId](Send<Action> send, std::stop_token stop) {
        FilterValueCounts counts = filterChip::fetchCounts(dependency<DefaultDatabaseKey>(), projectId);
        if (!stop.stop_requested()) send(filterCountsLoaded{std::move(counts)});
      });
    }
    return Effect<Action>::none();
  }

 private:
  static std::optional<std::string> encode(const std::optional<std::set<Value>>& selection) {
    if (!selection) return std::nullopt;
    return encodeColumnJSON(*selection);
  }
};

}  // namespace pelora
