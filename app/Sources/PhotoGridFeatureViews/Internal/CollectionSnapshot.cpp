#include "PhotoGridFeatureViews/Internal/CollectionSnapshot.h"

#include <algorithm>

namespace pelora {

namespace {

// Fibonacci hashing: ids are mostly consecutive integers, which this spreads
// over the table's places.
std::size_t hashOf(std::int64_t id) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> 32);
}

}  // namespace

CollectionSnapshot CollectionSnapshot::make(const WorkingSetItems::Value& items) {
  CollectionSnapshot snapshot;
  snapshot.reserve(items.allIds.size());
  snapshot.sections_.reserve(items.groupedIds.size());
  snapshot.ids_.reserve(items.groupedIds.size());
  snapshot.starts_.reserve(items.groupedIds.size());
  for (const auto& group : items.groupedIds) {
    snapshot.appendSection(group.key ? CollectionSection::ratingGroup(group.key->rating) : CollectionSection::single(),
                           group.ids);
  }
  return snapshot;
}

void CollectionSnapshot::appendSection(CollectionSection section, std::vector<std::int64_t> ids) {
  reserve(static_cast<std::size_t>(count_) + ids.size());
  sections_.push_back(section);
  starts_.push_back(total_);
  ids_.push_back(std::move(ids));
  for (const std::int64_t id : ids_.back()) {
    const std::uint32_t position = total_++;
    std::uint32_t& slot = slots_[placeFor(id)];
    if (slot != 0) continue;  // an id repeated keeps its first place
    slot = position + 1;
    ++count_;
  }
}

std::int64_t CollectionSnapshot::idAt(std::uint32_t position) const {
  const GridIndex index = indexAt(position);
  return ids_[static_cast<std::size_t>(index.section)][static_cast<std::size_t>(index.item)];
}

GridIndex CollectionSnapshot::indexAt(std::uint32_t position) const {
  // The last section starting at or before `position` (sections are few).
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
  const auto section = static_cast<std::size_t>(after - starts_.begin()) - 1;
  return GridIndex{static_cast<std::int64_t>(section), static_cast<std::int64_t>(position - starts_[section])};
}

std::size_t CollectionSnapshot::placeFor(std::int64_t id) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t place = hashOf(id) & mask;; place = (place + 1) & mask) {
    const std::uint32_t slot = slots_[place];
    if (slot == 0 || idAt(slot - 1) == id) return place;
  }
}

void CollectionSnapshot::reserve(std::size_t count) {
  std::size_t size = 16;
  while (size * 2 < count * 3) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<std::uint32_t> old(size, 0);
  old.swap(slots_);
  for (const std::uint32_t slot : old)
    if (slot != 0) slots_[placeFor(idAt(slot - 1))] = slot;
}

std::vector<std::int64_t> CollectionSnapshot::sectionCounts() const {
  std::vector<std::int64_t> counts;
  counts.reserve(ids_.size());
  for (const auto& ids : ids_) counts.push_back(static_cast<std::int64_t>(ids.size()));
  return counts;
}

std::optional<GridIndex> CollectionSnapshot::indexOf(std::int64_t id) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint32_t slot = slots_[placeFor(id)];
  if (slot == 0) return std::nullopt;
  return indexAt(slot - 1);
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
