/*
 * Builds the camera operations as closures over one shared camera browser, plus an empty preview
 * set and a reporting test set. Cameras are looked up by identifier on every call, so an operation
 * sees a disconnection that happened since the last one. Slots, scans and content providers are
 * derived from the camera's catalog and throw when the camera is gone, while thumbnails and
 * listing progress answer with nothing. Change and progress streams pass through a forwarding task
 * that keeps just the newest value.
 */
#include "TransferModel/SourceCameraClient.h"

#include <exception>
#include <utility>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "TransferCamera/Camera.h"
#include "TransferCamera/CameraBrowser.h"
#include "TransferCamera/CameraContentProvider.h"

namespace pelora {

namespace {

// A stream that ends without a value, so a loop over it stops at once instead of waiting.
template <class T>
AsyncStream<T> finishedStream() {
  auto [stream, continuation] = AsyncStream<T>::makeStream();
  continuation.finish();
  return std::move(stream);
}

// A newest-only stream fed by `inner` (none: finished at once), through one
// forwarding task that is cancelled when the consumer stops. The inner
// stream is taken before this returns, so nothing that happens after the
// call is missed.
template <class T>
AsyncStream<T> forwarded(std::optional<AsyncStream<T>> inner) {
  // With room for one value, three changes arriving before the consumer reads are delivered as
  // one. Elements therefore work as a signal or a latest state, not as a count of events.
  auto [stream, continuation] = AsyncStream<T>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
  if (!inner) {
    continuation.finish();
    return std::move(stream);
  }
  // Holds no thread while the inner stream is quiet.
  Task<void> forwarding = forEachValue(
      std::move(*inner),
      [continuation](T value) {
        // The consumer has gone: ending here ends the inner stream too.
        if (continuation.yield(std::move(value)) == AsyncStreamYieldResult::terminated) throw CancellationError();
      },
      [continuation](std::exception_ptr) { continuation.finish(); });
  // Needed besides the check on yield: while the inner stream is quiet nothing is yielded, so the
  // consumer's departure would otherwise go unnoticed and the task would stay waiting.
  continuation.onTermination([forwarding](AsyncStreamTermination) { forwarding.cancel(); });
  return std::move(stream);
}

// Turns an unknown identifier into SourceCameraError, so callers can use the result without a null
// check.
std::shared_ptr<Camera> requireCamera(const CameraBrowser& browser, const std::string& id) {
  auto camera = browser.camera(id);
  if (!camera) throw SourceCameraError::notConnected(id);
  return camera;
}

}  // namespace

SourceCameraClient SourceCameraClient::over(std::shared_ptr<CameraBrowser> browser) {
  SourceCameraClient client;
  client.connectedCameras = [browser] {
    // No other operation here makes this call, so a caller that needs discovery running should ask
    // for the connected cameras first.
    browser->startIfNeeded();
    std::vector<ConnectedCamera> cameras;
    for (const auto& camera : browser->connected()) {
      auto id = camera->uuidString();
      // Every other lookup goes by identifier, so a camera without one could be listed but never
      // opened.
      if (!id) continue;
      cameras.push_back({std::move(*id), camera->name()});
    }
    return cameras;
  };
  client.changes = [browser] {
    return forwarded<Change>(browser->changes());
  };
  client.slots = [browser](const std::string& cameraID) {
    auto catalog = requireCamera(*browser, cameraID)->catalog();
    std::vector<CameraSource> sources;
    for (auto& name : TransferCamera::slotNames(catalog.files)) sources.push_back({cameraID, std::move(name)});
    return sources;
  };
  client.scan = [browser](const CameraSource& source) {
    auto catalog = requireCamera(*browser, source.cameraID)->catalog();
    return cameraSourceScan(source.cameraID, source.slotName, catalog);
  };
  // The slot name is not used: the provider covers the whole catalog, as it stood when the
  // provider was made. Files the camera lists later need a new provider.
  client.contentProvider = [browser](const CameraSource& source) -> std::shared_ptr<const SourceContentProviding> {
    auto camera = requireCamera(*browser, source.cameraID);
    auto catalog = camera->catalog();
    // The check holds the camera, so the camera lives as long as the
    // provider does.
    return std::make_shared<CameraContentProvider>(catalog, [camera] { return camera->isConnected(); });
  };
  client.thumbnail = [browser](const SourceFile& file) -> std::optional<std::vector<std::uint8_t>> {
    const auto* source = file.root.cameraSource();
    // A source that spans all slots has no slot name, and the camera is asked for a thumbnail by
    // slot and path together, so such a file gets none.
    if (source == nullptr || !source->slotName) return std::nullopt;
    auto camera = browser->camera(source->cameraID);
    // A camera unplugged while its files are on show yields no thumbnail rather than an error,
    // unlike slots and scan.
    if (!camera) return std::nullopt;
    return camera->thumbnail(source->slotName, file.path.path());
  };
  client.listingProgress = [browser](const std::string& cameraID) {
    auto camera = browser->camera(cameraID);
    // Passing no inner stream makes forwarded finish at once, so a listener for an unknown camera
    // is not left waiting.
    if (!camera) return forwarded<CameraListingProgress>(std::nullopt);
    return forwarded<CameraListingProgress>(camera->listingProgress());
  };
  return client;
}

SourceCameraClient SourceCameraClient::liveValue() { return over(CameraBrowser::shared()); }

SourceCameraClient SourceCameraClient::previewValue() {
  SourceCameraClient client;
  client.connectedCameras = [] { return std::vector<ConnectedCamera>(); };
  client.changes = [] { return finishedStream<Change>(); };
  client.slots = [](const std::string&) { return std::vector<CameraSource>(); };
  client.scan = [](const CameraSource& source) { return SourceScan(SourceRoot::camera(source), {}); };
  client.contentProvider = [](const CameraSource&) -> std::shared_ptr<const SourceContentProviding> {
    return std::make_shared<FolderContentProvider>();
  };
  client.thumbnail = [](const SourceFile&) { return std::optional<std::vector<std::uint8_t>>(); };
  client.listingProgress = [](const std::string&) { return finishedStream<CameraListingProgress>(); };
  return client;
}

SourceCameraClient SourceCameraClient::testValue() {
  SourceCameraClient client;
  client.connectedCameras = unimplemented<std::vector<ConnectedCamera>()>("SourceCameraClient.connectedCameras");
  // Written by hand because a stream must still be returned after the report; a finished one lets
  // the code under test run on.
  client.changes = [] {
    reportUnimplemented("SourceCameraClient.changes");
    return finishedStream<Change>();
  };
  client.slots = unimplementedThrowing<std::vector<CameraSource>(const std::string&)>("SourceCameraClient.slots");
  client.scan = unimplementedThrowing<SourceScan(const CameraSource&)>("SourceCameraClient.scan");
  client.contentProvider = unimplementedThrowing<std::shared_ptr<const SourceContentProviding>(const CameraSource&)>(
      "SourceCameraClient.contentProvider");
  client.thumbnail =
      unimplemented<std::optional<std::vector<std::uint8_t>>(const SourceFile&)>("SourceCameraClient.thumbnail");
  client.listingProgress = [](const std::string&) {
    reportUnimplemented("SourceCameraClient.listingProgress");
    return finishedStream<CameraListingProgress>();
  };
  return client;
}

}  // namespace pelora
