/*
 * Answers which photo a step or a removal would make primary, without altering its input. The
 * stepping rules live in `MultiSelection`; the window functions run them on a copy and compare the
 * primaries.
 */
#include "ProjectFeature/PhotoSelection.h"

namespace pelora {

namespace {
std::optional<std::int64_t> changedPrimary(const MultiSelection<std::int64_t>& before,
                                           const MultiSelection<std::int64_t>& after) {
  // Stepping in a list of one lands on the same id, which counts as no change.
  if (!after.primaryId() || after.primaryId() == before.primaryId()) return std::nullopt;
  return after.primaryId();
}
}  // namespace

std::optional<std::int64_t> ItemSelectionWindow::nextPrimaryId() const {
  auto moved = selection;
  moved.selectNext(itemIds);
  return changedPrimary(selection, moved);
}

std::optional<std::int64_t> ItemSelectionWindow::previousPrimaryId() const {
  auto moved = selection;
  moved.selectPrevious(itemIds);
  return changedPrimary(selection, moved);
}

std::optional<std::int64_t> previousId(const WorkingSet::Value& workingSet) {
  if (!workingSet.primaryId) return std::nullopt;
  const auto& all = workingSet.allIds;
  const auto found = std::find(all.begin(), all.end(), *workingSet.primaryId);
  // The test for `begin` must precede `std::prev`, which may not step before the first element.
  if (found == all.end() || found == all.begin()) return std::nullopt;
  return *std::prev(found);
}

std::optional<std::int64_t> primaryIdAfterRemoving(const WorkingSet::Value& workingSet,
                                                   const std::set<std::int64_t>& removed) {
  const auto& all = workingSet.allIds;
  auto start = all.end();
  if (workingSet.primaryId) start = std::find(all.begin(), all.end(), *workingSet.primaryId);
  // No usable primary, so the first removed photo in display order marks the place.
  if (start == all.end())
    start = std::find_if(all.begin(), all.end(), [&](std::int64_t id) { return removed.contains(id); });
  if (start == all.end()) return std::nullopt;
  const auto stays = [&](std::int64_t id) { return !removed.contains(id); };
  // With ids 1, 2, 3, 4, primary 3 and {3, 4} removed, the forward search finds nothing; the
  // reverse iterator made from 3 starts at 2, which is returned.
  if (const auto forward = std::find_if(start, all.end(), stays); forward != all.end()) return *forward;
  if (const auto backward = std::find_if(std::make_reverse_iterator(start), all.rend(), stays);
      backward != all.rend())
    return *backward;
  return std::nullopt;
}

}  // namespace pelora
