// The observed request behind a project window's grid: from the stored
// navigation configuration it builds the filter query and reads the ids the
// query shows (in display order), their ratings when the query groups by
// rating, and how many photos the sidebar item holds before the filters.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "Coding/Frozen.h"
#include "Coding/Hashing.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"
#include "ProjectModel/Browsing/Ratings.h"

namespace pelora {

class Connection;
class Logger;

struct WorkingSetRequest {
  std::int64_t projectId = 0;

  struct Value {
    // The query the value was read for; only `empty` has none.
    std::optional<ProjectFilterQuery> query;
    // Each once, in the query's order. The ids and the ratings are shared by
    // the copies of a value (each observer and each change stream holds one),
    // never copied with it.
    Frozen<std::vector<std::int64_t>> filteredIds;
    // Every shown photo's rating when the query groups by rating; else empty.
    Frozen<std::map<std::int64_t, XMPRating>> ratings;
    // Photos of the sidebar item with the filters ignored.
    std::int64_t unfilteredCount = 0;

    std::int64_t filteredCount() const { return static_cast<std::int64_t>(filteredIds->size()); }

    // No query, no ids, no ratings, count 0: what the grid holds until the
    // first fetch.
    static const Value empty;

    // Field by field; the ids in order, the ratings as a map (whatever order
    // they were put in).
    bool operator==(const Value&) const = default;
    template <class Hasher>
    void hashInto(Hasher& hasher) const {
      hasher.combine(query);
      hasher.combine(filteredIds);
      hasher.combine(ratings);
      hasher.combine(unfilteredCount);
    }
  };

  // Reads the configuration (the defaults without a `projects` row), then the
  // ratings (only when grouped), the ids and the unfiltered count (0 without
  // a row), all on `connection`. Throws the database's errors.
  Value fetch(Connection& connection) const;

  // The "Collection" log of the grid's working set.
  static const Logger& logger();

  bool operator==(const WorkingSetRequest&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(projectId);
  }
};

}  // namespace pelora

template <>
struct std::hash<pelora::WorkingSetRequest> {
  std::size_t operator()(const pelora::WorkingSetRequest& request) const noexcept;
};
template <>
struct std::hash<pelora::WorkingSetRequest::Value> {
  std::size_t operator()(const pelora::WorkingSetRequest::Value& value) const noexcept;
};
