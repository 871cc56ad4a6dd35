/*
 * Hands out one shared model per id and trims the table by age. Each ensureModels call advances a
 * generation counter, stamps the ids of the current band with it and then trims, so the stamps
 * order the entries by when they were last near the viewport.
 */
#include "PhotoGridFeatureViews/Internal/CellModelManager.h"

#include <algorithm>
#include <vector>

namespace pelora {

CellModelManager::CellModelManager(PhotoGridStore store, std::shared_ptr<ResolvedGridLayout> resolvedGridLayout,
                                   std::size_t capacity)
    : store_(std::move(store)), resolvedGridLayout_(std::move(resolvedGridLayout)), capacity_(capacity) {}

std::shared_ptr<CollectionCellModel> CellModelManager::model(std::int64_t id) {
  auto found = models_.find(id);
  if (found != models_.end()) return found->second.model;
  auto model = CollectionCellModel::make(store_, id, resolvedGridLayout_);
  // Stamped with the current generation, so a model made between band updates counts as recent.
  // Nothing is trimmed here; the table may exceed its capacity until the next ensureModels.
  models_.emplace(id, Entry{model, generation_});
  return model;
}

void CellModelManager::ensureModels(const std::set<std::int64_t>& ids) {
  ++generation_;
  for (const std::int64_t id : ids) {
    auto [entry, inserted] = models_.try_emplace(id);
    if (inserted) entry->second.model = CollectionCellModel::make(store_, id, resolvedGridLayout_);
    entry->second.lastNear = generation_;
  }
  trim(ids);
}

void CellModelManager::removeModels(const std::set<std::int64_t>& ids) {
  for (const std::int64_t id : ids) models_.erase(id);
}

void CellModelManager::removeModelsWhere(const std::function<bool(std::int64_t)>& isGone) {
  std::erase_if(models_, [&](const auto& entry) { return isGone(entry.first); });
}

void CellModelManager::trim(const std::set<std::int64_t>& spared) {
  if (models_.size() <= capacity_) return;
  std::vector<std::pair<std::uint64_t, std::int64_t>> candidates;
  candidates.reserve(models_.size());
  for (const auto& [id, entry] : models_) {
    if (spared.contains(id) || (isOnScreen && isOnScreen(id))) continue;
    candidates.emplace_back(entry.lastNear, id);
  }
  const std::size_t excess = models_.size() - capacity_;
  const std::size_t dropped = std::min(excess, candidates.size());
  // Moves the oldest stamps to the front without a full sort. With capacity 2000, 2300 models and
  // 250 candidates, 250 go and 2050 stay: spared ids outrank the limit.
  std::nth_element(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(dropped), candidates.end());
  for (std::size_t i = 0; i < dropped; ++i) models_.erase(candidates[i].second);
}

}  // namespace pelora
