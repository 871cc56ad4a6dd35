/*
 * Shows the current photo in the editor modes and in the lightbox. Both container views stack
 * three layers: a display that outlives a step from photo to photo, an item widget replaced with
 * the current editor, and on top a status overlay that lets clicks through. Store observations
 * drive them, the editor's identity telling one photo's editor from the next. In develop mode
 * `PhotoEditorsView` may put off rebuilding its panels until the display has painted the new
 * photo: `showItem` decides, `deferRebuild` starts or extends the wait, and a paint check or a
 * timer ends it through `buildDeferredItem`.
 */
#include "ProjectFeatureViews/Primary/ModeViews.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "AppWindowFeature/AppWindowView.h"
#include "EmptyStateFeatureViews/EmptyPhotoViews.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "InteractiveImageView/InteractiveImageView.h"
#include "PeloraStyles/Palette.h"
#include "PhotoDisplayFeature/PhotoDisplayViews.h"
#include "PhotoEditorFeatureViews/PhotoEditorViews.h"
#include "PhotoInfoFeatureViews/PhotoInfoViews.h"
#include "TiledDisplayView/DisplayImageView.h"

namespace pelora {

using L = LightboxEditorsFeature;
using P = PhotoEditorsFeature;

// --- Badge and context menu

ImportItemStatusOverlay::ImportItemStatusOverlay(QWidget* parent)
    : QWidget(parent), status_(new ImportItemStatusView(this)), unreadable_(sharedUnreadablePhotos()) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  status_->hide();
  // Whether a photo is readable can change while the same item stays on show, so this redraws from
  // the stored `item_`.
  unreadableObservation_ = unreadable_.observe([this](const UnreadablePhotos&) { showStatus(); });
}

std::optional<ItemUnavailability> ImportItemStatusOverlay::unavailability(const ResolvedPhoto& item) {
  // Offline is tested first, so a photo flagged both offline and missing is reported as offline.
  if (item.isVolumeOffline) return ItemUnavailability::volumeOffline(item.offlineVolumeName);
  if (item.isFileMissing) return ItemUnavailability::fileMissing();
  return std::nullopt;
}

void ImportItemStatusOverlay::setItem(const std::optional<ResolvedPhoto>& item) {
  item_ = item;
  showStatus();
}

void ImportItemStatusOverlay::showStatus() {
  if (!item_) {
    status_->hide();
    return;
  }
  // Stays empty for an item without an image source, as there is then nothing to look up among the
  // unreadable photos.
  std::optional<std::string> unreadable;
  if (const auto source = item_->imageSourceReference())
    unreadable = unreadable_.read([&](const UnreadablePhotos& photos) { return photos.sentence(*source); });
  status_->setStatus(item_->importItemStatus, unavailability(*item_), unreadable, item_->importFailure());
  status_->show();
}

void ImportItemStatusOverlay::resizeEvent(QResizeEvent*) { status_->setGeometry(rect()); }

ContextMenuViewModifier::ContextMenuViewModifier(QWidget* target, Store store)
    : QObject(target), target_(target), store_(std::move(store)) {
  target_->installEventFilter(this);
}

// Out of line: the guarded pointer reads as the menu's type only where the
// menu is complete.
PhotoContextMenuView* ContextMenuViewModifier::menu() const { return menu_; }

// Makes a new menu for each request and reports the event as handled, so it goes no further.
// Events for other objects, and other events of the target, pass through untouched.
bool ContextMenuViewModifier::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_ || event->type() != QEvent::ContextMenu) return false;
  // Children that take no context menu (displays, transparent layers) pass
  // the event up to here.
  delete menu_;
  menu_ = new PhotoContextMenuView(store_, target_);
  // The menu deletes itself on closing, which clears the guarded pointer, so the next request's
  // `delete` then acts on null. Only a menu still open is really deleted there.
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  menu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
  return true;
}

// --- Task views

ModeTaskView::ModeTaskView(QWidget* parent) : QWidget(parent) {
  // The widget is there for the tasks it runs, not to be seen: it has no size and takes no clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(0, 0);
}

