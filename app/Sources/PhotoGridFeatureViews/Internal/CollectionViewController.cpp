/*
 * Folds the store's items and selection into one merged snapshot and applies it to the collection
 * view. `receiveItems` and `receiveSelection` each keep what arrived until both are there; from
 * then on every change goes through `applyMergedSnapshot`, which either replaces the content or
 * only refreshes cells. Replacing content follows a fixed order: read anchor and old frames,
 * rebuild the layout, set content and scroll position together, then animate and publish the
 * visible ids. Column, mode and size changes take a shorter path through `updateLayoutIfNeeded`,
 * which does nothing while its inputs stay the same.
 */
#include "PhotoGridFeatureViews/Internal/CollectionViewController.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <QVBoxLayout>
#include <QWidget>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& collectionLog() {
  static const Logger logger("CollectionFeature");
  return logger;
}

}  // namespace

CollectionViewController::CollectionViewController(PhotoGridStore store)
    : store_(std::move(store)),
      resolvedGridLayout_(std::make_shared<ResolvedGridLayout>()),
      mainQueue_(dependency<MainQueueKey>()) {
  collectionLog().debug("viewDidLoad");
  // The views: a plain container holding the scrolling collection view.
  auto* container = new QWidget;
  container->setObjectName("PhotoGridContainer");
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  collectionView_ = new CustomCollectionView(store_, container);
  layout->addWidget(collectionView_);
  view_ = container;
  // Makes the controller a child of the container, so deleting the container deletes it too.
  setParent(container);

  cellModelManager_ = std::make_unique<CellModelManager>(store_, resolvedGridLayout_);
  // Captures a copy of the QPointer, not `this`, so the check turns false once the view is
  // destroyed.
  cellModelManager_->isOnScreen = [view = collectionView_](std::int64_t id) { return view && view->isOnScreen(id); };
  collectionView_->itemProvider = [this](std::int64_t id) { return makeItem(id); };
  collectionView_->scrolled = [this] { scrollEvent(); };
  collectionView_->resized = [this] { handleFrameChange(); };

  // The first snapshot, unanimated, from the items the state holds now.
  const PhotoGridFeature::State& state = store_.state();
  // Because the view already holds these items, the first merged snapshot normally compares equal
  // in `applySnapshot` and returns early, without animation. The primary is then centred from
  // `handleFrameChange`, once the viewport has a width.
  collectionView_->setContent(
      state.workingSetItems.read([](const WorkingSetItems::Value& items) { return CollectionSnapshot::make(items); }),
      GridGeometry());

  tokens_.push_back(store_.observe([](const PhotoGridFeature::State& s) { return s.canvasColor.get(); },
                                   [this](CanvasColor canvasColor) {
                                     resolvedGridLayout_->canvasColor.set(canvasColor);
                                     collectionView_->viewport()->update();
                                   }));
  tokens_.push_back(store_.observe(
      [](const PhotoGridFeature::State& s) { return std::pair(s.gridColumns.get().count(), s.gridMode.get()); },
      [this](const auto&) { handleLayoutChange(); }));
  subscriptions_.push_back(state.workingSetItems.observe([this](const WorkingSetItems::Value& v) { receiveItems(v); }));
  subscriptions_.push_back(
      state.workingSetSelection.observe([this](const WorkingSetSelectionValue& v) { receiveSelection(v); }));
  subscriptions_.push_back(state.itemsData.observe([this](const auto&) { refreshShownCells(); }));
  // Hands over the current values directly. With no selection yet, `receiveItems` only stores the
  // items, and `receiveSelection` then builds the first merged snapshot. Should a subscription
  // have delivered the same values already, the equality checks in both drop the repeat.
  state.workingSetItems.read([this](const WorkingSetItems::Value& items) { receiveItems(items); });
  receiveSelection(state.workingSetSelection.get());
}

