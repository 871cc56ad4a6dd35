/*
 * Picks the group for the select command from the observed rows, in one read.
 */
#include "SidebarFeature/SidebarCommandTargets.h"

#include <algorithm>

namespace pelora {

std::optional<std::int64_t> targetGroupId(const GroupsFeature::State& groups) {
  return groups.rows.read([](const std::vector<GroupsFeature::Row>& rows) -> std::optional<std::int64_t> {
    auto target = std::find_if(rows.begin(), rows.end(), [](const GroupsFeature::Row& row) { return row.isTarget; });
    // The first row marked as target wins; without a mark, the front row stands in.
    if (target != rows.end()) return target->id;
    if (!rows.empty()) return rows.front().id;
    return std::nullopt;
  });
}

}  // namespace pelora