PhotoEditorsTaskView::PhotoEditorsTaskView(PhotoEditorsStore store, QWidget* parent) : ModeTaskView(parent) {
  setObjectName("PhotoEditorsTaskView");
  follow(store, P::Action(P::task{}), &P::State::current, &P::current::action,
         PhotoEditorFeature::Action(PhotoEditorFeature::task{}));
}

LightboxEditorsTaskView::LightboxEditorsTaskView(LightboxEditorsStore store, QWidget* parent) : ModeTaskView(parent) {
  setObjectName("LightboxEditorsTaskView");
  follow(store, L::Action(L::task{}), &L::State::current, &L::current::action,
         LightboxItemFeature::Action(LightboxItemFeature::task{}));
}

// --- Photo editors

bool PhotoEditorsView::showsDisplay(Side side, ProjectMode mode) {
  // The two sides never show their displays in the same mode, and in crop mode neither does.
  if (side == Side::content) return mode == ProjectMode::grid || mode == ProjectMode::single;
  return mode == ProjectMode::develop;
}

// Picks the item layer's content for one side. Without an editor session both sides follow the
// same rule: the empty view appears only when no item is current and the working set has finished
// loading, so it does not flash up during a load. With a session, at most one side has content: in
// crop mode with `isInDevelop()` true the stage gets the crop view and the content side nothing,
// and with it false the reverse.
PhotoEditorsView::ItemContent PhotoEditorsView::itemContent(Side side, const std::optional<NavSession>& editorSession,
                                                            bool hasCurrentItemId, bool isLoadingWorkingSet) {
  if (!editorSession) {
    return !hasCurrentItemId && !isLoadingWorkingSet ? ItemContent::empty : ItemContent::nothing;
  }
  const bool onStage = editorSession->isInDevelop();
  const ProjectMode mode = editorSession->mode();
  if (side == Side::content) {
    return !onStage && mode == ProjectMode::crop ? ItemContent::cropView : ItemContent::nothing;
  }
  if (!onStage) return ItemContent::nothing;
  return mode == ProjectMode::develop ? ItemContent::developView : ItemContent::cropView;
}

PhotoEditorsView::PhotoEditorsView(Side side, PhotoEditorsStore store, EmptyStateStore emptyState, QWidget* parent)
    : QWidget(parent), side_(side), store_(std::move(store)), emptyState_(std::move(emptyState)) {
  setObjectName(side == Side::content ? "PhotoEditorsContentView" : "PhotoEditorsStageView");
  displayView_ = new ActivePhotoDisplayView(
      side == Side::content ? store_.scope(&P::State::contentDisplay, &P::contentDisplay::action)
                            : store_.scope(&P::State::stageDisplay, &P::stageDisplay::action));
  display_ = new PhotoEditorDisplayModifier(side == Side::content ? PhotoEditorDisplayModifier::Kind::content
                                                                  : PhotoEditorDisplayModifier::Kind::develop,
                                            displayView_, this);
  // The display and the overlay are made before the observations below, whose handlers use them.
  overlay_ = new ImportItemStatusOverlay(this);
  contextMenu_ = new ContextMenuViewModifier(this, store_.scope(&P::State::photoContextMenu, &P::photoContextMenu::action));

  // Only the opacity follows the mode; the display itself is kept, so a change of mode does not
  // rebuild it.
  modeObservation_ = store_.observe([](const P::State& s) { return s.navSession.get().mode(); },
                                    [this](ProjectMode mode) { setViewOpacity(display_, showsDisplay(side_, mode)); });
  // The identity is observed along with the content, because stepping from one photo to another in
  // develop mode leaves the content the same and must still bring in the new editor.
  itemObservation_ = store_.observe(
      [side](const P::State& s) {
        std::optional<NavSession> session;
        if (s.current) session = s.current->navSession.get();
        return std::pair(s.current.identity(),
                         itemContent(side, session, s.currentItemId.get().has_value(), s.isLoadingWorkingSet.get()));
      },
      [this](const std::pair<std::uint64_t, ItemContent>& shown) { showItem(shown.first, shown.second); });
  recordObservation_ = store_.observe([](const P::State& s) { return s.currentItem.get(); },
                                      [this](const std::optional<ResolvedPhoto>& item) { overlay_->setItem(item); });
  overlay_->raise();
}

