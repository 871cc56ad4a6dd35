// One photo cell of the grid on screen. No widget per cell: the grid's
// viewport makes a `CollectionCellItem` when a cell comes on screen and drops
// it when it leaves (no reuse), gives its view a size and a window, asks it
// to paint its rectangle, and offers it presses (the band's stars and file
// picker take theirs before the grid sees a click).
//
// The view draws, from the bottom: the selection border on the cell's
// bounds; the rendered photo, fitted into a square at the top of the cell;
// while no rendered image shows, the photo's embedded thumbnail at a quarter
// opacity (fetched half a second after the cell shows a photo that is not
// processed yet) or else a faint outline of the square; the import-status
// badge over the square; and, in the extended grid mode, the metadata band
// 20 below the square. A photo whose file a render could not read as an
// image shows no picture, the outline and the badge "Unreadable", and the
// sentence that says why as its tooltip; once a render of it makes a
// picture again, the cell asks for its own. While in a window it follows its model, the grid's
// resolved layout and the audition, and asks for a repaint on any change.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "Concurrency/ObservationToken.h"
#include "Concurrency/Task.h"
#include "PhotoGridFeatureViews/Internal/CollectionCellModel.h"
#include "PhotoGridFeatureViews/Internal/GridMetadataWidget.h"
#include "SharedState/SharedReferences.h"
#include "StaticImageView/StaticImageWidget.h"

class QPainter;

namespace pelora {

// The outline's gray level on each canvas colour: 0.6, 0.6, 0.8, 0.5.
double cellOutlineLevel(CanvasColor color);
// The selection border's gray level: selected 0.3, 0.35, 0.65, 0.7; primary
// 0.9 on the dark canvases and 0.08 on white.
double cellBorderLevel(PhotoGridSelection selection, CanvasColor color);

class CollectionCellWidget : public std::enable_shared_from_this<CollectionCellWidget> {
 public:
  static std::shared_ptr<CollectionCellWidget> make(std::shared_ptr<CollectionCellModel> model);
  ~CollectionCellWidget();
  CollectionCellWidget(const CollectionCellWidget&) = delete;
  CollectionCellWidget& operator=(const CollectionCellWidget&) = delete;

  const std::shared_ptr<CollectionCellModel>& model() const { return model_; }

  // The cell's size; the viewport calls layout() after changing it.
  QSizeF bounds() const { return bounds_; }
  void setBounds(QSizeF bounds);
  // A window's scale when the cell comes on screen, none when it leaves:
  // entering starts following the model (and updates the model from the
  // store once), leaving stops that and any thumbnail fetch.
  void setWindowScale(std::optional<double> scale);
  bool isInWindow() const { return windowScale_.has_value(); }

  void layout();
  void layoutIfNeeded();
  bool needsLayout() const { return needsLayout_; }
  // Shows, fills or hides the band for the grid's mode; the grid calls it
  // for every visible cell after its layout changed.
  void updateMetadataView();

  // Asked whenever what paint() draws changed: repaint the cell's rectangle.
  std::function<void()> needsDisplay;

  // Paints the cell with its top-left corner at the painter's origin.
  void paint(QPainter& painter);
  // `point` in the cell's coordinates: whether the band takes a press there.
  bool hitTest(QPointF point) const;
  // Gives a press to the band; `toGlobal` maps cell coordinates to the screen.
  void mousePress(QPointF point, const std::function<QPoint(QPointF)>& toGlobal);

  // What the view shows, for the grid and its tests.
  QRectF imageFrame() const { return imageFrame_; }
  StaticImageWidget<PassivePhotoGenerator>& staticImageView() { return *staticImageView_; }
  GridMetadataWidget* metadataView() const { return metadataView_.get(); }
  const std::optional<Bitmap>& thumbnail() const { return thumbnail_; }
  bool isThumbnailHidden() const { return thumbnailHidden_; }
  bool isOutlineHidden() const { return outlineHidden_; }
  const QColor& outlineColor() const { return outlineColor_; }
  double borderWidth() const { return borderWidth_; }
  const QColor& borderColor() const { return borderColor_; }
  bool isStatusBadgeShown() const { return statusBadgeShown_; }
  // The sentence of a photo whose file could not be read, while the cell
  // shows it so.
  const std::optional<std::string>& unreadableSentence() const { return unreadable_; }
  // The cell's tooltip: that sentence, or why the photo failed to be added.
  std::optional<QString> toolTip() const;
  const std::optional<Task<void>>& thumbnailTask() const { return thumbnailTask_; }

 private:
  explicit CollectionCellWidget(std::shared_ptr<CollectionCellModel> model);
  void setUp();
  void startObserving();
  void stopObserving();
  void observeUnreadablePhotos();
  void observeMetadataModel();
  // Runs updateFromModel now, or once more after the run in progress when a
  // change arrives during it (its own writes included).
  void scheduleUpdate();
  void updateFromModel();
  void updateThumbnailVisibility();
  void updateSelectionBorder();
  void updateStatusBadge();
  void updateThumbnail();
  void unreadablePhotosChanged();
  void setNeedsLayout();
  void display();

  std::shared_ptr<CollectionCellModel> model_;
  std::shared_ptr<StaticImageWidget<PassivePhotoGenerator>> staticImageView_;
  std::unique_ptr<GridMetadataWidget> metadataView_;

  QSizeF bounds_;
  std::optional<double> windowScale_;
  bool needsLayout_ = true;
  QRectF imageFrame_;

  std::optional<Bitmap> thumbnail_;
  bool thumbnailHidden_ = false;
  bool outlineHidden_ = true;
  QColor outlineColor_;
  double borderWidth_ = 0;
  QColor borderColor_ = Qt::transparent;
  bool statusBadgeShown_ = false;
  std::optional<std::string> unreadable_;

  std::vector<ObservationToken> viewObserveTokens_;
  std::vector<ObservationToken> metadataModelTokens_;
  SharedSubscription auditionSubscription_;
  SharedSubscription unreadableSubscription_;
  std::optional<Task<void>> thumbnailTask_;
  std::optional<bool> previousIsGlobalAudition_;
  std::optional<ImageSourceReference> previousImageSourceReference_;
  bool updating_ = false;
  bool updateAgain_ = false;
  bool updateAfterStoreUpdate_ = false;
};

// The item the grid's viewport makes for a photo it shows: it owns the
// cell's view, answers double clicks and draws the drag image.
class CollectionCellItem {
 public:
  explicit CollectionCellItem(std::shared_ptr<CollectionCellModel> model);

  const std::shared_ptr<CollectionCellModel>& model() const { return model_; }
  CollectionCellWidget& view();
  // Sends cellDidDoubleClick with the photo's id. Single clicks are never
  // held back waiting for a second one: the viewport handles them at once.
  void onDoubleClick() const;
  // The cell drawn over its canvas colour at `scale` device pixels per
  // pixel; a null image for a cell without area (the viewport then drags
  // its default image).
  QImage draggingImage(double scale = 2) const;

 private:
  std::shared_ptr<CollectionCellModel> model_;
  std::shared_ptr<CollectionCellWidget> view_;
};

}  // namespace pelora