CollectionViewController::~CollectionViewController() {
  scrollJob_.cancel();
  tokens_.clear();
  subscriptions_.clear();
  // The view is a sibling under the container and may be destroyed first, which the QPointer shows
  // as null. If it outlives the controller, its callbacks must go, since they capture `this`.
  if (collectionView_) {
    collectionView_->itemProvider = nullptr;
    collectionView_->scrolled = nullptr;
    collectionView_->resized = nullptr;
  }
  if (cellModelManager_) cellModelManager_->isOnScreen = nullptr;
}

std::unique_ptr<CollectionCellItem> CollectionViewController::makeItem(std::int64_t id) {
  return std::make_unique<CollectionCellItem>(cellModelManager_->model(id));
}

std::optional<std::int64_t> CollectionViewController::primaryId() const {
  // Once a selection has been received it decides, even when it has no primary; the store is asked
  // only before that.
  if (selection_) return selection_->primaryId;
  return store_.state().workingSetSelection.read([](const auto& s) { return s.primaryId; });
}

// --- Folding the store's values

// The items are held once: in the merged snapshot once there is one, before
// that in `items_`. At 100,000 photos every copy of them costs milliseconds
// on the main thread, between a change of the working set and its frame.
const WorkingSetItems::Value* CollectionViewController::currentItems() const {
  // The result points into a member, so it must not be kept across the next `receiveItems` or
  // `receiveSelection`.
  if (mergedHoldsItems_) return &merged_.items;
  return items_ ? &*items_ : nullptr;
}

void CollectionViewController::receiveItems(const WorkingSetItems::Value& items) {
  // Only the groups are compared, so a value that differs elsewhere but has the same groups is
  // dropped.
  if (const auto* current = currentItems(); current && current->groupedIds == items.groupedIds) return;
  // Without a selection nothing can be merged yet; a later value simply replaces this one until
  // `receiveSelection` picks it up.
  if (!selection_) {
    items_ = items;
    return;
  }
  merged_ = MergedSnapshot(merged_, items, selection_->selectedIds, selection_->primaryId);
  mergedHoldsItems_ = true;
  items_.reset();
  applyMergedSnapshot(merged_);
}

void CollectionViewController::receiveSelection(const WorkingSetSelectionValue& selection) {
  // A primary moving inside an unchanged selection is a change too: it has
  // to be revealed.
  if (selection_ && selection_->selectedIds == selection.selectedIds && selection_->primaryId == selection.primaryId)
    return;
  selection_ = selection;
  // Three cases: items already merged, where `merged_` is handed over and assigned back instead of
  // being copied; items still waiting, which are moved into the first merge; and no items at all,
  // where the selection is kept for `receiveItems` to use.
  if (mergedHoldsItems_) {
    merged_ = MergedSnapshot::selectionChange(std::move(merged_), selection_->selectedIds, selection_->primaryId);
  } else if (items_) {
    merged_ = MergedSnapshot(merged_, std::move(*items_), selection_->selectedIds, selection_->primaryId);
    mergedHoldsItems_ = true;
    // An optional still counts as filled after its value is moved out, so it has to be emptied
    // explicitly.
    items_.reset();
  } else {
    return;
  }
  applyMergedSnapshot(merged_);
}

bool CollectionViewController::storeItemsAreGrouped() const {
  return store_.state().workingSetItems.read(
      [](const WorkingSetItems::Value& items) { return MergedSnapshot::isGrouped(items.groupedIds); });
}

void CollectionViewController::applyMergedSnapshot(const MergedSnapshot& snapshot) {
  if (snapshot.itemsChanged) {
    collectionLog().debug("Handling items change contentChange=%s",
                          snapshot.contentChange == MergedSnapshot::ContentChange::incremental ? "incremental" : "reset");
    // Has to be asked before `applySnapshot`, which replaces the snapshot the view holds;
    // afterwards the primary would already be found.
    const bool primaryWasAbsent =
        snapshot.primaryId && !collectionView_->snapshot().contains(*snapshot.primaryId);
    applySnapshot(snapshot);
    // A primary entering the grid is scrolled into view.
    if (primaryWasAbsent) revealItem(*snapshot.primaryId);
  } else if (snapshot.selectionChanged || snapshot.primaryChanged) {
    collectionLog().debug("Handling selection-only change");
    refreshShownCells();
    // A changed set of selected ids alone does not scroll; only a changed primary does.
    if (snapshot.primaryChanged && snapshot.primaryId) revealItem(*snapshot.primaryId);
  }
}

