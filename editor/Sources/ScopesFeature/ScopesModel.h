// The scopes of the primary photo, kept current for whatever render request
// the owner (a project window) hands in. Each request is rendered small
// through the render service, measured (ScopesComputation.h) and published
// in `result`. At most one computation runs at a time and none is ever
// cancelled: requests that arrive meanwhile only replace the one waiting,
// so a burst of requests during one computation leads to exactly one more,
// for the newest of them.
//
// Main thread only, except the computation itself, which runs on a pool
// thread inside the dependencies in effect where the model was made (the
// render service the owner saw) and publishes through their main queue.
// A computation not yet started lets the model go; once started it keeps the
// model alive until it has published. Models compare by identity: hold them
// in a std::shared_ptr.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Clocks/Scheduler.h"
#include "Concurrency/ObservationToken.h"
#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "Geometry/Geometry.h"
#include "ObservableValue/ObservableValue.h"
#include "PhotoRenderingClient/RenderConfig.h"
#include "ScopesFeature/ScopesResult.h"

namespace pelora {

class ScopesModel : public std::enable_shared_from_this<ScopesModel> {
 public:
  // A model with no result, nothing requested and nothing running, which
  // will compute inside `dependencies`.
  static std::shared_ptr<ScopesModel> make(DependencyValues dependencies = DependencyValues::current());
  ScopesModel(const ScopesModel&) = delete;
  ScopesModel& operator=(const ScopesModel&) = delete;

  // Asks for the scopes of `config`; nothing means there is no photo.
  // Returns at once: an equal request changes nothing, a new one starts a
  // computation when idle and otherwise waits for the running one.
  void request(std::optional<RenderConfig> config);

  // The last published scopes; absent at first, without a photo, when the
  // photo has no usable size and when its render failed.
  const std::optional<ScopesResult>& result() const { return result_.get(); }
  // Calls `onChange` after each publication that changed `result` (an equal
  // outcome is stored silently, so views redraw only on real changes).
  ObservationToken observeResult(std::function<void()> onChange) { return result_.observe(std::move(onChange)); }

  const std::optional<RenderConfig>& requested() const { return requested_; }
  // The configuration being, or last, computed.
  const std::optional<RenderConfig>& rendering() const { return rendering_; }
  bool isComputing() const { return task_.has_value(); }

  // The scale a photo of `outputSize` is rendered at for measuring:
  // min(256 / width, 256 / height), never above 1.
  static double renderScale(Size outputSize);

 private:
  explicit ScopesModel(DependencyValues dependencies);
  void renderRequestedIfNeeded();

  ObservableValue<std::optional<ScopesResult>> result_;
  std::optional<RenderConfig> requested_;
  std::optional<RenderConfig> rendering_;
  std::optional<Task<void>> task_;
  DependencyValues dependencies_;
  std::shared_ptr<Scheduler> mainQueue_;
};

}  // namespace pelora
