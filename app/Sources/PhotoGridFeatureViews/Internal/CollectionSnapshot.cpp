#include "PhotoGridFeatureViews/Internal/CollectionSnapshot.h"

namespace pelora {

CollectionSnapshot CollectionSnapshot::make(const WorkingSetItems::Value& items) {
  CollectionSnapshot snapshot;
  snapshot.positions_.reserve(items.allIds.size());
  for (const auto& group : items.groupedIds) {
    snapshot.appendSection(group.key ? CollectionSection::ratingGroup(group.key->rating) : CollectionSection::single(),
                           group.ids);
  }
  return snapshot;
}

void CollectionSnapshot::appendSection(CollectionSection section, std::vector<std::int64_t> ids) {
  const auto number = static_cast<std::int64_t>(sections_.size());
  for (std::size_t i = 0; i < ids.size(); ++i) positions_.emplace(ids[i], GridIndex{number, static_cast<std::int64_t>(i)});
  sections_.push_back(section);
  ids_.push_back(std::move(ids));
}

std::vector<std::int64_t> CollectionSnapshot::sectionCounts() const {
  std::vector<std::int64_t> counts;
  counts.reserve(ids_.size());
  for (const auto& ids : ids_) counts.push_back(static_cast<std::int64_t>(ids.size()));
  return counts;
}

std::optional<GridIndex> CollectionSnapshot::indexOf(std::int64_t id) const {
  auto found = positions_.find(id);
  if (found == positions_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::int64_t> CollectionSnapshot::id(GridIndex index) const {
  if (index.section < 0 || index.section >= sectionCount()) return std::nullopt;
  const auto& ids = ids_[static_cast<std::size_t>(index.section)];
  if (index.item < 0 || index.item >= static_cast<std::int64_t>(ids.size())) return std::nullopt;
  return ids[static_cast<std::size_t>(index.item)];
}

std::optional<CollectionSection> CollectionSnapshot::section(std::int64_t id) const {
  auto index = indexOf(id);
  if (!index) return std::nullopt;
  return sections_[static_cast<std::size_t>(index->section)];
}

}  // namespace pelora