GridGeometry CollectionViewController::geometryFor(const CollectionSnapshot& snapshot) const {
  // There is no layout until the viewport first has a width, so content can be set before it can
  // be laid out.
  if (!layout_) return GridGeometry();
  return layout_->geometry(snapshot.sectionCounts());
}

void CollectionViewController::applySnapshot(const MergedSnapshot& merged) {
  CustomCollectionView& view = *collectionView_;
  // Taken before the layout is updated, because a new layout moves the frames the anchor is
  // measured from.
  const std::optional<ScrollAnchor> anchor = scrollAnchor(merged);
  updateLayoutIfNeeded(MergedSnapshot::isGrouped(merged.items.groupedIds));

  CollectionSnapshot next = CollectionSnapshot::make(merged.items);
  const CollectionSnapshot& current = view.snapshot();
  // The ids are the same, but the layout may just have been rebuilt, so the scroll position still
  // needs restoring.
  if (next == current) {
    if (anchor) restoreScrollAnchor(*anchor);
    return;
  }

  // This, the section comparison and the old frames all describe what is shown now, so they must
  // be read before `setContent`.
  const std::vector<std::int64_t> onScreen = view.visibleItemIdsOnScreen();
  const bool incremental = merged.contentChange == MergedSnapshot::ContentChange::incremental;
  std::set<std::int64_t> moved;
  if (incremental) {
    for (const std::int64_t id : onScreen) {
      // Counts only photos present before and after in different sections; one that enters or
      // leaves the grid is not a move.
      auto before = current.section(id);
      auto after = next.section(id);
      if (before && after && *before != *after) moved.insert(id);
    }
  }

  bool animated = incremental;
  // A reset is animated only if the grouping stayed, the primary is missing from the new content
  // or not set, and at least one photo on screen remains. With 20 photos on screen, one survivor
  // is enough.
  if (!incremental) {
    if (merged.groupingChanged) animated = false;
    else if (merged.primaryId && next.contains(*merged.primaryId)) animated = false;
    else animated = std::any_of(onScreen.begin(), onScreen.end(), [&](std::int64_t id) { return next.contains(id); });
  }

  // Where the cells that will slide are now, on screen. With photos
  // changing section only those slide; otherwise an animated application
  // slides every cell on screen that stays.
  std::map<std::int64_t, Rect> oldFrames;
  if (!moved.empty()) {
    for (const std::int64_t id : moved)
      if (auto r = view.frame(id)) oldFrames.emplace(id, *r);
  } else if (animated) {
    for (const std::int64_t id : onScreen)
      if (next.contains(id))
        if (auto r = view.frame(id)) oldFrames.emplace(id, *r);
  }
  const double oldTop = view.visibleTop();

  // The photos that left the grid lose their models. Only photos with a
  // model matter, and those are a few thousand at most, where the snapshot
  // may hold 100,000.
  cellModelManager_->removeModelsWhere([&](std::int64_t id) { return !next.contains(id); });

  // Computed while `next` is still intact: it is moved into the view below, and so is the
  // geometry. The model removal above reads `next` as well.
  GridGeometry geometry = geometryFor(next);
  // The new content and its scroll position land together: no cells are
  // made, and no ids published, for the position in between.
  view.beginUpdates();
  // No anchor means a reset whose primary was absent or off screen: the grid goes back to its
  // start.
  if (!anchor) {
    if (std::abs(view.visibleTop() - view.minOffset()) > 1) view.scrollTo(view.minOffset());
    view.setContent(std::move(next), std::move(geometry));
  } else {
    view.setContent(std::move(next), std::move(geometry));
    // Follows `setContent`, because an item anchor is resolved against the item's frame in the new
    // geometry.
    restoreScrollAnchor(*anchor);
  }
  view.endUpdates();

  if (!oldFrames.empty()) {
    const double newTop = view.visibleTop();
    std::map<std::int64_t, QPointF> offsets;
    for (const auto& [id, old] : oldFrames) {
      auto now = view.frame(id);
      if (!now) continue;
      // From where the cell was on screen to where it is now.
      const double dx = old.x - now->x;
      // Both positions are taken relative to the visible top, so scrolling cancels out. A cell at
      // 500 with the top at 300 was 200 down; now at 900 with the top at 650 it is 250 down, so dy
      // is -50 and it starts 50 higher than it ends.
      const double dy = (old.y - oldTop) - (now->y - newTop);
      if (std::abs(dx) <= 0.5 && std::abs(dy) <= 0.5) continue;
      // A cell that would travel more than a viewport height appears in its new place without
      // sliding.
      if (std::abs(dy) > view.viewportHeight()) continue;
      offsets.emplace(id, QPointF(dx, dy));
    }
    view.animateMoves(std::move(offsets), !moved.empty());
  }

  // Runs after `endUpdates`, so the published ids belong to the final scroll position.
  updateVisibleItemIds();
  refreshShownCells();
  revealPrimaryOnce();
}

