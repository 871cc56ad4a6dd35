// What the camera session needs of one attached camera device, so that the
// session works the same over libgphoto2 and over a fake in tests: opening
// and closing a session, the files listed so far, a raw PTP command, ranged
// reads and thumbnails. A device answers every request later, on a thread of
// its own, and tells its delegate what happened in the order it happened.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Coding/Date.h"
#include "TransferCore/SourceContent.h"

namespace pelora {

// A media file as the device lists it.
struct CameraItem {
  // Whether the device has placed the file in its folder tree yet. A device
  // still building its listing may show files that have no folder.
  bool hasParentFolder = true;
  // The folders from the top of the camera's tree down to the file's own,
  // each by its name; a folder without a name is none.
  std::vector<std::optional<std::string>> folderNames;
  std::optional<std::string> name;
  std::int64_t fileSize = 0;
  std::optional<Date> creationDate;
  // The MIME type the device reports, if any.
  std::optional<std::string> mimeType;
  // The device's own address of the file's folder ("/DCIM/100TEST").
  std::string devicePath;
};

// The whole of one file, fetched from a device whose driver cannot read
// ranges, kept in a temporary file that serves the later ranges of that
// file. The temporary file is removed once its end has been read, or with
// the spool, that is when the last value of the camera file goes.
class CameraFileSpool {
 public:
  CameraFileSpool() = default;
  CameraFileSpool(const CameraFileSpool&) = delete;
  CameraFileSpool& operator=(const CameraFileSpool&) = delete;
  ~CameraFileSpool();

  // Guards `path`; held by the device while it fills or reads the spool.
  std::mutex mutex;
  // The temporary file, once fetched.
  std::optional<std::string> path;
};

// What a device reports, in order, on a thread of its own.
class CameraDeviceDelegate {
 public:
  virtual ~CameraDeviceDelegate() = default;
  // The answer to `requestOpenSession`: none, or the device's error text.
  virtual void deviceDidOpenSession(std::optional<std::string> error) = 0;
  // The device has listed all its content.
  virtual void deviceDidBecomeReady() = 0;
  // The session ended, asked for or not.
  virtual void deviceDidCloseSession() = 0;
  // The device was unplugged; nothing follows.
  virtual void deviceWasRemoved() = 0;
  // The device listed more files.
  virtual void deviceDidAddItems() = 0;
};

// The answer to a raw PTP command: the data-in block, the response container
// and the device's error text, if any.
using PTPCompletion =
    std::function<void(std::vector<std::uint8_t> dataIn, std::vector<std::uint8_t> response, std::optional<std::string> error)>;
// Thumbnail bytes, or none.
using ThumbnailCompletion = std::function<void(std::optional<std::vector<std::uint8_t>> bytes)>;

class CameraDevice {
 public:
  virtual ~CameraDevice() = default;

  virtual std::optional<std::string> name() const = 0;
  // The identifier the rest of the transfer feature knows the camera by.
  virtual std::optional<std::string> uuidString() const = 0;
  // Non-zero for a camera attached over USB (or a camera folder on a
  // mounted disk); 0 for anything else, which is never offered.
  virtual std::uint32_t usbLocationID() const = 0;

  // The delegate is held weakly.
  virtual void setDelegate(std::weak_ptr<CameraDeviceDelegate> delegate) = 0;

  // Answered by `deviceDidOpenSession`, then (on success) items added and
  // `deviceDidBecomeReady`.
  virtual void requestOpenSession() = 0;
  // Answered by `deviceDidCloseSession`.
  virtual void requestCloseSession() = 0;
  // The media files listed so far, in the device's order. Any thread.
  virtual std::vector<std::shared_ptr<const CameraItem>> mediaFiles() const = 0;

  // Sends one PTP command container without a data-out phase.
  virtual void sendPTPCommand(std::vector<std::uint8_t> command, PTPCompletion completion) = 0;
  // Reads `length` bytes at `offset` of `item`; `spool` is the item's own,
  // for drivers that cannot read ranges. The completion runs once, never on
  // the calling thread.
  virtual void readData(std::shared_ptr<const CameraItem> item, std::int64_t offset, std::int64_t length,
                        std::shared_ptr<CameraFileSpool> spool, RangeCompletion completion) = 0;
  virtual void requestThumbnail(std::shared_ptr<const CameraItem> item, ThumbnailCompletion completion) = 0;
};

// What the device browser reports.
class CameraDeviceBrowserDelegate {
 public:
  virtual ~CameraDeviceBrowserDelegate() = default;
  // `moreComing`: further devices of the same discovery follow at once.
  virtual void deviceBrowserDidAddDevice(std::shared_ptr<CameraDevice> device, bool moreComing) = 0;
  virtual void deviceBrowserDidRemoveDevice(const std::shared_ptr<CameraDevice>& device, bool moreGoing) = 0;
};

// Discovers camera devices as they are attached and detached.
class CameraDeviceBrowser {
 public:
  virtual ~CameraDeviceBrowser() = default;
  virtual void setDelegate(std::weak_ptr<CameraDeviceBrowserDelegate> delegate) = 0;
  virtual bool isBrowsing() const = 0;
  // Starts discovery; the devices already attached are reported first.
  virtual void start() = 0;
};

}  // namespace pelora
