// The values a filter chip offers: each facet's values found in the project
// (capture days, file types, cameras, lenses, groups) with their titles, the
// observed request that reads them, and the options a chip lists (the
// values with their photo counts, and selected values the project no longer
// has).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BaseModel/ContentType.h"
#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "ProjectModel/FacetValues.h"

namespace pelora {

class Connection;

// One value of a facet and the label shown for it, listed under `section`
// when there is one.
template <class Value>
struct FilterValue {
  Value value;
  std::string title;
  std::optional<std::string> section;

  PELORA_RECORD(FilterValue, value, title, section)
};

// One line of a chip's popover: a value, its label and the number of photos
// carrying it (0 when the counts have no entry).
template <class Value>
struct FilterOption {
  Value value;
  std::string title;
  std::optional<std::string> section;
  std::int64_t count = 0;

  // The facet's values in their order, then the selected values missing
  // from them, titled by `fallbackTitle` and sorted by title in the user's
  // standard order; each with its count.
  static std::vector<FilterOption> makeOptions(const std::vector<FilterValue<Value>>& values,
                                               const std::set<Value>& selection,
                                               const std::map<Value, std::int64_t>& counts,
                                               const std::function<std::string(const Value&)>& fallbackTitle);

  PELORA_RECORD(FilterOption, value, title, section, count)
};

namespace detail {
// The order in which titles of missing values are appended: indices into
// `titles`, sorted by the user's standard order of names.
std::vector<std::size_t> sortedTitleOrder(const std::vector<std::string>& titles);
}  // namespace detail

template <class Value>
std::vector<FilterOption<Value>> FilterOption<Value>::makeOptions(
    const std::vector<FilterValue<Value>>& values, const std::set<Value>& selection,
    const std::map<Value, std::int64_t>& counts, const std::function<std::string(const Value&)>& fallbackTitle) {
  std::vector<FilterValue<Value>> missing;
  for (const Value& selected : selection) {
    bool listed = false;
    for (const auto& entry : values) {
      if (entry.value == selected) {
        listed = true;
        break;
      }
    }
    if (!listed) missing.push_back({selected, fallbackTitle(selected), std::nullopt});
  }
  std::vector<std::string> titles;
  titles.reserve(missing.size());
  for (const auto& entry : missing) titles.push_back(entry.title);

  std::vector<FilterOption> options;
  options.reserve(values.size() + missing.size());
  auto add = [&](const FilterValue<Value>& entry) {
    const auto found = counts.find(entry.value);
    options.push_back({entry.value, entry.title, entry.section, found == counts.end() ? 0 : found->second});
  };
  for (const auto& entry : values) add(entry);
  for (std::size_t index : detail::sortedTitleOrder(titles)) add(missing[index]);
  return options;
}

// The project's facet values, each list in display order: capture days
// newest first; file types, cameras and lenses by title in the user's
// standard order; every group of the project in the user's order of groups,
// with photos or without.
struct FilterValues {
  std::vector<ImportItemFactsCaptureDay> captureDays;
  std::vector<FilterValue<ContentType>> fileTypes;
  std::vector<FilterValue<ImportItemFactsCamera>> cameras;
  std::vector<FilterValue<std::string>> lenses;
  std::vector<FilterValue<std::int64_t>> groups;

  PELORA_RECORD(FilterValues, captureDays, fileTypes, cameras, lenses, groups)
};

// The facet values of a project's photos and groups, independent of the
// selected sidebar item and of the filters, so a value stays offered while
// the filters hide every photo carrying it. Reads in the connection's
// transaction; a database error ends the fetch unchanged.
struct FilterValuesRequest {
  using Value = FilterValues;
  std::int64_t projectId = 0;

  FilterValues fetch(Connection& connection) const;

  bool operator==(const FilterValuesRequest&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(projectId);
  }
};

}  // namespace pelora

template <>
struct std::hash<pelora::FilterValuesRequest> {
  std::size_t operator()(const pelora::FilterValuesRequest& value) const noexcept;
};
