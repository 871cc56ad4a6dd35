// The perspective and straighten guides drawn over the photo: the dashed grid
// that follows their vanishing points, the guide lines with their handles (a
// halo of the opposite shade under them), and a magnifier of the preview
// that follows the pointer while a handle is dragged. A drag starts once the
// pointer has moved 10 points from the handle and holds the interaction
// "crop" while it lasts, so the editor does not commit during it; each move
// and the end are reported as the guide's index and the pointer turned back
// into a guide position (not clamped).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QWidget>

#include "CropEditorFeature/Internal/HoverSpring.h"
#include "CropEditorFeature/PerspectiveOverlayGeometry.h"

namespace pelora {

class PerspectiveCorrectionOverlayView : public QWidget {
 public:
  struct Configuration {
    PerspectiveCorrectionMode mode = PerspectiveCorrectionMode::full;
    std::vector<Point> activePoints;  // guide positions (centred display)
    OverlayPlacement placement;
    std::shared_ptr<const QImage> loupeImage;
  };
  using DragHandler = std::function<void(std::size_t index, Point guide)>;

  explicit PerspectiveCorrectionOverlayView(QWidget* parent = nullptr);
  // A drag still in progress ends its interaction, unreported.
  ~PerspectiveCorrectionOverlayView() override;

  // The overlay fills its parent's available area: its size is the placement's
  // available size.
  void setConfiguration(Configuration configuration);
  const Configuration& configuration() const { return configuration_; }
  DragHandler onDragPointChanged;
  DragHandler onDragPointEnded;

  std::optional<std::size_t> dragIndex() const { return dragIndex_; }
  Point dragScreenPos() const { return dragScreenPos_; }
  // Whether the magnifier shows (a drag with a loupe image).
  bool showsLoupe() const { return dragIndex_ && configuration_.loupeImage; }
  // The drawn radius of handle `index`: 8 at rest, springing to 9 under the
  // pointer.
  double handleRadius(std::size_t index) const;
  HoverSpring* handleSpring(std::size_t index) const { return index < springs_.size() ? springs_[index].get() : nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::vector<Point> screenGuides() const;
  void endDrag(Point pointer, bool report);
  void setHoverIndex(std::optional<std::size_t> index);
  void paintLoupe(class QPainter& painter) const;

  Configuration configuration_;
  std::optional<std::size_t> pressedIndex_;
  Point pressPos_;
  std::optional<std::size_t> dragIndex_;
  Point dragScreenPos_;
  std::optional<std::size_t> hoverIndex_;
  std::vector<std::unique_ptr<HoverSpring>> springs_;
};

}  // namespace pelora
