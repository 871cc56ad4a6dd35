/*
 * Plays a camera and its discovery in memory, driven by test calls. Each object guards its
 * changing state with one mutex; methods copy or take out what they need under the lock and let go
 * of it before they call a delegate or start a task, so a callback may call straight back into the
 * object. Reads go through `readData`, which parks them while reads are held or passes them to
 * `answerRead`; `releaseReads` and `unplug` empty that queue.
 */
#include "TransferCamera/FakeCameraDevice.h"

#include <algorithm>
#include <stdexcept>

#include "Concurrency/Task.h"

namespace pelora {

namespace {

const char* const kUnplugged = "The camera was disconnected.";

// Reads four bytes, lowest first: 01 30 00 00 gives 0x3001. The caller must make sure that `offset
// + 4` lies within the bytes.
std::uint32_t readFake32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int index = 3; index >= 0; --index) value = (value << 8) | bytes[offset + index];
  return value;
}

// The inverse of `readFake32`; it overwrites in place, so the vector must already be long enough.
void putFake32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (int index = 0; index < 4; ++index) bytes[offset + index] = static_cast<std::uint8_t>(value >> (8 * index));
}

// An OK response container to `command` with one parameter.
std::vector<std::uint8_t> okResponse(const std::vector<std::uint8_t>& command, std::uint32_t parameter) {
  std::vector<std::uint8_t> response(16, 0);
  putFake32(response, 0, 16);
  // Two 16-bit fields, low byte first: container type 3, a response, and code 0x2001, which is OK
  // in PTP.
  response[4] = 3;
  response[6] = 0x01;
  response[7] = 0x20;
  // Echoes the command's transaction ID, by which a response is matched to its command; a command
  // too short to have one leaves it 0.
  if (command.size() >= 12) putFake32(response, 8, readFake32(command, 8));
  putFake32(response, 12, parameter);
  return response;
}

}  // namespace

std::shared_ptr<FakeCameraDevice> FakeCameraDevice::make(std::string uuid, std::optional<std::string> name,
                                                         std::uint32_t usbLocationID) {
  // `std::make_shared` cannot reach the private constructor. The device must be held by a shared
  // pointer, because the session requests call `shared_from_this`.
  return std::shared_ptr<FakeCameraDevice>(new FakeCameraDevice(std::move(uuid), std::move(name), usbLocationID));
}

void FakeCameraDevice::setOpenAnswer(OpenAnswer answer, std::string openError) {
  std::lock_guard lock(mutex_);
  openAnswer_ = answer;
  openError_ = std::move(openError);
}

void FakeCameraDevice::setObjectCounts(std::optional<std::int64_t> all, std::optional<std::int64_t> folders) {
  std::lock_guard lock(mutex_);
  allObjects_ = all;
  folderObjects_ = folders;
}

void FakeCameraDevice::setPTPResponse(std::vector<std::uint8_t> response) {
  std::lock_guard lock(mutex_);
  ptpResponse_ = std::move(response);
}

void FakeCameraDevice::addFiles(std::vector<File> files) {
  {
    std::lock_guard lock(mutex_);
    for (auto& file : files) {
      auto item = std::make_shared<CameraItem>();
      item->hasParentFolder = file.hasParentFolder;
      item->folderNames = file.folders;
      item->name = file.name;
      // Has to be read before the bytes are moved into `files_` below.
      item->fileSize = static_cast<std::int64_t>(file.bytes.size());
      item->creationDate = file.creationDate;
      item->mimeType = file.mimeType;
      // "DCIM" and "100TEST" give "/DCIM/100TEST"; an unnamed folder adds just its slash.
      for (const auto& folder : file.folders) item->devicePath += "/" + folder.value_or("");
      // The item's pointer is the file's identity: reads and thumbnails look it up by address, so
      // an equal copy of an item is not found.
      files_.push_back({std::move(item), std::move(file.bytes), std::move(file.thumbnail)});
    }
  }
  // The files are in place and the lock is free, so the delegate can call `mediaFiles` from here
  // and see them.
  if (auto listener = delegate()) listener->deviceDidAddItems();
}

void FakeCameraDevice::becomeReady() {
  if (auto listener = delegate()) listener->deviceDidBecomeReady();
}

void FakeCameraDevice::closeSessionFromDevice() {
  if (auto listener = delegate()) listener->deviceDidCloseSession();
}

// Passing false lets new reads through but leaves those already waiting in the queue;
// `releaseReads` answers them.
void FakeCameraDevice::holdReads(bool hold) {
  std::lock_guard lock(mutex_);
  holdReads_ = hold;
}

