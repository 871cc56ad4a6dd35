// One attached camera: opens and closes the device's session for any number
// of waiting callers, waits until the camera has listed its content, asks it
// over PTP how many files it holds, builds the catalog of its files, serves
// thumbnails of cataloged files and reports the listing's progress.
//
// A camera's state is isolated on an actor of its own (the role the main
// thread plays for a camera elsewhere): every operation, every device
// report and every timer runs as one of its steps, and a waiting step leaves
// the actor, so a caller that waits for the device never holds up another.
// Operations block their calling task; call them from tasks, never from the
// user interface's thread. Only `isConnected` reads shared state, under a
// lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Clocks/Clock.h"
#include "Concurrency/Actor.h"
#include "Concurrency/AsyncStream.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/Task.h"
#include "TransferCamera/CameraDevice.h"
#include "TransferCamera/CameraFiles.h"

namespace pelora {

class CameraError : public std::exception {
 public:
  enum class Kind { sessionFailed, disconnected, timedOut };

  // The device answered the session request with an error.
  static CameraError sessionFailed(std::string message) { return CameraError(Kind::sessionFailed, std::move(message)); }
  // The session ended, or the device went away, while callers waited.
  static CameraError disconnected() { return CameraError(Kind::disconnected, {}); }
  // No readiness within 60 seconds of the session request.
  static CameraError timedOut() { return CameraError(Kind::timedOut, {}); }

  Kind kind() const { return kind_; }
  // The device's error text of `sessionFailed`; empty otherwise.
  const std::string& message() const { return message_; }
  const char* what() const noexcept override;

  friend bool operator==(const CameraError& a, const CameraError& b) {
    return a.kind_ == b.kind_ && a.message_ == b.message_;
  }

 private:
  CameraError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_;
  std::string message_;
};

class Camera final : public CameraDeviceDelegate, public std::enable_shared_from_this<Camera> {
 public:
  // The PTP object formats counted by `objectCount`: every format (0x0000)
  // and associations, that is folders (0x3001).
  enum class ObjectFormat { all, association };

  // Where a cataloged file lies; equal over both fields.
  struct FileLocation {
    std::optional<std::string> slotName;
    std::string relativePath;
    friend auto operator<=>(const FileLocation&, const FileLocation&) = default;
  };

  static constexpr std::chrono::seconds readinessTimeout{60};
  static constexpr std::chrono::seconds listingQuietPeriod{2};
  static constexpr std::chrono::milliseconds listingPollInterval{50};

  // Becomes the device's delegate. Timers and waits use the
  // `continuousClock` dependency in effect here.
  static std::shared_ptr<Camera> make(std::shared_ptr<CameraDevice> device);
  // The same, waiting on `clock`.
  static std::shared_ptr<Camera> make(std::shared_ptr<CameraDevice> device, std::shared_ptr<Clock> clock);

  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  const std::shared_ptr<CameraDevice>& device() const { return device_; }
  std::optional<std::string> name() const { return device_->name(); }
  std::optional<std::string> uuidString() const { return device_->uuidString(); }
  std::uint32_t usbLocationID() const { return device_->usbLocationID(); }

  // Whether the device is still attached; false for ever once it was
  // removed. Any thread.
  bool isConnected() const;

  // Returns once the session is open and the device has listed its content;
  // at once, without asking the device, when it is ready already. Callers
  // that arrive while a session request is outstanding share it (one
  // request, one 60-second timer). Throws `CameraError`.
  void open();
  // Returns once an open session has ended; at once when not ready.
  void close();
  // Opens the session, asks for the file count, waits for the listing
  // (until as many files as reported are listed, or 2 seconds pass without
  // new ones), restarts the session once when a listed file has no folder,
  // and returns the files sorted by slot (none first), then by path. Fails
  // only with the errors of `open`.
  CameraCatalog catalog();
  // The thumbnail of a file of the last catalog; none when it is not there
  // (the device is then not asked) or the device delivers none.
  std::optional<std::vector<std::uint8_t>> thumbnail(const std::optional<std::string>& slotName,
                                                     const std::string& relativePath);
  // The listing's progress, the current value at once; only the newest
  // undelivered value is kept. Ends only when its consumer stops.
  AsyncStream<CameraListingProgress> listingProgress();
  // The number of objects the camera reports over PTP (GetNumObjects over
  // all storages, without a parent filter); none on any failure.
  std::optional<std::int64_t> objectCount(ObjectFormat format);

  // One PTP command container, little-endian: length (12 + 4 × parameters),
  // type 1, the operation, the transaction, then the parameters.
  static std::vector<std::uint8_t> ptpCommand(std::uint16_t operation, std::uint32_t transaction,
                                              const std::vector<std::uint32_t>& parameters);
  // The first parameter of an OK response container (type 3, code 0x2001,
  // at least 16 bytes); none otherwise.
  static std::optional<std::int64_t> ptpResponseParameter(const std::vector<std::uint8_t>& response);

  bool isReady() const;
  std::optional<std::int64_t> reportedFileCount() const;

  // What the device reports (see CameraDeviceDelegate).
  void deviceDidOpenSession(std::optional<std::string> error) override;
  void deviceDidBecomeReady() override;
  void deviceDidCloseSession() override;
  void deviceWasRemoved() override;
  void deviceDidAddItems() override;

 private:
  Camera(std::shared_ptr<CameraDevice> device, std::shared_ptr<Clock> clock);

  std::vector<std::shared_ptr<const CameraItem>> listedFiles() const { return device_->mediaFiles(); }
  std::optional<std::int64_t> updateReportedFileCount();
  void waitForListing(std::optional<std::int64_t> expectedCount);
  CameraListingProgress currentProgress() const;
  void publishListingProgress();
  void finishReadyWait(std::optional<CameraError> error);
  void sessionDidEnd();
  void startReadyTimer();

  std::shared_ptr<CameraDevice> device_;
  std::shared_ptr<Clock> clock_;
  mutable Actor actor_;

  // Isolated on `actor_`.
  bool isReady_ = false;
  std::vector<Continuation<std::optional<CameraError>>> readyWaiters_;
  std::optional<Task<void>> readyTimer_;
  std::vector<Continuation<void>> closeWaiters_;
  Clock::Instant lastAdded_;
  std::uint32_t transaction_ = 0;
  std::optional<std::int64_t> reportedFileCount_;
  std::uint64_t nextObserverID_ = 0;
  std::map<std::uint64_t, AsyncStream<CameraListingProgress>::Continuation> listingObservers_;
  std::map<FileLocation, std::shared_ptr<const CameraItem>> catalogedFiles_;

  mutable std::mutex connectionMutex_;
  bool connection_ = true;
};

}  // namespace pelora
