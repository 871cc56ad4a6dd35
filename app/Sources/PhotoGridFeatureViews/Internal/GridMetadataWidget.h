// The metadata band under a photo in the grid's extended mode: the source
// file, capture date, camera settings, lens, image size and stars, arranged
// for one of the four band layouts. The band's model belongs to the cell
// model; the band itself is a plain object of the cell view, refilled only
// when a value it was given changes, and laid out again only then.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointF>
#include <QRectF>

#include "CanvasColor/CanvasColor.h"
#include "ObservableValue/ObservableValue.h"
#include "PhotoGridFeature/PhotoGridLayout.h"
#include "PhotoGridFeatureViews/Internal/MetadataLayers.h"
#include "PhotoInfoFeature/MetadataDetail.h"
#include "PhotoInfoFeature/SourceImages.h"

class QPainter;

namespace pelora {

// What one cell's band shows, and where its stars and file choice go.
class PhotoGridMetadataModel {
 public:
  PhotoGridMetadataModel(std::function<void(std::optional<Rating>)> rating,
                         std::function<void(const SourceFileSelection&)> sourceFile, MetadataDetail metadata,
                         std::vector<SourceImage> sourceImages)
      : rating(std::move(rating)), sourceFile(std::move(sourceFile)), metadata(std::move(metadata)),
        sourceImages(std::move(sourceImages)) {}

  const std::function<void(std::optional<Rating>)> rating;
  const std::function<void(const SourceFileSelection&)> sourceFile;
  ObservableValue<MetadataDetail> metadata;
  ObservableValue<std::vector<SourceImage>> sourceImages;
};

// The text of the sample capture date 2004-11-29 21:33:09 as dates show,
// made once per process; the width of a date that is still loading.
const QString& sampleDateText();
// "6,000 × 4,000": whole numbers grouped by the user's locale.
QString imageSizeText(std::int64_t width, std::int64_t height);

// Where the band's parts stand: x, the distance t from the band's top, and
// the width; every row is 14 high.
struct MetadataPartPlacement {
  double x = 0;
  double t = 0;
  double width = 0;
  bool operator==(const MetadataPartPlacement&) const = default;
};
struct MetadataPlacements {
  MetadataPartPlacement picker, date, cameraSettings, lens, imageSize, rating;
  bool operator==(const MetadataPlacements&) const = default;
};
// The measured widths the placement works from: stars S, camera settings C,
// date D, lens L, image size I and picker P.
struct MetadataMeasures {
  double stars = 0, cameraSettings = 0, date = 0, lens = 0, imageSize = 0, picker = 0;
};
// The parts of a band of `width` × `height` in `layout`. In `minimal` only
// the picker and the stars are placed (the rest keep zero placements).
MetadataPlacements metadataPlacements(PhotoMetadataLayout layout, double width, double height,
                                      const MetadataMeasures& measures);

class GridMetadataWidget {
 public:
  GridMetadataWidget();
  GridMetadataWidget(const GridMetadataWidget&) = delete;
  GridMetadataWidget& operator=(const GridMetadataWidget&) = delete;

  // In the cell's coordinates.
  QRectF frame;
  bool hidden = false;

  // Replaced on every update of the cell; empty actions do nothing.
  std::function<void(std::optional<Rating>)> ratingAction() const { return actions_->rating; }
  void setRatingAction(std::function<void(std::optional<Rating>)> action) { actions_->rating = std::move(action); }
  void setSourceFileAction(std::function<void(const SourceFileSelection&)> action) {
    actions_->sourceFile = std::move(action);
  }

  // Each does nothing when given the value it holds; otherwise it stores and
  // applies it, and all but the colour ask for layout.
  void applyCanvasColor(CanvasColor color);
  void applyMetadata(const MetadataDetail& metadata);
  void applySourceImages(const std::vector<SourceImage>& images);
  void applyLayout(PhotoMetadataLayout layout);

  const std::optional<PhotoMetadataLayout>& currentLayout() const { return currentLayout_; }
  const std::optional<MetadataDetail>& currentMetadata() const { return currentMetadata_; }
  const std::optional<std::vector<SourceImage>>& currentSourceImages() const { return currentSourceImages_; }
  const std::optional<CanvasColor>& currentCanvasColor() const { return currentCanvasColor_; }

  bool needsLayout() const { return needsLayout_; }
  // Places the parts for the current layout (nothing without one).
  void layout();
  void layoutIfNeeded() {
    if (needsLayout_) layout();
  }

  // `point` in the band's coordinates: whether the stars or an interactive
  // picker take a press there.
  bool hitTest(QPointF point) const;
  // Gives the press to the part under it; `toGlobal` maps the band's
  // coordinates to the screen for the file menu.
  void mousePress(QPointF point, const std::function<QPoint(QPointF)>& toGlobal);

  // Paints in the cell's coordinates.
  void paint(QPainter& painter) const;

  SourceFilePickerView sourceFileView;
  MetadataTextLayer dateField{false, MetadataTextLayer::Truncation::end};
  CameraSettingsLayer cameraSettingsLayer;
  MetadataTextLayer lensField{false, MetadataTextLayer::Truncation::middle};
  MetadataTextLayer imageSizeField{true, MetadataTextLayer::Truncation::middle};
  RatingStarsView ratingView;

 private:
  struct Actions {
    std::function<void(std::optional<Rating>)> rating;
    std::function<void(const SourceFileSelection&)> sourceFile;
  };

  std::shared_ptr<Actions> actions_ = std::make_shared<Actions>();
  std::optional<PhotoMetadataLayout> currentLayout_;
  std::optional<MetadataDetail> currentMetadata_;
  std::optional<std::vector<SourceImage>> currentSourceImages_;
  std::optional<CanvasColor> currentCanvasColor_;
  bool needsLayout_ = false;
};

}  // namespace pelora
