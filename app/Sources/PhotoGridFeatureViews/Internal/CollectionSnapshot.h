// What the grid shows, as sections of photo ids: one section per group of
// the working set, in the working set's order. Positions are looked up in a
// table rebuilt with every snapshot, so finding a photo's cell costs O(1)
// however many photos the grid holds. No Qt here.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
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
  friend bool operator==(const CollectionSection&, const CollectionSection&) = default;
};

class CollectionSnapshot {
 public:
  CollectionSnapshot() = default;
  // One section per group: `single` for a group without a key, else the
  // rating group of its key; the groups' order as given.
  static CollectionSnapshot make(const WorkingSetItems::Value& items);

  void appendSection(CollectionSection section, std::vector<std::int64_t> ids);

  const std::vector<CollectionSection>& sections() const { return sections_; }
  const std::vector<std::int64_t>& ids(std::int64_t section) const { return ids_.at(static_cast<std::size_t>(section)); }
  std::int64_t sectionCount() const { return static_cast<std::int64_t>(sections_.size()); }
  std::int64_t itemCount() const { return static_cast<std::int64_t>(positions_.size()); }
  std::vector<std::int64_t> sectionCounts() const;

  std::optional<GridIndex> indexOf(std::int64_t id) const;
  std::optional<std::int64_t> id(GridIndex index) const;
  bool contains(std::int64_t id) const { return positions_.contains(id); }
  std::optional<CollectionSection> section(std::int64_t id) const;

  // Same sections in the same order, each with the same ids in the same order.
  friend bool operator==(const CollectionSnapshot& a, const CollectionSnapshot& b) {
    return a.sections_ == b.sections_ && a.ids_ == b.ids_;
  }

 private:
  std::vector<CollectionSection> sections_;
  std::vector<std::vector<std::int64_t>> ids_;
  std::unordered_map<std::int64_t, GridIndex> positions_;
};

}  // namespace pelora
