/*
 * Numbers the photos of all sections in one running sequence and looks them up both ways, from id
 * to section and item and back. The table, dense or hashed, stores a photo's position plus one, so
 * zero can mean absent, and `indexAt` turns a position into a section through the sections' start
 * positions. `make` picks the kind of table once from the spread of the ids. A later
 * `appendSection` can turn a dense table into a hashed one, but nothing turns it back.
 */
#include "PhotoGridFeatureViews/Internal/CollectionSnapshot.h"

#include <algorithm>

namespace pelora {

namespace {

// Fibonacci hashing: ids are mostly consecutive integers, which this spreads
// over the table's places.
std::size_t hashOf(std::int64_t id) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> 32);
}

// A range of ids is indexed directly when it is at most this many times the
// number of ids (plus a little, for small grids).
constexpr std::uint64_t denseSpread = 4;
constexpr std::uint64_t denseSlack = 1024;

}  // namespace

CollectionSnapshot CollectionSnapshot::make(const WorkingSetItems::Value& items) {
  CollectionSnapshot snapshot;
  if (!items.allIds.empty()) {
    const auto [low, high] = std::minmax_element(items.allIds.begin(), items.allIds.end());
    // Subtracted as unsigned, since the distance between two signed ids can exceed the signed
    // range.
    const std::uint64_t span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
    // With 100 ids the limit is 4 * 100 + 1024 = 1424: ids 1 to 1424 (span 1423) are indexed
    // directly, ids 1 to 1425 are hashed.
    if (span < denseSpread * items.allIds.size() + denseSlack) {
      snapshot.isDense_ = true;
      snapshot.denseBase_ = *low;
      snapshot.dense_.assign(span + 1, 0);
    }
  }
  if (!snapshot.isDense_) snapshot.reserve(items.allIds.size());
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
  if (isDense_) {
    const auto outside = [&](std::int64_t id) {
      return id < denseBase_ || static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(denseBase_) >= dense_.size();
    };
    // One id outside the range converts the whole table before any new id is stored, so a lookup
    // has only one table to consult.
    if (std::any_of(ids.begin(), ids.end(), outside)) leaveDenseRange();
  }
  sections_.push_back(section);
  // Sections of 3, 0 and 2 ids start at 0, 3 and 3.
  starts_.push_back(total_);
  ids_.push_back(std::move(ids));
  if (isDense_) {
    for (const std::int64_t id : ids_.back()) {
      // A repeated id uses up a position too; otherwise the later ids of the section would map to
      // the wrong item.
      const std::uint32_t position = total_++;
      std::uint32_t& place = dense_[static_cast<std::size_t>(id - denseBase_)];
      if (place != 0) continue;  // an id repeated keeps its first place
      place = position + 1;
      ++count_;
    }
    return;
  }
  // Must come before `slot` is bound, since growing replaces `slots_`. The count may be too high
  // when ids repeat, which only leaves more room.
  reserve(static_cast<std::size_t>(count_) + ids_.back().size());
  for (const std::int64_t id : ids_.back()) {
    const std::uint32_t position = total_++;
    Slot& slot = slots_[placeFor(id)];
    if (slot.position != 0) continue;  // an id repeated keeps its first place
    slot = Slot{id, position + 1};
    ++count_;
  }
}

GridIndex CollectionSnapshot::indexAt(std::uint32_t position) const {
  // The last section starting at or before `position` (sections are few).
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
  // With starts 0, 3 and 3, position 3 yields section 2, item 0: the empty section 1 is passed
  // over.
  const auto section = static_cast<std::size_t>(after - starts_.begin()) - 1;
  return GridIndex{static_cast<std::int64_t>(section), static_cast<std::int64_t>(position - starts_[section])};
}

std::size_t CollectionSnapshot::placeFor(std::int64_t id) const {
  // Needs a table that is not empty. The mask replaces a modulo because the size is a power of
  // two, and the search ends because `reserve` keeps places free.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t place = hashOf(id) & mask;; place = (place + 1) & mask) {
    const Slot& slot = slots_[place];
    if (slot.position == 0 || slot.id == id) return place;
  }
}

void CollectionSnapshot::reserve(std::size_t count) {
  // 10 ids fit in 16 places (32 >= 30), while 11 need 32 (32 < 33).
  std::size_t size = 16;
  while (size * 2 < count * 3) size *= 2;
  if (size <= slots_.size()) return;
  // After the swap `slots_` is the larger, empty table; every id is placed again because its place
  // depends on the mask.
  std::vector<Slot> old(size);
  old.swap(slots_);
  for (const Slot& slot : old)
    if (slot.position != 0) slots_[placeFor(slot.id)] = slot;
}

void CollectionSnapshot::leaveDenseRange() {
  isDense_ = false;
  std::vector<std::uint32_t> dense;
  dense.swap(dense_);
  reserve(static_cast<std::size_t>(count_));
  for (std::size_t offset = 0; offset < dense.size(); ++offset) {
    if (dense[offset] == 0) continue;
    const std::int64_t id = denseBase_ + static_cast<std::int64_t>(offset);
    // The dense value is already position + 1, so it is copied unchanged.
    slots_[placeFor(id)] = Slot{id, dense[offset]};
  }
}

std::vector<std::int64_t> CollectionSnapshot::sectionCounts() const {
  std::vector<std::int64_t> counts;
  counts.reserve(ids_.size());
  for (const auto& ids : ids_) counts.push_back(static_cast<std::int64_t>(ids.size()));
  return counts;
}

std::optional<GridIndex> CollectionSnapshot::indexOf(std::int64_t id) const {
  if (isDense_) {
    if (id < denseBase_) return std::nullopt;
    const std::uint64_t offset = static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(denseBase_);
    if (offset >= dense_.size() || dense_[offset] == 0) return std::nullopt;
    return indexAt(dense_[offset] - 1);
  }
  // A snapshot nothing was appended to has no places, and `placeFor` cannot search an empty table.
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[placeFor(id)];
  if (slot.position == 0) return std::nullopt;
  return indexAt(slot.position - 1);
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
