// What the grid shows, as sections of photo ids: one section per group of
// the working set, in the working set's order. Positions are looked up in a
// table rebuilt with every snapshot, so finding a photo's cell costs O(1)
// however many photos the grid holds. Photo ids are database row ids, mostly
// a dense range: then the table is an array indexed by id (400 kB for
// 100,000 photos, filled without probing). Otherwise it is one flat array
// with open addressing whose places keep the id beside its position. Either
// is allocated once, not a node per photo. No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "PhotoGridFeature/PhotoGridLayout.h"
#include "PhotoGridFeature/WorkingSetItems.h"
#include "ProjectModel/Browsing/Ratings.h"

namespace pelora {

// A section of the grid: one rating group, a numbered section (never made
// from a working set) or the one group of photos without a key.
struct CollectionSection {
  enum class Kind { ratingGroup, cellSection, single };
  Kind kind = Kind::single;
  XMPRating rating = XMPRating::zero;  // ratingGroup only
  std::int64_t number = 0;             // cellSection only

  static CollectionSection ratingGroup(XMPRating rating) { return {Kind::ratingGroup, rating, 0}; }
  static CollectionSection single() { return {}; }
  bool operator==(const CollectionSection&) const = default;
};

class CollectionSnapshot {
 public:
  CollectionSnapshot() = default;
  // One section per group: `single` for a group without a key, else the
  // rating group of its key; the groups' order as given.
  static CollectionSnapshot make(const WorkingSetItems::Value& items);

  // Ids already in the snapshot keep their first place.
  void appendSection(CollectionSection section, std::vector<std::int64_t> ids);

  const std::vector<CollectionSection>& sections() const { return sections_; }
  const std::vector<std::int64_t>& ids(std::int64_t section) const { return ids_.at(static_cast<std::size_t>(section)); }
  std::int64_t sectionCount() const { return static_cast<std::int64_t>(sections_.size()); }
  std::int64_t itemCount() const { return count_; }
  std::vector<std::int64_t> sectionCounts() const;

  std::optional<GridIndex> indexOf(std::int64_t id) const;
  std::optional<std::int64_t> id(GridIndex index) const;
  bool contains(std::int64_t id) const { return indexOf(id).has_value(); }
  std::optional<CollectionSection> section(std::int64_t id) const;

  // Same sections in the same order, each with the same ids in the same order.
  friend bool operator==(const CollectionSnapshot& a, const CollectionSnapshot& b) {
    return a.sections_ == b.sections_ && a.ids_ == b.ids_;
  }

 private:
  GridIndex indexAt(std::uint32_t position) const;
  // The table place holding `id`'s position, or the free place where it would go.
  std::size_t placeFor(std::int64_t id) const;
  // Makes room for `count` ids in all, at most two thirds of the places taken.
  void reserve(std::size_t count);
  // Turns the dense table into the hashed one.
  void leaveDenseRange();

  std::vector<CollectionSection> sections_;
  std::vector<std::vector<std::int64_t>> ids_;
  // The position of each section's first id.
  std::vector<std::uint32_t> starts_;
  std::uint32_t total_ = 0;  // ids appended, repeated ones included
  // Open addressing: a place is free (`position` 0) or holds an id and its
  // position + 1. The table's size is a power of two, or 0.
  struct Slot {
    std::int64_t id = 0;
    std::uint32_t position = 0;
  };
  std::vector<Slot> slots_;
  // The dense table, used instead of `slots_` while every id lies in
  // [denseBase_, denseBase_ + dense_.size()): position + 1 per id, or 0.
  bool isDense_ = false;
  std::int64_t denseBase_ = 0;
  std::vector<std::uint32_t> dense_;
  std::int64_t count_ = 0;
};

}  // namespace pelora