// --- Layout

void CollectionViewController::updateLayoutIfNeeded(bool grouped) {
  CustomCollectionView& view = *collectionView_;
  const Size size{static_cast<double>(view.viewport()->width()), static_cast<double>(view.viewport()->height())};
  // Without a width no inputs are recorded, so the first resize that brings one still builds the
  // layout.
  if (size.width <= 0) return;
  const PhotoGridFeature::State& state = store_.state();
  const PhotoGridLayout::Inputs inputs{state.gridColumns.get().count(), state.gridMode.get(), grouped, size};
  // The content insets are not part of the inputs, so a change of insets alone does not get past
  // this line.
  if (lastLayoutInputs_ == inputs) return;
  lastLayoutInputs_ = inputs;
  const QMarginsF insets = view.contentInsets();
  layout_ = PhotoGridLayout::make(inputs, std::string(sectionHeaderKind),
                                  PhotoGridLayout::VerticalInsets{insets.top(), insets.bottom()});
  resolvedGridLayout_->assignLayout(*layout_->resolved);
  // Lays out the snapshot still shown. When called from `applySnapshot`, the new content brings
  // its own geometry afterwards.
  view.setGeometry(geometryFor(view.snapshot()));
  for (const std::int64_t id : view.visibleItemIdsOnScreen())
    if (CollectionCellItem* item = view.item(id)) item->view().updateMetadataView();
  // The grid's columns may not go below 2, whatever fits.
  const std::int64_t fitting = std::max<std::int64_t>(2, layout_->resolved->maxFittingColumns.get());
  // If this changes the column count, the constructor's observer answers with
  // `handleLayoutChange`, which compares the inputs anew.
  state.gridColumns.withLock([fitting](PhotoGridColumns& columns) { columns.setMaxColumns(fitting); });
}

void CollectionViewController::handleLayoutChange() {
  collectionLog().debug("Handling layout change");
  std::optional<ScrollAnchor> anchor;
  // The primary holds its place if it is on screen, otherwise whatever is at the top does. Either
  // way the anchor is measured before the layout changes, and since `viewportAnchor` always
  // returns one, it is set by the time it is restored.
  if (auto primary = primaryId()) anchor = itemAnchor(*primary);
  if (!anchor) anchor = viewportAnchor();
  const WorkingSetItems::Value* items = currentItems();
  updateLayoutIfNeeded(items ? MergedSnapshot::isGrouped(items->groupedIds) : storeItemsAreGrouped());
  restoreScrollAnchor(*anchor);
  updateVisibleItemIds();
}

