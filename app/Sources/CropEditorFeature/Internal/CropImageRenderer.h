// The preview under the crop window: the whole photo with the user's
// adjustments but its geometry switched off (crop, rotation and orientation
// are laid out by the views, so the crop window can move over all of it),
// with the current perspective warp applied so the warp shows live. Rendered
// by the photo render service at the editor's drawable size, warped, and
// published as an RGBA8 image in the display's colour space.
//
// One render at a time; requests that arrive meanwhile coalesce to the
// latest, and an equal request starts nothing. State and notifications
// belong to the main thread; the render runs on a task with the dependencies
// captured at creation and hands its result back on the main queue, holding
// the renderer only weakly (destroying the renderer cancels the render and
// nothing is published).
#pragma once

#include <memory>
#include <optional>

#include <QImage>

#include "Concurrency/Task.h"
#include "CropModel/PerspectiveWarp.h"
#include "Dependencies/Dependencies.h"
#include "Geometry/Geometry.h"
#include "ObservableValue/ObservableValue.h"
#include "PhotoRenderingClient/RenderConfig.h"

namespace pelora {

struct ResolvedPhoto;

class CropImageRenderer : public std::enable_shared_from_this<CropImageRenderer> {
 public:
  struct Request {
    RenderConfig config;  // the geometry switched off
    // Of the render, relative to the photo's oriented native size.
    double outputScale = 1;
    // Applied to the rendered image.
    PerspectiveWarpSettings perspective;
    bool operator==(const Request&) const = default;
  };

  // Captures the current dependencies.
  static std::shared_ptr<CropImageRenderer> make();
  ~CropImageRenderer();
  CropImageRenderer(const CropImageRenderer&) = delete;
  CropImageRenderer& operator=(const CropImageRenderer&) = delete;

  // The last finished preview; none before the first, after a render that
  // gave nothing, and after the request was cleared.
  ObservableValue<std::shared_ptr<const QImage>> currentImage;
  ObservableValue<bool> isRendering{false};

  // The editor's drawable size in pixels (fit size times display scale).
  // Written before `update`; starts nothing by itself.
  std::optional<Size> drawableSize;

  // Sets the request from the photo (its geometry component already the
  // editor's): none without a positive drawable size, for a photo that is not
  // processed, or without a render configuration or native size; otherwise
  // the configuration without geometry (auditioned when `isGlobalAudition`)
  // at the larger of the two ratios of drawable to native pixels, with the
  // component's warp.
  void update(const ResolvedPhoto& photo, bool isGlobalAudition);

  const std::optional<Request>& request() const { return request_; }
  // A changed request starts a render when none runs.
  void setRequest(std::optional<Request> request);

 private:
  CropImageRenderer() = default;
  void startRender();
  void finish(const std::optional<Request>& rendered, std::shared_ptr<const QImage> image);

  DependencyValues dependencies_ = DependencyValues::current();
  std::optional<Request> request_;
  std::optional<Task<void>> task_;
};

}  // namespace pelora
