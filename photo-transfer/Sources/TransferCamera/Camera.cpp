/*
 * Turns the device's callbacks into blocking calls: a caller parks a continuation on the actor,
 * and a later device report or timer resumes it. `open` waits for `finishReadyWait`, which
 * readiness, a session error, the end of the session and the timer all go through; `close` waits
 * for `sessionDidEnd`. `catalog` builds on both, compares the PTP file count with the listing and
 * fills the map that `thumbnail` searches. Because other steps run while one waits, state read
 * before a wait may have changed after it.
 */
#include "TransferCamera/Camera.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

namespace {

constexpr std::uint16_t getNumObjects = 0x1006;
constexpr std::uint32_t allStorages = 0xFFFFFFFF;
constexpr std::uint32_t noParentFilter = 0x00000000;

// Least significant byte first: 0x2001 is stored as 01 20. The four helpers do not check bounds,
// so the caller must size the buffer first.
void put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (int index = 0; index < 4; ++index) bytes[offset + index] = static_cast<std::uint8_t>(value >> (8 * index));
}

std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int index = 3; index >= 0; --index) value = (value << 8) | bytes[offset + index];
  return value;
}

std::uint16_t read16(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

const char* CameraError::what() const noexcept {
  switch (kind_) {
    case Kind::sessionFailed:
      // Points into this object, so the text lives no longer than the error itself.
      return message_.c_str();
    case Kind::disconnected:
      return "The camera was disconnected.";
    case Kind::timedOut:
      return "The camera did not get ready in time.";
  }
  return "";
}

std::shared_ptr<Camera> Camera::make(std::shared_ptr<CameraDevice> device) {
  return make(std::move(device), dependency<ContinuousClockKey>());
}

std::shared_ptr<Camera> Camera::make(std::shared_ptr<CameraDevice> device, std::shared_ptr<Clock> clock) {
  std::shared_ptr<Camera> camera(new Camera(std::move(device), std::move(clock)));
  // Done here and not in the constructor, because the delegate is passed as a `shared_ptr`, which
  // exists only once construction is over.
  camera->device_->setDelegate(camera);
  return camera;
}

Camera::Camera(std::shared_ptr<CameraDevice> device, std::shared_ptr<Clock> clock)
    : device_(std::move(device)), clock_(std::move(clock)), lastAdded_(clock_->now()) {}

bool Camera::isConnected() const {
  std::lock_guard lock(connectionMutex_);
  return connection_;
}

bool Camera::isReady() const {
  return actor_.run([&] { return isReady_; });
}

std::optional<std::int64_t> Camera::reportedFileCount() const {
  return actor_.run([&] { return reportedFileCount_; });
}

void Camera::open() {
  // The error travels out of the step as a value and is thrown in the calling task; each waiter
  // gets its own copy.
  auto error = actor_.run([&]() -> std::optional<CameraError> {
    if (isReady_) return std::nullopt;
    return withContinuation<std::optional<CameraError>>([&](Continuation<std::optional<CameraError>> continuation) {
      bool first = readyWaiters_.empty();
      readyWaiters_.push_back(std::move(continuation));
      if (first) {
        // The timer first: a device that answers at once must find it there
        // to cancel.
        startReadyTimer();
        device_->requestOpenSession();
      }
    });
  });
  if (error) throw *error;
}

void Camera::startReadyTimer() {
  // Weak, so that a sleeping timer does not keep the camera alive for up to 60 seconds; the clock
  // is captured separately for the same reason.
  std::weak_ptr<Camera> weak = weak_from_this();
  auto clock = clock_;
  readyTimer_.emplace([weak, clock](std::stop_token token) {
    try {
      clock->sleep(readinessTimeout);
    } catch (const CancellationError&) {
      return;
    }
    auto self = weak.lock();
    if (!self) return;
    self->actor_.run([&] {
      // Readiness may have come between the end of the sleep and this step.
      if (token.stop_requested()) return;
      self->finishReadyWait(CameraError::timedOut());
    });
  });
}

// Settles one round of waiting, with no error meaning ready. The timer is cancelled first, so that
// one which has just woken sees the stop request and cannot fail a later round. The list is
// emptied before anyone is resumed, so a caller arriving afterwards counts as the first again and
// sends a new request.
void Camera::finishReadyWait(std::optional<CameraError> error) {
  if (readyTimer_) {
    readyTimer_->cancel();
    readyTimer_.reset();
  }
  isReady_ = !error.has_value();
  auto waiters = std::exchange(readyWaiters_, {});
  for (const auto& waiter : waiters) waiter.resume(error);
}

void Camera::close() {
  actor_.run([&] {
    if (!isReady_) return;
    withContinuation<void>([&](Continuation<void> continuation) {
      bool first = closeWaiters_.empty();
      closeWaiters_.push_back(std::move(continuation));
      if (first) device_->requestCloseSession();
    });
  });
}

void Camera::sessionDidEnd() {
  // Must come before the closers are resumed: it clears `isReady_`, and an `open` right after
  // `close` would otherwise return at once without a session.
  finishReadyWait(CameraError::disconnected());
  auto closers = std::exchange(closeWaiters_, {});
  for (const auto& closer : closers) closer.resume();
}

void Camera::deviceDidOpenSession(std::optional<std::string> error) {
  actor_.run([&] {
    // Only a failure settles the callers of `open` here. After a success they go on waiting for
    // `deviceDidBecomeReady`.
    if (error) {
      finishReadyWait(CameraError::sessionFailed(*error));
      return;
    }
    // Every opening refreshes the reported count, apart from any catalog;
    // the refresh keeps the camera alive until it is done.
    Task<void>([self = shared_from_this()] { self->actor_.run([&] { self->updateReportedFileCount(); }); });
  });
}

void Camera::deviceDidBecomeReady() {
  actor_.run([&] { finishReadyWait(std::nullopt); });
}

void Camera::deviceDidCloseSession() {
  actor_.run([&] { sessionDidEnd(); });
}

void Camera::deviceWasRemoved() {
  actor_.run([&] {
    {
      std::lock_guard lock(connectionMutex_);
      connection_ = false;
    }
    sessionDidEnd();
  });
}

void Camera::deviceDidAddItems() {
  actor_.run([&] {
    // Restarts the quiet period that `waitForListing` measures.
    lastAdded_ = clock_->now();
    publishListingProgress();
  });
}

std::vector<std::uint8_t> Camera::ptpCommand(std::uint16_t operation, std::uint32_t transaction,
                                             const std::vector<std::uint32_t>& parameters) {
  // Keeps the total length within its 32-bit field: at most 1,073,741,820 parameters, which make
  // 4,294,967,292 bytes.
  if (parameters.size() > (std::numeric_limits<std::uint32_t>::max() - 12) / 4)
    throw std::length_error("A PTP command cannot hold that many parameters.");
  std::vector<std::uint8_t> bytes(12 + 4 * parameters.size());
  put32(bytes, 0, static_cast<std::uint32_t>(bytes.size()));
  put16(bytes, 4, 1);
  put16(bytes, 6, operation);
  put32(bytes, 8, transaction);
  for (std::size_t index = 0; index < parameters.size(); ++index) put32(bytes, 12 + 4 * index, parameters[index]);
  return bytes;
}

std::optional<std::int64_t> Camera::ptpResponseParameter(const std::vector<std::uint8_t>& response) {
  // A 12-byte header and one 4-byte parameter. A response ending in 05 00 00 00 at offset 12
  // yields 5; an OK without parameters yields none.
  if (response.size() < 16) return std::nullopt;
  if (read16(response, 4) != 3) return std::nullopt;
  if (read16(response, 6) != 0x2001) return std::nullopt;
  return static_cast<std::int64_t>(read32(response, 12));
}

std::optional<std::int64_t> Camera::objectCount(ObjectFormat format) {
  return actor_.run([&] {
    transaction_ += 1;
    auto command = ptpCommand(getNumObjects, transaction_,
                              {allStorages, format == ObjectFormat::all ? 0x0000u : 0x3001u, noParentFilter});
    return withContinuation<std::optional<std::int64_t>>([&](Continuation<std::optional<std::int64_t>> continuation) {
      device_->sendPTPCommand(std::move(command),
                              [continuation](std::vector<std::uint8_t>, std::vector<std::uint8_t> response,
                                             std::optional<std::string> error) {
                                if (error)
                                  continuation.resume(std::optional<std::int64_t>());
                                else
                                  continuation.resume(ptpResponseParameter(response));
                              });
    });
  });
}

// The count over all formats includes folders, so they are subtracted: 120 objects with 8 folders
// make 112 files. If either request fails, the stored count becomes none instead of keeping an
// older value.
std::optional<std::int64_t> Camera::updateReportedFileCount() {
  std::optional<std::int64_t> count;
  if (auto all = objectCount(ObjectFormat::all)) {
    if (auto folders = objectCount(ObjectFormat::association)) count = *all - *folders;
  }
  reportedFileCount_ = count;
  publishListingProgress();
  return count;
}

// With 112 files expected and 100 listed, this returns 2 seconds after the last addition; an
// expected 0 returns at once, and without a count only the quiet period ends the wait.
// Cancellation also just ends it, so `catalog` goes on with what is listed by then.
void Camera::waitForListing(std::optional<std::int64_t> expectedCount) {
  lastAdded_ = clock_->now();
  while (true) {
    if (expectedCount && static_cast<std::int64_t>(listedFiles().size()) >= *expectedCount) return;
    if (clock_->now() - lastAdded_ >= listingQuietPeriod) return;
    try {
      clock_->sleep(listingPollInterval);
    } catch (const CancellationError&) {
      return;
    }
  }
}

CameraCatalog Camera::catalog() {
  open();
  return actor_.run([&] {
    auto count = updateReportedFileCount();
    waitForListing(count);
    auto items = listedFiles();
    if (std::any_of(items.begin(), items.end(), [](const auto& item) { return !item->hasParentFolder; })) {
      // The device's listing is not complete yet: one new session.
      if (isReady_) close();
      open();
      // Uses the count from the first session. The new listing is not checked again, so files
      // without a folder can remain in the result.
      waitForListing(count);
      items = listedFiles();
    }
    std::vector<CameraFile> files;
    files.reserve(items.size());
    std::map<FileLocation, std::shared_ptr<const CameraItem>> located;
    for (const auto& item : items) {
      files.push_back(CameraFile::make(device_, item));
      // If two items share a location, `emplace` keeps the first for thumbnails, while both stay
      // in `files`.
      located.emplace(FileLocation{files.back().slotName, files.back().relativePath}, item);
    }
    catalogedFiles_ = std::move(located);
    std::stable_sort(files.begin(), files.end(), [](const CameraFile& a, const CameraFile& b) {
      // A missing slot compares as an empty name and so sorts first. Names that differ only in
      // Unicode composition count as one slot, and ties keep the device's order.
      const std::string& slotA = a.slotName ? *a.slotName : std::string();
      const std::string& slotB = b.slotName ? *b.slotName : std::string();
      if (!canonicallyEqual(slotA, slotB)) return canonicallyLess(slotA, slotB);
      return canonicallyLess(a.relativePath, b.relativePath);
    });
    return CameraCatalog{std::move(files), count};
  });
}

std::optional<std::vector<std::uint8_t>> Camera::thumbnail(const std::optional<std::string>& slotName,
                                                           const std::string& relativePath) {
  return actor_.run([&]() -> std::optional<std::vector<std::uint8_t>> {
    // Compares the strings byte by byte, unlike the sorting in `catalog`, so the path must be
    // spelled exactly as in the `CameraFile`.
    auto found = catalogedFiles_.find(FileLocation{slotName, relativePath});
    if (found == catalogedFiles_.end()) return std::nullopt;
    // Copied because a new catalog may replace the map during the wait, which would leave `found`
    // dangling.
    auto item = found->second;
    using Bytes = std::optional<std::vector<std::uint8_t>>;
    return withContinuation<Bytes>([&](Continuation<Bytes> continuation) {
      device_->requestThumbnail(item, [continuation](Bytes bytes) { continuation.resume(std::move(bytes)); });
    });
  });
}

CameraListingProgress Camera::currentProgress() const {
  return CameraListingProgress{static_cast<std::int64_t>(listedFiles().size()), reportedFileCount_};
}

void Camera::publishListingProgress() {
  if (listingObservers_.empty()) return;
  auto progress = currentProgress();
  for (const auto& [id, observer] : listingObservers_) observer.yield(progress);
}

AsyncStream<CameraListingProgress> Camera::listingProgress() {
  auto [stream, continuation] =
      AsyncStream<CameraListingProgress>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
  actor_.run([&] {
    // Sent in the same step that registers the observer, so no change can fall between the two.
    continuation.yield(currentProgress());
    auto id = nextObserverID_++;
    listingObservers_.emplace(id, continuation);
    // Weak, because the camera stores the continuation that carries this handler; a strong pointer
    // would form a cycle.
    std::weak_ptr<Camera> weak = weak_from_this();
    continuation.onTermination([weak, id](AsyncStreamTermination) {
      // The end of a stream may be signalled on any thread.
      Task<void>([weak, id] {
        if (auto self = weak.lock()) self->actor_.run([&] { self->listingObservers_.erase(id); });
      });
    });
  });
  // A structured binding is not moved implicitly on return, so the move is spelled out.
  return std::move(stream);
}

}  // namespace pelora
