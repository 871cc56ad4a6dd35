/*
 * Builds each snapshot by comparing new values with the snapshot before it. The constructor
 * compares items, selection and primary; `selectionChange` carries the items over and compares
 * only the last two.
 */
#include "PhotoGridFeature/MergedSnapshot.h"

#include <utility>

namespace pelora {

const MergedSnapshot MergedSnapshot::initial{};

// An empty list and a single group without a key both count as ungrouped; two groups count as
// grouped even if neither has a key.
bool MergedSnapshot::isGrouped(const std::vector<WorkingSetItems::Group>& groups) {
  return groups.size() > 1 || (groups.size() == 1 && groups.front().key.has_value());
}

MergedSnapshot::MergedSnapshot(const MergedSnapshot& previous, WorkingSetItems::Value newItems,
                               WorkingSetIds newSelectedIds, std::optional<std::int64_t> newPrimaryId)
    : items(std::move(newItems)), selectedIds(std::move(newSelectedIds)), primaryId(newPrimaryId) {
  // `allIds` follows from the groups, so the groups alone decide.
  itemsChanged = previous.items.groupedIds != items.groupedIds;
  selectionChanged = previous.selectedIds != selectedIds;
  primaryChanged = previous.primaryId != primaryId;
  const WorkingSetContext& before = previous.items.context;
  const WorkingSetContext& after = items.context;
  const bool sameList = before.sidebarItemId == after.sidebarItemId && before.sortOrder == after.sortOrder &&
                        before.sortInvert == after.sortInvert;
  contentChange = sameList ? ContentChange::incremental : ContentChange::reset;
  // Going from two groups to three sets `itemsChanged` but not this flag.
  groupingChanged = isGrouped(previous.items.groupedIds) != isGrouped(items.groupedIds);
}

MergedSnapshot MergedSnapshot::selectionChange(MergedSnapshot previous, WorkingSetIds newSelectedIds,
                                               std::optional<std::int64_t> newPrimaryId) {
  // Starts from the defaults, so `itemsChanged` and `groupingChanged` stay false. Moving the items
  // out leaves the old selection and primary intact for the comparisons below.
  MergedSnapshot next;
  next.items = std::move(previous.items);
  next.selectedIds = std::move(newSelectedIds);
  next.primaryId = newPrimaryId;
  next.selectionChanged = previous.selectedIds != next.selectedIds;
  next.primaryChanged = previous.primaryId != next.primaryId;
  // The same list as before.
  next.contentChange = ContentChange::incremental;
  return next;
}

}  // namespace pelora