void FakeCameraDevice::releaseReads() {
  std::deque<HeldRead> held;
  {
    std::lock_guard lock(mutex_);
    holdReads_ = false;
    // Clearing the flag and taking the queue under one lock leaves no read behind: a concurrent
    // `readData` either is in this batch or sees the cleared flag.
    held = std::exchange(heldReads_, {});
  }
  for (auto& read : held) answerRead(std::move(read));
}

void FakeCameraDevice::unplug() {
  std::deque<HeldRead> held;
  {
    std::lock_guard lock(mutex_);
    // Set before the queue is answered, so that `answerRead` fails each of those reads.
    unplugged_ = true;
    held = std::exchange(heldReads_, {});
  }
  // The camera learns of the removal before any read fails for it.
  if (auto listener = delegate()) listener->deviceWasRemoved();
  for (auto& read : held) answerRead(std::move(read));
}

int FakeCameraDevice::openRequests() const {
  std::lock_guard lock(mutex_);
  return openRequests_;
}

int FakeCameraDevice::closeRequests() const {
  std::lock_guard lock(mutex_);
  return closeRequests_;
}

std::vector<std::vector<std::uint8_t>> FakeCameraDevice::ptpCommands() const {
  std::lock_guard lock(mutex_);
  return ptpCommands_;
}

std::vector<std::pair<std::int64_t, std::int64_t>> FakeCameraDevice::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

std::size_t FakeCameraDevice::heldReadCount() const {
  std::lock_guard lock(mutex_);
  return heldReads_.size();
}

bool FakeCameraDevice::isUnplugged() const {
  std::lock_guard lock(mutex_);
  return unplugged_;
}

void FakeCameraDevice::setDelegate(std::weak_ptr<CameraDeviceDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<CameraDeviceDelegate> FakeCameraDevice::delegate() const {
  std::lock_guard lock(mutex_);
  // The strong pointer keeps the delegate alive through the caller's call, which is made without
  // the lock.
  return delegate_.lock();
}

void FakeCameraDevice::requestOpenSession() {
  OpenAnswer answer;
  std::string error;
  {
    std::lock_guard lock(mutex_);
    ++openRequests_;
    // The answer is fixed when the request is made; a later `setOpenAnswer` affects later requests
    // only. A silent one is still counted.
    answer = openAnswer_;
    error = openError_;
  }
  if (answer == OpenAnswer::silent) return;
  // Holding `self` keeps the device alive until the task has run. The delegate is looked up inside
  // the task, so the one set at that moment gets the answer.
  Task<void>([self = shared_from_this(), answer, error] {
    auto listener = self->delegate();
    if (!listener) return;
    if (answer == OpenAnswer::error) {
      listener->deviceDidOpenSession(error);
      return;
    }
    listener->deviceDidOpenSession(std::nullopt);
    if (answer == OpenAnswer::ready) listener->deviceDidBecomeReady();
  });
}

void FakeCameraDevice::requestCloseSession() {
  {
    std::lock_guard lock(mutex_);
    ++closeRequests_;
  }
  Task<void>([self = shared_from_this()] {
    if (auto listener = self->delegate()) listener->deviceDidCloseSession();
  });
}

std::vector<std::shared_ptr<const CameraItem>> FakeCameraDevice::mediaFiles() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<const CameraItem>> items;
  items.reserve(files_.size());
  for (const auto& file : files_) items.push_back(file.item);
  return items;
}

void FakeCameraDevice::sendPTPCommand(std::vector<std::uint8_t> command, PTPCompletion completion) {
  std::optional<std::vector<std::uint8_t>> response;
  std::optional<std::string> error;
  {
    std::lock_guard lock(mutex_);
    ptpCommands_.push_back(command);
    // Removal wins over a fixed response, and a fixed response over the object counts.
    if (unplugged_) {
      error = kUnplugged;
    } else if (ptpResponse_) {
      response = *ptpResponse_;
    } else {
      // Parameters of four bytes follow the 12-byte header, so offset 16 is the second one, the
      // object format in GetNumObjects; 0x3001 is PTP's format for folders. A command too short to
      // carry it gets the count of all objects.
      bool folders = command.size() >= 20 && readFake32(command, 16) == 0x3001;
      auto count = folders ? folderObjects_ : allObjects_;
      if (count)
        response = okResponse(command, static_cast<std::uint32_t>(*count));
      else
        error = "The camera does not answer this command.";
    }
  }
  Task<void>([completion = std::move(completion), response = std::move(response), error = std::move(error)] {
    completion({}, response.value_or(std::vector<std::uint8_t>()), error);
  });
}

