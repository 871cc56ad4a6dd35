// Shows the working set of a project window as a scrolling grid. It follows
// the grid store's working set, selection, columns, grid mode and canvas
// colour, and turns every new state of the working set into a snapshot
// application: the scroll position is kept by an anchor taken before the
// change, photos moving to another rating group slide there above the rest,
// cells mirror the selection, the layout is rebuilt when its inputs change,
// and the ids laid out within one viewport height of the visible rect are
// published into the shared `visibleItemIds` (at most every 0.2 s while
// scrolling), where the grid's data loading picks them up.
//
// It sends no actions itself: clicks, keys and drags reach the store through
// the collection view, cell buttons through the cell models. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QMarginsF>
#include <QObject>
#include <QPointer>

#include "Clocks/Scheduler.h"
#include "Concurrency/ObservationToken.h"
#include "PhotoGridFeature/MergedSnapshot.h"
#include "PhotoGridFeature/PhotoGridLayout.h"
#include "PhotoGridFeatureViews/Internal/CellModelManager.h"
#include "PhotoGridFeatureViews/Internal/CollectionCellWidget.h"
#include "PhotoGridFeatureViews/Internal/CustomCollectionView.h"
#include "SharedState/SharedReferences.h"

class QWidget;

namespace pelora {

// Where the grid should be scrolled after a change: on an item, at the
// distance from the visible top to the item's top (negative when the item
// starts above it), at the start, or at the end.
struct ScrollAnchor {
  enum class Kind { item, top, bottom };
  Kind kind = Kind::top;
  std::int64_t id = 0;
  double offsetFromViewportTop = 0;

  static ScrollAnchor item(std::int64_t id, double offset) { return {Kind::item, id, offset}; }
  static ScrollAnchor top() { return {Kind::top, 0, 0}; }
  static ScrollAnchor bottom() { return {Kind::bottom, 0, 0}; }
  bool operator==(const ScrollAnchor&) const = default;
};

class CollectionViewController : public QObject {
 public:
  static constexpr std::chrono::milliseconds scrollThrottle{200};
  static constexpr const char* sectionHeaderKind = "section-header";

  // Builds the grid's views and starts following `store`. The controller
  // belongs to its view and ends with it.
  explicit CollectionViewController(PhotoGridStore store);
  ~CollectionViewController() override;

  // The grid's widget, to be placed by whoever hosts the grid (it owns this
  // controller).
  QWidget* view() const { return view_; }
  CustomCollectionView* collectionView() const { return collectionView_; }
  CellModelManager& cellModelManager() { return *cellModelManager_; }
  const std::shared_ptr<ResolvedGridLayout>& resolvedGridLayout() const { return resolvedGridLayout_; }
  const std::optional<PhotoGridLayout::Inputs>& lastLayoutInputs() const { return lastLayoutInputs_; }
  bool hasRevealedPrimary() const { return hasRevealedPrimary_; }
  const MergedSnapshot& mergedSnapshot() const { return merged_; }

  // The values the store delivers, folded into merged snapshots: items whose
  // groups are unchanged are dropped, and a selection whose ids and primary
  // are both unchanged.
  void receiveItems(const WorkingSetItems::Value& items);
  void receiveSelection(const WorkingSetSelectionValue& selection);
  void applyMergedSnapshot(const MergedSnapshot& snapshot);

  // Safe-area insets of the hosting geometry: the content insets at once;
  // the layout takes them at its next rebuild.
  void setContentInsets(const QMarginsF& insets);
  void setEnabled(bool enabled);
  void setReducedMotion(bool reduced);

  void handleLayoutChange();
  void handleFrameChange();
  void updateVisibleItemIds();
  // The cells on screen take the store's current data and selection.
  void refreshShownCells();

  // --- Anchors and reveal
  std::optional<ScrollAnchor> scrollAnchor(const MergedSnapshot& snapshot) const;
  std::optional<ScrollAnchor> itemAnchor(std::int64_t id) const;
  ScrollAnchor viewportAnchor() const;
  void restoreScrollAnchor(const ScrollAnchor& anchor);
  void revealItem(std::int64_t id);
  void revealPrimaryOnce();
  void centerItem(std::int64_t id);

 private:
  void applySnapshot(const MergedSnapshot& snapshot);
  void updateLayoutIfNeeded(bool grouped);
  GridGeometry geometryFor(const CollectionSnapshot& snapshot) const;
  void scrollEvent();
  std::unique_ptr<CollectionCellItem> makeItem(std::int64_t id);
  std::optional<std::int64_t> primaryId() const;
  // The items received last, wherever they are held; none before the first.
  const WorkingSetItems::Value* currentItems() const;
  bool storeItemsAreGrouped() const;

  PhotoGridStore store_;
  std::shared_ptr<ResolvedGridLayout> resolvedGridLayout_;
  std::unique_ptr<CellModelManager> cellModelManager_;
  QPointer<QWidget> view_;
  QPointer<CustomCollectionView> collectionView_;

  std::optional<PhotoGridLayout::Made> layout_;
  std::optional<PhotoGridLayout::Inputs> lastLayoutInputs_;
  bool hasRevealedPrimary_ = false;

  // Items received before the first selection; afterwards `merged_` holds them.
  std::optional<WorkingSetItems::Value> items_;
  bool mergedHoldsItems_ = false;
  std::optional<WorkingSetSelectionValue> selection_;
  MergedSnapshot merged_ = MergedSnapshot::initial;

  std::shared_ptr<Scheduler> mainQueue_;
  std::optional<Clock::Instant> lastScrollUpdate_;
  bool scrollUpdatePending_ = false;
  ScheduledJob scrollJob_;

  std::vector<ObservationToken> tokens_;
  std::vector<SharedSubscription> subscriptions_;
};

}  // namespace pelora