void PhotoEditorsView::showItem(std::uint64_t identity, ItemContent content) {
  if (defersRebuild(identity, content)) {
    deferRebuild(identity);
    return;
  }
  // Anything else ends a wait at once: it builds for the editor as it is now.
  endDeferral();
  buildItem(identity, content, true);
}

// Brings the item layer to the given editor and content. A new identity replaces the whole layer,
// a new content alone replaces just the widget inside, and no change returns early. `setsEditor`
// is false after a wait, since `deferRebuild` has already given the display its editor.
void PhotoEditorsView::buildItem(std::uint64_t identity, ItemContent content, bool setsEditor) {
  const bool rebuild = !itemLayer_ || identity != itemIdentity_;
  if (rebuild) {
    // A new current editor gets a fresh layer; the display stays.
    delete itemLayer_;
    // The content was a child of the deleted layer and went with it; the pointer must be cleared
    // or the `delete` further down would free it twice.
    itemContent_ = nullptr;
    itemLayer_ = new QWidget(this);
    itemLayer_->setObjectName("currentItemView");
    itemLayer_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    new QVBoxLayout(itemLayer_);
    itemLayer_->layout()->setContentsMargins(0, 0, 0, 0);
    itemIdentity_ = identity;
    if (setsEditor) display_->setEditor(store_.scopePresented(&P::State::current, &P::current::action));
  } else if (content == shown_) {
    return;
  }
  delete itemContent_;
  itemContent_ = nullptr;
  shown_ = content;
  // The develop and crop cases dereference this: `itemContent` chooses them only when there is an
  // editor session, and so a current editor.
  auto editor = store_.scopePresented(&P::State::current, &P::current::action);
  switch (content) {
    case ItemContent::nothing: break;
    case ItemContent::developView: itemContent_ = new PhotoEditorDevelopView(*editor, itemLayer_); break;
    case ItemContent::cropView:
      itemContent_ = new PhotoEditorCropView(*editor, side_ == Side::stage, itemLayer_);
      break;
    case ItemContent::empty: itemContent_ = new EmptySingleView(emptyState_, itemLayer_); break;
  }
  if (itemContent_) itemLayer_->layout()->addWidget(itemContent_);
  // An empty layer lets clicks through to the display beneath.
  itemLayer_->setAttribute(Qt::WA_TransparentForMouseEvents, itemContent_ == nullptr);
  layoutLayers();
  // A child made after its parent became visible stays hidden until shown, and it lands on top of
  // its siblings, so the overlay is raised again afterwards.
  itemLayer_->show();
  overlay_->raise();
}

namespace {

// The longest a new photo's develop view waits for the display's first frame.
constexpr int kLongestPanelDeferralMilliseconds = 160;

DisplayImageView* frameViewOf(const ActivePhotoDisplayView* display) {
  const InteractiveImageView* image = display->imageView();
  return image ? image->displayView() : nullptr;
}

// A link missing anywhere on the way to the drawer counts as not drawing, so a display without a
// model does not hold up the panels.
bool isDrawing(const ActivePhotoDisplayView* display) {
  const InteractiveImageView* image = display->imageView();
  return image && image->model() && image->model()->drawer && image->model()->drawer->hasFramesInFlight();
}

}  // namespace