void FakeCameraDevice::readData(std::shared_ptr<const CameraItem> item, std::int64_t offset, std::int64_t length,
                                std::shared_ptr<CameraFileSpool>, RangeCompletion completion) {
  HeldRead read{std::move(item), offset, length, std::move(completion)};
  {
    std::lock_guard lock(mutex_);
    // Recorded first, so `reads` also shows reads that are held or that fail.
    reads_.emplace_back(offset, length);
    // After removal a read is not parked, as `unplug` has already emptied the queue; it goes on to
    // fail.
    if (holdReads_ && !unplugged_) {
      heldReads_.push_back(std::move(read));
      return;
    }
  }
  answerRead(std::move(read));
}

void FakeCameraDevice::answerRead(HeldRead read) {
  std::optional<std::vector<std::uint8_t>> bytes;
  std::exception_ptr error;
  {
    std::lock_guard lock(mutex_);
    // `found` points into `files_`, so it is used only while the lock is held.
    auto found = std::find_if(files_.begin(), files_.end(), [&](const StoredFile& file) { return file.item == read.item; });
    if (unplugged_) {
      error = std::make_exception_ptr(std::runtime_error(kUnplugged));
    } else if (found == files_.end()) {
      error = std::make_exception_ptr(std::runtime_error("The camera has no such file."));
    } else {
      auto size = static_cast<std::int64_t>(found->bytes.size());
      auto start = std::clamp<std::int64_t>(read.offset, 0, size);
      // Of a 10-byte file, offset 8 and length 5 give the last 2 bytes, and offset 12 gives an
      // empty block, not an error. The lower bound `start` keeps the end from falling before the
      // start.
      auto end = std::clamp<std::int64_t>(read.offset + read.length, start, size);
      bytes.emplace(found->bytes.begin() + start, found->bytes.begin() + end);
    }
  }
  // Either `bytes` or `error` is set, never both.
  Task<void>([completion = std::move(read.completion), bytes = std::move(bytes), error] {
    completion(bytes, error);
  });
}

void FakeCameraDevice::requestThumbnail(std::shared_ptr<const CameraItem> item, ThumbnailCompletion completion) {
  std::optional<std::vector<std::uint8_t>> thumbnail;
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(files_.begin(), files_.end(), [&](const StoredFile& file) { return file.item == item; });
    // A removed device, an unknown item and a file without a thumbnail all answer none, since the
    // completion carries no error.
    if (!unplugged_ && found != files_.end()) thumbnail = found->thumbnail;
  }
  Task<void>([completion = std::move(completion), thumbnail = std::move(thumbnail)] { completion(thumbnail); });
}

void FakeCameraDeviceBrowser::attach(std::shared_ptr<CameraDevice> device, bool moreComing) {
  std::shared_ptr<CameraDeviceBrowserDelegate> listener;
  {
    std::lock_guard lock(mutex_);
    attached_.push_back(device);
    // Decided under the same lock as the insertion, so a device is announced either here or by
    // `start`, not by both. Before `start` it is only remembered.
    if (browsing_) listener = delegate_.lock();
  }
  if (listener) listener->deviceBrowserDidAddDevice(std::move(device), moreComing);
}

void FakeCameraDeviceBrowser::detach(const std::shared_ptr<CameraDevice>& device, bool moreGoing) {
  std::shared_ptr<CameraDeviceBrowserDelegate> listener;
  {
    std::lock_guard lock(mutex_);
    std::erase(attached_, device);
    if (browsing_) listener = delegate_.lock();
  }
  // The device's own delegate hears of the removal before the browser's does. Other kinds of
  // `CameraDevice` can be attached too, and those are only taken off the list.
  if (auto fake = std::dynamic_pointer_cast<FakeCameraDevice>(device)) fake->unplug();
  if (listener) listener->deviceBrowserDidRemoveDevice(device, moreGoing);
}

int FakeCameraDeviceBrowser::startCount() const {
  std::lock_guard lock(mutex_);
  return startCount_;
}

void FakeCameraDeviceBrowser::setDelegate(std::weak_ptr<CameraDeviceBrowserDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

bool FakeCameraDeviceBrowser::isBrowsing() const {
  std::lock_guard lock(mutex_);
  return browsing_;
}

void FakeCameraDeviceBrowser::start() {
  std::vector<std::shared_ptr<CameraDevice>> present;
  std::shared_ptr<CameraDeviceBrowserDelegate> listener;
  {
    std::lock_guard lock(mutex_);
    // A repeated start neither counts nor reports the devices again.
    if (browsing_) return;
    browsing_ = true;
    ++startCount_;
    present = attached_;
    listener = delegate_.lock();
  }
  // Browsing has begun even without a delegate; one set later is not told of the devices already
  // present.
  if (!listener) return;
  // With three devices `moreComing` is true, true, false.
  for (std::size_t index = 0; index < present.size(); ++index)
    listener->deviceBrowserDidAddDevice(present[index], index + 1 < present.size());
}

}  // namespace pelora