void CollectionViewController::handleFrameChange() {
  const WorkingSetItems::Value* items = currentItems();
  const bool grouped = items ? MergedSnapshot::isGrouped(items->groupedIds) : storeItemsAreGrouped();
  // Unlike `handleLayoutChange`, this restores no anchor.
  updateLayoutIfNeeded(grouped);
  updateVisibleItemIds();
  revealPrimaryOnce();
}

void CollectionViewController::setContentInsets(const QMarginsF& insets) { collectionView_->setContentInsets(insets); }

void CollectionViewController::setEnabled(bool enabled) { collectionView_->setCollectionEnabled(enabled); }

void CollectionViewController::setReducedMotion(bool reduced) { collectionView_->setReducedMotion(reduced); }

// --- Visible ids

void CollectionViewController::scrollEvent() {
  if (scrollUpdatePending_) return;  // the held update reads the latest position
  const Clock::Instant now = mainQueue_->now();
  // The first event, or one at least 200 ms after the last update, publishes at once. Otherwise
  // one update is held for the rest of the interval: with the last at 0 ms, an event at 50 ms
  // schedules it 150 ms later, and events until then return above.
  if (!lastScrollUpdate_ || now - *lastScrollUpdate_ >= scrollThrottle) {
    lastScrollUpdate_ = now;
    updateVisibleItemIds();
    return;
  }
  scrollUpdatePending_ = true;
  QPointer<CollectionViewController> self(this);
  scrollJob_ = mainQueue_->scheduleAfter(*lastScrollUpdate_ + scrollThrottle - now, [self] {
    // The job may run when the controller is gone; the QPointer is then null.
    if (!self) return;
    self->scrollUpdatePending_ = false;
    self->lastScrollUpdate_ = self->mainQueue_->now();
    self->updateVisibleItemIds();
  });
}

void CollectionViewController::updateVisibleItemIds() {
  CustomCollectionView& view = *collectionView_;
  const Rect visible = view.visibleRect();
  const double height = view.viewportHeight();
  // One viewport height is added above and below: a visible rect from 1000 to 1800 gives a band
  // from 200 to 2600.
  const Rect band{visible.x, visible.y - height, visible.width, visible.height + 2 * height};
  std::set<std::int64_t> ids;
  const GridGeometry& geometry = view.gridGeometry();
  const CollectionSnapshot& snapshot = view.snapshot();
  // Geometry and snapshot disagree while there are sections but no layout. Indexes from one would
  // mean nothing in the other, so an empty set is published.
  if (geometry.sectionCount() == snapshot.sectionCount()) {
    for (const GridIndex& index : geometry.items(band))
      if (auto id = snapshot.id(index)) ids.insert(*id);
  }
  store_.state().visibleItemIds.set(ids);
  cellModelManager_->ensureModels(ids);
}

void CollectionViewController::refreshShownCells() {
  CustomCollectionView& view = *collectionView_;
  for (const std::int64_t id : view.visibleItemIdsOnScreen())
    if (CollectionCellItem* item = view.item(id)) item->model()->updateFromStore();
}

// --- Anchors and reveal

std::optional<ScrollAnchor> CollectionViewController::scrollAnchor(const MergedSnapshot& snapshot) const {
  // A reset is held in place only by a primary that is on screen; none makes `applySnapshot`
  // scroll to the start. An incremental change falls back to the viewport, so it always has an
  // anchor.
  if (snapshot.contentChange == MergedSnapshot::ContentChange::reset) {
    if (!snapshot.primaryId) return std::nullopt;
    return itemAnchor(*snapshot.primaryId);
  }
  if (snapshot.primaryId)
    if (auto anchor = itemAnchor(*snapshot.primaryId)) return anchor;
  return viewportAnchor();
}