// Only a step from one develop view to another editor's develop view waits. With editor 7 in
// develop, editor 8 in develop is deferred, while editor 8 in crop, or identity 0 for no editor,
// is built at once. A true result also guarantees that the frame view and the item layer exist,
// which `deferRebuild` relies on.
bool PhotoEditorsView::defersRebuild(std::uint64_t identity, ItemContent content) const {
  if (identity == 0 || identity == itemIdentity_ || !itemLayer_) return false;
  if (content != ItemContent::developView || shown_ != ItemContent::developView) return false;
  // A display off screen paints nothing to wait for.
  const DisplayImageView* frames = frameViewOf(displayView_);
  return frames && frames->isVisible() && itemLayer_->isVisible();
}

// The first step of a run sets up the wait; later steps only change which editor is to be built.
// With steps to editors 8, 9 and 10 at 0, 50 and 100 ms and no earlier build, the timer fires at
// 160 ms and builds panels for 10 alone.
void PhotoEditorsView::deferRebuild(std::uint64_t identity) {
  DisplayImageView* frames = frameViewOf(displayView_);
  if (!deferredIdentity_) {
    frames->installEventFilter(this);
    // The last photo's panels would act on the new photo's editor.
    itemLayer_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Ignoring the mouse does not stop keys, so a focused field in the old panels has to give up
    // the focus too.
    if (QWidget* focus = QApplication::focusWidget(); focus && itemLayer_->isAncestorOf(focus)) focus->clearFocus();
    if (!deferralLimit_) {
      deferralLimit_ = new QTimer(this);
      deferralLimit_->setSingleShot(true);
      deferralLimit_->setInterval(kLongestPanelDeferralMilliseconds);
      connect(deferralLimit_, &QTimer::timeout, this, [this] { buildDeferredItem(); });
    }
    // Counted from the first step of a run: holding a key down still
    // rebuilds the panels now and then.
    deferralLimit_->start();
  }
  deferredIdentity_ = identity;
  // Taken as the starting count: a frame finished after this step makes the counts differ until a
  // paint has caught up.
  finishedAtLastPaint_ = frames->framesFinished();
  // The photo's information goes with its frame.
  display_->setEditor(store_.scopePresented(&P::State::current, &P::current::action));
  // With nothing on its way to the display, the next turn builds.
  queueDeferredCheck();
}

void PhotoEditorsView::queueDeferredCheck() {
  // Several paints before the check runs share a single check.
  if (checkQueued_) return;
  checkQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the check, so that a request made from here on queues a new one.
        checkQueued_ = false;
        buildDeferredItemIfPainted();
      },
      Qt::QueuedConnection);
}

// Sees the paint before the frame view does, and passes it on. The count noted here is compared
// when the check runs: if it was 5 at the paint and is 6 by then, the newest frame is not yet
// painted, and the build waits for the next paint or the time limit.
bool PhotoEditorsView::eventFilter(QObject* watched, QEvent* event) {
  if (deferredIdentity_ && event->type() == QEvent::Paint && watched == frameViewOf(displayView_)) {
    // Checked once the paint is done and what was queued before it has run.
    finishedAtLastPaint_ = frameViewOf(displayView_)->framesFinished();
    queueDeferredCheck();
  }
  return QWidget::eventFilter(watched, event);
}

void PhotoEditorsView::buildDeferredItemIfPainted() {
  // A check already queued is not withdrawn when a wait ends, so it can arrive with nothing left
  // to build.
  if (!deferredIdentity_) return;
  const DisplayImageView* frames = frameViewOf(displayView_);
  // Nothing rendering or on its way, and the newest frame presented painted
  // (or none presented since the step).
  if (!isDrawing(displayView_) && frames->framesFinished() == finishedAtLastPaint_) buildDeferredItem();
}

void PhotoEditorsView::buildDeferredItem() {
  if (!deferredIdentity_) return;
  // Copied first, because ending the wait clears it. The content can be fixed to the develop view,
  // the only one `defersRebuild` lets wait.
  const std::uint64_t identity = *deferredIdentity_;
  endDeferral();
  buildItem(identity, ItemContent::developView, false);
}

