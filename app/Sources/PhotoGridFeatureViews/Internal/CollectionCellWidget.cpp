/*
 * Keeps the drawn state of one grid cell in step with its model, and paints it. Changes of the
 * model, the grid's layout, the audition and the unreadable photos come together in
 * scheduleUpdate(), whose runs copy what they say into plain fields that paint() reads later,
 * after any layout still due. setWindowScale() starts and ends this following, so a cell without a
 * window does no update work. Callbacks hold the cell weakly, and one that comes after the cell is
 * gone does nothing. The thumbnail task runs apart from the cell and hands its result back through
 * the main queue, where the cell's fields are written.
 */
#include "PhotoGridFeatureViews/Internal/CollectionCellWidget.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include <QPainter>

#include "Clocks/Clock.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PhotoInfoFeatureViews/PhotoInfoViews.h"
#include "StaticImageView/Internal/PictureDrawing.h"

namespace pelora {

namespace {

constexpr double cellInset = 10;
// Already counted in metadataHeight(), so layout() reserves band and gap with one number and takes
// the gap off again for the band's own height.
constexpr double bandGap = 20;
constexpr double thumbnailOpacity = 0.25;
constexpr auto thumbnailDelay = std::chrono::milliseconds(500);

QColor gray(double level, double alpha = 1) {
  return QColor::fromRgbF(static_cast<float>(level), static_cast<float>(level), static_cast<float>(level),
                          static_cast<float>(alpha));
}

// The band's height without the gap above it: minimal 32, stacked 104,
// compact 50, line 16.
double metadataViewHeight(PhotoMetadataLayout layout) { return metadataHeight(layout) - bandGap; }

}  // namespace

double cellOutlineLevel(CanvasColor color) {
  switch (color) {
    case CanvasColor::black:
    case CanvasColor::darkGray: return 0.6;
    case CanvasColor::middleGray: return 0.8;
    case CanvasColor::white: return 0.5;
  }
  // Reached by a value outside the enumerators; it gets the level of the dark canvases.
  return 0.6;
}

double cellBorderLevel(PhotoGridSelection selection, CanvasColor color) {
  // The primary photo's border contrasts strongly with the canvas, near black on white and near
  // white elsewhere, while the levels below stay closer to the canvas.
  if (selection == PhotoGridSelection::primary) return color == CanvasColor::white ? 0.08 : 0.9;
  switch (color) {
    case CanvasColor::black: return 0.3;
    case CanvasColor::darkGray: return 0.35;
    case CanvasColor::middleGray: return 0.65;
    case CanvasColor::white: return 0.7;
  }
  return 0.3;
}

std::shared_ptr<CollectionCellWidget> CollectionCellWidget::make(std::shared_ptr<CollectionCellModel> model) {
  std::shared_ptr<CollectionCellWidget> view(new CollectionCellWidget(std::move(model)));
  // Needs the shared pointer above to exist: weak_from_this() gives an empty pointer inside the
  // constructor, and the callbacks set up there would then do nothing.
  view->setUp();
  return view;
}

CollectionCellWidget::CollectionCellWidget(std::shared_ptr<CollectionCellModel> model)
    : model_(std::move(model)), staticImageView_(StaticImageWidget<PassivePhotoGenerator>::make()) {}

CollectionCellWidget::~CollectionCellWidget() {
  if (thumbnailTask_) thumbnailTask_->cancel();
}

void CollectionCellWidget::setUp() {
  staticImageView_->setContentMode(ImageContentMode::fit);
  std::weak_ptr<CollectionCellWidget> weak = weak_from_this();
  // The cell owns the image view, so a strong capture here would make a cycle and neither would be
  // freed.
  staticImageView_->onImageDisplayChanged = [weak] {
    if (auto view = weak.lock()) {
      // Whether a picture shows decides the thumbnail, the outline and the badge, so these fields
      // are brought up to date before the repaint is asked for.
      view->updateThumbnailVisibility();
      view->updateStatusBadge();
      view->display();
    }
  };
  staticImageView_->needsDisplay = [weak] {
    if (auto view = weak.lock()) view->display();
  };
}

void CollectionCellWidget::display() {
  // A run of the update redraws once, at its end, whatever it changed (a
  // picture the cache already holds shows during it).
  if (updating_) return;
  if (needsDisplay) needsDisplay();
}

void CollectionCellWidget::setNeedsLayout() {
  // The layout itself waits for layoutIfNeeded(), which paint() calls first, so several changes
  // before a repaint cost one layout.
  needsLayout_ = true;
  display();
}

void CollectionCellWidget::setBounds(QSizeF bounds) {
  if (bounds == bounds_) return;
  bounds_ = bounds;
  setNeedsLayout();
}

void CollectionCellWidget::setWindowScale(std::optional<double> scale) {
  // Read before the new scale is stored: a move from scale 1 to 2 is a change within a window and
  // must not start the observations again.
  const bool wasInWindow = windowScale_.has_value();
  windowScale_ = scale;
  staticImageView_->setWindowScale(scale);
  // Comes after windowScale_ is set, because updateFromModel() returns at once for a cell without
  // a window and the first run would be lost.
  if (scale && !wasInWindow) startObserving();
  if (!scale && wasInWindow) stopObserving();
  if (!scale) return;
  // The picture is asked for again at this window's scale (leaving the last
  // window forgot what was asked).
  if (needsLayout_) layout();
  else staticImageView_->layout();
}

void CollectionCellWidget::startObserving() {
  // Runs before the observers below exist, so its writes start no runs of their own; the
  // scheduleUpdate() at the end takes them all in together.
  model_->updateFromStore();
  std::weak_ptr<CollectionCellWidget> weak = weak_from_this();
  auto rerun = [weak] {
    if (auto view = weak.lock()) view->scheduleUpdate();
  };
  viewObserveTokens_.clear();
  // The writes of one update from the store make one run, at its end.
  viewObserveTokens_.push_back(model_->storeUpdates.observe([weak] {
    // The flag is taken and cleared in one step. A store update that changed nothing observed here
    // leaves it false and costs no run.
    if (auto view = weak.lock(); view && std::exchange(view->updateAfterStoreUpdate_, false)) view->scheduleUpdate();
  }));
  viewObserveTokens_.push_back(model_->resolvedPhoto.observe(rerun));
  viewObserveTokens_.push_back(model_->displayImage.observe(rerun));
  viewObserveTokens_.push_back(model_->selection.observe(rerun));
  viewObserveTokens_.push_back(model_->metadataModel.observe([weak] {
    if (auto view = weak.lock()) {
      // The tokens on the old metadata model must be replaced first, or later ratings and image
      // lists of the new one would go unnoticed.
      view->observeMetadataModel();
      view->scheduleUpdate();
    }
  }));
  auto& layout = *model_->resolvedGridLayout();
  viewObserveTokens_.push_back(layout.canvasColor.observe(rerun));
  viewObserveTokens_.push_back(layout.photoGridMode.observe(rerun));
  viewObserveTokens_.push_back(layout.photoMetadataLayout.observe(rerun));
  auditionSubscription_ = model_->audition().observe([rerun](const std::optional<Audition>&) { rerun(); });
  observeUnreadablePhotos();
  observeMetadataModel();
  scheduleUpdate();
}

void CollectionCellWidget::observeUnreadablePhotos() {
  std::weak_ptr<CollectionCellWidget> weak = weak_from_this();
  // Assigning replaces the earlier subscription, so calling this again starts a fresh observation
  // and does not add a second one.
  unreadableSubscription_ = model_->unreadablePhotos().observe([weak](const UnreadablePhotos&) {
    if (auto view = weak.lock()) view->unreadablePhotosChanged();
  });
}

void CollectionCellWidget::observeMetadataModel() {
  // Cleared before the null check, so a cell whose metadata model went away no longer follows the
  // old one.
  metadataModelTokens_.clear();
  const auto& metadataModel = model_->metadataModel.get();
  if (!metadataModel) return;
  std::weak_ptr<CollectionCellWidget> weak = weak_from_this();
  auto rerun = [weak] {
    if (auto view = weak.lock()) view->scheduleUpdate();
  };
  metadataModelTokens_.push_back(metadataModel->metadata.observe(rerun));
  metadataModelTokens_.push_back(metadataModel->sourceImages.observe(rerun));
}

void CollectionCellWidget::stopObserving() {
  viewObserveTokens_.clear();
  metadataModelTokens_.clear();
  auditionSubscription_.reset();
  unreadableSubscription_.reset();
  updateAfterStoreUpdate_ = false;
  if (thumbnailTask_) thumbnailTask_->cancel();
  thumbnailTask_.reset();
  // Forgetting both previous values makes the next time on screen a fresh start: the thumbnail
  // source counts as new and is fetched again if needed, and the audition state is noted without a
  // render.
  previousImageSourceReference_.reset();
  previousIsGlobalAudition_.reset();
}

// Turns any number of notifications into few runs. During a store update it leaves a flag for the
// storeUpdates observer; during a run it asks for one more pass. Three changes arriving within one
// run therefore give one further run, not three nested ones.
void CollectionCellWidget::scheduleUpdate() {
  if (model_->isUpdatingFromStore()) {
    updateAfterStoreUpdate_ = true;
    return;
  }
  if (updating_) {
    updateAgain_ = true;
    return;
  }
  updating_ = true;
  do {
    // Cleared before the run, not after it, so that a change arriving during the run still brings
    // another pass.
    updateAgain_ = false;
    updateFromModel();
  } while (updateAgain_ && isInWindow());
  // Must come before display(), which does nothing while a run is marked as in progress.
  updating_ = false;
  display();
}

void CollectionCellWidget::updateFromModel() {
  if (!isInWindow()) return;
  const auto& photo = model_->resolvedPhoto.get();
  if (photo && photo->isUnavailable()) {
    // An offline or missing file shows no picture, not even an old one.
    staticImageView_->clearImage();
  } else {
    staticImageView_->setDisplayImage(model_->displayImage.get());
  }
  // An update reads the sentence as it is, perhaps before the observation's
  // turn for its change: that turn compares with the value it saw last, and
  // misses a change back to it (a failure noted and forgotten again before
  // it ran would leave the sentence shown for good). A sentence changed
  // under this read is observed anew from here on, and read again after.
  if (model_->unreadableSentence() != unreadable_) {
    observeUnreadablePhotos();
    // The sentence gone by the photo's own change (its file read again, its
    // status back to processed) asks for its failed picture again, as its
    // note forgotten does: an equal request would not.
    const bool readsAgain = unreadable_ && !model_->unreadableSentence();
    // Overwrites the old sentence, which is why readsAgain is worked out above it.
    unreadable_ = model_->unreadableSentence();
    if (readsAgain && !staticImageView_->hasImage()) staticImageView_->generateAgain();
  }
  // These steps read unreadable_ and the image view's state, so they follow the code above that
  // settles both.
  updateThumbnailVisibility();
  updateSelectionBorder();
  updateStatusBadge();
  updateThumbnail();

  // A change of the audition re-renders an audition target; the first run
  // after coming on screen only notes the state.
  const bool isGlobalAudition = model_->isGlobalAudition();
  if (previousIsGlobalAudition_ && *previousIsGlobalAudition_ != isGlobalAudition) {
    previousIsGlobalAudition_ = isGlobalAudition;
    // A photo outside the selection keeps its current render when others are auditioned; with
    // nothing selected, each cell on screen is a target.
    if (model_->isAuditionTarget()) model_->requestRender(isGlobalAudition);
  }
  previousIsGlobalAudition_ = isGlobalAudition;

  updateMetadataView();
}

void CollectionCellWidget::unreadablePhotosChanged() {
  if (!isInWindow()) return;
  const auto sentence = model_->unreadableSentence();
  if (sentence == unreadable_) return;
  // Taken before scheduleUpdate(), whose run replaces unreadable_ and would hide that a sentence
  // had been there.
  const bool readsAgain = unreadable_ && !sentence;
  scheduleUpdate();
  // Another render of the photo made a picture: its file reads now, and
  // this cell's failed picture is asked for again.
  if (readsAgain && !staticImageView_->hasImage()) staticImageView_->generateAgain();
}

// An unreadable file's sentence wins over an import failure when a photo has both.
std::optional<QString> CollectionCellWidget::toolTip() const {
  if (unreadable_) return QString::fromStdString(*unreadable_);
  // A photo "Failed to add" tells why on the badge's tooltip.
  if (const auto& photo = model_->resolvedPhoto.get())
    if (auto failure = photo->importFailure()) return QString::fromStdString(*failure);
  return std::nullopt;
}

// Chooses between three looks. With a picture, thumbnail and outline are both hidden and a pending
// fetch is dropped; with a thumbnail alone, the outline is hidden; with neither, the outline shows
// at 0.15 opacity. An unreadable photo counts as having no picture, even if the image view still
// holds one.
void CollectionCellWidget::updateThumbnailVisibility() {
  // A photo that could not be read shows none of an older picture.
  const bool shown = staticImageView_->hasImage() && !unreadable_;
  thumbnailHidden_ = shown;
  if (shown) {
    if (thumbnailTask_) thumbnailTask_->cancel();
    thumbnailTask_.reset();
    outlineHidden_ = true;
    return;
  }
  outlineHidden_ = thumbnail_.has_value();
  outlineColor_ = gray(cellOutlineLevel(model_->resolvedGridLayout()->canvasColor.get()), 0.15);
}

void CollectionCellWidget::updateSelectionBorder() {
  const auto& selection = model_->selection.get();
  if (!selection) {
    borderWidth_ = 0;
    borderColor_ = Qt::transparent;
    return;
  }
  borderWidth_ = 1;
  borderColor_ = gray(cellBorderLevel(*selection, model_->resolvedGridLayout()->canvasColor.get()));
}

void CollectionCellWidget::updateStatusBadge() {
  const auto& photo = model_->resolvedPhoto.get();
  // A cell without a photo has no badge; a processed, available and readable photo has none
  // either.
  const bool shown = photo && (photo->importItemStatus != ImportItemStatus::processed || photo->isUnavailable() ||
                               unreadable_.has_value());
  statusBadgeShown_ = shown;
}

void CollectionCellWidget::updateThumbnail() {
  const auto& photo = model_->resolvedPhoto.get();
  const std::optional<ImageSourceReference> reference = model_->thumbnailSource();
  // Runs are frequent, and an unchanged source must leave a waiting fetch alone: cancelling it
  // each time would start the half second over.
  if (reference == previousImageSourceReference_) return;
  previousImageSourceReference_ = reference;
  if (thumbnailTask_) thumbnailTask_->cancel();
  thumbnail_.reset();
  if (!reference || !photo || photo->isUnavailable() || photo->importItemStatus == ImportItemStatus::processed) return;

  // Waits half a second, so cells that only scroll by fetch nothing, then
  // reads the thumbnail off the main thread and shows it there.
  std::weak_ptr<CollectionCellWidget> weak = weak_from_this();
  // The source is copied in and the main queue looked up here, before the task starts, so the task
  // reads no field of the cell.
  thumbnailTask_ = Task<void>([weak, reference, mainQueue = dependency<MainQueueKey>()](std::stop_token stop) {
    std::optional<Bitmap> image;
    try {
      dependency<ContinuousClockKey>()->sleep(thumbnailDelay);
      image = CollectionCellModel::thumbnailImage(reference);
    } catch (const CancellationError&) {
      // Cancelling is the normal end for a cell that scrolled away, so it is not reported as an
      // issue.
      return;
    } catch (...) {
      // The message is built while the exception is still being handled; by the time the queue
      // runs the closure, std::current_exception() would no longer give it.
      mainQueue->enqueue([message = "Thumbnail fetch failed: " + describeError(std::current_exception())] {
        reportIssue(message);
      });
      return;
    }
    mainQueue->enqueue([weak, stop, image = std::move(image)]() mutable {
      // The fetch may be cancelled after this closure was queued. Checking here, on the queue
      // where the cell cancels, keeps an old source's image from replacing what a newer one set.
      if (stop.stop_requested()) return;
      auto view = weak.lock();
      if (!view) return;
      // May be none, when the source gave no thumbnail; the outline then stays.
      view->thumbnail_ = std::move(image);
      view->updateThumbnailVisibility();
      view->display();
    });
  });
}

void CollectionCellWidget::updateMetadataView() {
  const auto& layout = *model_->resolvedGridLayout();
  if (layout.photoGridMode.get() == PhotoGridMode::regular) {
    if (metadataView_ && !metadataView_->hidden) {
      // The band is hidden, not destroyed, so a return to the extended mode uses the same widget.
      // The new layout gives its height back to the square.
      metadataView_->hidden = true;
      setNeedsLayout();
    }
    return;
  }
  if (!metadataView_) {
    metadataView_ = std::make_unique<GridMetadataWidget>();
    setNeedsLayout();
  }
  if (metadataView_->hidden) {
    metadataView_->hidden = false;
    setNeedsLayout();
  }
  const auto metadataModel = model_->metadataModel.get();
  // Set anew on each run, so presses reach the current metadata model. The weak pointer keeps the
  // band from holding that model alive, and without a model the actions do nothing.
  std::weak_ptr<PhotoGridMetadataModel> weakModel = metadataModel;
  metadataView_->setRatingAction([weakModel](std::optional<Rating> rating) {
    if (auto held = weakModel.lock()) held->rating(rating);
  });
  metadataView_->setSourceFileAction([weakModel](const SourceFileSelection& selection) {
    if (auto held = weakModel.lock()) held->sourceFile(selection);
  });
  metadataView_->applyCanvasColor(layout.canvasColor.get());
  if (metadataModel) {
    metadataView_->applyMetadata(metadataModel->metadata.get());
    metadataView_->applySourceImages(metadataModel->sourceImages.get());
  }
  metadataView_->applyLayout(layout.photoMetadataLayout.get());
}

void CollectionCellWidget::layoutIfNeeded() {
  // The cell goes first, since its layout sets the band's frame.
  if (needsLayout_) layout();
  if (metadataView_) metadataView_->layoutIfNeeded();
}

// Gives the photo the largest square that leaves room for the band. A cell of 200 by 300 is 180 by
// 280 inside its inset. In regular mode the side is 180. With the stacked band, 124 is reserved
// and the side is min(280 - 124, 180) = 156: the square spans x 22 to 178 and y 10 to 166, and the
// band runs from y 186 to 290, just at the inset.
void CollectionCellWidget::layout() {
  needsLayout_ = false;
  const QRectF r = QRectF(QPointF(0, 0), bounds_).adjusted(cellInset, cellInset, -cellInset, -cellInset);
  // Too small for anything inside the inset; the empty frame makes paint() skip the picture,
  // thumbnail, outline and badge.
  if (r.width() <= 0 || r.height() <= 0) {
    imageFrame_ = QRectF();
    return;
  }
  const auto& resolved = *model_->resolvedGridLayout();
  const bool extended = resolved.photoGridMode.get() == PhotoGridMode::extended;
  const PhotoMetadataLayout metadataLayout = resolved.photoMetadataLayout.get();
  const double reserved = extended ? metadataHeight(metadataLayout) : 0;
  // The outer max matters in low cells: 80 inside the inset less 124 for the band would give a
  // side of -44, and becomes 0.
  const double side = std::max(std::min(r.height() - reserved, r.width()), 0.0);
  imageFrame_ = QRectF(r.center().x() - side / 2, r.top(), side, side);
  if (extended && metadataView_ && !metadataView_->hidden) {
    const double h = metadataViewHeight(metadataLayout);
    const QRectF band(r.left(), imageFrame_.bottom() + bandGap, r.width(), h);
    // An unchanged frame needs no new layout of the band; its own changes are served by
    // layoutIfNeeded().
    if (band != metadataView_->frame) {
      metadataView_->frame = band;
      metadataView_->layout();
    }
  }
  staticImageView_->setBounds(Size{side, side});
  staticImageView_->layout();
}

void CollectionCellWidget::paint(QPainter& painter) {
  layoutIfNeeded();
  painter.save();
  const QRectF bounds(QPointF(0, 0), bounds_);
  if (borderWidth_ > 0) {
    painter.setPen(QPen(borderColor_, borderWidth_));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the rectangle moves in by half the width: on a 200 wide
    // cell the line runs from 0.5 to 199.5 and its stroke stays within the bounds.
    painter.drawRect(bounds.adjusted(borderWidth_ / 2, borderWidth_ / 2, -borderWidth_ / 2, -borderWidth_ / 2));
  }
  if (!imageFrame_.isEmpty()) {
    painter.save();
    painter.setClipRect(imageFrame_);
    // The image view may still hold an older picture of a photo that has become unreadable, so it
    // is not asked to paint at all.
    if (!unreadable_) staticImageView_->paint(painter, imageFrame_);
    if (!thumbnailHidden_ && thumbnail_) {
      painter.setOpacity(thumbnailOpacity);
      drawPicture(painter, *thumbnail_, imageFrame_, ImageContentMode::fit);
      painter.setOpacity(1);
    }
    if (!outlineHidden_) {
      painter.setPen(QPen(outlineColor_, 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(imageFrame_.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // Ends the clip to the square before the badge is painted.
    painter.restore();
    if (statusBadgeShown_) {
      if (const auto& photo = model_->resolvedPhoto.get()) {
        // The badge takes the canvas's primary foreground: dark on white.
        const bool onWhite = model_->resolvedGridLayout()->canvasColor.get() == CanvasColor::white;
        paintImportItemStatus(painter, imageFrame_, photo->importItemStatus, photo->unavailability(), {},
                              onWhite ? QColor(Qt::black) : QColor(Qt::white), unreadable_.has_value());
      }
    }
  }
  if (metadataView_) metadataView_->paint(painter);
  painter.restore();
}

bool CollectionCellWidget::hitTest(QPointF point) const {
  // The band works in its own coordinates, so the point is shifted by the frame's corner: with the
  // band at (10, 186), a press at (30, 200) is asked about as (20, 14).
  return metadataView_ && !metadataView_->hidden && metadataView_->frame.contains(point) &&
         metadataView_->hitTest(point - metadataView_->frame.topLeft());
}

void CollectionCellWidget::mousePress(QPointF point, const std::function<QPoint(QPointF)>& toGlobal) {
  // Also guarantees that the band exists and is visible for the lines below.
  if (!hitTest(point)) return;
  const QPointF origin = metadataView_->frame.topLeft();
  // The band passes its own coordinates, so its corner is added back before the caller's mapping
  // from cell to screen. Both values are captured by copy, so the function stays usable after this
  // call returns.
  metadataView_->mousePress(point - origin, [toGlobal, origin](QPointF local) {
    return toGlobal ? toGlobal(local + origin) : QPoint();
  });
}

// ---- CollectionCellItem

CollectionCellItem::CollectionCellItem(std::shared_ptr<CollectionCellModel> model) : model_(std::move(model)) {}

CollectionCellWidget& CollectionCellItem::view() {
  // Made on first use and then kept; draggingImage() makes none and returns a null image if the
  // view was not asked for before.
  if (!view_) view_ = CollectionCellWidget::make(model_);
  return *view_;
}

void CollectionCellItem::onDoubleClick() const { model_->sendDoubleClick(); }

QImage CollectionCellItem::draggingImage(double scale) const {
  if (!view_) return {};
  const QSizeF size = view_->bounds();
  if (size.width() <= 0 || size.height() <= 0) return {};
  // Rounded up so that a fractional size loses no edge: a width of 100.3 at scale 2 gives 201
  // pixels.
  QImage image(static_cast<int>(std::ceil(size.width() * scale)), static_cast<int>(std::ceil(size.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
  // Set before the painter starts, so that the fill and the cell's paint() keep working in the
  // cell's own units while the image has `scale` times the pixels.
  image.setDevicePixelRatio(scale);
  QPainter painter(&image);
  // The cell paints no background of its own, so without this fill the new image's uninitialised
  // pixels would show around the photo.
  painter.fillRect(QRectF(QPointF(0, 0), size), color(model_->resolvedGridLayout()->canvasColor.get()));
  view_->paint(painter);
  return image;
}

}  // namespace pelora
