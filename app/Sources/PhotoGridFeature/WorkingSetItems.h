// The grid's reading of the working set: every id in display order, cut into
// runs of equal rating group, with the context that produced them. Only ids
// and group keys are read; what a cell shows comes from the cell-data request
// of the few cells near the screen.
#pragma once

#include <optional>
#include <vector>

#include "ProjectModel/WorkingSet/WorkingSetItem.h"

namespace pelora {

class Connection;

struct WorkingSetItems {
  // A run of consecutive photos with the same key: none when the working set
  // is not grouped, or for a photo whose stored key names no rating.
  struct Group {
    std::optional<WorkingSetContext::GroupKey> key;
    WorkingSetIds ids;
    bool operator==(const Group&) const = default;
  };

  struct Value {
    WorkingSetIds allIds;
    // Never empty groups; their ids in order are `allIds`.
    std::vector<Group> groupedIds;
    WorkingSetContext context = WorkingSetContext::defaultValue;
    bool operator==(const Value&) const = default;

    // No ids, no groups, the default context.
    static const Value empty;
  };

  // The context row (the default context without one) and the `itemSet` rows
  // in position order, grouped in one pass: a key that comes back after
  // another starts a new group.
  Value fetch(Connection& connection) const;

  // Every request is the same request.
  friend bool operator==(const WorkingSetItems&, const WorkingSetItems&) { return true; }
};

}  // namespace pelora
