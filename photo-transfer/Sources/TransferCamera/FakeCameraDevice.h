// A camera device and a device browser that exist only in memory, for tests
// and previews: the test decides what the device lists, how it answers a
// session request and a PTP command, what its files hold, and when it is
// plugged in and out. Requests are answered on a task of their own, never on
// the thread that asked; the events the test triggers itself (items added,
// readiness, removal) reach the delegate on the test's thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TransferCamera/CameraDevice.h"

namespace pelora {

class FakeCameraDevice final : public CameraDevice, public std::enable_shared_from_this<FakeCameraDevice> {
 public:
  // One file of the fake camera.
  struct File {
    // The folder names from the top of the tree down (none for an unnamed
    // folder).
    std::vector<std::optional<std::string>> folders;
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::optional<Date> creationDate;
    std::optional<std::string> mimeType;
    std::optional<std::vector<std::uint8_t>> thumbnail;
    bool hasParentFolder = true;
  };

  // How the device answers a session request.
  enum class OpenAnswer {
    ready,     // the session opens and the device reports readiness
    openOnly,  // the session opens; readiness waits for `becomeReady`
    error,     // the session fails with `openError`
    silent,    // no answer at all
  };

  static std::shared_ptr<FakeCameraDevice> make(std::string uuid, std::optional<std::string> name = "Fake Camera",
                                                std::uint32_t usbLocationID = 1);

  // --- Set up by the test ---
  void setOpenAnswer(OpenAnswer answer, std::string openError = {});
  // What GetNumObjects answers for every format and for folders; none
  // answers that command with an error.
  void setObjectCounts(std::optional<std::int64_t> all, std::optional<std::int64_t> folders);
  // A fixed response container for every PTP command instead.
  void setPTPResponse(std::vector<std::uint8_t> response);
  // Lists more files and reports them added (on the calling thread).
  void addFiles(std::vector<File> files);
  // Reports readiness (on the calling thread).
  void becomeReady();
  // The device closes the session by itself.
  void closeSessionFromDevice();
  // Reads wait until `releaseReads` (or removal, which fails them).
  void holdReads(bool hold);
  void releaseReads();
  // Unplugs the device: the delegate hears of the removal (on the calling
  // thread), then reads waiting or to come fail.
  void unplug();

  // --- Observed by the test ---
  int openRequests() const;
  int closeRequests() const;
  std::vector<std::vector<std::uint8_t>> ptpCommands() const;
  // Every (offset, length) asked of `readData`, in order.
  std::vector<std::pair<std::int64_t, std::int64_t>> reads() const;
  std::size_t heldReadCount() const;
  bool isUnplugged() const;

  // --- CameraDevice ---
  std::optional<std::string> name() const override { return name_; }
  std::optional<std::string> uuidString() const override { return uuid_; }
  std::uint32_t usbLocationID() const override { return usbLocationID_; }
  void setDelegate(std::weak_ptr<CameraDeviceDelegate> delegate) override;
  void requestOpenSession() override;
  void requestCloseSession() override;
  std::vector<std::shared_ptr<const CameraItem>> mediaFiles() const override;
  void sendPTPCommand(std::vector<std::uint8_t> command, PTPCompletion completion) override;
  void readData(std::shared_ptr<const CameraItem> item, std::int64_t offset, std::int64_t length,
                std::shared_ptr<CameraFileSpool> spool, RangeCompletion completion) override;
  void requestThumbnail(std::shared_ptr<const CameraItem> item, ThumbnailCompletion completion) override;

 private:
  FakeCameraDevice(std::string uuid, std::optional<std::string> name, std::uint32_t usbLocationID)
      : uuid_(std::move(uuid)), name_(std::move(name)), usbLocationID_(usbLocationID) {}

  struct StoredFile {
    std::shared_ptr<const CameraItem> item;
    std::vector<std::uint8_t> bytes;
    std::optional<std::vector<std::uint8_t>> thumbnail;
  };
  struct HeldRead {
    std::shared_ptr<const CameraItem> item;
    std::int64_t offset;
    std::int64_t length;
    RangeCompletion completion;
  };

  std::shared_ptr<CameraDeviceDelegate> delegate() const;
  // Answers one read now, on a task.
  void answerRead(HeldRead read);

  const std::string uuid_;
  const std::optional<std::string> name_;
  const std::uint32_t usbLocationID_;

  mutable std::mutex mutex_;
  std::weak_ptr<CameraDeviceDelegate> delegate_;
  OpenAnswer openAnswer_ = OpenAnswer::ready;
  std::string openError_;
  std::optional<std::int64_t> allObjects_;
  std::optional<std::int64_t> folderObjects_;
  std::optional<std::vector<std::uint8_t>> ptpResponse_;
  std::vector<StoredFile> files_;
  bool holdReads_ = false;
  std::deque<HeldRead> heldReads_;
  bool unplugged_ = false;
  int openRequests_ = 0;
  int closeRequests_ = 0;
  std::vector<std::vector<std::uint8_t>> ptpCommands_;
  std::vector<std::pair<std::int64_t, std::int64_t>> reads_;
};

// A device browser whose devices the test attaches and detaches; the
// delegate hears of each on the calling thread.
class FakeCameraDeviceBrowser final : public CameraDeviceBrowser {
 public:
  static std::shared_ptr<FakeCameraDeviceBrowser> make() { return std::make_shared<FakeCameraDeviceBrowser>(); }

  void attach(std::shared_ptr<CameraDevice> device, bool moreComing = false);
  void detach(const std::shared_ptr<CameraDevice>& device, bool moreGoing = false);
  int startCount() const;

  void setDelegate(std::weak_ptr<CameraDeviceBrowserDelegate> delegate) override;
  bool isBrowsing() const override;
  void start() override;

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<CameraDeviceBrowserDelegate> delegate_;
  bool browsing_ = false;
  int startCount_ = 0;
  std::vector<std::shared_ptr<CameraDevice>> attached_;
};

}  // namespace pelora
