// A widget that leaves its pictures to a drawer. It keeps the drawable size
// (widget size × device pixel ratio) and the drawable rectangle (outside the
// safe-area insets) in step with the widget, and draws a frame only when its
// size changes or its owner asks: never on a timer. A drawer renders frames
// wherever it likes and presents finished ones; the widget paints the newest
// at device scale.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QMargins>
#include <QWidget>

#include "DisplayColorMatching/DisplayColorMatch.h"
#include "Geometry/Geometry.h"
#include "ImageEngine/Bitmap.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"

namespace pelora {

// How the widget shows presented frames: their pixel format (rgba8 or
// rgbah, premultiplied), colour space, and what lies beneath them.
struct FrameLayer {
  PixelFormat pixelFormat = PixelFormat::rgba8;
  ColorProfileRef colorSpace;
  bool wantsExtendedDynamicRangeContent = false;
  bool opaque = false;
  PixelF backgroundColor{0, 0, 0, 0};  // painted under every frame (sRGB, straight alpha)
  std::string name;
  Size drawableSize;
  double contentsScale = 1;
};

class FrameView;

// Where a frame goes: presenting it hands its pixels (top row first, the
// drawable size, the layer's format) to the view. Main thread only.
class FrameDrawable {
 public:
  explicit FrameDrawable(std::weak_ptr<FrameView*> view) : view_(std::move(view)) {}
  // Does nothing once the view is gone. `picture`, when given, is the part of
  // the frame (pixels, row 0 the top) outside which it is clear.
  void present(Bitmap pixels, std::optional<Rect> picture = std::nullopt) const;

 private:
  std::weak_ptr<FrameView*> view_;
};

using NextFrameDrawable = std::function<std::shared_ptr<FrameDrawable>()>;

// The drawer seam. All operations run on the main thread.
class FrameViewDrawing {
 public:
  virtual ~FrameViewDrawing() = default;
  // Sets up the layer of a new view.
  virtual void configure(FrameLayer& layer) = 0;
  // The drawable size, in pixels, has changed.
  virtual void drawableSizeDidChange(Size size) = 0;
  // Draws one frame. `nextDrawable` may be called at most once; `drawableRect`
  // is the part of the drawable outside the safe-area insets, in pixels.
  // Answers whether a frame was started.
  virtual bool draw(const NextFrameDrawable& nextDrawable, Size drawableSize, Rect drawableRect) = 0;
  // A presented frame the view no longer shows, for reuse by a later frame,
  // with the picture it was presented with (outside which it is clear).
  virtual void recycleFrame(Bitmap, std::optional<Rect> picture) { (void)picture; }
  // The matching of the view's screen changed (null: none); frames drawn
  // from now on are matched with it, as the screen shows them.
  virtual void displayColorMatchDidChange(std::shared_ptr<const DisplayColorMatch>) {}
};

class FrameView : public QWidget {
 public:
  FrameView(std::shared_ptr<FrameViewDrawing> drawer, QWidget* parent = nullptr);
  ~FrameView() override;

  const std::shared_ptr<FrameViewDrawing>& drawer() const { return drawer_; }
  const FrameLayer& frameLayer() const { return layer_; }
  const Rect& drawableRect() const { return drawableRect_; }

  // Insets in points that the owner keeps free of content (zero by default).
  QMargins safeAreaInsets() const { return safeAreaInsets_; }
  void setSafeAreaInsets(QMargins insets);

  // Asks for one frame; requests before it is drawn coalesce into one. A
  // view that is not seen (hidden, or under an ancestor at opacity 0) draws
  // nothing meanwhile: it keeps its last frame and draws once it is about to
  // be seen again, on its first paint.
  void setNeedsDisplay();
  // Draws the frame now, taking the place of one asked for and not yet
  // drawn: for a change the user waits to see, which should not queue behind
  // the rest of the main thread's work. Drawing only hands the frame to the
  // drawer, which renders elsewhere.
  void displayPromptly();
  // The window's backing scale or colour space changed.
  void backingPropertiesDidChange() {
    updateDisplayColorMatch();
    updateDrawableSize();
  }
  // How the frames are matched to the screen the view is on (null: not).
  const std::shared_ptr<const DisplayColorMatch>& displayColorMatch() const { return match_; }

  // Counters for tests and benchmarks.
  std::int64_t framesDrawn() const { return framesDrawn_; }
  std::int64_t framesFinished() const { return framesFinished_; }
  std::int64_t framesPainted() const { return framesPainted_; }
  // The newest finished frame (top row first).
  const Bitmap& currentFrame() const { return frame_; }

  // Called by FrameDrawable::present. A frame of the size of the one before,
  // both clear outside their pictures, repaints only what the two pictures
  // cover: the widgets over the rest (side panels) are not painted again.
  // The frame is painted before the call returns, ahead of the events queued
  // on the main thread.
  void presentFrame(Bitmap pixels, std::optional<Rect> picture = std::nullopt);

 protected:
  // Device pixels per point: the screen's ratio.
  virtual double backingScaleFactor() const { return devicePixelRatioF(); }

  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateDrawableSize();
  void updateDisplayColorMatch();
  void displayNow();
  // Shown, and not hidden at opacity 0 by itself or an ancestor.
  bool isSeen() const;

  std::shared_ptr<FrameViewDrawing> drawer_;
  FrameLayer layer_;
  Rect drawableRect_;
  QMargins safeAreaInsets_;
  double appliedScale_ = 0;
  bool displayPending_ = false;
  // A frame was asked for while the view was not seen.
  bool displayDeferred_ = false;
  std::shared_ptr<FrameView*> self_;  // drawables hold it weakly
  Bitmap frame_;
  std::optional<Rect> framePicture_;
  std::shared_ptr<const DisplayColorMatch> match_;
  // The display profile setting, followed while the view lives.
  std::shared_ptr<void> profileSubscription_;
  std::int64_t framesDrawn_ = 0;
  std::int64_t framesFinished_ = 0;
  std::int64_t framesPainted_ = 0;
  bool painting_ = false;  // inside paintEvent
};

// A diagnostic drawer: white, with blue inset by 10 pixels from the drawable
// rectangle's size.
class SimpleDrawer final : public FrameViewDrawing {
 public:
  SimpleDrawer();
  void configure(FrameLayer& layer) override;
  void drawableSizeDidChange(Size) override {}
  bool draw(const NextFrameDrawable& nextDrawable, Size drawableSize, Rect drawableRect) override;

 private:
  std::shared_ptr<const ImageContext> context_;
};

}  // namespace pelora
