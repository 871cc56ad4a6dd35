// The perspective modes' views: the tool view ("Reset Perspective" and
// "Apply Perspective", or the mode's hint while there is nothing to reset or
// apply; both faces always take their space) and the four guides over the
// photo.
#pragma once

#include <memory>
#include <vector>

#include <QImage>
#include <QWidget>

#include "CropEditorFeature/Modes/PerspectiveModesFeature.h"
#include "FeatureStore/Store.h"

class QLabel;

namespace pelora {

class ChicletToolsTextCancellationButton;
class ChicletToolsTextConfirmationButton;
class PerspectiveCorrectionOverlayView;

using PerspectiveModesStore = StoreView<PerspectiveModesFeature::State, PerspectiveModesFeature::Action>;

// "Move Guides for Full Perspective", "… Horizontal …", "… Vertical …".
std::string perspectiveModesHint(GeometryEditorToolsMode toolsMode);

class PerspectiveModesToolView : public QWidget {
 public:
  explicit PerspectiveModesToolView(PerspectiveModesStore store, QWidget* parent = nullptr);

  QWidget* buttons() const { return buttons_; }
  QLabel* hint() const { return hint_; }

 private:
  PerspectiveModesStore store_;
  QWidget* buttons_;
  QLabel* hint_;
  ChicletToolsTextCancellationButton* reset_;
  ChicletToolsTextConfirmationButton* apply_;
  std::vector<ObservationToken> tokens_;
};

// Drags become `quadPointMoved`; their ends send nothing.
class PerspectiveModesInteractiveView : public QWidget {
 public:
  explicit PerspectiveModesInteractiveView(PerspectiveModesStore store, QWidget* parent = nullptr);

  void setSizes(Size fitSize, Size availableSize);
  void setLoupeImage(std::shared_ptr<const QImage> image);
  PerspectiveCorrectionOverlayView* overlay() const { return overlay_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();

  PerspectiveModesStore store_;
  PerspectiveCorrectionOverlayView* overlay_;
  Size fitSize_;
  Size availableSize_;
  std::shared_ptr<const QImage> loupeImage_;
  std::vector<ObservationToken> tokens_;
};

}  // namespace pelora
