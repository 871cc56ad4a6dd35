// The straighten mode's views: the tool view (the angle input in a dark tool
// box, then "Reset Straighten" and "Apply Straighten", or the hint while there
// is nothing to reset or apply) and the interactive view (the guide over the
// photo). Numbers follow the user's locale, with one fraction digit.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QWidget>

#include "CropEditorFeature/GeometryEditorModel.h"
#include "CropEditorFeature/Modes/StraightenModeFeature.h"
#include "FeatureStore/Store.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace pelora {

class ChicletToolsTextCancellationButton;
class ChicletToolsTextConfirmationButton;
class PerspectiveCorrectionOverlayView;

using StraightenModeStore = StoreView<StraightenModeFeature::State, StraightenModeFeature::Action>;

// The angle symbol, a number field 40 wide (Return gives the focus up) and a
// stepper of ±0.1 that gives the focus up first; neither rounds nor clamps.
class StraightenInput : public QWidget {
 public:
  explicit StraightenInput(QWidget* parent = nullptr);

  void setDegrees(double degrees);  // shown; sends nothing
  double degrees() const { return degrees_; }
  std::function<void(double)> onDegreesChanged;
  // Called when the field takes or gives up the focus (straighten or none).
  std::function<void(std::optional<GeometryEditorFocus>)> onFocusChanged;
  void setFocused(bool focused);

  QLineEdit* field() const { return field_; }
  QToolButton* stepUp() const { return up_; }
  QToolButton* stepDown() const { return down_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void step(double delta);
  void submit();

  double degrees_ = 0;
  QLineEdit* field_;
  QToolButton* up_;
  QToolButton* down_;
};

class StraightenModeToolView : public QWidget {
 public:
  explicit StraightenModeToolView(StraightenModeStore store, QWidget* parent = nullptr);

  StraightenInput* input() const { return input_; }
  QWidget* buttons() const { return buttons_; }
  QLabel* hint() const { return hint_; }

 private:
  StraightenModeStore store_;
  StraightenInput* input_;
  QWidget* buttons_;
  QLabel* hint_;
  ChicletToolsTextCancellationButton* reset_;
  ChicletToolsTextConfirmationButton* apply_;
  std::vector<ObservationToken> tokens_;
};

// The guide over the photo, in `rotationOnly` mode; drags become
// `quadPointChanged` and `quadPointCommit`.
class StraightenModeInteractiveView : public QWidget {
 public:
  StraightenModeInteractiveView(StraightenModeStore store, QWidget* parent = nullptr);

  void setSizes(Size fitSize, Size availableSize);
  void setLoupeImage(std::shared_ptr<const QImage> image);
  PerspectiveCorrectionOverlayView* overlay() const { return overlay_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();

  StraightenModeStore store_;
  PerspectiveCorrectionOverlayView* overlay_;
  Size fitSize_;
  Size availableSize_;
  std::shared_ptr<const QImage> loupeImage_;
  std::vector<ObservationToken> tokens_;
};

}  // namespace pelora
