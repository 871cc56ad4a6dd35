// The canvas of the crop editor: the photo preview laid out under the crop
// window (the whole photo dimmed to 0.2, the part inside the crop at full
// strength) and, when shown, the crop rectangle with its handles and grid,
// all turned by the photo's orientation. The crop stays upright and centred;
// the photo moves and turns beneath it.
//
// The crop is read and written through a binding to the edit's effective
// crop, laid out at `size` with a crop of at least 20 × 20 points. The
// pointer is taken in the canvas's coordinates and turned back by the
// orientation into the frame the crop rectangle lives in, so a handle
// follows the pointer whatever the turn. The Alt key is read only when the
// modifiers change (and at focus-in); the canvas sets its own cursor.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QTransform>
#include <QWidget>

#include "CropEditorFeature/Internal/CropRectView.h"
#include "CropModel/GeometryTransform.h"

namespace pelora {

class CropEditingView : public QWidget {
 public:
  struct Configuration {
    bool isCropRectVisible = true;
    Size size;           // the fitted photo, before the orientation turn
    CropOrientation orientation = CropOrientation::up;
    CropOverlayType overlayType = CropOverlayType::thirds;
    std::optional<std::vector<Point>> perspectiveCorners;
  };

  explicit CropEditingView(QWidget* parent = nullptr);
  ~CropEditingView() override;

  void setConfiguration(Configuration configuration);
  const Configuration& configuration() const { return configuration_; }
  void setContent(std::shared_ptr<const QImage> image);

  // The binding: read for every layout and drag step, written by every edit.
  std::function<EffectiveCrop()> readEffectiveCrop;
  std::function<void(const EffectiveCrop&)> writeEffectiveCrop;

  // The frame turned by the orientation (the available size, its sides
  // exchanged for a quarter turn) and its placement on the canvas.
  QSizeF innerFrameSize() const;
  QTransform innerToCanvas() const;
  // The photo layer: the photo frame's points (0…size) to the canvas.
  QTransform photoTransform() const;
  // The crop window's mask, in photo-frame points.
  QRectF cropWindowRect() const;
  CropCalculation calculation() const;

  CropRectView& cropRectView() { return *cropRect_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Point toInner(QPointF canvas) const;
  void writeCalculation(const CropCalculation& calculation);
  void updateCursor(QPointF canvas);

  Configuration configuration_;
  std::shared_ptr<const QImage> content_;
  std::unique_ptr<CropRectView> cropRect_;
};

}  // namespace pelora
