// The cell models of one grid: one `CollectionCellModel` per photo id, made
// when the id first comes near the viewport or is first shown. A photo's
// model outlives the cells that show it, so a cell scrolled away and back
// finds its last values. The table is bounded: past `capacity` models, those
// whose ids left the band around the viewport longest ago are dropped first,
// never one whose cell is on screen (a grid of 100,000 photos would
// otherwise end up holding every photo's record after one scroll through).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>

#include "PhotoGridFeatureViews/Internal/CollectionCellModel.h"

namespace pelora {

class CellModelManager {
 public:
  static constexpr std::size_t defaultCapacity = 2000;

  CellModelManager(PhotoGridStore store, std::shared_ptr<ResolvedGridLayout> resolvedGridLayout,
                   std::size_t capacity = defaultCapacity);

  // The id's model, made and kept on first use.
  std::shared_ptr<CollectionCellModel> model(std::int64_t id);
  // Makes a model for every id without one and marks all of them as near
  // the viewport now; then trims the table to its capacity, sparing `ids`
  // and the ids `isOnScreen` names.
  void ensureModels(const std::set<std::int64_t>& ids);
  // Drops the models of the ids (ids without one are ignored).
  void removeModels(const std::set<std::int64_t>& ids);
  // Drops the models whose ids `isGone` names. It visits the models, at most
  // about `capacity`, however many photos the grid shows.
  void removeModelsWhere(const std::function<bool(std::int64_t)>& isGone);

  // Whether a cell of the id is on screen; such models are never dropped.
  std::function<bool(std::int64_t)> isOnScreen;

  bool hasModel(std::int64_t id) const { return models_.contains(id); }
  std::size_t count() const { return models_.size(); }
  std::size_t capacity() const { return capacity_; }
  const std::shared_ptr<ResolvedGridLayout>& resolvedGridLayout() const { return resolvedGridLayout_; }

 private:
  struct Entry {
    std::shared_ptr<CollectionCellModel> model;
    std::uint64_t lastNear = 0;  // the band update that last held the id
  };
  void trim(const std::set<std::int64_t>& spared);

  PhotoGridStore store_;
  std::shared_ptr<ResolvedGridLayout> resolvedGridLayout_;
  std::size_t capacity_;
  std::uint64_t generation_ = 0;
  std::unordered_map<std::int64_t, Entry> models_;
};

}  // namespace pelora
