// The selection values of a project window and how a selection steps through
// an ordered list of photos: a selection with its primary id, the selection
// together with the ids it moves within, and the two answers the window needs
// of its working set (the photo before the primary one, and the photo to make
// primary once some are removed). Pure values: no database, no effects.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ProjectModel/WorkingSet/WorkingSet.h"

namespace pelora {

// Selected ids (unique, in their stored order) and one primary id among
// them. The primary is absent exactly when nothing is selected; every
// operation keeps that.
template <class ID>
class MultiSelection {
 public:
  MultiSelection() = default;
  // The selection of `selectedIds` (a repeated id counts once, at its first
  // place); `primaryId` is primary when it is among them, else the first
  // selected id is.
  MultiSelection(std::optional<ID> primaryId, std::vector<ID> selectedIds) {
    select(std::move(selectedIds));
    if (primaryId && std::find(selectedIds_.begin(), selectedIds_.end(), *primaryId) != selectedIds_.end())
      primaryId_ = primaryId;
  }

  const std::optional<ID>& primaryId() const { return primaryId_; }
  const std::vector<ID>& selectedIds() const { return selectedIds_; }

  // `ids` become the selection; the first of them the primary.
  void select(std::vector<ID> ids) {
    selectedIds_ = unique(std::move(ids));
    primaryId_ = selectedIds_.empty() ? std::nullopt : std::optional<ID>(selectedIds_.front());
  }

  // One step forward within `itemIds` (display order):
  //   nothing selected: the first item alone (nothing when there are none);
  //   one selected: the item after it alone, the first after the last or when
  //     it is not listed; with no items at all it stays as it is;
  //   several selected: they stay, the primary moves to the next selected id
  //     (the first after the last).
  void selectNext(const std::vector<ID>& itemIds) { step(itemIds, true); }
  // The mirror of `selectNext`: the last item when nothing is selected, the
  // item before (the last before the first; the first when not listed).
  void selectPrevious(const std::vector<ID>& itemIds) { step(itemIds, false); }

  bool operator==(const MultiSelection&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(primaryId_);
    hasher.combine(selectedIds_);
  }

 private:
  static std::vector<ID> unique(std::vector<ID> ids) {
    std::unordered_set<ID> seen;
    seen.reserve(ids.size());
    ids.erase(std::remove_if(ids.begin(), ids.end(), [&](const ID& id) { return !seen.insert(id).second; }),
              ids.end());
    return ids;
  }

  void selectOnly(const ID& id) {
    selectedIds_ = {id};
    primaryId_ = id;
  }

  void step(const std::vector<ID>& itemIds, bool forward) {
    if (selectedIds_.empty()) {
      if (itemIds.empty()) {
        *this = MultiSelection();
      } else {
        selectOnly(forward ? itemIds.front() : itemIds.back());
      }
      return;
    }
    if (selectedIds_.size() == 1) {
      // A lone selection with nowhere to go keeps its place rather than
      // vanishing: the list may simply not have loaded yet.
      if (itemIds.empty()) return;
      const auto found = std::find(itemIds.begin(), itemIds.end(), selectedIds_.front());
      std::size_t target = 0;
      if (found != itemIds.end()) {
        const auto i = static_cast<std::size_t>(found - itemIds.begin());
        if (forward) {
          target = i + 1 == itemIds.size() ? 0 : i + 1;
        } else {
          target = i == 0 ? itemIds.size() - 1 : i - 1;
        }
      }
      selectOnly(itemIds[target]);
      return;
    }
    const auto found = std::find(selectedIds_.begin(), selectedIds_.end(), *primaryId_);
    std::size_t target = 0;
    if (found != selectedIds_.end()) {
      const auto j = static_cast<std::size_t>(found - selectedIds_.begin());
      if (forward) {
        target = j + 1 == selectedIds_.size() ? 0 : j + 1;
      } else {
        target = j == 0 ? selectedIds_.size() - 1 : j - 1;
      }
    }
    primaryId_ = selectedIds_[target];
  }

  std::optional<ID> primaryId_;
  std::vector<ID> selectedIds_;
};

// A selection of photos and the ids (display order) it steps within: which
// photo would be primary after one step, without taking it.
struct ItemSelectionWindow {
  MultiSelection<std::int64_t> selection;
  std::vector<std::int64_t> itemIds;

  // The primary after `selectNext` on a copy, when there is one and it is not
  // the current primary.
  std::optional<std::int64_t> nextPrimaryId() const;
  std::optional<std::int64_t> previousPrimaryId() const;

  bool operator==(const ItemSelectionWindow&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(selection);
    hasher.combine(itemIds);
  }
};

// The photo just before the primary one in `allIds`; none without a primary,
// when it is not in the working set, or when it is first (no wrap-around).
std::optional<std::int64_t> previousId(const WorkingSet::Value& workingSet);

// The photo to make primary once `removed` are gone: from the primary
// photo's place in `allIds` (or, without a primary there, the place of the
// first removed photo of `allIds`) forward, the first photo that stays; else
// backward from just before that place; else none. None also when neither a
// primary nor a removed photo is in `allIds`. Nothing removed keeps the
// primary.
std::optional<std::int64_t> primaryIdAfterRemoving(const WorkingSet::Value& workingSet,
                                                   const std::set<std::int64_t>& removed);

}  // namespace pelora
