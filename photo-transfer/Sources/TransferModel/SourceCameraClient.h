// The transfer feature's one way to reach cameras: the connected cameras and
// a signal when they change, a camera's card slots as transfer sources, the
// scan of a camera source, the content provider that reads its files during
// a copy, the thumbnail of a camera file and the progress of a camera's own
// listing. Registered as `sourceCameraClient`.
//
// Operations block their calling task while the camera answers; call them
// from tasks, never from the user interface's thread.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "TransferCamera/CameraFiles.h"
#include "TransferCore/SourceContent.h"
#include "TransferCore/SourceFile.h"
#include "TransferCore/SourceRoot.h"
#include "TransferCore/SourceScan.h"

namespace pelora {

class CameraBrowser;

// A camera as the source picker lists it.
struct ConnectedCamera {
  // The device's UUID string.
  std::string id;
  std::optional<std::string> name;
  bool operator==(const ConnectedCamera&) const = default;
};

// No connected camera has the identifier asked for.
class SourceCameraError : public std::exception {
 public:
  static SourceCameraError notConnected(std::string cameraID) { return SourceCameraError(std::move(cameraID)); }
  const std::string& cameraID() const { return cameraID_; }
  const char* what() const noexcept override { return message_.c_str(); }
  friend bool operator==(const SourceCameraError& a, const SourceCameraError& b) { return a.cameraID_ == b.cameraID_; }

 private:
  explicit SourceCameraError(std::string cameraID)
      : cameraID_(std::move(cameraID)), message_("The camera " + cameraID_ + " is not connected.") {}
  std::string cameraID_;
  std::string message_;
};

struct SourceCameraClient {
  using Change = std::monostate;

  // The cameras connected now (starting the browser; no waiting for
  // discovery), in the order they appeared; a camera without an identifier
  // is left out.
  std::function<std::vector<ConnectedCamera>()> connectedCameras;
  // A new stream per call: one element whenever the connected cameras
  // change, only the newest undelivered one kept.
  std::function<AsyncStream<Change>()> changes;
  // One source per card slot of the camera, by slot name. Throws
  // `SourceCameraError` or the camera's `CameraError`.
  std::function<std::vector<CameraSource>(const std::string& cameraID)> slots;
  // The scan of the slot, or of every slot for a source without one. Throws
  // as `slots`.
  std::function<SourceScan(const CameraSource&)> scan;
  // A provider over the files of every slot of the source's camera. Throws
  // as `slots`.
  std::function<std::shared_ptr<const SourceContentProviding>(const CameraSource&)> contentProvider;
  // The thumbnail of a camera file of the camera's last catalog; none for
  // anything else.
  std::function<std::optional<std::vector<std::uint8_t>>(const SourceFile&)> thumbnail;
  // A new stream per call of the camera's listing progress, its current
  // value first; finished at once for an unknown camera.
  std::function<AsyncStream<CameraListingProgress>(const std::string& cameraID)> listingProgress;

  // The live operations over `browser`.
  static SourceCameraClient over(std::shared_ptr<CameraBrowser> browser);

  static constexpr std::string_view dependencyName = "sourceCameraClient";
  // Over the program's one camera browser.
  static SourceCameraClient liveValue();
  // No cameras: empty lists, finished streams, scans without entries and a
  // folder content provider.
  static SourceCameraClient previewValue();
  // Each operation reports "Unimplemented: 'SourceCameraClient.<name>'";
  // `slots`, `scan` and `contentProvider` then throw, the others answer a
  // neutral value.
  static SourceCameraClient testValue();
};

}  // namespace pelora
