// The interactive crop window: the crop frame with its eight handles and the
// overlay grid inside it, and the drags that edit the crop: a press on a
// handle resizes (the mode fixed at the drag's first change from the ratio
// constraint and the Alt key), a press inside a crop that can move moves the
// photo under it, a press outside turns the photo about the crop centre.
// Each drag holds the interaction "crop" in the shared tracker from its
// first change to its end, so the editor commits once it is over.
//
// It is not a widget of its own: the crop canvas owns it, paints it inside
// the frame it turns by the photo's orientation, and hands it the pointer in
// that frame's coordinates (the geometry area, of which the photo frame of
// `size` is the centred middle).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>

#include "CropEditorFeature/CropCursors.h"
#include "CropEditorFeature/Internal/CropRectGeometry.h"
#include "CropEditorFeature/Internal/HoverSpring.h"
#include "CropEditorFeature/Modes/CropModeFeature.h"

class QPainter;
class QWidget;

namespace pelora {

class CropRectView {
 public:
  struct Configuration {
    CropOrientation orientation = CropOrientation::up;
    std::optional<std::vector<Point>> perspectiveCorners;
    Size size;  // the photo frame (the calculation's size)
    bool isRatioConstrained = false;
    double minCropSize = 50;
    CropOverlayType overlayType = CropOverlayType::thirds;
    // The developer's outlines of the spaces, rectangles and polygon, with a
    // legend; the canvas never turns them on.
    bool showDebugOverlays = false;
  };

  // `owner` is repainted as the handles spring; the calculation is read and
  // written through the two functions.
  CropRectView(QWidget* owner, std::function<CropCalculation()> read, std::function<void(const CropCalculation&)> write);
  // A drag still in progress ends its interaction.
  ~CropRectView();

  void setConfiguration(Configuration configuration);
  const Configuration& configuration() const { return configuration_; }
  void setArea(Size area) { area_ = area; }
  Size area() const { return area_; }
  void setOptionDown(bool down) { isOptionDown_ = down; }
  bool isOptionDown() const { return isOptionDown_; }

  // The crop as seen, upright and centred in the photo frame; and in the
  // geometry area.
  Rect displayedCropRect() const;
  Rect displayedCropRectInArea() const;
  // A handle's hit frame around its point (in the area): 24-point squares at
  // the corners, 24-point strips along the sides between them.
  Rect handleHitFrame(CropHandle handle) const;
  std::optional<CropHandle> handleAt(Point location) const;
  double handleDiameter(CropHandle handle) const;  // 12, springing to 14 under the pointer

  // Pointer input in the area's coordinates.
  void press(Point location);
  void move(Point location);
  void release();  // also a cancel or a loss of focus
  // The hover cursor (none keeps the current one) and the handle hover.
  std::optional<CropCursorChoice> hover(Point location);
  void leave();

  bool isDragging() const { return drag_.has_value(); }
  std::optional<HandleDrag::Mode> handleDragMode() const { return handle_.mode; }
  bool isMoving() const { return moveRotate_.initialRect.has_value(); }
  bool isRotating() const { return moveRotate_.initialRotation.has_value(); }

  // Paints in the area's coordinates: the overlay at 0.3, the frame (2
  // wide) and the handles over a halo of the opposite shade.
  void paint(QPainter& painter, const QColor& tool, const QColor& halo) const;

  // The debug legend's lines, in order (dividers as empty lines).
  std::vector<std::string> debugLegendLines() const;

 private:
  struct Drag {
    std::optional<CropHandle> handle;
    Point start;
    bool began = false;
  };
  CropRectGeometry geometry() const;
  void paintDebugOverlays(QPainter& painter) const;
  Point frameOffset() const;

  std::function<CropCalculation()> read_;
  std::function<void(const CropCalculation&)> write_;
  Configuration configuration_;
  Size area_;
  bool isOptionDown_ = false;
  std::optional<Drag> drag_;
  MoveRotateDrag moveRotate_;
  HandleDrag handle_;
  std::optional<CropHandle> hoverHandle_;
  std::array<std::unique_ptr<HoverSpring>, 8> springs_;
};

}  // namespace pelora
