// The views of the single-photo modes. Each mode is drawn as layers over one
// area: a photo display that stays while photos change (faded with the
// mode, never rebuilt), a layer of the current photo rebuilt for each new
// current child (its editor, its read-out or the empty view), and the
// import-status badge of the photo on show. A right click anywhere in a
// mode's area opens the photo context menu, transparent parts included.
// Invisible task views run each mode's task and the current child's task
// while they are on screen; the child prepared next gets neither a view nor
// a task.
#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "EmptyStateFeature/EmptyStateFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/ViewTask.h"
#include "PhotoDisplayFeature/UnreadablePhotos.h"
#include "ProjectFeature/Primary/ModeFeatures.h"

class QTimer;

namespace pelora {

class ActivePhotoDisplayView;
class ImportItemStatusView;
class PhotoContextMenuView;
class PhotoEditorDisplayModifier;
class PhotoInfoView;

using LightboxEditorsStore = StoreView<LightboxEditorsFeature::State, LightboxEditorsFeature::Action>;
using LightboxItemStore = StoreView<LightboxItemFeature::State, LightboxItemFeature::Action>;
using PhotoEditorsStore = StoreView<PhotoEditorsFeature::State, PhotoEditorsFeature::Action>;
using EmptyStateStore = StoreView<EmptyStateFeature::State, EmptyStateFeature::Action>;

// The badge of a photo that is not processed, cannot be reached or whose
// file its latest render could not read as an image (with the sentence that
// says why, as for a photo whose import failed); nothing without a photo. An offline volume wins over a missing
// file. It follows the unreadable photos while it exists.
class ImportItemStatusOverlay : public QWidget {
 public:
  explicit ImportItemStatusOverlay(QWidget* parent = nullptr);
  void setItem(const std::optional<ResolvedPhoto>& item);
  static std::optional<ItemUnavailability> unavailability(const ResolvedPhoto& item);
  // The badge, while there is a photo.
  ImportItemStatusView* statusView() const { return status_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showStatus();

  ImportItemStatusView* status_;
  std::optional<ResolvedPhoto> item_;
  Shared<UnreadablePhotos> unreadable_;
  SharedSubscription unreadableObservation_;
};

// Opens the photo context menu on a right click anywhere in `target`.
class ContextMenuViewModifier : public QObject {
 public:
  using Store = StoreView<PhotoContextMenuFeature::State, PhotoContextMenuFeature::Action>;
  ContextMenuViewModifier(QWidget* target, Store store);
  // The menu opened last, while it exists.
  PhotoContextMenuView* menu() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* target_;
  Store store_;
  QPointer<PhotoContextMenuView> menu_;
};

// Runs a mode's task while on screen, and the current child's task keyed by
// that child: a new current child cancels the previous one's work and
// starts its own.
class ModeTaskView : public QWidget {
 public:
  explicit ModeTaskView(QWidget* parent);
  // Whether a current child's task runs now.
  bool hasItemTask() const { return itemTask_ != nullptr; }
  // The holder of the current child's task; a new one for each new child.
  const QWidget* itemTaskHolder() const { return itemTask_; }

 protected:
  template <class S, class A, class CS, class Case, class CA>
  void follow(const StoreView<S, A>& store, A modeTask, Presentation<CS> S::*current,
              PresentationAction<CA> Case::*action, CA itemTask) {
    attachTask(this, store, std::move(modeTask));
    observation_ = store.observe([current](const S& s) { return (s.*current).identity(); },
                                 [this, store, current, action, itemTask](std::uint64_t) {
                                   delete itemTask_;
                                   itemTask_ = nullptr;
                                   auto child = store.scopePresented(current, action);
                                   if (!child) return;
                                   itemTask_ = new QWidget(this);
                                   itemTask_->setAttribute(Qt::WA_TransparentForMouseEvents);
                                   attachTask(itemTask_, *child, itemTask);
                                   itemTask_->show();
                                 });
  }

 private:
  QWidget* itemTask_ = nullptr;
  ObservationToken observation_;
};

class PhotoEditorsTaskView : public ModeTaskView {
 public:
  explicit PhotoEditorsTaskView(PhotoEditorsStore store, QWidget* parent = nullptr);
};

class LightboxEditorsTaskView : public ModeTaskView {
 public:
  explicit LightboxEditorsTaskView(LightboxEditorsStore store, QWidget* parent = nullptr);
};

// The content and stage views of the photo editors, alike but for which
// mode shows their display and which editor view they carry.
class PhotoEditorsView : public QWidget {
 public:
  enum class Side { content, stage };
  // What the current-item layer holds.
  enum class ItemContent { nothing, developView, cropView, empty };
  // A current editor on the stage side stands on the stage: develop mode, or
  // crop entered from develop.
  static ItemContent itemContent(Side side, const std::optional<NavSession>& editorSession, bool hasCurrentItemId,
                                 bool isLoadingWorkingSet);
  static bool showsDisplay(Side side, ProjectMode mode);