// Undoes the setup of the wait by stopping the timer and removing the paint filter. Calling it
// with no wait running does nothing, which lets `showItem` call it before every immediate build.
void PhotoEditorsView::endDeferral() {
  if (!deferredIdentity_) return;
  deferredIdentity_.reset();
  if (deferralLimit_) deferralLimit_->stop();
  if (DisplayImageView* frames = frameViewOf(displayView_)) frames->removeEventFilter(this);
}

void PhotoEditorsView::layoutLayers() {
  display_->setGeometry(rect());
  // There is no item layer until the first `buildItem`.
  if (itemLayer_) itemLayer_->setGeometry(rect());
  overlay_->setGeometry(rect());
}

void PhotoEditorsView::resizeEvent(QResizeEvent*) { layoutLayers(); }

void PhotoEditorsView::showEvent(QShowEvent* event) {
  // The editors inside keep clear of what the window lays over its stage.
  setPhotoEditorSafeAreaInsets(this, appWindowStageSafeAreaInsets(this));
  layoutLayers();
  QWidget::showEvent(event);
}

// --- Lightbox

LightboxItemView::LightboxItemView(LightboxItemStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), band_(new QWidget(this)) {
  setObjectName("LightboxItemView");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The stretch takes all spare height and pushes the band to the bottom edge, leaving the photo
  // visible above it.
  layout->addStretch(1);
  layout->addWidget(band_);
  band_->setObjectName("lightboxItemBand");
  // The black set in the palette below is painted only because the band fills its own background.
  band_->setAutoFillBackground(true);
  QPalette palette = band_->palette();
  palette.setColor(QPalette::Window, Qt::black);
  band_->setPalette(palette);
  auto* bandLayout = new QVBoxLayout(band_);
  bandLayout->setContentsMargins(5, 3, 5, 3);
  info_ = new PhotoInfoView(store_.scope(&LightboxItemFeature::State::info, &LightboxItemFeature::info::action),
                            PhotoInfoView::Layout::line, band_);
  info_->setForegroundStyles(Color::gray67(), Color::gray55(), Color::gray32());
  bandLayout->addWidget(info_);
}

LightboxEditorsView::LightboxEditorsView(LightboxEditorsStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName("LightboxEditorsView");
  overlay_ = new ImportItemStatusOverlay(this);
  contextMenu_ = new ContextMenuViewModifier(this, store_.scope(&L::State::photoContextMenu, &L::photoContextMenu::action));
  itemObservation_ = store_.observe([](const L::State& s) { return s.current.identity(); },
                                    [this](std::uint64_t identity) { showItem(identity); });
  recordObservation_ = store_.observe([](const L::State& s) { return s.currentItem.get(); },
                                      [this](const std::optional<ResolvedPhoto>& item) { overlay_->setItem(item); });
}

// Runs for each new identity, where 0 means no current editor. The display is made with the first
// photo, kept from photo to photo and deleted when none is left, while the item widget is replaced
// every time, by the empty view if there is no editor.
void LightboxEditorsView::showItem(std::uint64_t identity) {
  if (identity != 0 && !display_) {
    display_ = new ActivePhotoDisplayView(store_.scope(&L::State::lightboxDisplay, &L::lightboxDisplay::action), this);
    // The display can be made after the other layers, and would otherwise cover them.
    display_->lower();
    display_->show();
  } else if (identity == 0 && display_) {
    delete display_;
    display_ = nullptr;
  }
  delete item_;
  if (auto current = store_.scopePresented(&L::State::current, &L::current::action)) {
    item_ = new LightboxItemView(*current, this);
  } else {
    item_ = new EmptyLightboxView(this);
    item_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  layoutLayers();
  item_->show();
  overlay_->raise();
}

void LightboxEditorsView::layoutLayers() {
  // Either layer may be absent here: the display while no photo is current, the item before the
  // first `showItem`.
  if (display_) display_->setGeometry(rect());
  if (item_) item_->setGeometry(rect());
  overlay_->setGeometry(rect());
}

void LightboxEditorsView::resizeEvent(QResizeEvent*) { layoutLayers(); }

}  // namespace pelora
