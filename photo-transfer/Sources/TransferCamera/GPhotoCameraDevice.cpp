/*
 * Drives cameras through libgphoto2 and keeps track of which ones are attached. The browser's
 * thread sleeps in poll, runs a detection after a udev or mount event, and compares the result
 * with its map: a new model and port pair gets a device, a vanished one is marked removed. A
 * device turns each request into a job for its Worker, whose thread runs the jobs in order and
 * answers through completions or the delegate. Delegates are called without the Worker's or the
 * State's mutex held, so an answer may call back into the device. Reads and thumbnails need a
 * session opened first.
 */
#include "TransferCamera/GPhotoCameraDevice.h"

#include <fcntl.h>
#include <gphoto2/gphoto2.h>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>

#include "Coding/UUID.h"
#include "Concurrency/Threads.h"

namespace pelora {

namespace {

const char* const kDisconnected = "The camera was disconnected.";
const char* const kNotOpen = "The camera's session is not open.";

// libgphoto2's list of camera models is read from its drivers, which takes a
// while: once per process.
CameraAbilitiesList* abilitiesList() {
  // The static's initializer runs once even if two threads arrive together, but later use of the
  // list is not covered by that, so callers hold abilitiesMutex. The list is never freed and lives
  // as long as the process.
  static CameraAbilitiesList* const list = [] {
    CameraAbilitiesList* made = nullptr;
    gp_abilities_list_new(&made);
    GPContext* context = gp_context_new();
    gp_abilities_list_load(made, context);
    gp_context_unref(context);
    return made;
  }();
  return list;
}
// Guards the shared model list, which device workers use to look up a model and the browser's
// thread uses to detect cameras.
std::mutex abilitiesMutex;

// Joins libgphoto2's fixed text for the result code with the driver's own message, when there is
// one, in parentheses.
std::string describeResult(int result, const std::string& contextMessage) {
  std::string text = gp_result_as_string(result);
  if (!contextMessage.empty()) text += " (" + contextMessage + ")";
  return text;
}

// Called by libgphoto2 while a call is failing; `data` is the Worker's contextMessage, registered
// in run(). A later message replaces an earlier one, so the text that remains is the last one
// reported.
void collectContextError(GPContext*, const char* text, void* data) {
  if (text != nullptr) *static_cast<std::string*>(data) = text;
}

// Splits at slashes and skips empty pieces: "/DCIM/100MEDIA" gives "DCIM" and "100MEDIA", and "/"
// gives an empty list.
std::vector<std::optional<std::string>> foldersOfPath(const std::string& folder) {
  std::vector<std::optional<std::string>> names;
  std::size_t start = 0;
  while (start < folder.size()) {
    auto end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    // A leading or doubled slash makes `end` equal `start`; without this test it would add an
    // empty folder name.
    if (end > start) names.emplace_back(folder.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The root already ends in a slash, so it is handled apart: "/" and "DCIM" make "/DCIM" rather
// than "//DCIM".
std::string joinFolder(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::exception_ptr errorOf(const std::string& text) { return std::make_exception_ptr(std::runtime_error(text)); }

// The hash is taken modulo 2^64 by the unsigned multiplication. The loop reads the bytes as
// unsigned char so that bytes above 0x7F give the same result whether or not plain char is signed.
std::uint64_t fnv1a(std::string_view text, std::uint64_t basis) {
  std::uint64_t hash = basis;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace

// Everything the worker thread owns, and the queue that feeds it.
struct GPhotoCameraDevice::Worker {
  std::string model;
  std::string port;

  // Guards the fields from `jobs` down to `items`. It is not recursive, and mediaFiles() takes it,
  // so it must be released before a delegate is called.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  // Set by the device's destructor; the worker still serves what is queued before it ends.
  bool stopping = false;
  // Set at the start of markRemoved(), so that a second call returns without telling the delegate
  // twice. `removed` follows only after the delegate has heard, and it is `removed` that makes
  // requests fail.
  bool removing = false;
  bool removed = false;
  std::weak_ptr<CameraDeviceDelegate> delegate;
  std::vector<std::shared_ptr<const CameraItem>> items;

  // Only on the worker thread.
  Camera* camera = nullptr;
  GPContext* context = nullptr;
  std::string contextMessage;
  // Becomes true the first time the driver answers that ranged reads are not supported, and stays
  // true for the life of the device, so later reads skip the attempt.
  bool wholeFileReads = false;

  bool isRemoved() {
    std::lock_guard lock(mutex);
    return removed;
  }
  // Hands out a strong reference, which keeps the delegate alive through the calls made on it
  // after the lock is released; null once the delegate is gone.
  std::shared_ptr<CameraDeviceDelegate> listener() {
    std::lock_guard lock(mutex);
    return delegate.lock();
  }

  // May be called from any thread, including the worker itself from inside a job, since run()
  // holds no lock while a job runs.
  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    wake.notify_one();
  }

  void run() {
    context = gp_context_new();
    gp_context_set_error_func(context, collectContextError, &contextMessage);
    while (true) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wakeups and also a job or a stop that arrived before the
        // wait began.
        wake.wait(lock, [&] { return stopping || !jobs.empty(); });
        // An empty queue here can only mean `stopping`. Testing the queue rather than the flag
        // lets queued jobs finish first, so their completions are still called.
        if (jobs.empty()) break;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      // Without this, the message of an earlier request's failure could be appended to the error
      // of a later one.
      contextMessage.clear();
      job();
    }
    // The camera is closed here, on the thread that used it, and before the context that
    // gp_camera_exit needs is released.
    closeCamera();
    gp_context_unref(context);
  }

  // Does nothing when no camera is open, so a close request, a removal and the end of the thread
  // may follow one another in any order.
  void closeCamera() {
    if (camera == nullptr) return;
    gp_camera_exit(camera, context);
    gp_camera_unref(camera);
    camera = nullptr;
  }

  // Opens the camera; none, or the error's text.
  std::optional<std::string> openCamera() {
    // Opening twice keeps the camera that is already open.
    if (camera != nullptr) return std::nullopt;
    Camera* made = nullptr;
    if (int result = gp_camera_new(&made); result < GP_OK) return describeResult(result, contextMessage);
    // Until the end of this method `made` is owned here alone, so each failure after its creation
    // must go through this to release it.
    auto fail = [&](int result) {
      gp_camera_unref(made);
      return std::optional<std::string>(describeResult(result, contextMessage));
    };
    {
      // The lock covers the model lookup only; connecting to the camera can be slow and must not
      // hold up the browser's detection or other devices.
      std::lock_guard lock(abilitiesMutex);
      CameraAbilitiesList* list = abilitiesList();
      int index = gp_abilities_list_lookup_model(list, model.c_str());
      if (index < GP_OK) return fail(index);
      CameraAbilities abilities;
      if (int result = gp_abilities_list_get_abilities(list, index, &abilities); result < GP_OK) return fail(result);
      if (int result = gp_camera_set_abilities(made, abilities); result < GP_OK) return fail(result);
    }
    GPPortInfoList* ports = nullptr;
    gp_port_info_list_new(&ports);
    int result = gp_port_info_list_load(ports);
    // A failed load is carried over as a negative index, so one test below handles both a failed
    // load and an unknown port.
    int index = result < GP_OK ? result : gp_port_info_list_lookup_path(ports, port.c_str());
    if (index < GP_OK) {
      gp_port_info_list_free(ports);
      return fail(index);
    }
    GPPortInfo info;
    gp_port_info_list_get_info(ports, index, &info);
    result = gp_camera_set_port_info(made, info);
    // The port entry belongs to the list, so the list is freed only after the camera has been
    // given the entry.
    gp_port_info_list_free(ports);
    if (result < GP_OK) return fail(result);
    // This is the step that talks to the camera; the ones before it only choose the driver and the
    // port.
    if (result = gp_camera_init(made, context); result < GP_OK) return fail(result);
    camera = made;
    return std::nullopt;
  }

  // The files of `folder` and of every folder below it, each folder's files
  // reported as one batch.
  void list(const std::string& folder, const std::shared_ptr<CameraDeviceDelegate>& listener) {
    // Tested again for each folder, so that a removal ends a long listing at the next folder.
    if (isRemoved()) return;
    CameraList* names = nullptr;
    gp_list_new(&names);
    std::vector<std::shared_ptr<const CameraItem>> batch;
    if (gp_camera_folder_list_files(camera, folder.c_str(), names, context) >= GP_OK) {
      for (int index = 0; index < gp_list_count(names); ++index) {
        const char* name = nullptr;
        if (gp_list_get_name(names, index, &name) < GP_OK || name == nullptr) continue;
        auto item = std::make_shared<CameraItem>();
        item->folderNames = foldersOfPath(folder);
        item->name = name;
        item->devicePath = folder;
        // Starts zeroed, and the bits in `fields` tell which values the driver filled in. If the
        // query fails, the file is still listed, with its name and folder but no size, date or
        // type from here.
        CameraFileInfo info{};
        if (gp_camera_file_get_info(camera, folder.c_str(), name, &info, context) >= GP_OK) {
          if (info.file.fields & GP_FILE_INFO_SIZE) item->fileSize = static_cast<std::int64_t>(info.file.size);
          // libgphoto2's file info has a modification time but no creation time, so the former
          // serves as the item's date.
          if (info.file.fields & GP_FILE_INFO_MTIME)
            item->creationDate = Date::fromSecondsSince1970(static_cast<double>(info.file.mtime));
          if ((info.file.fields & GP_FILE_INFO_TYPE) && info.file.type[0] != '\0') item->mimeType = info.file.type;
        }
        batch.push_back(std::move(item));
      }
    }
    if (!batch.empty()) {
      {
        std::lock_guard lock(mutex);
        // The batch is stored before the delegate is told, so a call to mediaFiles() from
        // deviceDidAddItems already includes it.
        items.insert(items.end(), batch.begin(), batch.end());
      }
      if (listener) listener->deviceDidAddItems();
    }
    // The same list object is used again for the folder names; the reset drops the file names
    // first.
    gp_list_reset(names);
    std::vector<std::string> folders;
    if (gp_camera_folder_list_folders(camera, folder.c_str(), names, context) >= GP_OK) {
      for (int index = 0; index < gp_list_count(names); ++index) {
        const char* name = nullptr;
        // The name pointer belongs to the list, so the text is copied out before the list is
        // freed. Collecting the names first also means no list stays allocated during the
        // recursion.
        if (gp_list_get_name(names, index, &name) >= GP_OK && name != nullptr) folders.emplace_back(name);
      }
    }
    gp_list_free(names);
    for (const auto& name : folders) list(joinFolder(folder, name), listener);
  }

  // Reports in a fixed order: the session's opening or its error, then a batch for each folder
  // with files, then readiness. A camera removed during the listing never reports readiness.
  void open() {
    auto listener = this->listener();
    if (isRemoved()) {
      if (listener) listener->deviceDidOpenSession(kDisconnected);
      return;
    }
    if (auto error = openCamera()) {
      if (listener) listener->deviceDidOpenSession(error);
      return;
    }
    if (listener) listener->deviceDidOpenSession(std::nullopt);
    {
      std::lock_guard lock(mutex);
      // A session opened again lists everything from the top; without the clearing, each file
      // would appear twice.
      items.clear();
    }
    list("/", listener);
    if (listener && !isRemoved()) listener->deviceDidBecomeReady();
  }

  // Reports the closing even if no camera was open. The items stay, so mediaFiles() still returns
  // them until the next open.
  void close() {
    closeCamera();
    if (auto listener = this->listener()) listener->deviceDidCloseSession();
  }

  // Reads `length` bytes at `offset`, through the spool once the driver has
  // refused a ranged read.
  void read(const CameraItem& item, std::int64_t offset, std::int64_t length, CameraFileSpool& spool,
            const RangeCompletion& completion) {
    if (isRemoved()) return completion(std::nullopt, errorOf(kDisconnected));
    if (camera == nullptr) return completion(std::nullopt, errorOf(kNotOpen));
    std::string name = item.name.value_or("");
    if (offset < 0 || length < 0) return completion(std::nullopt, errorOf("The read range is invalid."));
    if (!wholeFileReads) {
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
      // Goes in as the room in the buffer and comes back as the number of bytes read.
      std::uint64_t size = bytes.size();
      int result = gp_camera_file_read(camera, item.devicePath.c_str(), name.c_str(), GP_FILE_TYPE_NORMAL,
                                       static_cast<std::uint64_t>(offset), reinterpret_cast<char*>(bytes.data()),
                                       &size, context);
      if (result >= GP_OK) {
        // The result is cut to what was read; the minimum keeps a driver's larger count from
        // growing the buffer with zero bytes.
        bytes.resize(std::min<std::uint64_t>(size, bytes.size()));
        return completion(std::move(bytes), nullptr);
      }
      // Only "not supported" leads on to the spool. Another error, such as a failed transfer, is
      // reported as it is, and the next read tries a ranged read again.
      if (result != GP_ERROR_NOT_SUPPORTED) return completion(std::nullopt, errorOf(describeResult(result, contextMessage)));
      wholeFileReads = true;
    }
    // Held to the end of the method, so the path cannot change between fetching the copy, reading
    // it and removing it.
    std::lock_guard lock(spool.mutex);
    if (!spool.path) {
      // mkstemp replaces the six X characters in place, so `pattern` holds the real path
      // afterwards.
      auto pattern = (std::filesystem::temp_directory_path() / "pelora-camera-XXXXXX").string();
      int descriptor = ::mkstemp(pattern.data());
      if (descriptor < 0) return completion(std::nullopt, errorOf("No temporary file could be made for the camera file."));
      CameraFile* file = nullptr;
      // The camera file takes the descriptor and closes it when freed.
      gp_file_new_from_fd(&file, descriptor);
      int result = gp_camera_file_get(camera, item.devicePath.c_str(), name.c_str(), GP_FILE_TYPE_NORMAL, file, context);
      // Releasing the file closes the descriptor, and it happens before the result is looked at so
      // that both outcomes do it.
      gp_file_unref(file);
      if (result < GP_OK) {
        ::unlink(pattern.c_str());
        return completion(std::nullopt, errorOf(describeResult(result, contextMessage)));
      }
      // Set only after a complete fetch. After a failed one the path stays empty, and the next
      // read fetches the file anew.
      spool.path = pattern;
    }
    int descriptor = ::open(spool.path->c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return completion(std::nullopt, errorOf("The camera file's temporary copy is gone."));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    std::size_t done = 0;
    while (done < bytes.size()) {
      // pread may return fewer bytes than asked for, so the loop goes on from `done`; EINTR is
      // retried, and 0 is the end of the file.
      ssize_t got = ::pread(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    bytes.resize(done);
    // Once the end has been read the copy goes, so that a transfer does not
    // keep a whole card in temporary files; reading the file again fetches
    // it again.
    if (offset + static_cast<std::int64_t>(done) >= item.fileSize || done < static_cast<std::size_t>(length)) {
      ::unlink(spool.path->c_str());
      spool.path.reset();
    }
    completion(std::move(bytes), nullptr);
  }

  // Every failure, from a removed camera to a file without a preview, is answered with no value
  // and no error text.
  void thumbnail(const CameraItem& item, const ThumbnailCompletion& completion) {
    if (isRemoved() || camera == nullptr) return completion(std::nullopt);
    CameraFile* file = nullptr;
    gp_file_new(&file);
    std::string name = item.name.value_or("");
    std::optional<std::vector<std::uint8_t>> bytes;
    if (gp_camera_file_get(camera, item.devicePath.c_str(), name.c_str(), GP_FILE_TYPE_PREVIEW, file, context) >= GP_OK) {
      const char* data = nullptr;
      unsigned long size = 0;
      // The data belongs to the camera file, so it is copied before the file is released below.
      if (gp_file_get_data_and_size(file, &data, &size) >= GP_OK && data != nullptr && size > 0)
        bytes.emplace(reinterpret_cast<const std::uint8_t*>(data), reinterpret_cast<const std::uint8_t*>(data) + size);
    }
    gp_file_unref(file);
    completion(std::move(bytes));
  }
};

// The thread's function holds its own reference to the Worker, not to the device. The device can
// therefore be destroyed while its thread runs, and the jobs can use a plain Worker pointer, since
// they run only inside run().
std::shared_ptr<GPhotoCameraDevice> GPhotoCameraDevice::make(std::string model, std::string port) {
  auto device = std::shared_ptr<GPhotoCameraDevice>(new GPhotoCameraDevice(std::move(model), std::move(port)));
  // A camera whose worker the system refuses is left for the next rescan.
  if (!startThread(device->thread_, [worker = device->worker_] { worker->run(); })) return nullptr;
  return device;
}

GPhotoCameraDevice::GPhotoCameraDevice(std::string model, std::string port)
    : model_(std::move(model)), port_(std::move(port)), identifier_(identifierOf(model_, port_)),
      worker_(std::make_shared<Worker>()) {
  worker_->model = model_;
  worker_->port = port_;
}

// Waits for the queued jobs to finish, so it can take as long as they do. The mutex is released
// before the join, because the worker needs it to see `stopping`.
GPhotoCameraDevice::~GPhotoCameraDevice() {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stopping = true;
  }
  worker_->wake.notify_one();
  // The last owner may let go from inside one of the worker's own answers.
  if (!thread_.joinable()) return;
  // A thread that joined itself would deadlock. Detached, it returns to its loop, finishes the
  // queue and then drops the last reference to the Worker.
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
}

std::uint32_t GPhotoCameraDevice::locationOfPort(std::string_view port) {
  if (port.starts_with("usb:")) {
    unsigned bus = 0, device = 0;
    std::string text(port.substr(4));
    // Bus in bits 16 to 30, device number in the low 16 bits, and the top bit always set so that
    // the result is never 0: "usb:001,004" gives 0x80010004.
    if (std::sscanf(text.c_str(), "%u,%u", &bus, &device) == 2) return ((bus & 0xFFFF) << 16) | (device & 0xFFFF) | 1u << 31;
    // A usb: port without readable numbers still counts as USB, but such ports all share this one
    // location.
    return 1u << 31;
  }
  // Every other port, "disk:" included: libgphoto2 reports each mounted
  // volume with a camera folder as a "Mass Storage Camera" on its disk:
  // port, and such a volume is a card, surveyed and copied as one.
  return 0;
}

std::string GPhotoCameraDevice::identifierOf(std::string_view model, std::string_view port) {
  // The line break keeps the two parts apart: without it, "AB" with "C" and "A" with "BC" would
  // give the same key.
  std::string key = std::string(model) + '\n' + std::string(port);
  std::uint64_t high = fnv1a(key, 0xcbf29ce484222325ULL);
  // The same key hashed from a second starting value yields the other 64 bits. Changing either
  // value, or the key's form, changes every camera's identifier.
  std::uint64_t low = fnv1a(key, 0x84222325cbf29ce4ULL);
  UUID::Bytes bytes{};
  for (int index = 0; index < 8; ++index) {
    // Most significant byte first: index 0 shifts by 56 and index 7 by 0, so the result does not
    // depend on the machine's byte order.
    bytes[index] = static_cast<std::uint8_t>(high >> (56 - 8 * index));
    bytes[8 + index] = static_cast<std::uint8_t>(low >> (56 - 8 * index));
  }
  // A name-based UUID (version 8, RFC 9562 variant).
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x80);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return UUID(bytes).uuidString();
}

void GPhotoCameraDevice::setDelegate(std::weak_ptr<CameraDeviceDelegate> delegate) {
  std::lock_guard lock(worker_->mutex);
  worker_->delegate = std::move(delegate);
}

// Safe to call more than once; only the first call has an effect. A job already running is not
// interrupted, though a listing stops at its next folder.
void GPhotoCameraDevice::markRemoved() {
  std::shared_ptr<CameraDeviceDelegate> listener;
  {
    std::lock_guard lock(worker_->mutex);
    if (worker_->removing) return;
    worker_->removing = true;
    listener = worker_->delegate.lock();
  }
  // The camera learns of the removal before the requests still queued fail
  // for it; the worker lets go of the camera once it gets to it.
  if (listener) listener->deviceWasRemoved();
  {
    std::lock_guard lock(worker_->mutex);
    worker_->removed = true;
  }
  worker_->post([worker = worker_.get()] { worker->closeCamera(); });
}

void GPhotoCameraDevice::requestOpenSession() {
  worker_->post([worker = worker_.get()] { worker->open(); });
}

void GPhotoCameraDevice::requestCloseSession() {
  worker_->post([worker = worker_.get()] { worker->close(); });
}

// Returns a copy of the list, because the worker may be adding to it; the items themselves are
// shared and constant.
std::vector<std::shared_ptr<const CameraItem>> GPhotoCameraDevice::mediaFiles() const {
  std::lock_guard lock(worker_->mutex);
  return worker_->items;
}

// Refused through the queue rather than at once, so that this answer too comes from the worker
// thread and in its turn.
void GPhotoCameraDevice::sendPTPCommand(std::vector<std::uint8_t>, PTPCompletion completion) {
  worker_->post([completion = std::move(completion)] {
    completion({}, {}, std::string("This camera takes no PTP commands from this program."));
  });
}

void GPhotoCameraDevice::readData(std::shared_ptr<const CameraItem> item, std::int64_t offset, std::int64_t length,
                                  std::shared_ptr<CameraFileSpool> spool, RangeCompletion completion) {
  // The job holds the item and the spool until it has run, so the caller may let go of both right
  // after the request.
  worker_->post([worker = worker_.get(), item = std::move(item), offset, length, spool = std::move(spool),
                 completion = std::move(completion)] { worker->read(*item, offset, length, *spool, completion); });
}

void GPhotoCameraDevice::requestThumbnail(std::shared_ptr<const CameraItem> item, ThumbnailCompletion completion) {
  worker_->post([worker = worker_.get(), item = std::move(item), completion = std::move(completion)] {
    worker->thumbnail(*item, completion);
  });
}

// The browser's thread: detection, the udev monitor and the mount table.
struct GPhotoCameraDeviceBrowser::State {
  std::mutex mutex;
  bool stopping = false;
  // An eventfd that ends the poll in run(). It is opened by start() and closed only after the
  // thread has been joined.
  int wakeDescriptor = -1;
  std::weak_ptr<CameraDeviceBrowserDelegate> delegate;
  // By model and port.
  std::map<std::pair<std::string, std::string>, std::shared_ptr<GPhotoCameraDevice>> devices;

  std::shared_ptr<CameraDeviceBrowserDelegate> listener() {
    std::lock_guard lock(mutex);
    return delegate.lock();
  }
  bool isStopping() {
    std::lock_guard lock(mutex);
    return stopping;
  }

  // The cameras libgphoto2 detects now, by model and port.
  std::vector<std::pair<std::string, std::string>> detect(GPContext* context) {
    std::vector<std::pair<std::string, std::string>> found;
    GPPortInfoList* ports = nullptr;
    gp_port_info_list_new(&ports);
    if (gp_port_info_list_load(ports) >= GP_OK) {
      CameraList* list = nullptr;
      gp_list_new(&list);
      int result;
      {
        std::lock_guard lock(abilitiesMutex);
        result = gp_abilities_list_detect(abilitiesList(), ports, list, context);
      }
      if (result >= GP_OK) {
        for (int index = 0; index < gp_list_count(list); ++index) {
          const char* model = nullptr;
          const char* port = nullptr;
          if (gp_list_get_name(list, index, &model) < GP_OK || gp_list_get_value(list, index, &port) < GP_OK) continue;
          // Only cameras at a USB location are browsed (see locationOfPort).
          if (model != nullptr && port != nullptr && GPhotoCameraDevice::locationOfPort(port) != 0)
            found.emplace_back(model, port);
        }
      }
      gp_list_free(list);
    }
    gp_port_info_list_free(ports);
    return found;
  }

  // A camera is known by model and port together. One plugged in again, say moving from
  // usb:001,004 to usb:001,005, is therefore reported as one device removed and another added.
  void rescan(GPContext* context) {
    auto found = detect(context);
    std::vector<std::shared_ptr<GPhotoCameraDevice>> added;
    std::vector<std::shared_ptr<GPhotoCameraDevice>> gone;
    {
      std::lock_guard lock(mutex);
      std::map<std::pair<std::string, std::string>, std::shared_ptr<GPhotoCameraDevice>> next;
      for (const auto& key : found) {
        // The same pair detected twice makes one device.
        if (next.count(key) != 0) continue;
        auto known = devices.find(key);
        if (known != devices.end()) {
          next.emplace(key, known->second);
        } else {
          auto device = GPhotoCameraDevice::make(key.first, key.second);
          // Left out of `next`, the pair counts as new again at the next rescan.
          if (!device) continue;
          next.emplace(key, device);
          added.push_back(device);
        }
      }
      // `gone` also keeps these devices alive past the assignment below, so their destructors,
      // which wait for a worker, do not run under the mutex.
      for (const auto& [key, device] : devices)
        if (next.count(key) == 0) gone.push_back(device);
      devices = std::move(next);
    }
    auto listener = this->listener();
    for (std::size_t index = 0; index < gone.size(); ++index) {
      gone[index]->markRemoved();
      // The flag says whether more follow in this round: three removed devices give true, true,
      // false. Removals are reported before additions, each series with its own flags.
      if (listener) listener->deviceBrowserDidRemoveDevice(gone[index], index + 1 < gone.size());
    }
    for (std::size_t index = 0; index < added.size(); ++index)
      if (listener) listener->deviceBrowserDidAddDevice(added[index], index + 1 < added.size());
  }

  // Works with whatever is available: without a udev monitor it polls every 2 seconds, and poll
  // ignores a negative descriptor, so a mount table that cannot be opened is just not watched.
  void run() {
    GPContext* context = gp_context_new();
    udev* hub = udev_new();
    udev_monitor* monitor = hub != nullptr ? udev_monitor_new_from_netlink(hub, "udev") : nullptr;
    if (monitor != nullptr) {
      udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device");
      if (udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        monitor = nullptr;
      }
    }
    // The mount table signals a change by an exceptional condition.
    int mounts = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    // The first scan comes after the monitor is receiving and the mount table is open, so a camera
    // attached during the scan leaves an event behind and is found by the next one.
    rescan(context);
    while (!isStopping()) {
      pollfd watched[3] = {{wakeDescriptor, POLLIN, 0}, {-1, POLLIN, 0}, {mounts, POLLPRI, 0}};
      if (monitor != nullptr) watched[1].fd = udev_monitor_get_fd(monitor);
      int ready = ::poll(watched, 3, monitor != nullptr ? -1 : 2000);
      // Tested right after waking, so that a stop does not start another detection.
      if (isStopping()) break;
      if (ready < 0 && errno != EINTR) break;
      if (monitor != nullptr && (watched[1].revents & POLLIN)) {
        // Several events usually come at once; one detection covers them.
        while (udev_device* event = udev_monitor_receive_device(monitor)) udev_device_unref(event);
      } else if (ready > 0 && !(watched[2].revents & (POLLPRI | POLLERR))) {
        continue;
      }
      rescan(context);
    }
    if (mounts >= 0) ::close(mounts);
    if (monitor != nullptr) udev_monitor_unref(monitor);
    if (hub != nullptr) udev_unref(hub);
    gp_context_unref(context);
  }
};

// mutex_ is released before the join, because a delegate being called on the browser's thread may
// itself call isBrowsing() or setDelegate(), which take it.
GPhotoCameraDeviceBrowser::~GPhotoCameraDeviceBrowser() {
  std::shared_ptr<State> state;
  {
    std::lock_guard lock(mutex_);
    state = state_;
  }
  if (!state) return;
  {
    std::lock_guard lock(state->mutex);
    state->stopping = true;
  }
  std::uint64_t one = 1;
  // `stopping` is set before this write, so the thread finds it when it wakes. The eventfd stays
  // readable, so the wakeup is not lost if the thread is not yet in poll.
  [[maybe_unused]] auto written = ::write(state->wakeDescriptor, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  ::close(state->wakeDescriptor);
}

// Kept in delegate_ for a start still to come and passed on to a running State. mutex_ is taken
// before the State's mutex.
void GPhotoCameraDeviceBrowser::setDelegate(std::weak_ptr<CameraDeviceBrowserDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
  if (state_) {
    std::lock_guard stateLock(state_->mutex);
    state_->delegate = std::move(delegate);
  }
}

bool GPhotoCameraDeviceBrowser::isBrowsing() const {
  std::lock_guard lock(mutex_);
  return state_ != nullptr;
}

// Does nothing when already browsing. The delegate and the wake descriptor are in place before the
// thread starts, since its first scan uses them at once.
void GPhotoCameraDeviceBrowser::start() {
  std::lock_guard lock(mutex_);
  if (state_) return;
  state_ = std::make_shared<State>();
  state_->delegate = delegate_;
  state_->wakeDescriptor = ::eventfd(0, EFD_CLOEXEC);
  // Refused by the system, the browser stays stopped; a later start tries again.
  if (!startThread(thread_, [state = state_] { state->run(); })) {
    ::close(state_->wakeDescriptor);
    state_.reset();
  }
}

}  // namespace pelora