std::optional<ScrollAnchor> CollectionViewController::itemAnchor(std::int64_t id) const {
  const CustomCollectionView& view = *collectionView_;
  if (!view.isOnScreen(id)) return std::nullopt;
  auto r = view.frame(id);
  if (!r) return std::nullopt;
  // An item at 950 with the visible top at 1000 gives -50.
  return ScrollAnchor::item(id, r->y - view.visibleTop());
}

ScrollAnchor CollectionViewController::viewportAnchor() const {
  const CustomCollectionView& view = *collectionView_;
  const double top = view.visibleTop();
  // Within 1 of the end counts as the bottom, so a grid scrolled to its end stays there when
  // content is added. A grid too short to scroll never counts as being at the bottom.
  if (view.maxOffset() > view.minOffset() && top >= view.maxOffset() - 1) return ScrollAnchor::bottom();
  const double bandTop = top + view.contentInsets().top();
  for (const std::int64_t id : view.visibleItemIdsOnScreen()) {
    auto r = view.frame(id);
    // Takes the first listed cell that reaches below the top inset; cells wholly hidden behind the
    // inset are passed over.
    if (r && r->maxY() > bandTop) return ScrollAnchor::item(id, r->y - top);
  }
  return ScrollAnchor::top();
}

void CollectionViewController::restoreScrollAnchor(const ScrollAnchor& anchor) {
  CustomCollectionView& view = *collectionView_;
  switch (anchor.kind) {
    case ScrollAnchor::Kind::top:
      if (std::abs(view.visibleTop() + view.contentInsets().top()) > 1) view.scrollTo(view.minOffset());
      return;
    case ScrollAnchor::Kind::bottom:
      if (view.visibleTop() < view.maxOffset() - 1) view.scrollTo(view.maxOffset());
      return;
    case ScrollAnchor::Kind::item:
      // The reverse of `itemAnchor`. An item that is not in the new content has no frame, and the
      // scroll position is left alone.
      if (auto r = view.frame(anchor.id)) view.scrollTo(r->y - anchor.offsetFromViewportTop);
      return;
  }
}

void CollectionViewController::revealItem(std::int64_t id) {
  CustomCollectionView& view = *collectionView_;
  auto r = view.frame(id);
  if (!r) return;
  const QMarginsF insets = view.contentInsets();
  const double top = view.visibleTop();
  const double bandTop = top + insets.top();
  const double bandBottom = top + view.viewportHeight() - insets.bottom();
  if (r->y >= bandTop && r->maxY() <= bandBottom) return;
  // Scrolls only as far as needed. A cell above the band lands just under the top inset; one below
  // it ends at the bottom inset: with a viewport of 800, an inset of 20 and a cell ending at 1500,
  // the top becomes 720 and the cell ends 780 down.
  if (r->y < bandTop) view.scrollTo(r->y - insets.top());
  else view.scrollTo(insets.bottom() + r->maxY() - view.viewportHeight());
}

void CollectionViewController::revealPrimaryOnce() {
  if (hasRevealedPrimary_) return;
  // Returns without setting the flag while width, layout or photos are lacking, so later calls try
  // again.
  if (collectionView_->viewport()->width() <= 0 || !lastLayoutInputs_) return;
  if (collectionView_->snapshot().itemCount() == 0) return;
  // Set even when there is no primary, so one chosen later is revealed by `revealItem` and not
  // centred here.
  hasRevealedPrimary_ = true;
  if (auto primary = primaryId()) centerItem(*primary);
}

void CollectionViewController::centerItem(std::int64_t id) {
  CustomCollectionView& view = *collectionView_;
  auto r = view.frame(id);
  if (!r) return;
  const QMarginsF insets = view.contentInsets();
  // Centres within the area between the insets. With a top inset of 40, no bottom inset and a
  // height of 840, a middle at 1000 gives 1000 - 40 - 400 = 560, so the free area runs from 600 to
  // 1400.
  view.scrollTo(r->midY() - insets.top() - 0.5 * (view.viewportHeight() - insets.top() - insets.bottom()));
}

}  // namespace pelora
