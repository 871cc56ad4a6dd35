// Cameras over libgphoto2: one device per camera that libgphoto2 detects,
// and the browser that detects them as they come and go.
//
// libgphoto2 is not safe to use from several threads for one camera, so each
// device owns one worker thread that alone holds its libgphoto2 camera and
// context, and serves requests one after another in the order they came.
// Answers and events reach the delegate from that thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "TransferCamera/CameraDevice.h"

namespace pelora {

class GPhotoCameraDevice final : public CameraDevice {
 public:
  // The camera of libgphoto2's model name `model` ("Directory Browse",
  // "Nikon DSC D750") at `port` ("usb:001,004", "disk:/media/u/CARD").
  static std::shared_ptr<GPhotoCameraDevice> make(std::string model, std::string port);
  ~GPhotoCameraDevice() override;

  const std::string& model() const { return model_; }
  const std::string& port() const { return port_; }

  // The device went away: requests not yet served fail, and the delegate
  // hears of the removal (on the calling thread).
  void markRemoved();

  // Non-zero for a usb: port (bus and device number); 0 for any other port,
  // a disk: port (a camera folder on a mounted volume, which is a card, not
  // a camera) among them. The browser offers only devices at a non-zero
  // location; a test may still make a directory camera on a disk: port.
  static std::uint32_t locationOfPort(std::string_view port);
  // A UUID string derived from model and port, the same for as long as the
  // camera stays at its port.
  static std::string identifierOf(std::string_view model, std::string_view port);

  std::optional<std::string> name() const override { return model_; }
  std::optional<std::string> uuidString() const override { return identifier_; }
  std::uint32_t usbLocationID() const override { return locationOfPort(port_); }
  void setDelegate(std::weak_ptr<CameraDeviceDelegate> delegate) override;
  // Opens the camera, then lists its folders from the top, reporting the
  // files of each folder as added, then readiness.
  void requestOpenSession() override;
  void requestCloseSession() override;
  std::vector<std::shared_ptr<const CameraItem>> mediaFiles() const override;
  // libgphoto2 hands no PTP response back to its callers (its generic
  // opcode setting sends a command but keeps the answer), so every command
  // is answered with an error: the camera's count stays unknown.
  void sendPTPCommand(std::vector<std::uint8_t> command, PTPCompletion completion) override;
  // A ranged read; where the driver reads only whole files, the first read
  // fetches the file into the item's spool, which serves the later ones
  // until the end has been read.
  void readData(std::shared_ptr<const CameraItem> item, std::int64_t offset, std::int64_t length,
                std::shared_ptr<CameraFileSpool> spool, RangeCompletion completion) override;
  // The driver's preview of the file.
  void requestThumbnail(std::shared_ptr<const CameraItem> item, ThumbnailCompletion completion) override;

  struct Worker;

 private:
  GPhotoCameraDevice(std::string model, std::string port);

  const std::string model_;
  const std::string port_;
  const std::string identifier_;
  std::shared_ptr<Worker> worker_;
  std::thread thread_;
};

// Finds cameras with libgphoto2's detection, again whenever udev reports a
// USB device added or removed or the mount table changes; every 2 seconds
// where udev cannot be reached. A device that disappears from the detection
// is marked removed and reported.
class GPhotoCameraDeviceBrowser final : public CameraDeviceBrowser {
 public:
  GPhotoCameraDeviceBrowser() = default;
  ~GPhotoCameraDeviceBrowser() override;

  void setDelegate(std::weak_ptr<CameraDeviceBrowserDelegate> delegate) override;
  bool isBrowsing() const override;
  void start() override;

  struct State;

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<CameraDeviceBrowserDelegate> delegate_;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace pelora
