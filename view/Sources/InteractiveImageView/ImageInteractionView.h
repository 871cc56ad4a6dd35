// The gesture surface of an interactive image: a transparent widget over
// the whole drawing area that turns the pointer into changes of the
// interaction state and of the zoom preference. A click on the image zooms
// in about the clicked point and a click while zoomed zooms out; dragging
// or scrolling while zoomed pans; the pointer shows what a click or drag
// will do. No keyboard, pinch or momentum: other zoom changes come from the
// preference's owner.
#pragma once

#include <functional>
#include <optional>

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include "InteractiveImageView/ImageInteraction.h"
#include "InteractiveImageView/ImageScalePreference.h"

namespace pelora {

// A two-way binding to a value held elsewhere.
template <class T>
struct ValueBinding {
  std::function<T()> get;
  std::function<void(T)> set;
};

enum class ImageInteractionPointer { arrow, zoomIn, zoomOut, openHand, closedHand };

// What the pointer shows. An inset scale: zoom in over the content, else the
// arrow. A magnification: while pressed, the closed hand during a pan and
// zoom out otherwise; hovering the content, the open hand; elsewhere zoom out.
ImageInteractionPointer imageInteractionPointer(const ImageScale& scale, bool isMouseDown, bool isPanning,
                                                bool isOverContent);

// Where the content is drawn, in points: absent without content, else at the
// layout's offset with the content's size / displayScale · layout scale.
std::optional<Rect> imageContentRect(const ImageInteraction& interaction, const ImageLayout::Calculation& layout,
                                     double displayScale);

class ImageInteractionView : public QWidget {
 public:
  ImageInteractionView(ValueBinding<ImageInteraction> interaction, ValueBinding<ImageScalePreference> preference,
                       QWidget* parent = nullptr);
  ~ImageInteractionView() override;

  // The regular calculation of the current layout.
  void setLayout(const ImageLayout::Calculation& layout);
  const ImageLayout::Calculation& layout() const { return layout_; }
  // The interaction changed elsewhere: the pointer and overlays follow.
  void interactionDidChange();
  // A widget shown at the content rectangle, under the gestures (owned by
  // this view from now on); none by default.
  void setContentWidget(QWidget* content);
  void setShowDebugInfo(bool show);

  std::optional<Rect> contentRect() const;
  bool isMouseDown() const { return isMouseDown_; }
  bool isOverContent() const { return isOverContent_; }
  // Present exactly while a pan lasts.
  const std::optional<Point>& draggingInitialOffset() const { return draggingInitialOffset_; }
  ImageInteractionPointer pointer() const { return pointer_; }

  // The zoom cursors: a magnifier with + or −, hot spot at the lens centre.
  static QCursor zoomCursor(bool zoomIn, double devicePixelRatio);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class DebugOverlay;
  void hoverAt(std::optional<Point> point);
  void dragChanged(Point location);
  void dragEnded(Point location);
  void click(Point location);
  void scroll(double dx, double dy);
  void updatePointer();
  void updateContentGeometry();

  ValueBinding<ImageInteraction> interaction_;
  ValueBinding<ImageScalePreference> preference_;
  ImageLayout::Calculation layout_;
  QPointer<QWidget> content_;
  DebugOverlay* debugOverlay_ = nullptr;

  bool isMouseDown_ = false;
  bool isOverContent_ = false;
  std::optional<Point> draggingInitialOffset_;
  std::optional<Point> hoverPoint_;  // where the pointer hovers, when it does
  Point pressPoint_;
  bool dragRecognised_ = false;
  ImageInteractionPointer pointer_ = ImageInteractionPointer::arrow;
  QCursor zoomInCursor_;
  QCursor zoomOutCursor_;
};

}  // namespace pelora
