// Puts a display-image generator service's output image on screen: the
// drawer asks the service for the frame's image on the main thread and
// renders it off the main thread, on a thread all the drawers share (one
// render per view at a time, the newest request winning), or on the main
// thread when no thread is to be had; the view redraws whenever the
// service's shown state changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QPointer>

#include "Clocks/Scheduler.h"
#include "Concurrency/ObservationToken.h"
#include "TiledDisplayView/DisplayImageGeneratorService.h"
#include "TiledDisplayView/FrameView.h"

namespace pelora {

// The colour space display frames are rendered in: sRGB, read once per
// process. The views then match frames to their screen's profile.
const ColorProfileRef& displayColorSpace();

// The engine context shared by every display view of the process: RGBAh
// working format, no cached intermediates, high-quality downsampling.
const ImageContext& displayImageRenderContext();

class DisplayImageViewDrawer final : public FrameViewDrawing,
                                          public std::enable_shared_from_this<DisplayImageViewDrawer> {
 public:
  // Frames are RGBA8 in `colorSpace`, clamped to 0…1, or, with extended
  // dynamic range, RGBAh with values beyond 0…1 kept.
  static std::shared_ptr<DisplayImageViewDrawer> make(std::shared_ptr<DisplayImageGeneratorService> service,
                                                           ColorProfileRef colorSpace,
                                                           bool wantsExtendedDynamicRangeContent);
  ~DisplayImageViewDrawer() override;

  const bool wantsExtendedDynamicRangeContent;
  const ColorProfileRef cgColorSpace;
  const std::shared_ptr<DisplayImageGeneratorService> service;

  void configure(FrameLayer& layer) override;
  void drawableSizeDidChange(Size size) override;
  bool draw(const NextFrameDrawable& nextDrawable, Size drawableSize, Rect drawableRect) override;
  // Keeps one shown frame's buffer for the next frame of its size, with the
  // part outside which it is clear.
  void recycleFrame(Bitmap pixels, std::optional<Rect> picture) override {
    if (!pixels.isUniquelyReferenced()) return;
    spareFrame_ = std::move(pixels);
    spareFramePicture_ = picture;
  }
  void displayColorMatchDidChange(std::shared_ptr<const DisplayColorMatch> match) override { match_ = std::move(match); }

  // Whether a frame is rendering, waiting to, or on its way to the view;
  // once none is, every frame drawn so far has been presented (or given way
  // to a newer one before it rendered).
  bool hasFramesInFlight() const;
  // The generator generation of what the newest frame handed to the view
  // shows (see DisplayImageGeneratorService::shownGeneration).
  std::uint64_t presentedGeneration() const;

 private:
  struct Frame;
  struct Renderer;
  DisplayImageViewDrawer(std::shared_ptr<DisplayImageGeneratorService> service, ColorProfileRef colorSpace,
                              bool wantsExtendedDynamicRangeContent);

  std::shared_ptr<Renderer> renderer_;
  Bitmap spareFrame_;  // main thread
  std::optional<Rect> spareFramePicture_;  // main thread
  std::shared_ptr<const DisplayColorMatch> match_;  // main thread
};

// Asks its view for a frame whenever the service's shown state changes:
// `mayRenderToView`, `offset`, `scale`, `generator`, `asyncDidComplete`,
// `placeholderDidChange`. Subscribing draws nothing by itself.
class DisplayImageViewCoordinator {
 public:
  explicit DisplayImageViewCoordinator(const std::shared_ptr<DisplayImageViewDrawer>& drawer);
  QPointer<FrameView> view;

 private:
  std::weak_ptr<DisplayImageViewDrawer> drawer_;
  std::vector<ObservationToken> tokens_;
};

// A FrameView with a display-image drawer and its coordinator.
class DisplayImageView : public FrameView {
 public:
  explicit DisplayImageView(std::shared_ptr<DisplayImageViewDrawer> drawer, QWidget* parent = nullptr);

  // For tests and benchmarks: the generator generation of what the last
  // painted frame shows, and a call after each painted frame with it. A
  // change is on screen once the painted generation reaches the generation
  // its generator was written at.
  std::uint64_t paintedGeneration() const { return paintedGeneration_; }
  std::function<void(std::uint64_t)> framePainted;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<DisplayImageViewDrawer> drawer_;
  DisplayImageViewCoordinator coordinator_;
  std::uint64_t paintedGeneration_ = 0;
};

}  // namespace pelora