  PhotoEditorsView(Side side, PhotoEditorsStore store, EmptyStateStore emptyState, QWidget* parent = nullptr);

  PhotoEditorDisplayModifier* persistentDisplay() const { return display_; }
  ActivePhotoDisplayView* displayView() const { return displayView_; }
  QWidget* currentItemView() const { return itemLayer_; }
  // The editor view or empty view in the current-item layer, if any.
  QWidget* currentItemContent() const { return itemContent_; }
  ItemContent shownItemContent() const { return shown_; }
  // Whether the current editor's develop view waits for the display's first
  // frame of its photo (the layer still holds the last photo's).
  bool isRebuildDeferred() const { return deferredIdentity_.has_value(); }
  ImportItemStatusOverlay* overlay() const { return overlay_; }
  ContextMenuViewModifier* contextMenu() const { return contextMenu_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void layoutLayers();
  void showItem(std::uint64_t identity, ItemContent content);
  // Builds the layer and content of the current editor, replacing the last.
  void buildItem(std::uint64_t identity, ItemContent content, bool setsEditor);
  // Stepping in develop from one photo to another: the display paints the
  // new photo's first frame before the develop view is rebuilt, the main
  // thread's longest work of a step. Meanwhile the last photo's panels stay
  // as they were, taking no input; the rebuild follows once the display has
  // painted every frame it was drawing, or after a sixth of a second at most.
  bool defersRebuild(std::uint64_t identity, ItemContent content) const;
  void deferRebuild(std::uint64_t identity);
  void queueDeferredCheck();
  void buildDeferredItemIfPainted();
  void buildDeferredItem();
  void endDeferral();
  bool eventFilter(QObject* watched, QEvent* event) override;

  Side side_;
  PhotoEditorsStore store_;
  EmptyStateStore emptyState_;
  PhotoEditorDisplayModifier* display_;
  ActivePhotoDisplayView* displayView_;
  QWidget* itemLayer_ = nullptr;
  QWidget* itemContent_ = nullptr;
  std::uint64_t itemIdentity_ = 0;
  ItemContent shown_ = ItemContent::nothing;
  // The develop editor waiting for the display's first frame, if any.
  std::optional<std::uint64_t> deferredIdentity_;
  std::int64_t finishedAtLastPaint_ = 0;
  bool checkQueued_ = false;
  QTimer* deferralLimit_ = nullptr;
  ImportItemStatusOverlay* overlay_;
  ContextMenuViewModifier* contextMenu_;
  ObservationToken modeObservation_;
  ObservationToken itemObservation_;
  ObservationToken recordObservation_;
};

class PhotoEditorsContentView : public PhotoEditorsView {
 public:
  PhotoEditorsContentView(PhotoEditorsStore store, EmptyStateStore emptyState, QWidget* parent = nullptr)
      : PhotoEditorsView(Side::content, std::move(store), std::move(emptyState), parent) {}
};

class PhotoEditorsStageView : public PhotoEditorsView {
 public:
  PhotoEditorsStageView(PhotoEditorsStore store, EmptyStateStore emptyState, QWidget* parent = nullptr)
      : PhotoEditorsView(Side::stage, std::move(store), std::move(emptyState), parent) {}
};

// One photo's read-out along the bottom edge, on a black band.
class LightboxItemView : public QWidget {
 public:
  explicit LightboxItemView(LightboxItemStore store, QWidget* parent = nullptr);
  QWidget* band() const { return band_; }
  PhotoInfoView* info() const { return info_; }

 private:
  LightboxItemStore store_;
  QWidget* band_;
  PhotoInfoView* info_;
};

// The lightbox: the photo display while a photo is on show, its read-out or
// the empty view, and the badge.
class LightboxEditorsView : public QWidget {
 public:
  explicit LightboxEditorsView(LightboxEditorsStore store, QWidget* parent = nullptr);

  ActivePhotoDisplayView* displayView() const { return display_; }
  // The read-out of the photo on show, or the empty view.
  QWidget* itemView() const { return item_; }
  ImportItemStatusOverlay* overlay() const { return overlay_; }
  ContextMenuViewModifier* contextMenu() const { return contextMenu_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutLayers();
  void showItem(std::uint64_t identity);

  LightboxEditorsStore store_;
  ActivePhotoDisplayView* display_ = nullptr;
  QWidget* item_ = nullptr;
  ImportItemStatusOverlay* overlay_;
  ContextMenuViewModifier* contextMenu_;
  ObservationToken itemObservation_;
  ObservationToken recordObservation_;
};

}  // namespace pelora
