// Photos and a scripted render service for the display tests.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Dependencies/Dependencies.h"
#include "ImageEngine/Image.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora::testing {

inline LibRAWRenderingMetadata libRAWMetadata(PixelSize size) {
  LibRAWRenderingMetadata m;
  m.orientedNativeSize = size;
  m.d65WhiteBalanceGains = {2.0f, 1.0f, 1.5f, 1.0f};
  // Each row sums to 1, as in 1.7 - 0.5 - 0.2, so equal native channels stay equal in sRGB and a
  // neutral gray remains neutral.
  m.nativeToSRGBMatrix = ColorMatrix::rowMajor({1.7, -0.5, -0.2, -0.25, 1.45, -0.2, 0.03, -0.5, 1.47});
  return m;
}

// A processed RAW photo in a folder, decoded by LibRaw, 6000 × 4000.
inline ResolvedPhoto rawPhoto(std::int64_t id = 3) {
  ResolvedPhoto photo;
  photo.projectItemId = id;
  photo.importItemStatus = ImportItemStatus::processed;
  photo.rootUrl = RootURL::fromFileSystemPath("/photos/trip");
  // The id also names the file, so photos of different ids differ in path as well as in item: id 3
  // gives "day%201/a3.dng", where %20 is an escaped space.
  photo.location = ImportItemFile{1, *RelativeURL::fromRawValue("day%201/a" + std::to_string(id) + ".dng")};
  photo.contentType = ContentType("com.adobe.raw-image");
  photo.pipelineDocument =
      PipelineDocument(PipelineDescriptor::libRAW2499(), {{PixelSize(6000, 4000), PipelineInputType::usingLibRAW()}});
  ImageRenderingMetadata metadata;
  // The same size as in the pipeline document above; change the two together.
  metadata.libRAW = libRAWMetadata(PixelSize(6000, 4000));
  photo.pipelineImageMetadata = metadata;
  photo.inputComponent = InputComponent{PipelineInputType::usingLibRAW()};
  return photo;
}

// The photo cropped to half its width and height (3000 × 2000 shown).
inline ResolvedPhoto croppedRawPhoto(std::int64_t id = 3) {
  ResolvedPhoto photo = rawPhoto(id);
  // The only difference from rawPhoto(id), so both are records of the same item.
  photo.geometryComponent.crop.settings.value.scaleAfterFit = 0.5;
  return photo;
}

inline ImagePtr solidImage(double width, double height) {
  return Image::constant(PixelF{0.5f, 0.5f, 0.5f, 1})->croppedTo(Rect{0, 0, width, height});
}

// A render service that records what it is asked and answers from a script.
struct ScriptedRenderService {
  // Equality compares the scale and the whole config exactly.
  struct Call {
    double scale;
    RenderConfig config;
    bool operator==(const Call&) const = default;
  };
  using Script = std::function<std::optional<DisplayRenderResponse>(double, const RenderConfig&)>;

  std::mutex mutex;
  std::vector<Call> fulfilled;
  std::vector<Call> resolved;
  // Answers of `fulfillForDisplay` (none: nothing in memory).
  Script memory;
  // Answers of `resolveForDisplay` (none: an image at the asked scale).
  Script render;

  // Returns a copy made under the lock, so a test can inspect it while renders on other threads
  // add calls.
  std::vector<Call> resolvedCalls() {
    std::lock_guard lock(mutex);
    return resolved;
  }
  std::vector<Call> fulfilledCalls() {
    std::lock_guard lock(mutex);
    return fulfilled;
  }

  // Both closures share ownership of the service and look up their script at each call, so a test
  // may replace `memory` or `render` after the client is made.
  static PhotoRenderingClient client(const std::shared_ptr<ScriptedRenderService>& service) {
    PhotoRenderingClient client;
    client.fulfillForDisplay = answering(service, &ScriptedRenderService::fulfilled, &ScriptedRenderService::memory,
                                         [](double, const RenderConfig&) { return std::nullopt; });
    client.resolveForDisplay = answering(service, &ScriptedRenderService::resolved, &ScriptedRenderService::render,
                                         [](double scale, const RenderConfig&) {
                                           // The size is 100 × 100 whatever the config; the
                                           // response repeats the asked scale.
                                           return std::optional(DisplayRenderResponse{scale, solidImage(100, 100)});
                                         });
    return client;
  }

 private:
  // Records the call, then answers from the script, or by `otherwise`.
  template <class Otherwise>
  static Script answering(const std::shared_ptr<ScriptedRenderService>& service,
                          std::vector<Call> ScriptedRenderService::*calls, Script ScriptedRenderService::*script,
                          Otherwise otherwise) {
    // The member pointers choose which log and which script this closure uses, so one body serves
    // both calls.
    return [service, calls, script, otherwise](double scale, const RenderConfig& config)
               -> std::optional<DisplayRenderResponse> {
      Script answer;
      {
        // The call is logged before it is answered, so a render that throws or is cancelled still
        // counts. The lock ends with this block because a script may sleep on the test clock, and
        // holding the mutex meanwhile would block resolvedCalls and fulfilledCalls.
        std::lock_guard lock(service->mutex);
        ((*service).*calls).push_back({scale, config});
        answer = (*service).*script;
      }
      // An empty std::function tests false, so setting a script to nullptr brings back the default
      // answer.
      if (answer) return answer(scale, config);
      return otherwise(scale, config);
    };
  }
};

}  // namespace pelora::testing
