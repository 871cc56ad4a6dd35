// The whole engine over real files in temporary folders, with the live
// render service, the live metadata reader and the live decode limiter: what
// happens to a batch when files are damaged, when a folder vanishes and comes
// back, and when the project database runs out of room.
#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Concurrency/Executor.h"
#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "DatabaseFileDamage/DatabaseFileDamage.h"
#include "DatabasePages/DatabasePages.h"
#include "Concurrency/SystemRefusal.h"
#include "Database/JSONColumn.h"
#include "Database/Observation.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"
#include "ImageInfoClient/ImageInfoClient.h"
#include "ImageMetadataReader/ImageMetadataReader.h"
#include "Logging/Logger.h"
#include "ImportClient/ImportClient.h"
#include "ImportClient/Service/ImportBatchAdder.h"
#include "ImportClient/Observer/ImportsObserver.h"
#include "ImportClient/Internal/ReadFootprints.h"
#include "UserFiles/UserFiles.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/PixelMemory.h"
#include "ImageEngine/TileBuffer.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImportEngineFixtures/ImportEngineFixtures.h"
#include "ImportTestSupport.h"
#include "IssueReporting/IssueReporting.h"
#include "NativeDomainClient/DecodeLimiterClient.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "ParallelLoops/ParallelLoops.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"
#include "PhotoRenderingClient/ImageRenderingMetadata.h"
#include "PipelineModel/PipelineDocument.h"
#include "ProjectFeature/Internal/ProxyRegenerator.h"
#include "ProjectModel/Browsing/ExtractedMetadata.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectStorageClient/Client.h"
#include "ProjectStorageClient/Service.h"
#include "ScratchVolumes/ScratchVolume.h"
#include "TestSupport/PidsLimit.h"
#include "Concurrency/ReservedThreads.h"
#include "TestSupport/TestSupport.h"
#include "VolumeClient/VolumeClient.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "import-roads-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// The decode totals the processing queue sees: none until `open`, so that
// nothing is processed before a test lets it.
struct DecodeTotals {
  std::mutex mutex;
  std::optional<std::int64_t> total;
  std::vector<AsyncStream<std::int64_t>::Continuation> observers;

  AsyncStream<std::int64_t> observe() {
    auto [stream, continuation] = AsyncStream<std::int64_t>::makeStream();
    std::lock_guard lock(mutex);
    observers.push_back(continuation);
    if (total) continuation.yield(*total);
    return std::move(stream);
  }
  void open(std::int64_t value) {
    std::lock_guard lock(mutex);
    total = value;
    for (auto& observer : observers) observer.yield(value);
  }
  ~DecodeTotals() {
    for (auto& observer : observers) observer.finish();
  }
};

// Takes the runtime issues reported while it lives.
class ReportedIssues {
 public:
  ReportedIssues()
      : previous_(setIssueHandler([this](const Issue& issue) {
          std::lock_guard lock(mutex_);
          messages_.push_back(issue.message);
          reported_.notify_all();
        })) {}
  ~ReportedIssues() { setIssueHandler(previous_); }
  // Whether `count` issues came within two minutes.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    return reported_.wait_for(lock, 120s, [&] { return messages_.size() >= count; });
  }
  // Whether `done` (given the number of issues so far) came true within two
  // minutes; it is asked again on every issue and otherwise every 20 ms.
  bool waitUntil(const std::function<bool(std::size_t)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    std::unique_lock lock(mutex_);
    for (;;) {
      const std::size_t reported = messages_.size();
      lock.unlock();
      if (done(reported)) return true;
      lock.lock();
      if (std::chrono::steady_clock::now() > deadline) return false;
      reported_.wait_for(lock, 20ms);
    }
  }
  std::vector<std::string> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable reported_;
  std::vector<std::string> messages_;
  IssueHandler previous_;
};

// Reads the events of a run on a thread of its own, so that a test can wait
// for one without blocking on the stream; going, it ends the stream (and so
// the run).
class EventLog {
 public:
  explicit EventLog(AsyncStream<ImportEvent> stream)
      : stream_(stream), reader_([this, stream]() mutable {
          while (auto event = stream.next()) {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(*event));
            told_.notify_all();
          }
        }) {}
  ~EventLog() {
    stream_.cancel();
    reader_.join();
  }

  // Whether `done` came true of the events told so far within two minutes.
  bool waitFor(const std::function<bool(const std::vector<ImportEvent>&)>& done) {
    std::unique_lock lock(mutex_);
    return told_.wait_for(lock, 120s, [&] { return done(events_); });
  }
  static bool has(const std::vector<ImportEvent>& events, const ImportEvent& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  // Whether the batch was told it waits at most once before each time it
  // was told it goes on.
  bool refusedOnceUntilResumed(std::int64_t importBatchId) {
    std::lock_guard lock(mutex_);
    bool waiting = false;
    for (const auto& event : events_) {
      if (const auto* refused = std::get_if<ImportEvent::Refused>(&event.value);
          refused && refused->importBatchId == importBatchId) {
        if (waiting) return false;
        waiting = true;
      } else if (const auto* resumed = std::get_if<ImportEvent::Resumed>(&event.value);
                 resumed && resumed->importBatchId == importBatchId) {
        waiting = false;
      }
    }
    return true;
  }
  // The batches told they finished adding, by outcome.
  std::vector<ImportEvent::Finished> finished() {
    std::lock_guard lock(mutex_);
    std::vector<ImportEvent::Finished> found;
    for (const auto& event : events_)
      if (const auto* finish = std::get_if<ImportEvent::Finished>(&event.value)) found.push_back(*finish);
    return found;
  }
  template <class Case>
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(), [](const ImportEvent& event) {
      return std::holds_alternative<Case>(event.value);
    }));
  }
  std::vector<ImportEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable told_;
  std::vector<ImportEvent> events_;
  AsyncStream<ImportEvent> stream_;
  std::thread reader_;
};

class ImportEngineRoadsTest : public testing::ImportDatabaseTest {
 protected:
  ImportEngineRoadsTest() {
    static const bool registered = (registerNativeDomainLiveValues(), true);
    (void)registered;
    fs::create_directories(scratch.path / "proxies");
    proxies = NativeDomainRenderingProxyClient::live(URL::fileURL((scratch.path / "proxies").string(), true));
    renderer = withDependencies(
        [&](DependencyValues& values) {
          values.setContext(DependencyContext::live);
          values.set<NativeDomainRenderingProxyClient>(proxies);
        },
        [] { return livePhotoRenderingClient(); });
  }
  ~ImportEngineRoadsTest() override {
    if (stream) stream->cancel();
    settle();
  }
  // Live values for everything but the database and the volumes.
  void setUpDependencies(DependencyValues& values) override {
    values.setContext(DependencyContext::live);
    values.set<ContinuousClockKey>(ContinuousClockKey::liveValue());
    values.set<NativeDomainRenderingProxyClient>(proxies);
    values.set<PhotoRenderingClient>(renderer);
    DecodeLimiterClient limiter = DecodeLimiterClient::liveValue();
    limiter.observeTotal = [totals = totals] { return totals->observe(); };
    values.set<DecodeLimiterClient>(limiter);
    values.set<VolumeClient>(VolumeClient{.mountedVolumePaths = [] { return std::set<std::string>{"/"}; },
                                          .changes = [] { return AsyncStream<VolumeChange>::finished(); }});
  }

  void vanishAndBringBack(const std::function<void(const fs::path& copy, const fs::path& folder)>& bringBack);
  // A batch of the folder, of the content types given (none: every file
  // that has one; the import dialog asks for images).
  std::int64_t folderBatch(const fs::path& folder, std::set<ContentType> contentTypes = {}) {
    return folderBatch(database, folder, std::move(contentTypes));
  }
  static std::int64_t folderBatch(const Database& into, const fs::path& folder,
                                  std::set<ContentType> contentTypes = {}) {
    return into.write([&](Connection& c) {
      return insert(c, ImportBatch::Draft{.projectId = 1,
                                          .status = ImportBatchStatus::notStarted,
                                          .request = FilesImportRequest{.urls = {URL::fileURL(folder.string(), true)},
                                                                        .contentTypes = std::move(contentTypes)}});
    });
  }
  void start() { stream = inContext([&] { return client.run(); }); }
  void stop() {
    stream->cancel();
    stream.reset();
    settle();
  }
  // Waits until `done` holds, re-read after every commit (false when it
  // still does not after two minutes).
  bool waitFor(std::function<bool(Connection&)> done) { return waitFor(database, std::move(done)); }
  static bool waitFor(const Database& observed, std::function<bool(Connection&)> done) {
    struct Met {
      std::mutex mutex;
      std::condition_variable changed;
      bool value = false;
    };
    auto met = std::make_shared<Met>();
    auto token = ValueObservation<bool>(std::move(done))
                     .start(
                         observed, deliveryQueue(SerialExecutor::make()),
                         [met](const bool& value) {
                           std::lock_guard lock(met->mutex);
                           met->value = met->value || value;
                           met->changed.notify_all();
                         },
                         [](std::exception_ptr) {});
    std::unique_lock lock(met->mutex);
    const bool found = met->changed.wait_for(lock, 120s, [&] { return met->value; });
    lock.unlock();
    token.cancel();
    return found;
  }
  bool batchReaches(std::int64_t batch, const std::string& status) {
    return waitFor([batch, status](Connection& c) {
      return c.fetchOne<std::string>("SELECT status FROM imports WHERE id = ?", batch).value_or("gone") == status;
    });
  }
  std::string batchStatus(std::int64_t batch) {
    return database.read([&](Connection& c) {
      return c.fetchOne<std::string>("SELECT status FROM imports WHERE id = ?", batch).value_or("gone");
    });
  }
  std::string batchError(std::int64_t batch) {
    return database.read([&](Connection& c) {
      return c.fetchOne<std::optional<std::string>>("SELECT statusError FROM imports WHERE id = ?", batch)
          .value_or(std::nullopt)
          .value_or("");
    });
  }
  // Status (and error, after a colon) of each item, by file name.
  std::map<std::string, std::string> items() {
    return database.read([&](Connection& c) {
      std::map<std::string, std::string> found;
      for (auto [name, status, error] :
           c.fetchAll<std::tuple<std::string, std::string, std::optional<std::string>>>(
               "SELECT relativeUrl, status, statusError FROM importItems"))
        found[fs::path(name).filename().string()] = error ? status + ": " + *error : status;
      return found;
    });
  }
  std::int64_t itemsWhere(const std::string& condition) {
    return count("SELECT count(*) FROM importItems WHERE " + condition);
  }
  bool itemsReach(const std::string& condition, std::int64_t expected) {
    return waitFor([sql = "SELECT count(*) FROM importItems WHERE " + condition, expected](Connection& c) {
      return c.fetchOne<std::int64_t>(sql).value_or(-1) == expected;
    });
  }
  std::int64_t pageCount() {
    return database.read([](Connection& c) { return c.fetchOne<std::int64_t>("PRAGMA page_count").value_or(0); });
  }
  void setMaxPageCount(std::int64_t pages) {
    database.writeWithoutTransaction(
        [&](Connection& c) { c.execute("PRAGMA max_page_count = " + std::to_string(pages)); });
  }
  std::int64_t itemsWithStatus(const std::string& status) {
    return count("SELECT count(*) FROM importItems WHERE status = '" + status + "'");
  }
  std::vector<ImportEvent::Finished> finishedEvents(std::size_t expected) {
    std::vector<ImportEvent::Finished> found;
    while (found.size() < expected) {
      auto event = stream->next();
      if (!event) break;
      if (auto* finished = std::get_if<ImportEvent::Finished>(&event->value)) found.push_back(*finished);
    }
    return found;
  }

  ScratchFolder scratch;
  std::shared_ptr<DecodeTotals> totals = std::make_shared<DecodeTotals>();
  NativeDomainRenderingProxyClient proxies;
  PhotoRenderingClient renderer;
  ImportClient client = ImportClient::forProject(database, 1, 1, 2);
  std::optional<AsyncStream<ImportEvent>> stream;
};

TEST_F(ImportEngineRoadsTest, DamagedFilesAmongGoodOnes) {
  const fs::path folder = scratch.path / "Card";
  testing::writeImportFolder(folder, {.dngs = 3, .jpegs = 3});
  testing::cutDNGImageData(folder / "Folder 1" / "IMG_0002.DNG");
  testing::truncateFile(folder / "Folder 1" / "IMG_0002.JPG", 0.5);
  const auto batch = folderBatch(folder);

  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  const auto finished = finishedEvents(1);
  ASSERT_EQ(finished.size(), 1u);
  const auto* completed = finished[0].outcome.asCompleted();
  ASSERT_NE(completed, nullptr);

  const auto found = items();
  for (const char* good : {"IMG_0001.DNG", "IMG_0003.DNG", "IMG_0001.JPG", "IMG_0003.JPG"})
    EXPECT_EQ(found.count(good) ? found.at(good) : "absent", "processed") << good;
  for (const char* damaged : {"IMG_0002.DNG", "IMG_0002.JPG"}) {
    SCOPED_TRACE(damaged);
    if (!found.count(damaged)) continue;  // the adding phase found it unreadable
    EXPECT_TRUE(found.at(damaged).starts_with("processingFailed: ")) << found.at(damaged);
    EXPECT_GT(found.at(damaged).size(), std::string("processingFailed: ").size());
  }
  EXPECT_EQ(completed->finish.outcome.imported, static_cast<std::int64_t>(found.size()));
  EXPECT_EQ(completed->finish.outcome.unreadable, 6 - static_cast<std::int64_t>(found.size()));
  EXPECT_EQ(count("SELECT count(*) FROM projectEdits WHERE status = 'current'"), itemsWithStatus("processed"));
}

// An import starts threads for the work that runs at once, not for each
// photo: the work that repeats for every photo (its decode off the task
// pool, its proxies at background priority, their encoders, its lens data)
// runs on threads kept between photos, not on threads started and ended for
// each. The count is the system's, whichever library started the threads.
TEST_F(ImportEngineRoadsTest, AnImportStartsThreadsForItsConcurrencyNotForEachPhoto) {
  totals->open(2);
  start();
  std::int64_t imported = 0;
  const auto threadsFor = [&](const char* name, int photos) -> std::uint64_t {
    const fs::path folder = scratch.path / name;
    testing::writeImportFolder(folder, {.jpegs = photos});
    const std::uint64_t before = threadsStartedSoFar();
    const auto batch = folderBatch(folder);
    EXPECT_TRUE(batchReaches(batch, "completed")) << name << ": " << batchStatus(batch);
    imported += photos;
    EXPECT_TRUE(itemsReach("status = 'processed'", imported)) << name << ": " << itemsWhere("status = 'processed'");
    return threadsStartedSoFar() - before;
  };
  // The first import starts what any import needs once (the pool's
  // threads, the kept ones, the encoders').
  threadsFor("First", 4);
  constexpr int photos = 200;
  const std::uint64_t started = threadsFor("Many", photos);
  // A thread for each photo, or for each of its steps, would be hundreds;
  // those for the work at once (the pool's replacements of waiting workers
  // among them) are a few dozen.
  EXPECT_LT(started, static_cast<std::uint64_t>(photos / 2)) << started << " threads for " << photos << " photos";
}

// A folder of three photos that vanishes before they are processed (each
// item deferred, nothing processed, and the batch ends: its files are
// gone), then is brought back by `bringBack` (from the copy, into the
// folder) while the imports observer watches; ends once every item's
// processing has ended again.
void ImportEngineRoadsTest::vanishAndBringBack(
    const std::function<void(const fs::path& copy, const fs::path& folder)>& bringBack) {
  const fs::path folder = scratch.path / "Trip";
  const fs::path away = scratch.path / "Backup";
  testing::writeImportFolder(folder, {.dngs = 1, .jpegs = 2});
  const auto batch = folderBatch(folder);
  auto observer = inContext([&] { return ImportsObserver::make(database); });
  inContext([&] { observer->start(); });

  start();
  ASSERT_TRUE(batchReaches(batch, "processing"));
  ASSERT_TRUE(itemsReach("status = 'notStarted'", 3));
  fs::copy(folder, away, fs::copy_options::recursive);
  fs::remove_all(folder);
  totals->open(4);
  ASSERT_TRUE(itemsReach("status = 'processingDeferred'", 3)) << "the source is not readable";
  inContext([&] { observer->refreshAvailability(); });
  EXPECT_TRUE(batchReaches(batch, "completed")) << "nothing left to wait for";
  EXPECT_EQ(count("SELECT count(*) FROM projectEdits"), 0);

  bringBack(away, folder);
  inContext([&] { observer->refreshAvailability(); });
  EXPECT_TRUE(itemsReach("status IN ('processed', 'processingFailed')", 3));
  inContext([&] { observer->stop(); });
}

TEST_F(ImportEngineRoadsTest, AFolderThatVanishesBeforeProcessingIsProcessedWhenItComesBack) {
  vanishAndBringBack([](const fs::path& copy, const fs::path& folder) {
    fs::copy(copy, folder, fs::copy_options::recursive);
  });
  EXPECT_EQ(itemsWithStatus("processed"), 3);
  EXPECT_EQ(count("SELECT count(*) FROM projectEdits WHERE status = 'current'"), 3);
}

// The folder copied back file by file while its items wait, each file
// written in two halves with a pause between: an item taken up while its
// file is half there waits for the file to keep still and is processed, not
// counted as a damaged photo.
TEST_F(ImportEngineRoadsTest, AFolderCopiedBackSlowlyWhileItsItemsWaitIsProcessedWhole) {
  vanishAndBringBack([](const fs::path& copy, const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(copy)) {
      const fs::path to = folder / fs::relative(entry.path(), copy);
      if (entry.is_directory()) {
        fs::create_directories(to);
        continue;
      }
      fs::create_directories(to.parent_path());
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::ofstream out(to, std::ios::binary);
      out.write(data.data(), static_cast<std::streamsize>(data.size() / 2));
      out.flush();
      std::this_thread::sleep_for(200ms);
      out.write(data.data() + data.size() / 2, static_cast<std::streamsize>(data.size() - data.size() / 2));
    }
  });
  EXPECT_EQ(items(), (std::map<std::string, std::string>{{"IMG_0001.DNG", "processed"},
                                                         {"IMG_0001.JPG", "processed"},
                                                         {"IMG_0002.JPG", "processed"}}));
  EXPECT_EQ(count("SELECT count(*) FROM projectEdits WHERE status = 'current'"), 3);
}

// The proxy files below the test's proxy folder.
std::set<std::string> proxyFiles(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.insert(entry.path().string());
  return files;
}

// Sound photos and the places where a copy that pauses leaves them: right
// after a JPEG's EXIF thumbnail (its first end marker), after an MPO's first
// picture (a whole JPEG by itself), inside a JPEG's rows, right after bytes
// in a PNG's text chunk that look like its end, and in the middle of a DNG.
// Each entry: the file's name, its bytes, and where the copy pauses.
struct PausedCopy {
  std::string name;
  std::string bytes;
  std::size_t pauseAt = 0;
};

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t crc32Of(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

std::string bigEndian32(std::uint32_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (24 - 8 * i));
  return out;
}

std::vector<PausedCopy> pausedCopies(const fs::path& scratch) {
  const auto noise = [](int x, int y, std::uint8_t rgb[3]) {
    std::uint32_t v = static_cast<std::uint32_t>(x * 73856093) ^ static_cast<std::uint32_t>(y * 19349663);
    v = v * 1664525u + 1013904223u;
    rgb[0] = static_cast<std::uint8_t>(v >> 8);
    rgb[1] = static_cast<std::uint8_t>(v >> 16);
    rgb[2] = static_cast<std::uint8_t>(v >> 24);
  };
  std::vector<PausedCopy> copies;
  {
    testing::JPEGFixture jpeg{.width = 320, .height = 240, .thumbnailWidth = 32, .thumbnailHeight = 24};
    jpeg.scene = noise;
    testing::writeJPEG(scratch / "thumbnail.jpg", jpeg);
    const std::string bytes = fileBytes(scratch / "thumbnail.jpg");
    const auto end = bytes.find("\xFF\xD9");
    copies.push_back({"THUMB.JPG", bytes, end + 2});
    copies.push_back({"ROWS.JPG", bytes, bytes.size() * 3 / 5});
  }
  {
    testing::JPEGFixture frame{.width = 160, .height = 120};
    frame.scene = noise;
    testing::writeMPO(scratch / "pair.mpo", {frame, frame});
    const std::string bytes = fileBytes(scratch / "pair.mpo");
    const auto next = bytes.find("\xFF\xD9\xFF\xD8");
    copies.push_back({"PAIR.MPO", bytes, next + 2});
  }
  {
    testing::PNGFixture png{.width = 64, .height = 48, .gray = false};
    for (int i = 0; i < 64 * 48 * 3; ++i) png.samples.push_back((i * 37 % 101) / 100.0);
    testing::writePNG(scratch / "plain.png", png);
    const std::string plain = fileBytes(scratch / "plain.png");
    // A tEXt chunk after the header whose text holds a whole IEND chunk.
    const std::string iend = std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    const std::string text = std::string("Comment\0", 8) + "ends like " + iend + " here";
    const std::string chunk =
        bigEndian32(static_cast<std::uint32_t>(text.size())) + "tEXt" + text + bigEndian32(crc32Of("tEXt" + text));
    const std::size_t afterHeader = 8 + 25;
    const std::string bytes = plain.substr(0, afterHeader) + chunk + plain.substr(afterHeader);
    copies.push_back({"TEXT.PNG", bytes, afterHeader + 8 + 8 + 10 + iend.size()});
  }
  {
    testing::writeImportDNG(scratch / "raw.dng", 256, 192, 4);
    const std::string bytes = fileBytes(scratch / "raw.dng");
    copies.push_back({"RAW.DNG", bytes, bytes.size() / 2});
  }
  return copies;
}

void writeBytesTo(const fs::path& path, std::string_view bytes, std::ios::openmode mode) {
  std::ofstream out(path, std::ios::binary | mode);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whether every item of the folder was read from its file as it is now.
std::map<std::string, std::string> itemsNotReadFromTheirFiles(Connection& c, const fs::path& folder) {
  std::map<std::string, std::string> wrong;
  {
    for (auto [relative, status, footprint] :
         c.fetchAll<std::tuple<std::string, std::string, std::optional<std::string>>>(
             "SELECT relativeUrl, status, readFootprint FROM importItems")) {
      const std::string name = fs::path(relative).filename().string();
      const auto now = fileFootprint((folder / name).string());
      const auto read = footprint ? readFootprintFromText(*footprint) : std::nullopt;
      if (status != "processed" || !now || !read || *read != *now)
        wrong[name] = status + (read ? "" : " (no footprint)");
    }
  }
  return wrong;
}

// A folder handed over while its copy runs, every file paused at a bad
// place: each read of a file as the pause left it stands (or fails) while
// it keeps still, and once the copy goes on every photo is read again from
// its whole file; the project opened again keeps them so.
TEST_F(ImportEngineRoadsTest, AFolderWhoseCopyPausesAtBadPlacesIsProcessedWholeOnceTheCopyEnds) {
  const fs::path folder = scratch.path / "Card";
  fs::create_directories(folder);
  const auto copies = pausedCopies(scratch.path);
  for (const auto& copy : copies) writeBytesTo(folder / copy.name, std::string_view(copy.bytes).substr(0, copy.pauseAt), std::ios::trunc);
  auto observer = inContext([&] { return ImportsObserver::make(database); });
  inContext([&] { observer->start(); });
  const auto batch = folderBatch(folder);
  totals->open(4);
  start();
  // The pause: every file's read as the copy left it has its outcome.
  ASSERT_TRUE(itemsReach("status IN ('processed', 'processingFailed')", static_cast<std::int64_t>(copies.size())))
      << ::testing::PrintToString(items());
  EXPECT_GE(itemsWhere("status = 'processingFailed'"), 4) << ::testing::PrintToString(items());
  for (const auto& copy : copies) writeBytesTo(folder / copy.name, std::string_view(copy.bytes).substr(copy.pauseAt), std::ios::app);
  const auto notRead = [&] {
    return database.read([&](Connection& c) { return itemsNotReadFromTheirFiles(c, folder); });
  };
  ASSERT_TRUE(waitFor([&](Connection& c) { return itemsNotReadFromTheirFiles(c, folder).empty(); }))
      << ::testing::PrintToString(notRead()) << ::testing::PrintToString(items());
  EXPECT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  // The stored sizes are the whole pictures'.
  for (const auto& [name, width, height] : std::vector<std::tuple<std::string, double, double>>{
           {"THUMB.JPG", 320, 240}, {"ROWS.JPG", 320, 240}, {"TEXT.PNG", 64, 48}}) {
    const auto document = database.read([&, name = name](Connection& c) {
      return c.fetchOne<std::string>("SELECT pipelineDocument FROM importItems WHERE relativeUrl LIKE ?", "%" + name)
          .value_or("{}");
    });
    const auto option = decodeJSON<PipelineDocument>(document).currentOption();
    ASSERT_TRUE(option) << name;
    EXPECT_EQ(option->orientedNativeSize, PixelSize(width, height)) << name;
  }
  inContext([&] { observer->stop(); });
  stop();

  // Opened again: nothing changed, nothing is read again, all stay whole.
  client = ImportClient::forProject(database, 1, 1, 2);
  auto reopened = inContext([&] { return ImportsObserver::make(database); });
  inContext([&] { reopened->start(); });
  start();
  inContext([&] { reopened->refreshAvailability(); });
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(itemsWhere("status = 'processed'"), static_cast<std::int64_t>(copies.size()))
      << ::testing::PrintToString(items());
  EXPECT_TRUE(notRead().empty()) << ::testing::PrintToString(notRead());
  inContext([&] { reopened->stop(); });
}

// A photo failed because its file was cut, its copy finished while the
// project was closed: the next opening finds the file changed and reads it
// again; one whose file stayed as it was stays failed.
TEST_F(ImportEngineRoadsTest, AFileFinishedWhileTheProjectWasClosedIsReadAgainAtItsNextOpening) {
  const fs::path folder = scratch.path / "Card";
  fs::create_directories(folder);
  testing::writeImportDNG(folder / "IMG_0001.DNG", 256, 192, 1);
  testing::writeImportDNG(folder / "IMG_0002.DNG", 256, 192, 2);
  const std::string whole = fileBytes(folder / "IMG_0001.DNG");
  writeBytesTo(folder / "IMG_0001.DNG", std::string_view(whole).substr(0, whole.size() / 2), std::ios::trunc);
  testing::truncateFile(folder / "IMG_0002.DNG", 0.5);
  const auto batch = folderBatch(folder);
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  ASSERT_EQ(itemsWhere("status = 'processingFailed'"), 2) << ::testing::PrintToString(items());
  stop();

  writeBytesTo(folder / "IMG_0001.DNG", std::string_view(whole).substr(whole.size() / 2), std::ios::app);
  client = ImportClient::forProject(database, 1, 1, 2);
  auto observer = inContext([&] { return ImportsObserver::make(database); });
  inContext([&] { observer->start(); });
  start();
  EXPECT_TRUE(itemsReach("status = 'processed'", 1)) << ::testing::PrintToString(items());
  inContext([&] { observer->refreshAvailability(); });
  std::this_thread::sleep_for(500ms);
  const auto found = items();
  EXPECT_EQ(found.at("IMG_0001.DNG"), "processed");
  EXPECT_TRUE(found.at("IMG_0002.DNG").starts_with("processingFailed: ")) << found.at("IMG_0002.DNG");
  inContext([&] { observer->stop(); });
}

// The file records a salvage of the project's damaged database lost, put
// back as it puts them back: one at the place the index of the files'
// places kept, waiting to be read; others without a place, failed, their
// facts kept. The opening reads the first from its file; adding the folder
// again links each file to the one record its facts tell (the capture day
// and type), and adds as new a file that no record waits for and one whose
// facts two records share. No photo is added twice; every rating stays.
TEST_F(ImportEngineRoadsTest, FileRecordsLostInASalvageAreFoundAgainAndAddingTheFolderAgainLinksThem) {
  const fs::path folder = scratch.path / "Card";
  fs::create_directories(folder);
  for (int seed = 1; seed <= 5; ++seed) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", seed);
    // The fifth is taken on the fourth's day: the facts cannot tell them apart.
    testing::writeImportJPEG(folder / name, 64, 48, seed == 5 ? 4 : seed);
  }
  totals->open(4);
  const auto first = folderBatch(folder);
  start();
  ASSERT_TRUE(batchReaches(first, "completed")) << batchStatus(first);
  ASSERT_TRUE(itemsReach("status = 'processed'", 5)) << ::testing::PrintToString(items());
  stop();

  struct Record {
    std::int64_t item = 0, photo = 0;
    std::string day;
  };
  std::map<std::string, Record> records;
  database.write([&](Connection& c) {
    c.execute("UPDATE projectItems SET rating = 1 + id % 5");
    c.forEachRow(
        "SELECT i.relativeUrl, i.id, p.projectItemId, substr(i.originalDateTime, 1, 10) FROM importItems i "
        "JOIN projectImages p ON p.importItemId = i.id",
        [&](RowReader& row) {
          auto [name, item, photo, day] = row.read<std::string, std::int64_t, std::int64_t, std::string>();
          records[name] = {item, photo, day};
        });
    // Put back at its place: waiting to be read, nothing read of it.
    c.execute("UPDATE importItems SET status = 'notStarted', extractedMetadata = NULL, pipelineDocument = NULL, "
              "pipelineImageMetadata = NULL, originalDateTime = NULL, readFootprint = NULL WHERE relativeUrl = 'IMG_0001.JPG'");
    // Put back without a place; its facts kept on their own page.
    for (const char* name : {"IMG_0002.JPG", "IMG_0004.JPG", "IMG_0005.JPG"}) {
      const Record& record = records.at(name);
      c.execute("UPDATE importItems SET relativeUrl = NULL, contentType = 'public.data', status = 'processingFailed', "
                "statusError = 'Its record was lost', extractedMetadata = NULL, pipelineDocument = NULL, "
                "pipelineImageMetadata = NULL, originalDateTime = NULL, readFootprint = NULL WHERE id = ?",
                record.item);
      c.execute("INSERT OR REPLACE INTO importItemFacts (importItemId, captureDay, contentType) VALUES (?, ?, 'public.jpeg')",
                record.item, record.day);
    }
  });
  const std::map<std::int64_t, std::int64_t> ratings = database.read([](Connection& c) {
    std::map<std::int64_t, std::int64_t> found;
    for (auto [id, rating] : c.fetchAll<std::tuple<std::int64_t, std::int64_t>>("SELECT id, rating FROM projectItems"))
      found[id] = rating;
    return found;
  });
  // A file the project never held.
  testing::writeImportJPEG(folder / "IMG_0009.JPG", 64, 48, 9);

  client = ImportClient::forProject(database, 1, 1, 2);
  start();
  ASSERT_TRUE(itemsReach("relativeUrl = 'IMG_0001.JPG' AND status = 'processed' AND originalDateTime IS NOT NULL", 1))
      << ::testing::PrintToString(items());
  const auto again = folderBatch(folder);
  ASSERT_TRUE(batchReaches(again, "completed")) << batchStatus(again);
  // The records of 1, 2 and 3 and the new 9; 4 and 5 share their facts, and
  // their files are added beside the records that wait.
  ASSERT_TRUE(itemsReach("status = 'processed'", 1 + 1 + 1 + 1 + 2)) << ::testing::PrintToString(items());
  stop();

  database.read([&](Connection& c) {
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}) {
      SCOPED_TRACE(name);
      const Record& record = records.at(name);
      EXPECT_EQ(c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE relativeUrl = ?", std::string(name)), 1);
      EXPECT_EQ(c.fetchOne<std::string>("SELECT relativeUrl FROM importItems WHERE id = ?", record.item), name);
      EXPECT_EQ(c.fetchOne<std::string>("SELECT status FROM importItems WHERE id = ?", record.item), "processed");
      EXPECT_EQ(c.fetchOne<std::string>("SELECT contentType FROM importItems WHERE id = ?", record.item), "public.jpeg");
      EXPECT_EQ(c.fetchOne<std::int64_t>("SELECT projectItemId FROM projectImages WHERE importItemId = ?", record.item),
                record.photo);
    }
    // The two alike stay waiting; their files were added as new photos.
    for (const char* name : {"IMG_0004.JPG", "IMG_0005.JPG"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(c.fetchOne<std::string>("SELECT status FROM importItems WHERE id = ?", records.at(name).item),
                "processingFailed");
      EXPECT_EQ(c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE relativeUrl = ?", std::string(name)), 1);
    }
    EXPECT_EQ(c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE relativeUrl = 'IMG_0009.JPG'"), 1);
    EXPECT_EQ(c.fetchOne<std::int64_t>("SELECT count(*) FROM projectItems"), 5 + 3);
    for (const auto& [photo, rating] : ratings)
      EXPECT_EQ(c.fetchOne<std::int64_t>("SELECT rating FROM projectItems WHERE id = ?", photo), rating) << photo;
  });
}

// A project whose database loses a leaf of its file records, as a failing
// disk loses a page, salvaged as its opening salvages it: with the index of
// the files' places kept, the opening reads each lost record's file again;
// with that index lost too, adding the folder again links each file to its
// waiting record. Every photo keeps its rating; none is added twice.
TEST_F(ImportEngineRoadsTest, APhotoWhoseFileRecordIsLostWithItsPageIsShownAgainWithItsRating) {
  const fs::path folder = scratch.path / "Card";
  fs::create_directories(folder);
  constexpr int kFiles = 24;  // each taken on a day of its own
  for (int seed = 1; seed <= kFiles; ++seed) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", seed);
    testing::writeImportJPEG(folder / name, 64, 48, seed);
  }
  totals->open(4);
  const auto first = folderBatch(folder);
  start();
  ASSERT_TRUE(batchReaches(first, "completed")) << batchStatus(first);
  ASSERT_TRUE(itemsReach("status = 'processed'", kFiles)) << ::testing::PrintToString(items());
  stop();
  database.write([](Connection& c) { c.execute("UPDATE projectItems SET rating = 1 + id % 5"); });
  const auto ratingsOf = [](Connection& c) {
    std::map<std::int64_t, std::int64_t> found;
    for (auto [id, rating] : c.fetchAll<std::tuple<std::int64_t, std::int64_t>>("SELECT id, rating FROM projectItems"))
      found[id] = rating;
    return found;
  };
  const auto ratings = database.read(ratingsOf);

  for (const bool indexLost : {false, true}) {
    SCOPED_TRACE(indexLost ? "the index of the places lost too" : "the index of the places kept");
    const fs::path package = scratch.path / (indexLost ? "Both.peloraproject" : "Leaf.peloraproject");
    fs::create_directories(package);
    const fs::path path = package / "Project.sqlite";
    database.writeWithoutTransaction([&](Connection& c) { c.execute("VACUUM INTO ?", path.string()); });
    std::set<std::int64_t> lost;
    {
      const DatabasePages pages(path.string());
      std::uint32_t root = 0, indexRoot = 0;
      for (const auto& entry : pages.schema()) {
        if (entry.name == "importItems") root = entry.rootPage;
        if (entry.name == kImportItemPlacesIndex) indexRoot = entry.rootPage;
      }
      const auto leaves = pages.tableTree(root).leaves;
      ASSERT_GE(leaves.size(), 3u);
      const std::uint32_t leaf = leaves[leaves.size() / 2];
      for (const PageRow& row : pages.rowsOf(leaf)) lost.insert(row.rowid);
      ASSERT_FALSE(lost.empty());
      testing::overwritePage(path, leaf);
      // The index's entries of the 24 files lie on its root alone.
      ASSERT_EQ(pages.kindOf(indexRoot), PageKind::indexLeaf);
      if (indexLost) testing::overwritePage(path, indexRoot);
    }
    const ProjectDatabaseReference reference(ProjectPackage{RootURL::fromFileSystemPath(package.string())});
    testing::CollectingSetAsideBoard notices;
    ProjectStorageClient storage = ProjectStorageClient::liveValue();
    std::optional<Database> salvaged;
    withDependencies(
        [&](DependencyValues& values) {
          values.set<SetAsideDatabasesKey>(notices.board());
          values.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1767261600)));
        },
        [&] {
                       replaceDamagedDatabaseFile(salvageableProjectFile(reference), "a page overwritten");
                       storage.prepareProject(reference, [](const Database&) {});
                       salvaged = storage.getProjectDatabase(reference);
                     });
    ASSERT_EQ(notices.posted().size(), 1u);
    ASSERT_TRUE(salvaged);
    const std::string lostList = [&] {
      std::string list;
      for (auto id : lost) list += (list.empty() ? "" : ", ") + std::to_string(id);
      return list;
    }();
    ASSERT_EQ(salvaged->read([&](Connection& c) {
      return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE id IN (" + lostList + ") AND " +
                                      (indexLost ? "relativeUrl IS NULL" : "relativeUrl IS NOT NULL"));
    }),
              std::int64_t(lost.size()));

    // The folder added again, where nothing tells where the files lie.
    const auto again = indexLost ? std::optional(folderBatch(*salvaged, folder)) : std::nullopt;
    client = ImportClient::forProject(*salvaged, 1, 1, 2);
    start();
    if (again) {
      // Its batch ends (and a batch that added nothing goes).
      ASSERT_TRUE(waitFor(*salvaged, [again](Connection& c) {
        return c.fetchOne<std::string>("SELECT status FROM imports WHERE id = ?", *again).value_or("completed") ==
               "completed";
      }));
    }
    EXPECT_TRUE(waitFor(*salvaged, [](Connection& c) {
      return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE status = 'processed'").value_or(0) == kFiles;
    }));
    stop();
    salvaged->read([&](Connection& c) {
      EXPECT_EQ(c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems"), kFiles);
      EXPECT_EQ(c.fetchOne<std::int64_t>("SELECT count(DISTINCT relativeUrl) FROM importItems"), kFiles);
      EXPECT_EQ(c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE id IN (" + lostList +
                                         ") AND status = 'processed' AND originalDateTime IS NOT NULL"),
                std::int64_t(lost.size()));
      EXPECT_EQ(ratingsOf(c), ratings);
    });
    client = ImportClient::forProject(database, 1, 1, 2);
    salvaged.reset();
    storage.closeProjectDatabase(reference);
  }
}

// A photo drawn from one version of its file (its source resolved for the
// display, its proxies made), then the file put back with another picture
// under its name, rewritten in place: the photo is read again by itself, the
// display resolves the new version and its proxies are made, so that nothing
// draws the picture it showed before.
TEST_F(ImportEngineRoadsTest, AFilePutBackInPlaceIsReadAgainAndDrawnFromItsNewVersion) {
  const fs::path folder = scratch.path / "Card";
  fs::create_directories(folder);
  const fs::path file = folder / "IMG_0001.JPG";
  testing::writeImportJPEG(file, 160, 120, 1);
  testing::writeImportJPEG(scratch.path / "whole.JPG", 320, 240, 2);
  auto observer = inContext([&] { return ImportsObserver::make(database); });
  inContext([&] { observer->start(); });
  const auto batch = folderBatch(folder);
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  ASSERT_EQ(itemsWhere("status = 'processed'"), 1) << ::testing::PrintToString(items());
  const auto reference = ImageSourceReference::fromFileURL(URL::fileURL(file.string(), false));
  const auto drawn = inContext([&] { return renderer.resolveImageSource(reference); });
  ASSERT_TRUE(drawn);
  const auto before = proxyFiles(scratch.path / "proxies");
  ASSERT_FALSE(before.empty());

  // Rewritten in place (the same inode), as a copy over the file does.
  {
    const std::string bytes = fileBytes(scratch.path / "whole.JPG");
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const auto notRead = [&] {
    return database.read([&](Connection& c) { return itemsNotReadFromTheirFiles(c, folder); });
  };
  ASSERT_TRUE(waitFor([&](Connection& c) { return itemsNotReadFromTheirFiles(c, folder).empty(); }))
      << ::testing::PrintToString(notRead());
  const auto document = database.read(
      [](Connection& c) { return c.fetchOne<std::string>("SELECT pipelineDocument FROM importItems").value_or("{}"); });
  const auto option = decodeJSON<PipelineDocument>(document).currentOption();
  ASSERT_TRUE(option);
  EXPECT_EQ(option->orientedNativeSize, PixelSize(320, 240));
  const auto redrawn = inContext([&] { return renderer.resolveImageSource(reference); });
  ASSERT_TRUE(redrawn);
  EXPECT_NE(redrawn->version(), drawn->version());
  // The new version's proxies are made. (A read that met the file half
  // rewritten may leave the first version's files behind, unserved.)
  const auto after = proxyFiles(scratch.path / "proxies");
  EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const std::string& file) { return !before.contains(file); }))
      << "no proxies of the new version";
  inContext([&] { observer->stop(); });
}

// Real files whose image data was cut off after their metadata fail with a
// sentence that says so, instead of becoming pink or black photos; a CR2
// whose RAW image was taken out holds no image data rather than being no
// RAW file.
TEST_F(ImportEngineRoadsTest, RAWFilesWithDamagedImageDataFailToProcess) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const fs::path folder = scratch.path / "Samples";
  fs::create_directories(folder);
  for (const char* name : {"Nikon.nef", "DNG.dng", "CanonRaw.cr3", "CanonRaw.cr2"}) {
    if (!fs::exists(fixtures / "exiftool" / name)) GTEST_SKIP() << name << " is missing";
    fs::copy_file(fixtures / "exiftool" / name, folder / name);
  }
  const auto batch = folderBatch(folder);
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  const auto found = items();
  ASSERT_EQ(found.size(), 4u);
  for (const auto& [name, status] : found)
    EXPECT_TRUE(status.starts_with("processingFailed: The file could not be read as an image: the RAW "))
        << name << ": " << status;
  EXPECT_EQ(found.at("CanonRaw.cr2"),
            "processingFailed: The file could not be read as an image: the RAW file holds no image data.");
}

// The ProRAW DNG cut to 64 KB, whose tiles all lie past its end, fails with
// the sentence that says so, where it was stored processed as a black photo.
TEST_F(ImportEngineRoadsTest, AProRAWDNGWhoseTilesLiePastItsEndFailsToProcess) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const fs::path source = fixtures / "exiv2" / "IMG_1361.dng";
  if (!fs::exists(source)) GTEST_SKIP() << source << " is missing";
  const fs::path folder = scratch.path / "Phone";
  fs::create_directories(folder);
  fs::copy_file(source, folder / "IMG_1361.dng");
  const auto batch = folderBatch(folder);
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  EXPECT_EQ(items(), (std::map<std::string, std::string>{
                         {"IMG_1361.dng",
                          "processingFailed: The file could not be read as an image: the RAW file ends before its image "
                          "data does."}}));
  EXPECT_EQ(count("SELECT count(*) FROM projectEdits"), 0);
}

// A project's tiled lossy DNG overwritten in place, after its import, by a
// copy whose directory LibRaw gives up on (its compression changed): the
// proxies the project makes again at its next opening fail for that photo
// with a sentence, and for the sound one beside it they are made.
TEST_F(ImportEngineRoadsTest, AProjectsDNGDamagedInPlaceFailsItsProxyRegenerationWithASentence) {
  const fs::path folder = scratch.path / "Shoot";
  fs::create_directories(folder);
  testing::writeLossyDNG(folder / "IMG_0001.DNG", {.width = 512, .height = 512, .tileSize = 256});
  testing::writeImportDNG(folder / "IMG_0002.DNG", 64, 48, 2);
  const auto batch = folderBatch(folder);
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  ASSERT_EQ(items(), (std::map<std::string, std::string>{{"IMG_0001.DNG", "processed"}, {"IMG_0002.DNG", "processed"}}));
  stop();
  testing::rewriteTIFFTag(folder / "IMG_0001.DNG", 259, 9999);
  const auto damaged = database.read([](Connection& c) {
    return c.fetchOne<std::int64_t>(
               "SELECT projectImages.projectItemId FROM projectImages JOIN importItems ON importItems.id = "
               "projectImages.importItemId WHERE importItems.relativeUrl LIKE '%IMG_0001.DNG'")
        .value_or(-1);
  });
  fs::remove_all(scratch.path / "proxies");
  fs::create_directories(scratch.path / "proxies");
  LogCapture capture;
  inContext([&] { ProxyRegenerator(database, renderer, 2).run(1); });
  const auto logged = capture.messages("PhotoEditor", "ProxyRegenerator");
  EXPECT_EQ(std::count(logged.begin(), logged.end(),
                       "Proxy regeneration failed for item " + std::to_string(damaged) +
                           ": The file could not be read as an image: the file is not a RAW file of a kind Pelora reads."),
            1)
      << ::testing::PrintToString(logged);
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](const std::string& line) { return line.find("failed") != std::string::npos; }), 1)
      << ::testing::PrintToString(logged);
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& line) {
    return line.starts_with("Proxy regeneration covered 2 items");
  })) << ::testing::PrintToString(logged);
  EXPECT_FALSE(fs::is_empty(scratch.path / "proxies"));
}

// Images that LibRaw takes for a camera's RAW data (16-bit grey TIFFs whose
// Make names a multispectral camera's or a drone's maker, as those cameras
// write them) and BigTIFF files are processed as the images they are, and
// render with their own pixels: dark on the left, light on the right, grey.
TEST_F(ImportEngineRoadsTest, GreyTIFFsNamingACameraAndBigTIFFsAreProcessedAndRender) {
  const fs::path folder = scratch.path / "Flight";
  fs::create_directories(folder);
  const auto write = [&](const char* name, int width, int height, int bits, const char* make, const char* model,
                         bool big) {
    testing::TIFFFixture tiff;
    tiff.width = width;
    tiff.height = height;
    tiff.bitsPerSample = bits;
    tiff.photometric = testing::TIFFFixture::Photometric::minIsBlack;
    tiff.rowsPerStrip = 16;
    tiff.bigTIFF = big;
    tiff.make = make;
    tiff.model = model;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) tiff.samples.push_back(x < width / 2 ? 0.25 : 0.75);
    testing::writeTIFF(folder / name, tiff);
  };
  write("IMG_0001_NIR.TIF", 128, 96, 16, "Parrot", "Sequoia", false);
  write("DJI_0010.TIF", 100, 80, 16, "DJI", "FC6360", false);
  write("IMG_0002_GRE.TIF", 128, 96, 8, "Parrot", "Sequoia", false);
  write("big.tif", 96, 64, 16, "", "", true);
  const auto batch = folderBatch(folder);
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  const auto found = items();
  ASSERT_EQ(found.size(), 4u);
  for (const auto& [name, status] : found) EXPECT_EQ(status, "processed") << name;

  for (const auto& [name, size] : std::map<std::string, PixelSize>{{"IMG_0001_NIR.TIF", PixelSize(128, 96)},
                                                                    {"DJI_0010.TIF", PixelSize(100, 80)},
                                                                    {"IMG_0002_GRE.TIF", PixelSize(128, 96)},
                                                                    {"big.tif", PixelSize(96, 64)}}) {
    SCOPED_TRACE(name);
    const auto reference = ImageSourceReference::fromFileURL(URL::fileURL((folder / name).string()));
    inContext([&] {
      const auto info = renderer.performImport(reference);
      ASSERT_TRUE(info);
      ASSERT_TRUE(info->pipelineDocument.current);
      EXPECT_EQ(*info->pipelineDocument.current, PipelineDescriptor::displayDomain());
      ASSERT_TRUE(info->metadata.ciImage);
      EXPECT_EQ(info->metadata.ciImage->orientedNativeSize, size);
      const RenderConfig config{.pipelineDescriptor = PipelineDescriptor::displayDomain(),
                                .source = reference,
                                .config = info->metadata.renderingConfig(std::nullopt),
                                .edits = EffectiveValue<Edits>(Edits::defaultValue(), true, true)};
      const auto response = renderer.resolveForDisplay(1, config);
      ASSERT_TRUE(response);
      const Rect extent = response->ciImage->extent();
      EXPECT_EQ(extent.width, size.width());
      EXPECT_EQ(extent.height, size.height());
      const ImageContext context;
      const auto& srgb = ColorProfile::named(NamedColorSpace::sRGB);
      const double y = extent.y + extent.height / 2;
      for (const auto& [x, expected] : {std::pair{extent.x + extent.width / 4, 0.25},
                                        std::pair{extent.x + extent.width * 3 / 4, 0.75}}) {
        const PixelF pixel = context.readPixel(response->ciImage, {x, y}, srgb);
        EXPECT_NEAR(pixel.r, expected, 0.04) << x;
        EXPECT_NEAR(pixel.g, pixel.r, 0.01) << x;
        EXPECT_NEAR(pixel.b, pixel.r, 0.01) << x;
      }
    });
  }
}

// Files no decoder can read fail with the sentence of the decoder that
// failed, with that decoder's own reason, never a type name: LibRaw, which
// is asked first whatever the file's name, for a file too short for it to
// identify, else the codec of the file's kind. What the file is, where that
// shows (text, a kind Pelora does not read), comes first; no sentence holds
// the file's path or a library's words for its internals.
TEST_F(ImportEngineRoadsTest, UnreadableFilesFailWithTheDecodersReason) {
  const fs::path folder = scratch.path / "Mixed";
  const fs::path whole = scratch.path / "Whole";
  fs::create_directories(folder);
  fs::create_directories(whole);
  const auto cut = [&](const fs::path& from, const char* name, std::uintmax_t bytes) {
    fs::copy_file(from, folder / name);
    fs::resize_file(folder / name, bytes);
  };
  // Cut inside its header: the image data never begins.
  testing::writeImportJPEG(whole / "IMG.JPG", 640, 480, 3);
  cut(whole / "IMG.JPG", "cut.jpg", 300);
  {
    std::ofstream notes(folder / "notes.jpg");
    for (int i = 0; i < 100; ++i) notes << "a line of text that is not an image\n";
  }
  std::ofstream(folder / "short.jpg") << "not an image";
  std::ofstream(folder / "empty.jpg");
  std::ofstream(folder / "empty.nef");
  cut(whole / "IMG.JPG", "header.jpg", 100);
  fs::copy_file(folder / "notes.jpg", folder / "notes.nef");
  // A JPEG XL codestream: a kind no reader here decodes.
  std::ofstream(folder / "IMG.jxl", std::ios::binary) << std::string("\xFF\x0A\xFA\x7F\x01\x90\x08\x06\x01\x00\x48\x01", 12);
  testing::PNGFixture png;
  png.width = png.height = 32;
  png.gray = false;
  png.samples.assign(32 * 32 * 3, 0.5);
  testing::writePNG(whole / "IMG.PNG", png);
  cut(whole / "IMG.PNG", "cut.png", fs::file_size(whole / "IMG.PNG") - 20);
  // A compressed TIFF whose first strip is noise.
  testing::TIFFFixture tiff;
  tiff.width = tiff.height = 32;
  tiff.compressed = true;
  tiff.rowsPerStrip = 8;
  tiff.samples.assign(32 * 32 * 3, 0.5);
  testing::writeTIFF(folder / "noise.tif", tiff);
  {
    std::fstream file(folder / "noise.tif", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(8);
    const std::string noise(64, '\xA5');
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  testing::writeImportDNG(folder / "cut.dng", 64, 48, 1);
  testing::cutDNGImageData(folder / "cut.dng");
  // A DNG whose directory comes first, cut to a tenth: it ends inside that
  // directory.
  testing::writeImportDNG(whole / "IMG.DNG", 64, 48, 2);
  testing::cutDNGImageData(whole / "IMG.DNG");
  cut(whole / "IMG.DNG", "tenth.dng", fs::file_size(whole / "IMG.DNG") / 10);
  // A CRW without its image data, as a copy cut after its header leaves it.
  testing::writeCRW(folder / "IMG_0001.CRW", 1068485966);
  // Text under the names of the kinds Pelora reads.
  for (const char* name : {"notes.heic", "notes.dng"}) fs::copy_file(folder / "notes.jpg", folder / name);
  std::ofstream(folder / "line.nef") << "not a RAW file\n";
  // A video saved under a photo's name.
  std::ofstream(folder / "clip.heic", std::ios::binary)
      << std::string("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom" "\0\0\0\x10" "mdat" "\x01\x02\x03\x04\x05\x06\x07\x08", 40);
  // A HEIC cut inside its image data, and inside its header.
  testing::writeHEIC(whole / "IMG.HEIC", {.width = 256, .height = 192, .textured = true});
  cut(whole / "IMG.HEIC", "cut.heic", fs::file_size(whole / "IMG.HEIC") / 2);
  cut(whole / "IMG.HEIC", "header.heic", 300);
  // A HEIC whose coded picture is far larger than the 64 × 48 it declares.
  testing::writeMisdeclaredHEIF(folder / "coded.heic", {.declaredWidth = 64, .declaredHeight = 48,
                                                        .codedWidth = 2048, .codedHeight = 1536});
  // A HEIC of a few hundred bytes whose coded image declares no size, and
  // codes 16384 × 12288.
  testing::writeMisdeclaredHEIF(folder / "it8.heic", {.codedWidth = 16384, .codedHeight = 12288, .declaresSize = false});
  // A TIFF cut before its directory (libtiff's messages name the file by its
  // path), and one whose directory comes first and whose strip is cut.
  testing::TIFFFixture tiff8;
  tiff8.width = tiff8.height = 64;
  tiff8.rowsPerStrip = 64;
  tiff8.samples.assign(64 * 64 * 3, 0.5);
  testing::writeTIFF(whole / "IMG.TIF", tiff8);
  cut(whole / "IMG.TIF", "cut.tif", 4000);
  fs::copy_file(whole / "IMG.TIF", folder / "strip.tif");
  testing::cutDNGImageData(folder / "strip.tif");
  // A BMP and an SVG, kinds Pelora does not read.
  std::ofstream(folder / "IMG.BMP", std::ios::binary)
      << std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0", 30)
      << std::string(40, '\0');
  std::ofstream(folder / "logo.svg") << "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n";
  // A lossy DNG (JPEG tiles) cut after 200 kB.
  testing::writeLossyDNG(whole / "lossy.dng", {.width = 512, .height = 512, .tileSize = 256});
  cut(whole / "lossy.dng", "lossy.dng", 200'000);
  // Bytes of a whole PNG and JPEG changed: the PNG's image data checksum,
  // the JPEG's frame (12-bit samples of the extended process, the lossless
  // process) and a quantisation table's number (of 4 at most).
  // Each byte is set at its distance from the first `marker`.
  const auto changed = [&](const fs::path& from, const char* name, std::string_view marker,
                           std::initializer_list<std::pair<std::ptrdiff_t, char>> bytes) {
    std::ifstream in(from, std::ios::binary);
    std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto at = data.find(marker);
    ASSERT_NE(at, std::string::npos) << name;
    for (const auto& [distance, byte] : bytes) {
      char& target = data[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + distance)];
      ASSERT_NE(target, byte) << name;
      target = byte;
    }
    std::ofstream(folder / name, std::ios::binary) << data;
  };
  // The last byte of the image data's checksum stands before IEND's length.
  changed(whole / "IMG.PNG", "crc.png", "IEND", {{-5, '\x5A'}});
  changed(whole / "IMG.JPG", "twelve.jpg", "\xFF\xC0", {{1, '\xC1'}, {4, '\x0C'}});
  changed(whole / "IMG.JPG", "lossless.jpg", "\xFF\xC0", {{1, '\xC3'}});
  changed(whole / "IMG.JPG", "table.jpg", "\xFF\xDB", {{4, '\x05'}});

  std::map<std::string, std::string> reasons = {
      {"cut.jpg", "the JPEG file ends before its image data does"},
      {"notes.jpg", "the file holds text, not an image"},
      {"short.jpg", "the file holds text, not an image"},
      {"empty.jpg", "the file is empty"},
      {"empty.nef", "the file is empty"},
      {"header.jpg", "the JPEG file ends before its image data does"},
      {"IMG.jxl", "the file is a JPEG XL image, a kind Pelora does not read"},
      {"tenth.dng", "the RAW file ends before its image data does"},
      {"IMG_0001.CRW", "the RAW file ends before its image data does"},
      {"notes.nef", "the file holds text, not an image"},
      {"notes.dng", "the file holds text, not an image"},
      {"notes.heic", "the file holds text, not an image"},
      {"line.nef", "the file holds text, not an image"},
      {"clip.heic", "the file is an MPEG-4 video, a kind Pelora does not read"},
      {"cut.heic", "the HEIF file ends before its image data does"},
      {"header.heic", "the HEIF file ends before its image data does"},
      {"coded.heic", "the HEIF file is damaged; its coded picture is larger than the image it declares"},
      {"it8.heic", "the HEIF file is damaged; an image in it does not declare its size"},
      {"cut.tif", "the TIFF file ends before its image data does"},
      {"strip.tif", "the TIFF file ends before its image data does"},
      {"IMG.BMP", "the file is a BMP image, a kind Pelora does not read"},
      {"logo.svg", "the file is an SVG image, a kind Pelora does not read"},
      {"lossy.dng", "the RAW file ends before its image data does"},
      {"cut.png", "the PNG file ends before its image data does"},
      {"noise.tif", "the TIFF image data is damaged"},
      {"crc.png", "the PNG image data is damaged"},
      {"twelve.jpg", "the JPEG image is of a kind Pelora does not read (12-bit)"},
      {"lossless.jpg", "the JPEG image is of a kind Pelora does not read (lossless)"},
      {"table.jpg", "the JPEG file is damaged"},
      {"cut.dng", "the RAW file ends before its image data does"},
  };
  // Real camera files holding their metadata only, where there are some.
  const auto fixtures = testing::sharedFixturesDirectory();
  if (fixtures && fs::exists(*fixtures / "exiftool" / "Nikon.nef")) {
    fs::copy_file(*fixtures / "exiftool" / "Nikon.nef", folder / "Nikon.nef");
    reasons["Nikon.nef"] = "the RAW image data is corrupt at byte 1378";
  }
  if (fixtures && fs::exists(*fixtures / "exiftool" / "FujiFilm.raf")) {
    fs::copy_file(*fixtures / "exiftool" / "FujiFilm.raf", folder / "FujiFilm.raf");
    reasons["FujiFilm.raf"] = "the RAW file ends before its image data does";
  }
  const auto batch = folderBatch(folder);
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  const auto found = items();
  for (const auto& [name, reason] : reasons)
    EXPECT_EQ(found.contains(name) ? found.at(name) : "absent",
              "processingFailed: The file could not be read as an image: " + reason + ".")
        << name;
  // Every file here reads to its end: none may be said to be a disk's fault.
  // No sentence names the file's folder, a library or a type of the code,
  // nor words of a library's internals.
  for (const auto& [name, outcome] : found) {
    EXPECT_EQ(outcome.find("input/output error"), std::string::npos) << name;
    EXPECT_EQ(outcome.find(scratch.path.string()), std::string::npos) << name;
    for (const char* word : {"/", "::", "Error", "lib", "LibRaw", "scanline", "directory", "box", "NAL", "EOF",
                             "Unspecified", "brand", "unsupported file format"})
      EXPECT_EQ(outcome.find(word), std::string::npos) << name << ": " << word;
  }
}

// A folder of the image kinds a camera, phone, browser or editor writes: a
// stereo camera's MPO is imported and processed (as its first picture: the
// render service's tests show it), so are a JPEG saved from a browser under
// the name Windows gives it and an animated PNG (as its first frame); each
// kind Pelora does not read, and a JPEG under a RAW file's name, is counted
// and fails with the sentence that names what the file is.
TEST_F(ImportEngineRoadsTest, EveryFileOfAFolderIsImportedOrNamedByItsKind) {
  const fs::path folder = scratch.path / "Holiday";
  fs::create_directories(folder);
  testing::writeMPO(folder / "DSCF0001.MPO", {{.width = 64, .height = 48, .red = 200, .green = 40, .blue = 40},
                                              {.width = 32, .height = 24, .red = 40, .green = 40, .blue = 200}});
  testing::writeImportJPEG(folder / "IMG_0002.DNG", 64, 48, 2);
  testing::writeImportJPEG(folder / "saved.jfif", 64, 48, 3);
  {
    testing::PNGFixture frame{.width = 8, .height = 6, .gray = false};
    frame.samples.assign(8 * 6 * 3, 0.5);
    testing::writeAnimatedPNG(folder / "wave.apng", frame, frame);
  }
  const auto bytes = [&](const char* name, const std::string& content) {
    std::ofstream(folder / name, std::ios::binary) << content;
  };
  // An OS/2 bitmap of 2 × 2 pixels: its header of 12 bytes.
  bytes("logo.bmp", std::string("BM\x2A\0\0\0\0\0\0\0\x1A\0\0\0\x0C\0\0\0\x02\0\x02\0\x01\0\x18\0", 26) +
                        std::string(16, '\0'));
  // The first bytes each kind's writers begin with (ImageFileKindTests
  // holds ImageMagick's files of each).
  bytes("poster.psb", std::string("8BPS\0\x02\0\0\0\0\0\0\0\x03\0\0\0\x02\0\0\0\x02\0\x08\0\x03", 26) +
                          std::string(40, '\0'));
  bytes("scan.ppm", "P6\n2 2\n255\n" + std::string(12, '\x80'));
  bytes("scan.pgm", "P5\n2 2\n255\n" + std::string(4, '\x80'));
  bytes("scan.pbm", "P1\n2 2\n0 1\n1 0\n");
  bytes("stream.j2k", std::string("\xFF\x4F\xFF\x51\0\x2F\0\0", 8) + std::string(60, '\0'));
  bytes("art.tga", std::string("\0\0\x02", 3) + std::string(9, '\0') + "\x02\0\x02\0\x18\0" + std::string(12, '\x40'));
  bytes("paint.pcx", std::string("\x0A\x05\x01\x08", 4) + std::string(61, '\0') + "\x03" + std::string(80, '\0'));
  bytes("favicon.ico", std::string("\0\0\x01\0\x01\0\x10\x10\0\0\x01\0\x20\0\x68\x04\0\0\x16\0\0\0", 22) +
                           std::string(40, '\0'));
  bytes("texture.dds", std::string("DDS \x7C\0\0\0", 8) + std::string(120, '\0'));
  bytes("render.sgi", std::string("\x01\xDA\x00\x01\x00\x02\x00\x02\x00\x02\x00\x03", 12) + std::string(500, '\0'));
  // Images, as the import dialog asks: a file of no image type is passed
  // over, every image is counted.
  std::ofstream(folder / "notes.txt") << "not a photo\n";
  const auto batch = folderBatch(folder, {ContentType(UTType::image())});
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  const std::string failed = "processingFailed: The file could not be read as an image: ";
  const auto notRead = [&](const char* phrase) {
    return failed + "the file is " + phrase + ", a kind Pelora does not read.";
  };
  EXPECT_EQ(items(), (std::map<std::string, std::string>{
                         {"DSCF0001.MPO", "processed"},
                         {"saved.jfif", "processed"},
                         {"wave.apng", "processed"},
                         {"IMG_0002.DNG", failed + "the file is a JPEG image, not a RAW file."},
                         {"logo.bmp", notRead("a BMP image")},
                         {"poster.psb", notRead("a Photoshop image")},
                         {"scan.ppm", notRead("a Netpbm image")},
                         {"scan.pgm", notRead("a Netpbm image")},
                         {"scan.pbm", notRead("a Netpbm image")},
                         {"stream.j2k", notRead("a JPEG 2000 image")},
                         {"art.tga", notRead("a TGA image")},
                         {"paint.pcx", notRead("a PCX image")},
                         {"favicon.ico", notRead("an ICO image")},
                         {"texture.dds", notRead("a DDS image")},
                         {"render.sgi", notRead("an SGI image")},
                     }));
  // The size stored is the first picture's, in the pipeline, the rendering
  // information the grid reads and the metadata read through ExifTool.
  const auto [document, rendering, extracted] = database.read([](Connection& c) {
    return c.fetchOne<std::tuple<std::string, std::string, std::string>>(
                "SELECT pipelineDocument, pipelineImageMetadata, extractedMetadata FROM importItems "
                "WHERE relativeUrl LIKE '%DSCF0001.MPO'")
        .value();
  });
  const auto option = decodeJSON<PipelineDocument>(document).currentOption();
  ASSERT_TRUE(option);
  EXPECT_EQ(option->orientedNativeSize, PixelSize(64, 48));
  EXPECT_EQ(decodeJSON<ImageRenderingMetadata>(rendering).ciImage->orientedNativeSize, PixelSize(64, 48));
  EXPECT_EQ(decodeJSON<ExtractedMetadata>(extracted).imageMetadata.orientedPixelSize, PixelSize(64, 48));
}

// Each kind the table knows but Pelora does not read, and one of them under
// a JPEG's name, is counted and fails with the sentence that names it;
// text, a ZIP archive of other things and a sports watch's track, of no
// image type, are passed over. Every file counted is an item of the batch
// the import reports, but one under a name of no image type, which is
// counted among the files the import could not read.
TEST_F(ImportEngineRoadsTest, EachKindNotReadIsCountedAndNamed) {
  const fs::path folder = scratch.path / "Kinds";
  fs::create_directories(folder);
  const std::string failed = "processingFailed: The file could not be read as an image: ";
  std::map<std::string, std::string> expected;
  std::string qoi;
  for (const testing::KindSample& sample : testing::unreadKindSamples()) {
    std::ofstream(folder / sample.name, std::ios::binary) << sample.bytes;
    expected[sample.name] = failed + "the file is " + sample.phrase + ", a kind Pelora does not read.";
    if (sample.name.ends_with(".qoi")) qoi = sample.bytes;
  }
  ASSERT_FALSE(qoi.empty());
  std::ofstream(folder / "photo.jpg", std::ios::binary) << qoi;
  expected["photo.jpg"] = failed + "the file is a QOI image, a kind Pelora does not read.";
  // Under a name of no image type: counted among the files it could not read.
  std::ofstream(folder / "export.bin", std::ios::binary) << qoi;
  std::ofstream(folder / "notes.txt") << "not a photo\n";
  std::ofstream(folder / "archive.zip", std::ios::binary)
      << "PK\x03\x04" + std::string(22, '\0') + "\x09" + std::string(3, '\0') + "notes.txtnot a photo";
  // A bicycle computer's track, which geotags the photos: no FITS image.
  std::ofstream(folder / "ride.fit", std::ios::binary)
      << std::string("\x0E\x10\x43\x08\x20\x00\x00\x00.FIT\x00\x00", 14) + std::string(32, '\x01');
  const auto batch = folderBatch(folder, {ContentType(UTType::image())});
  totals->open(4);
  start();
  const auto finished = finishedEvents(1);
  ASSERT_EQ(finished.size(), 1u);
  const auto files = static_cast<std::int64_t>(expected.size());
  EXPECT_EQ(finished[0].outcome, ImportBatchOutcome::completed(ImportBatchFinish::reported({files, 0, 1})));
  ASSERT_TRUE(itemsReach("status = 'processingFailed'", files)) << batchStatus(batch);
  EXPECT_EQ(items(), expected);
}

// A folder whose only images are of kinds Pelora does not read, under
// names of no image type, ends as an import that could read none of its
// files ("Couldn't read any files"), with no item and no batch kept.
TEST_F(ImportEngineRoadsTest, AFolderOfUnreadKindsUnderOtherNamesSaysItReadNone) {
  const fs::path folder = scratch.path / "Exports";
  fs::create_directories(folder);
  for (const testing::KindSample& sample : testing::unreadKindSamples())
    if (sample.name.ends_with(".qoi") || sample.name.ends_with(".xcf") || sample.name.ends_with(".pdf"))
      std::ofstream(folder / (sample.name + ".bak"), std::ios::binary) << sample.bytes;
  std::ofstream(folder / "notes.txt") << "not a photo\n";
  folderBatch(folder, {ContentType(UTType::image())});
  totals->open(4);
  start();
  const auto finished = finishedEvents(1);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].outcome, ImportBatchOutcome::nothingReadable());
  EXPECT_EQ(count("SELECT count(*) FROM importItems"), 0);
}

// A folder whose files are all of no image type ends with nothing found,
// which the window tells ("No images to add"), and keeps no batch.
TEST_F(ImportEngineRoadsTest, AFolderOfNoImagesEndsWithNothingFound) {
  const fs::path folder = scratch.path / "Papers";
  fs::create_directories(folder);
  std::ofstream(folder / "notes.txt") << "not a photo\n";
  std::ofstream(folder / "letter.ps") << "%!PS-Adobe-3.0\nshowpage\n";
  std::ofstream(folder / "archive.zip", std::ios::binary)
      << "PK\x03\x04" + std::string(22, '\0') + "\x09" + std::string(3, '\0') + "notes.txtnot a photo";
  folderBatch(folder, {ContentType(UTType::image())});
  totals->open(4);
  start();
  const auto finished = finishedEvents(1);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].outcome, ImportBatchOutcome::completed(ImportBatchFinish::removed({0, 0, 0})));
  EXPECT_EQ(count("SELECT count(*) FROM importItems"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM imports"), 0);
}

// A file imported, then re-imported once another picture is in its place
// (a half-written file is refused, and has no proxies): its proxies are
// made again from the new file and the old ones are gone.
TEST_F(ImportEngineRoadsTest, AReImportedFileGetsNewProxiesInPlaceOfTheOldOnes) {
  const fs::path folder = scratch.path / "Watched";
  const fs::path whole = scratch.path / "whole.JPG";
  fs::create_directories(folder);
  testing::writeImportJPEG(whole, 640, 480, 3);
  const fs::path file = folder / "IMG_0001.JPG";
  testing::writeImportJPEG(file, 320, 240, 5);
  const auto batch = folderBatch(folder);
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  const auto before = proxyFiles(scratch.path / "proxies");
  ASSERT_FALSE(before.empty());

  fs::copy_file(whole, file, fs::copy_options::overwrite_existing);
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(8));
  const auto item = count("SELECT id FROM importItems");
  const auto outcome = inContext([&] { return client.reImport({item}); });
  EXPECT_EQ(outcome.reread, 1);
  ASSERT_TRUE(itemsReach("status = 'processed'", 1));
  const auto after = proxyFiles(scratch.path / "proxies");
  ASSERT_FALSE(after.empty());
  for (const auto& stale : before) EXPECT_FALSE(after.contains(stale)) << stale << " is still served";
}

// Phones' portrait HEICs of 64 × 48 stored pixels, turned by their
// container, by their EXIF Orientation or by both, and how they are shown.
struct PortraitHEIC {
  const char* name;
  int container, exif;
  ImageOrientation orientation;
  int shown() const { return container == 1 ? exif : container; }
};
constexpr PortraitHEIC kPortraitHEICs[] = {{"IMG_0001.HEIC", 6, 6, ImageOrientation::right},
                                           {"IMG_0002.HEIC", 8, 8, ImageOrientation::left},
                                           {"IMG_0003.HEIC", 6, 0, ImageOrientation::right},
                                           {"IMG_0004.HEIC", 1, 6, ImageOrientation::right}};

class PortraitHEICsTest : public ImportEngineRoadsTest {
 protected:
  // Imports every portrait from `folder`.
  void importPortraits() {
    fs::create_directories(folder);
    for (const PortraitHEIC& photo : kPortraitHEICs)
      testing::writeHEIC(folder / photo.name, {.width = 64, .height = 48, .containerOrientation = photo.container,
                                               .exifOrientation = photo.exif});
    const auto batch = folderBatch(folder);
    totals->open(4);
    start();
    ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
    ASSERT_EQ(itemsWithStatus("processed"), 4);
  }
  // The item's id, pipeline document, rendering information and extracted
  // metadata as stored.
  using Stored = std::tuple<std::int64_t, std::string, std::string, std::string>;
  Stored stored(const PortraitHEIC& photo) {
    return database.read([&](Connection& c) {
      return c.fetchOne<Stored>(
                  "SELECT id, pipelineDocument, pipelineImageMetadata, extractedMetadata FROM importItems "
                  "WHERE relativeUrl LIKE '%' || ?",
                  std::string(photo.name))
          .value();
    });
  }
  // Whether the photo's stored information gives it upright, as it shows now.
  void expectStoredUpright(const PortraitHEIC& photo) {
    SCOPED_TRACE(photo.name);
    const auto [id, document, rendering, extracted] = stored(photo);
    const auto option = decodeJSON<PipelineDocument>(document).currentOption();
    ASSERT_TRUE(option);
    EXPECT_EQ(option->orientedNativeSize, PixelSize(48, 64));
    EXPECT_EQ(decodeJSON<ImageRenderingMetadata>(rendering).ciImage->orientedNativeSize, PixelSize(48, 64));
    const ImageMetadata metadata = decodeJSON<ExtractedMetadata>(extracted).imageMetadata;
    EXPECT_EQ(metadata.orientedPixelSize, PixelSize(48, 64));
    EXPECT_EQ(metadata.pixelSize, PixelSize(64, 48));
    EXPECT_EQ(metadata.orientation, photo.orientation);
  }

  const fs::path folder = scratch.path / "Phone";
};

// Phones' portrait HEICs record their turn in the container and again in
// EXIF: the import stores their upright size, in the rendering information
// the grid reads and in the metadata read through ExifTool, with the
// container's turn as their orientation. One turned only by its EXIF is
// stored upright too.
TEST_F(PortraitHEICsTest, PortraitHEICsAreStoredWithTheirUprightSize) {
  importPortraits();
  ASSERT_FALSE(HasFatalFailure());
  for (const PortraitHEIC& photo : kPortraitHEICs) expectStoredUpright(photo);
}

// HEIC portraits imported while their decode turned them twice hold the
// sideways size of that decode, and those turned only by their container a
// metadata reading that missed the turn: the engine's next run reads them
// again, their edits kept, and stores what they give now; they show upright.
TEST_F(PortraitHEICsTest, PortraitHEICsStoredTurnedTwiceAreReadAgainByTheNextRun) {
  importPortraits();
  ASSERT_FALSE(HasFatalFailure());
  stop();

  // As a project imported before holds them (the one turned by its EXIF
  // alone was read right); every edit with a crop turned.
  std::vector<Stored> before;
  for (const PortraitHEIC& photo : kPortraitHEICs) before.push_back(stored(photo));
  database.write([&](Connection& c) {
    for (std::size_t i = 0; i < std::size(kPortraitHEICs); ++i) {
      const PortraitHEIC& photo = kPortraitHEICs[i];
      auto [id, document, rendering, extracted] = before[i];
      if (photo.container != 1 && photo.exif != 0) {  // decoded sideways
        auto pipeline = decodeJSON<PipelineDocument>(document);
        for (auto& option : pipeline.options) option.orientedNativeSize = PixelSize(64, 48);
        auto metadata = decodeJSON<ImageRenderingMetadata>(rendering);
        metadata.ciImage->orientedNativeSize = PixelSize(64, 48);
        c.execute("UPDATE importItems SET pipelineDocument = ?, pipelineImageMetadata = ? WHERE id = ?",
                  encodeColumnJSON(pipeline), encodeColumnJSON(metadata), id);
      }
      if (photo.container != 1 && photo.exif == 0) {  // its metadata missed the turn
        auto metadata = decodeJSON<ExtractedMetadata>(extracted);
        metadata.imageMetadata.orientation = ImageOrientation::up;
        metadata.imageMetadata.orientedPixelSize = PixelSize(64, 48);
        c.execute("UPDATE importItems SET extractedMetadata = ? WHERE id = ?", encodeColumnJSON(metadata), id);
      }
    }
    c.execute("UPDATE projectEdits SET cropRotation = 0.25");
  });

  LogCapture log;
  start();
  ASSERT_TRUE(waitFor([&](Connection& c) {
    if (c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE status = 'processed'").value_or(0) != 4)
      return false;
    for (const auto& document : c.fetchAll<std::string>("SELECT pipelineDocument FROM importItems"))
      if (decodeJSON<PipelineDocument>(document).options.at(0).orientedNativeSize != PixelSize(48, 64)) return false;
    return true;
  }));
  for (const PortraitHEIC& photo : kPortraitHEICs) {
    expectStoredUpright(photo);
    SCOPED_TRACE(photo.name);
    const RenderConfig config{
        .pipelineDescriptor = PipelineDescriptor::displayDomain(),
        .source = ImageSourceReference::fromFileURL(URL::fileURL((folder / photo.name).string())),
        .config = decodeJSON<ImageRenderingMetadata>(std::get<2>(stored(photo))).renderingConfig(std::nullopt),
        .edits = EffectiveValue<Edits>(Edits::defaultValue(), true, true)};
    inContext([&] {
      const auto response = renderer.resolveForDisplay(1, config);
      ASSERT_TRUE(response);
      EXPECT_EQ(response->ciImage->extent().width, 48);
      const auto colours = testing::quadrantColours(response->ciImage);
      EXPECT_LE(testing::largestDifference(colours, testing::HEICFixture{}.shownQuadrants(photo.shown())), 16)
          << ::testing::PrintToString(colours);
    });
  }
  EXPECT_EQ(count("SELECT count(*) FROM projectEdits"), 4) << "no edit added";
  EXPECT_EQ(count("SELECT count(*) FROM projectEdits WHERE status = 'current' AND cropRotation = 0.25"), 4);
  const auto lines = log.messages("PhotoEditor", "Importing");
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       std::string("3 HEIF photos whose information was read turned twice are read again")),
            1);
}

// Image sequences: an AVIF sequence holding a still picture (as libavif
// writes them) is imported and processed as that picture; AVIF and HEIF
// sequences of a track alone are named.
TEST_F(ImportEngineRoadsTest, ImageSequencesAreImportedAsTheirStillPictureOrNamed) {
  const fs::path folder = scratch.path / "Sequences";
  fs::create_directories(folder);
  const std::string track("\0\0\0\x10moov\0\0\0\x08free", 16);
  testing::writeHEIC(folder / "still.avifs", {.width = 64, .height = 48, .codec = testing::HEICFixture::Codec::av1});
  {
    std::fstream file(folder / "still.avifs", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(8);
    file << "avis";
    file.seekp(0, std::ios::end);
    file << track;
  }
  const auto trackAlone = [&](const char* name, const std::string& brand) {
    std::ofstream(folder / name, std::ios::binary)
        << std::string("\0\0\0\x18" "ftyp", 8) << brand << std::string(4, '\0') << brand << "iso8" << track
        << std::string("\0\0\0\x0C" "mdat\x01\x02\x03\x04", 12);
  };
  trackAlone("track.avifs", "avis");
  trackAlone("track.heics", "msf1");
  const auto batch = folderBatch(folder);
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  const std::string failed = "processingFailed: The file could not be read as an image: ";
  EXPECT_EQ(items(), (std::map<std::string, std::string>{
                         {"still.avifs", "processed"},
                         {"track.avifs", failed + "the file is an AVIF image sequence without a still picture, a kind "
                                                  "Pelora does not read."},
                         {"track.heics", failed + "the file is a HEIF image sequence without a still picture, a kind "
                                                  "Pelora does not read."},
                     }));
}

// Photos whose orientation is written only in XMP (a PNG and an AVIF, as
// some editors leave them), a phone's HEIC turned by its container (its
// rotation listed after its size, as phones list it) and a JPEG, a PNG and
// an AVIF whose EXIF Orientation and XMP one differ (ExifTool prefers the
// PNG's and the AVIF's XMP; the EXIF one is drawn): each is stored with the
// orientation its picture is drawn with and the size it is drawn in,
// renders so, and the folder index reads the record the import stored.
TEST_F(ImportEngineRoadsTest, EachPhotoIsStoredWithTheOrientationItsPictureIsDrawnWith) {
  const fs::path folder = scratch.path / "Turned";
  fs::create_directories(folder);
  const auto quadrants = testing::HEICFixture{}.quadrants;
  const auto withXMP = [&](const char* name, int orientation) {
    testing::writePNG(folder / name, {.width = 64, .height = 48, .gray = false,
                                      .samples = testing::quadrantSamples(64, 48, quadrants)});
    testing::writeXMPOrientation(folder / name, orientation);
  };
  withXMP("right.png", 6);
  withXMP("down.png", 3);
  testing::writeHEIC(folder / "left.avif",
                     {.width = 64, .height = 48, .xmpOrientation = 8, .codec = testing::HEICFixture::Codec::av1});
  testing::writeHEIC(folder / "IMG_0005.HEIC", {.width = 64, .height = 48, .containerOrientation = 6,
                                                .exifOrientation = 6});
  testing::writeJPEG(folder / "up.jpg", {.width = 64, .height = 48, .orientation = 1,
                                         .scene = [&](int x, int y, std::uint8_t rgb[3]) {
                                           const auto& colour = quadrants[(y < 24 ? 0 : 2) + (x < 32 ? 0 : 1)];
                                           std::copy(colour.begin(), colour.end(), rgb);
                                         }});
  testing::writeXMPOrientation(folder / "up.jpg", 6);
  withXMP("exif-up.png", 6);
  ExifToolStayOpen::shared()->execute(
      {"-EXIF:Orientation#=1", "-overwrite_original", (folder / "exif-up.png").string()});
  testing::writeHEIC(folder / "exif-up.avif", {.width = 64, .height = 48, .exifOrientation = 1, .xmpOrientation = 6,
                                               .codec = testing::HEICFixture::Codec::av1});
  struct Photo {
    const char* name;
    int shown;
    ImageOrientation orientation;
  };
  const Photo photos[] = {{"right.png", 6, ImageOrientation::right},
                          {"down.png", 3, ImageOrientation::down},
                          {"left.avif", 8, ImageOrientation::left},
                          {"IMG_0005.HEIC", 6, ImageOrientation::right},
                          {"up.jpg", 1, ImageOrientation::up},
                          {"exif-up.png", 1, ImageOrientation::up},
                          {"exif-up.avif", 1, ImageOrientation::up}};
  const auto batch = folderBatch(folder);
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  ASSERT_EQ(itemsWithStatus("processed"), 7) << ::testing::PrintToString(items());

  const ImageMetadataReader index(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO")));
  for (const Photo& photo : photos) {
    SCOPED_TRACE(photo.name);
    using Stored = std::tuple<std::string, std::string, std::string>;
    const auto [document, rendering, extracted] = database.read([&](Connection& c) {
      return c.fetchOne<Stored>("SELECT pipelineDocument, pipelineImageMetadata, extractedMetadata FROM importItems "
                                "WHERE relativeUrl LIKE '%' || ?",
                                std::string(photo.name))
          .value();
    });
    const PixelSize drawn = photo.shown >= 5 ? PixelSize(48, 64) : PixelSize(64, 48);
    const auto option = decodeJSON<PipelineDocument>(document).currentOption();
    ASSERT_TRUE(option);
    EXPECT_EQ(option->orientedNativeSize, drawn);
    const ImageMetadata metadata = decodeJSON<ExtractedMetadata>(extracted).imageMetadata;
    EXPECT_EQ(metadata.orientation, photo.orientation);
    EXPECT_EQ(metadata.pixelSize, PixelSize(64, 48));
    EXPECT_EQ(metadata.orientedPixelSize, drawn);
    const URL url = URL::fileURL((folder / photo.name).string());
    const ImageMetadata indexed = index.read(url);
    EXPECT_EQ(indexed.orientation, metadata.orientation);
    EXPECT_EQ(indexed.pixelSize, metadata.pixelSize);
    EXPECT_EQ(indexed.orientedPixelSize, metadata.orientedPixelSize);
    const RenderConfig config{
        .pipelineDescriptor = PipelineDescriptor::displayDomain(),
        .source = ImageSourceReference::fromFileURL(url),
        .config = decodeJSON<ImageRenderingMetadata>(rendering).renderingConfig(std::nullopt),
        .edits = EffectiveValue<Edits>(Edits::defaultValue(), true, true)};
    inContext([&] {
      const auto response = renderer.resolveForDisplay(1, config);
      ASSERT_TRUE(response);
      EXPECT_EQ(response->ciImage->extent().width, drawn.width());
      const auto colours = testing::quadrantColours(response->ciImage);
      EXPECT_LE(testing::largestDifference(colours, testing::shownQuadrants(quadrants, photo.shown)), 16)
          << ::testing::PrintToString(colours);
    });
  }
}

// Everything the import reads of a file through ExifTool (its metadata,
// its lens-correction tags) comes from one command.
TEST_F(ImportEngineRoadsTest, OneExifToolCommandPerImportedFile) {
  const fs::path folder = scratch.path / "Card";
  testing::writeImportFolder(folder, {.dngs = 3, .jpegs = 3});
  const auto batch = folderBatch(folder);
  const auto before = ExifToolStayOpen::shared()->commandsRun();
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  ASSERT_EQ(itemsWithStatus("processed"), 6);
  EXPECT_LE(ExifToolStayOpen::shared()->commandsRun() - before, 6u);
}

// What the decodes, renders and proxy encodes of an import freed and kept
// for reuse (pixel blocks, scratch blocks) goes back to the system once the
// import has run dry, while the engine stays up; kept, it stayed with the
// process for as long as it ran.
TEST_F(ImportEngineRoadsTest, AFinishedImportGivesBackTheBlocksItsDecodesKept) {
  if (!PixelMemory::keepsBlocks) GTEST_SKIP() << "sanitized builds keep no blocks";
  const fs::path folder = scratch.path / "Card";
  testing::writeImportFolder(folder, {.dngs = 2, .jpegs = 2, .dngWidth = 2000, .dngHeight = 1500,
                                      .jpegWidth = 2000, .jpegHeight = 1500});
  const auto mappedBefore = PixelMemory::statistics().mappings;
  const auto batch = folderBatch(folder);
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  ASSERT_TRUE(itemsReach("status = 'processed'", 4));
  // The import did take blocks of the pool: there was something to keep.
  EXPECT_GT(PixelMemory::statistics().mappings, mappedBefore);
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while ((PixelMemory::statistics().keptBytes > 0 || engine::pooledScratchBytes() > 0) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(PixelMemory::statistics().keptBytes, 0u);
  EXPECT_EQ(engine::pooledScratchBytes(), 0u);
  EXPECT_TRUE(stream.has_value());  // the engine still runs
}

// The scanner's error is logged; the batch, holding no items, is removed as
// every batch that ends empty is.
TEST_F(ImportEngineRoadsTest, AFolderImportWhoseRootDoesNotExistFails) {
  folderBatch(scratch.path / "Nowhere");
  totals->open(4);
  start();
  const auto finished = finishedEvents(1);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].outcome, ImportBatchOutcome::failed());
  EXPECT_EQ(count("SELECT count(*) FROM importItems"), 0);
}

// The project database may not grow: SQLite answers "database or disk is
// full" to the commit that needs a new page. No fault of the photos: the
// batch waits with the reason, told to the window once until it goes on, and
// so does the batch behind it (which may still find room for its three
// photos); what its commits wrote stays, each photo whole. Once there is
// room, with no new import to wake the run, both go on by themselves, every
// photo is processed and none is failed.
TEST_F(ImportEngineRoadsTest, AnImportThatFindsTheProjectsDiskFullWaitsWithTheReasonAndGoesOnOnceThereIsRoom) {
  const fs::path big = scratch.path / "Big";
  const fs::path small = scratch.path / "Small";
  testing::writeImportFolder(big, {.jpegs = 300});
  testing::writeImportFolder(small, {.jpegs = 3});
  const auto first = folderBatch(big);
  const auto second = folderBatch(small);
  setMaxPageCount(pageCount() + 4);
  const std::string reason = "The disk holding the project is full.";

  totals->open(4);
  start();
  EventLog told(*stream);
  ASSERT_TRUE(told.waitFor([&](const auto& events) {
    return told.has(events, ImportEvent::refused(first, reason)) && told.has(events, ImportEvent::refused(second, reason));
  }));
  for (const auto& finish : told.finished()) {
    EXPECT_NE(finish.importBatchId, first) << "it waits";
    EXPECT_TRUE(finish.outcome.asCompleted()) << "none failed";
  }
  EXPECT_NE(batchStatus(first), "failed");
  const std::int64_t kept = count("SELECT count(*) FROM importItems");
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 300);
  EXPECT_EQ(count("SELECT count(*) FROM projectImages"), kept);
  EXPECT_EQ(count("SELECT count(*) FROM projectItems"), kept);

  setMaxPageCount(1 << 30);
  ASSERT_TRUE(itemsReach("status = 'processed'", 303))
      << itemsWithStatus("notStarted") << " waiting, " << itemsWithStatus("processing") << " processing";
  ASSERT_TRUE(batchReaches(first, "completed")) << batchStatus(first);
  ASSERT_TRUE(batchReaches(second, "completed")) << batchStatus(second);
  EXPECT_EQ(itemsWithStatus("processingFailed"), 0);
  EXPECT_TRUE(told.waitFor([&](const auto& events) { return told.has(events, ImportEvent::resumed(first)); }));
  EXPECT_TRUE(told.refusedOnceUntilResumed(first));
  EXPECT_TRUE(told.refusedOnceUntilResumed(second));
  for (const auto& finish : told.finished()) EXPECT_TRUE(finish.outcome.asCompleted());
}

// The project database fills up while the items of a batch that was added
// are processed: the outcomes it cannot store leave their items waiting,
// none failed and no runtime issue, and the batch is told it waits with the
// reason. Room freed outside the program, with no new import and so no
// commit to wake the run: it tries again by itself, processes every item
// and ends the batch, told it goes on.
TEST_F(ImportEngineRoadsTest, AFullDiskThenFreeSpaceWithNoNewImport) {
  const fs::path big = scratch.path / "Big";
  testing::writeImportFolder(big, {.jpegs = 150});
  const auto batch = folderBatch(big);
  start();
  EventLog told(*stream);
  ASSERT_TRUE(batchReaches(batch, "processing"));
  ASSERT_TRUE(itemsReach("status = 'notStarted'", 150));

  setMaxPageCount(pageCount());
  totals->open(4);
  const std::string reason = "The disk holding the project is full.";
  ASSERT_TRUE(told.waitFor([&](const auto& events) { return told.has(events, ImportEvent::refused(batch, reason)); }));
  EXPECT_LT(itemsWithStatus("processed"), 150);
  EXPECT_EQ(itemsWithStatus("processingFailed"), 0);

  setMaxPageCount(1 << 30);
  ASSERT_TRUE(itemsReach("status = 'processed'", 150))
      << itemsWithStatus("notStarted") << " waiting, " << itemsWithStatus("processing") << " processing";
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  EXPECT_TRUE(told.waitFor([&](const auto& events) { return told.has(events, ImportEvent::resumed(batch)); }));
}

// Outcomes that could not be stored for want of room are stored in the same
// run once there is room again: their items go back to `notStarted` with the
// next claim instead of staying `processing` until the project is opened
// again, and the next import of the run takes them along.
TEST_F(ImportEngineRoadsTest, ItemsWhoseOutcomeCouldNotBeStoredAreProcessedAgainInTheSameRun) {
  const fs::path first = scratch.path / "First";
  const fs::path later = scratch.path / "Later";
  testing::writeImportFolder(first, {.jpegs = 6});
  testing::writeImportFolder(later, {.jpegs = 3});
  const auto batch = folderBatch(first);
  start();
  EventLog told(*stream);
  ASSERT_TRUE(batchReaches(batch, "processing"));
  ASSERT_TRUE(itemsReach("status = 'notStarted'", 6));

  setMaxPageCount(pageCount());
  totals->open(4);
  ASSERT_TRUE(told.waitFor([&](const auto& events) {
    return told.has(events, ImportEvent::refused(batch, "The disk holding the project is full."));
  }));
  // A flush small enough for the room left inside the file's pages is
  // stored; the others wait.
  EXPECT_LT(itemsWithStatus("processed"), 6);
  EXPECT_EQ(itemsWithStatus("processingFailed"), 0);

  // Room again; the next import of the same run takes the stuck items along.
  setMaxPageCount(1 << 30);
  const auto next = folderBatch(later);
  ASSERT_TRUE(itemsReach("status = 'processed'", 9)) << itemsWithStatus("processing") << " still processing";
  EXPECT_EQ(itemsWithStatus("processing"), 0);
  ASSERT_TRUE(batchReaches(batch, "completed"));
  ASSERT_TRUE(batchReaches(next, "completed"));
}

// What the project stores of one item: its file's name, status, metadata
// (none without) and the size of its picture (none without a pipeline).
struct StoredItem {
  std::string status;
  std::optional<ImageMetadata> metadata;
  std::optional<PixelSize> picture;
};

std::map<std::string, StoredItem> storedItems(const Database& database) {
  using Row = std::tuple<std::string, std::string, std::optional<std::string>, std::optional<std::string>>;
  return database.read([](Connection& c) {
    std::map<std::string, StoredItem> found;
    for (const auto& [name, status, extracted, document] :
         c.fetchAll<Row>("SELECT relativeUrl, status, extractedMetadata, pipelineDocument FROM importItems")) {
      StoredItem item{status, std::nullopt, std::nullopt};
      if (extracted) item.metadata = decodeJSON<ExtractedMetadata>(*extracted).imageMetadata;
      if (document)
        if (const auto option = decodeJSON<PipelineDocument>(*document).currentOption())
          item.picture = option->orientedNativeSize;
      found[fs::path(name).filename().string()] = std::move(item);
    }
    return found;
  });
}

// Another camera's photo of another day and size, put in place of `file`.
void writeOtherCamerasPhoto(const fs::path& file, int day) {
  char date[32];
  std::snprintf(date, sizeof date, "2025:11:%02d 18:30:00", day);
  testing::writeJPEG(file, testing::JPEGFixture{.width = 150,
                                                .height = 91,
                                                .dateTimeOriginal = std::string(date),
                                                .scene = [](int x, int y, std::uint8_t rgb[3]) {
                                                  rgb[0] = static_cast<std::uint8_t>(x);
                                                  rgb[1] = static_cast<std::uint8_t>(y);
                                                  rgb[2] = 90;
                                                }});
}

// A folder whose photos are replaced by another camera's (renamed over
// them, or rewritten in place) and deleted while their items wait to be
// processed: each item stored is stored with its own file's camera, date and
// size beside that file's picture; an item whose file is gone ends as
// missing, and the batch ends.
TEST_F(ImportEngineRoadsTest, AFolderWhoseFilesAreReplacedAndDeletedWhileTheyWaitStoresEachFilesOwnRecordAndEnds) {
  const fs::path folder = scratch.path / "Card";
  fs::create_directories(folder);
  const auto name = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "IMG_%04d.JPG", i);
    return std::string(text);
  };
  for (int i = 1; i <= 10; ++i) testing::writeImportJPEG(folder / name(i), 120, 90, i);
  const auto batch = folderBatch(folder);
  start();
  ASSERT_TRUE(batchReaches(batch, "processing"));
  ASSERT_TRUE(itemsReach("status = 'notStarted'", 10));

  for (int i = 1; i <= 3; ++i) {  // renamed over
    writeOtherCamerasPhoto(scratch.path / name(i), 10 + i);
    fs::rename(scratch.path / name(i), folder / name(i));
  }
  for (int i = 4; i <= 6; ++i) writeOtherCamerasPhoto(folder / name(i), 10 + i);  // rewritten in place
  for (int i = 7; i <= 8; ++i) fs::remove(folder / name(i));
  totals->open(4);
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);

  const auto stored = storedItems(database);
  ASSERT_EQ(stored.size(), 10u);
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(name(i));
    const StoredItem& item = stored.at(name(i));
    if (i == 7 || i == 8) {
      EXPECT_EQ(item.status, "processingDeferred") << "ended as missing";
      continue;
    }
    ASSERT_EQ(item.status, "processed");
    ASSERT_TRUE(item.metadata);
    const bool replaced = i <= 6;
    EXPECT_EQ(item.metadata->cameraModel, replaced ? std::optional<std::string>("Canon EOS R6") : std::nullopt);
    ASSERT_TRUE(item.metadata->captureDateTime);
    EXPECT_EQ(item.metadata->captureDateTime->month, replaced ? 11 : 3);
    EXPECT_EQ(item.metadata->captureDateTime->day, replaced ? 10 + i : 1 + i % 28);
    EXPECT_EQ(item.metadata->orientedPixelSize, replaced ? PixelSize(150, 91) : PixelSize(120, 90));
    EXPECT_EQ(item.picture, item.metadata->orientedPixelSize) << "the record and the picture of one file";
  }
  const auto originalDates = database.read([](Connection& c) {
    return c.fetchAll<std::string>("SELECT originalDateTime FROM importItems WHERE status = 'processed' "
                                   "AND relativeUrl LIKE '%IMG_0004.JPG'");
  });
  EXPECT_EQ(originalDates, std::vector<std::string>{"2025-11-14 18:30:00.000"}) << "the date column follows too";
}

// A batch whose files were deleted while the project was closed ends once
// it is opened again: the new run finds each file gone at its turn.
TEST_F(ImportEngineRoadsTest, ABatchWhoseFilesWereDeletedEndsWhenTheProjectIsOpenedAgain) {
  const fs::path folder = scratch.path / "Card";
  testing::writeImportFolder(folder, {.jpegs = 4});
  const auto batch = folderBatch(folder);
  start();
  ASSERT_TRUE(batchReaches(batch, "processing"));
  ASSERT_TRUE(itemsReach("status = 'notStarted'", 4));
  stop();
  fs::remove_all(folder);

  ImportClient reopened = ImportClient::forProject(database, 1, 1, 2);
  totals->open(4);
  stream = inContext([&] { return reopened.run(); });
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  EXPECT_EQ(itemsWithStatus("processingDeferred"), 4);
}

// The whole engine with a disk of its own that fills up (a tmpfs): the
// photographer's home (the project and the proxy cache on it), the project
// alone, or the proxy cache alone.
class ImportEngineSmallDiskTest : public ImportEngineRoadsTest {
 protected:
  enum class OnTheDisk { home, project, proxies };

  // The proxies go to `folder` from now on.
  void proxiesIn(const fs::path& folder) {
    fs::create_directories(folder);
    proxies = NativeDomainRenderingProxyClient::live(URL::fileURL(folder.string(), true));
    renderer = withDependencies(
        [&](DependencyValues& values) {
          values.setContext(DependencyContext::live);
          values.set<NativeDomainRenderingProxyClient>(proxies);
        },
        [] { return livePhotoRenderingClient(); });
  }
  static std::int64_t freeBytes(const fs::path& path) {
    struct statvfs status {};
    if (::statvfs(path.c_str(), &status) != 0) return 0;
    return static_cast<std::int64_t>(status.f_bavail) * static_cast<std::int64_t>(status.f_frsize);
  }
  // Fills the disk at `path` until `room` bytes are left.
  static void leaveRoom(const fs::path& path, std::int64_t room) {
    std::ofstream ballast(path / "ballast", std::ios::binary);
    const std::string block(4096, 'x');
    while (freeBytes(path) > room && ballast.write(block.data(), static_cast<std::streamsize>(block.size())))
      ballast.flush();
  }
  static std::int64_t filesBelow(const fs::path& folder) {
    std::int64_t files = 0;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(folder, error); entry != fs::recursive_directory_iterator();
         entry.increment(error))
      if (entry->is_regular_file()) ++files;
    return files;
  }
  void importOntoASmallDisk(OnTheDisk where);
};

void ImportEngineSmallDiskTest::importOntoASmallDisk(OnTheDisk where) {
  constexpr int kPhotos = 40;
  testing::ScratchVolume disk(24 << 20);
  const fs::path elsewhere = scratch.path / ("elsewhere-" + std::to_string(static_cast<int>(where)));
  const fs::path package = (where == OnTheDisk::proxies ? elsewhere : disk.path()) / "Trip.peloraproject";
  fs::create_directories(package);
  Database project = Database::openPool((package / "Project.sqlite").string(), projectDatabaseConfiguration());
  prepareProjectDatabase(project);
  project.write([](Connection& c) { c.execute("INSERT INTO projects (id, name) VALUES (1, 'Trip')"); });
  const fs::path cache = (where == OnTheDisk::project ? elsewhere : disk.path()) / "Proxies";
  proxiesIn(cache);
  const fs::path card = elsewhere / "Card";
  testing::writeImportFolder(card, {.jpegs = kPhotos, .jpegWidth = 1600, .jpegHeight = 1200});
  const auto batch = folderBatch(project, card);
  // The project's own writes find a few pages' room; the proxies none.
  leaveRoom(disk.path(), where == OnTheDisk::proxies ? 0 : 96 << 10);

  ImportClient onTheDisk = ImportClient::forProject(project, 1, 1, 2);
  totals->open(4);
  EventLog told(inContext([&] { return onTheDisk.run(); }));
  const auto processed = [&](Connection& c) {
    return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE status = 'processed'").value_or(0) ==
           kPhotos;
  };
  if (where == OnTheDisk::proxies) {
    // The project's writes find room: every photo is processed without its
    // proxies, and no batch waits.
    ASSERT_TRUE(waitFor(project, processed));
    EXPECT_EQ(filesBelow(cache), 0);
    EXPECT_EQ(told.count<ImportEvent::Refused>(), 0u);
  } else {
    ASSERT_TRUE(told.waitFor([&](const auto& events) {
      return EventLog::has(events, ImportEvent::refused(batch, "The disk holding “Trip” is full."));
    })) << "the import says why it waits";
  }
  for (const auto& finish : told.finished()) EXPECT_TRUE(finish.outcome.asCompleted()) << "none failed";
  EXPECT_EQ(project.read([](Connection& c) {
              return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE status = 'processingFailed'");
            }),
            0);

  fs::remove(disk.path() / "ballast");
  ASSERT_TRUE(waitFor(project, processed));
  ASSERT_TRUE(waitFor(project, [batch](Connection& c) {
    return c.fetchOne<std::string>("SELECT status FROM imports WHERE id = ?", batch).value_or("") == "completed";
  }));
  EXPECT_EQ(project.read([](Connection& c) {
              return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE status != 'processed'");
            }),
            0)
      << "every photo processed, none failed";
  if (where != OnTheDisk::proxies) {
    EXPECT_TRUE(told.waitFor([&](const auto& events) { return EventLog::has(events, ImportEvent::resumed(batch)); }));
  }
  if (where != OnTheDisk::project) {
    // The proxies left for later are made once there is room.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (filesBelow(cache) == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
    EXPECT_GT(filesBelow(cache), 0);
  }
}

TEST_F(ImportEngineSmallDiskTest, AnImportOntoASmallDiskThatFillsUpProcessesEveryPhotoOnceThereIsRoom) {
  if (const auto why = testing::ScratchVolume::unavailable()) GTEST_SKIP() << *why;
  const std::pair<const char*, OnTheDisk> cases[] = {
      {"the home", OnTheDisk::home}, {"the project alone", OnTheDisk::project}, {"the proxy cache alone", OnTheDisk::proxies}};
  for (const auto& [name, where] : cases) {
    SCOPED_TRACE(name);
    importOntoASmallDisk(where);
  }
}

// A stay-open ExifTool that hands each command to the installed ExifTool,
// except that its process kills itself on the command for ONCE.JPG the
// first time it comes and on every command for TWICE.JPG, as a child killed
// mid-command would be.
class ImportEngineDyingExifToolTest : public ImportEngineRoadsTest {
 protected:
  ImportEngineDyingExifToolTest() {
    fs::create_directories(scriptFolder);
    std::string installed;
    for (const auto& argument : ExifToolScript().perlArguments()) installed += "'" + argument + "', ";
    std::ofstream(scriptFolder / "exiftool") << "use strict; my $dir = '" << scriptFolder.string() << "';\n"
                                             << "my @installed = (" << installed << ");\n" << R"PERL(
$| = 1;
my @args; my $last = '';
while (my $line = <STDIN>) {
  chomp $line;
  if ($line =~ /^-execute(\d*)$/) {
    my $n = $1;
    kill 'KILL', $$ if grep { m{/TWICE\.JPG$} } @args;
    if ((grep { m{/ONCE\.JPG$} } @args) && ! -e "$dir/killed") {
      open(my $k, '>', "$dir/killed"); close $k; kill 'KILL', $$;
    }
    open(my $run, '-|', '/usr/bin/perl', @installed, @args) or die "no ExifTool";
    my $output = do { local $/; <$run> };
    close $run;
    print $output, "\n{ready$n}\n";
    @args = ();
  } elsif ($line eq 'False' && $last eq '-stay_open') {
    exit 0;
  } else {
    push @args, $line;
  }
  $last = $line;
}
)PERL";
  }
  void setUpDependencies(DependencyValues& values) override {
    ImportEngineRoadsTest::setUpDependencies(values);
    values.set<ImageInfoClient>(ImageInfoClient::make(std::make_shared<ImageInfoClient::Service>(
        ImageMetadataReader(MetadataReader(std::make_shared<ExifToolMetadataBackend>(runner))))));
  }

  fs::path scriptFolder = scratch.path / "ExifTool";
  std::shared_ptr<ExifToolStayOpen> runner = ExifToolStayOpen::make(ExifToolScript(scriptFolder.string()));
};

TEST_F(ImportEngineDyingExifToolTest, AFileWhoseExifToolDiesOnceIsImportedOneWhoseDiesTwiceFailsWithASentence) {
  const fs::path folder = scratch.path / "Card";
  const auto files = testing::writeImportFolder(folder, {.jpegs = 3});
  testing::writeImportJPEG(files[0].parent_path() / "ONCE.JPG", 64, 48, 7);
  testing::writeImportJPEG(files[0].parent_path() / "TWICE.JPG", 64, 48, 8);
  LogCapture log;
  const auto batch = folderBatch(folder);
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch);
  EXPECT_EQ(items(), (std::map<std::string, std::string>{{"IMG_0001.JPG", "processed"},
                                                         {"IMG_0002.JPG", "processed"},
                                                         {"IMG_0003.JPG", "processed"},
                                                         {"ONCE.JPG", "processed"}}));
  EXPECT_TRUE(fs::exists(scriptFolder / "killed")) << "the child was killed on ONCE.JPG";
  std::vector<std::string> unreadable;
  for (const auto& message : log.messages("PhotoEditor", "Importing"))
    if (message.find("unreadable") != std::string::npos) unreadable.push_back(message);
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_NE(unreadable[0].find("TWICE.JPG): ExifTool stopped unexpectedly while working on this file, and again when "
                               "it was asked once more."),
            std::string::npos)
      << unreadable[0];
}

// Holds the `at`-th metadata read of the engines it is given to until it
// is released (two minutes at most), and tells when that read has begun.
struct HeldRead {
  explicit HeldRead(int at) : at(at) {}
  const int at;
  std::mutex mutex;
  std::condition_variable changed;
  int reads = 0;
  bool reached = false, released = false;

  ImageInfoClient around(ImageInfoClient client, std::shared_ptr<HeldRead> self) {
    client.readMetadata = [self, read = client.readMetadata](const ImageSourceFile& file) {
      {
        std::unique_lock lock(self->mutex);
        if (++self->reads == self->at) {
          self->reached = true;
          self->changed.notify_all();
          self->changed.wait_for(lock, 120s, [&] { return self->released; });
        }
      }
      return read(file);
    };
    return client;
  }
  bool waitUntilReached() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 120s, [&] { return reached; });
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

// The rows of a project that break "each file one photo": files imported
// more than once, and the photos that hold them.
struct FilesAndPhotos {
  std::int64_t items = 0, filesTwice = 0, photos = 0;
  bool operator==(const FilesAndPhotos&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const FilesAndPhotos& value) {
    return out << value.items << " items, " << value.filesTwice << " files imported more than once, " << value.photos
               << " photos";
  }
};
FilesAndPhotos filesAndPhotos(const Database& project) {
  return project.read([](Connection& c) {
    return FilesAndPhotos{
        *c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems"),
        *c.fetchOne<std::int64_t>("SELECT count(*) FROM (SELECT 1 FROM importItems GROUP BY importFolderId, "
                                  "relativeUrl HAVING count(*) > 1)"),
        *c.fetchOne<std::int64_t>("SELECT count(*) FROM projectItems")};
  });
}

// Whether a batch has ended its adding (written, removed or failed).
bool addingEnded(Connection& c, std::int64_t batch) {
  const auto status = c.fetchOne<std::string>("SELECT status FROM imports WHERE id = ?", batch).value_or("gone");
  return status != "notStarted" && status != "inProgress" && status != "importing";
}

// The same folder of 10 RAW+JPEG pairs and 10 lone JPEGs added a second
// time, by a double click that starts Pelora twice: while the first adding
// still scans (held at its 12th file, once some of its photos are written,
// until the second has either ended its adding or waits for the first), or
// while the first batch's photos are processed. Each file is one photo,
// and the second batch takes every file as already imported.
enum class SecondAdd { whileScanning, whileProcessing };

class SameFolderTwiceTest : public ImportEngineRoadsTest, public ::testing::WithParamInterface<SecondAdd> {
 protected:
  SameFolderTwiceTest() { client = ImportClient::forProject(database, 1, std::numeric_limits<std::int64_t>::max(), 2); }
  ~SameFolderTwiceTest() override { hold->release(); }
  void setUpDependencies(DependencyValues& values) override {
    ImportEngineRoadsTest::setUpDependencies(values);
    values.set<ImageInfoClient>(hold->around(ImageInfoClient::liveValue(), hold));
  }
  std::shared_ptr<HeldRead> hold =
      std::make_shared<HeldRead>(GetParam() == SecondAdd::whileScanning ? 12 : 0);
};

TEST_P(SameFolderTwiceTest, EachFileIsOnePhotoAndTheSecondAddSkipsThemAll) {
  const fs::path folder = scratch.path / "Card";
  testing::writeImportFolder(folder, {.dngs = 10, .jpegs = 20});
  LogCapture log;
  start();
  const auto first = folderBatch(folder);
  if (GetParam() == SecondAdd::whileScanning) {
    ASSERT_TRUE(hold->waitUntilReached());
  } else {
    ASSERT_TRUE(batchReaches(first, "processing"));
  }
  const auto second = folderBatch(folder);
  if (GetParam() == SecondAdd::whileScanning) {
    const std::string waits = "ImportBatch " + std::to_string(second) + " waits for the scan of " +
                              RootURL::fromFileSystemPath(folder.string()).path() + " to end";
    ASSERT_TRUE(testing::importingLogged(log, waits, [&] {
      return database.read([&](Connection& c) { return addingEnded(c, second); });
    }));
    hold->release();
  }
  ASSERT_TRUE(waitFor([&](Connection& c) { return addingEnded(c, first) && addingEnded(c, second); }));

  EXPECT_EQ(filesAndPhotos(database), (FilesAndPhotos{30, 0, 20}));
  std::map<std::int64_t, ImportBatchOutcome> outcomes;
  std::map<std::int64_t, std::int64_t> found;  // the last count of files found told for each batch
  while (outcomes.size() < 2) {
    auto event = stream->next();
    if (!event) break;
    if (const auto* finished = std::get_if<ImportEvent::Finished>(&event->value))
      outcomes.insert_or_assign(finished->importBatchId, finished->outcome);
    if (const auto* files = std::get_if<ImportEvent::FoundFiles>(&event->value)) found[files->importBatchId] = files->files;
  }
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(found, (std::map<std::int64_t, std::int64_t>{{first, 30}})) << "the second found no file new to add";
  EXPECT_EQ(outcomes.at(first), ImportBatchOutcome::completed(ImportBatchFinish::reported({30, 0, 0})));
  EXPECT_EQ(outcomes.at(second), ImportBatchOutcome::completed(ImportBatchFinish::removed({0, 30, 0})))
      << "the second add found every file imported";
}

INSTANTIATE_TEST_SUITE_P(, SameFolderTwiceTest, ::testing::Values(SecondAdd::whileScanning, SecondAdd::whileProcessing),
                         [](const auto& info) {
                           return std::string(info.param == SecondAdd::whileScanning ? "WhileTheFirstScans"
                                                                                     : "WhileTheFirstIsProcessed");
                         });

// Two processes with one project open (the start of the second could not
// hand its folder to the first: a second user's session, a second machine
// on a shared drive), each adding the folder with its own adder over its own
// connections to the one database file; nothing in memory is shared. The
// first one's scan is held at its 12th file until the second has added its
// batch: the database's write transaction is where they meet, and each file
// is one photo.
class TwoProcessesTest : public ImportEngineRoadsTest {
 protected:
  void setUpDependencies(DependencyValues& values) override {
    ImportEngineRoadsTest::setUpDependencies(values);
    if (holding) values.set<ImageInfoClient>(hold->around(ImageInfoClient::liveValue(), hold));
  }
  ~TwoProcessesTest() override { hold->release(); }
  static Database openProject(const fs::path& file) {
    Database project = Database::openPool(file.string(), projectDatabaseConfiguration());
    prepareProjectDatabase(project);
    return project;
  }
  static std::int64_t importingBatch(const Database& into, const fs::path& folder) {
    return into.write([&](Connection& c) {
      return insert(c, ImportBatch::Draft{.projectId = 1,
                                          .status = ImportBatchStatus::importing,
                                          .request = FilesImportRequest{.urls = {URL::fileURL(folder.string(), true)}}});
    });
  }
  // Adds `batch` on a task of its own, as the process whose database is
  // `project` does.
  Task<ImportBatchOutcome> adding(const Database& project, std::int64_t batch, bool held) {
    holding = held;
    auto task = inContext([&] {
      return withDependencies([&](DependencyValues& values) { values.set<DefaultDatabaseKey>(project); }, [&] {
        return Task<ImportBatchOutcome>(
            [adder = ImportBatchAdder(std::make_shared<ArrivalFolders>(), events.continuation), batch] {
              return adder.add(batch);
            });
      });
    });
    holding = false;
    return task;
  }

  std::shared_ptr<HeldRead> hold = std::make_shared<HeldRead>(12);
  bool holding = false;
  AsyncStream<ImportEvent>::Pair events = AsyncStream<ImportEvent>::makeStream();
};

TEST_F(TwoProcessesTest, AddingOneFolderToOneProjectAtOnceMakesEachFileOnePhoto) {
  const fs::path folder = scratch.path / "Card";
  testing::writeImportFolder(folder, {.dngs = 10, .jpegs = 20});
  Database one = openProject(scratch.path / "Project.sqlite");
  one.write([](Connection& c) { c.execute("INSERT INTO projects (id, name) VALUES (1, 'Test')"); });
  Database other = openProject(scratch.path / "Project.sqlite");
  const auto first = importingBatch(one, folder);
  const auto second = importingBatch(other, folder);

  auto firstAdding = adding(one, first, true);
  ASSERT_TRUE(hold->waitUntilReached());
  const auto secondOutcome = adding(other, second, false).value();
  hold->release();
  const auto firstOutcome = firstAdding.value();

  EXPECT_EQ(filesAndPhotos(one), (FilesAndPhotos{30, 0, 20}));
  std::int64_t imported = 0;
  for (const auto& outcome : {firstOutcome, secondOutcome}) {
    const auto* completed = outcome.asCompleted();
    ASSERT_NE(completed, nullptr);
    EXPECT_EQ(completed->finish.outcome.imported + completed->finish.outcome.alreadyImported, 30);
    imported += completed->finish.outcome.imported;
  }
  EXPECT_EQ(imported, 30) << "the two batches together wrote each file once";
}
// The engine with a stay-open runner of its own, over the installed
// ExifTool and the live clock, which starts its processes within the test.
class ImportEngineRefusalsTest : public ImportEngineRoadsTest {
 protected:
  void setUpDependencies(DependencyValues& values) override {
    ImportEngineRoadsTest::setUpDependencies(values);
    values.set<ImageInfoClient>(ImageInfoClient::make(std::make_shared<ImageInfoClient::Service>(
        ImageMetadataReader(MetadataReader(std::make_shared<ExifToolMetadataBackend>(runner))))));
  }
  std::vector<std::string> unreadableMessages(const LogCapture& log) const {
    std::vector<std::string> unreadable;
    for (const auto& message : log.messages("PhotoEditor", "Importing"))
      if (message.find("unreadable") != std::string::npos) unreadable.push_back(message);
    return unreadable;
  }

  std::shared_ptr<ExifToolStayOpen> runner =
      std::make_shared<ExifToolStayOpen>(ExifToolScript(), std::chrono::seconds(60), defaultExifToolCommandTimeLimit,
                                         ContinuousClockKey::liveValue(), ExifToolStayOpen::sharedProcesses());
};

// The system refuses to start ExifTool for a while: the reads wait it out,
// and no photo is reported unreadable for it.
TEST_F(ImportEngineRefusalsTest, ExifToolStartsRefusedForAWhileLeaveNoPhotoUnreadable) {
  const fs::path folder = scratch.path / "Card";
  testing::writeImportFolder(folder, {.jpegs = 20});
  LogCapture log;
  const auto batch = folderBatch(folder);
  RefusedProcessStarts refused(5);
  totals->open(4);
  start();
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch) << ": " << batchError(batch);
  EXPECT_EQ(refused.refused(), 5);
  EXPECT_EQ(itemsWithStatus("processed"), 20);
  EXPECT_EQ(unreadableMessages(log), std::vector<std::string>{});
}

// The system refuses ExifTool's process for longer than the reader waits it
// out (on the runner's own clock here): the batch is kept, waiting with the
// reason in words, and no photo is counted unreadable; once the system
// allows and the batch is tried again, every photo is imported and
// processed, each once.
class ImportEngineLongRefusalTest : public ImportEngineRefusalsTest {
 protected:
  ImportEngineLongRefusalTest() {
    runner = std::make_shared<ExifToolStayOpen>(ExifToolScript(), std::chrono::seconds(60),
                                                defaultExifToolCommandTimeLimit, exifClock,
                                                ExifToolStayOpen::sharedProcesses());
  }
  std::shared_ptr<TestClock> exifClock = TestClock::make();
};

TEST_F(ImportEngineLongRefusalTest, AnImportExifToolCannotStartForLongWaitsWithItsReasonAndGoesOnWhenTriedAgain) {
  const fs::path folder = scratch.path / "Card";
  testing::writeImportFolder(folder, {.jpegs = 20});
  LogCapture log;
  const auto batch = folderBatch(folder);
  totals->open(4);
  {
    RefusedProcessStarts refused(1'000'000);
    start();
    while (exifClock->now() < Clock::Instant() + exifToolStartRefusalBound) {
      exifClock->waitForSleepers(1);
      exifClock->advance(2s);
    }
    ASSERT_TRUE(waitFor([batch](Connection& c) {
      return c.fetchOne<std::string>("SELECT status || ': ' || statusError FROM imports WHERE id = ?", batch)
                 .value_or("") == "notStarted: The system refused to start a helper program.";
    })) << batchStatus(batch) << ": " << batchError(batch);
    EXPECT_EQ(itemsWhere("1"), 0);
  }
  inContext([&] { client.retry(batch); });
  ASSERT_TRUE(batchReaches(batch, "completed")) << batchStatus(batch) << ": " << batchError(batch);
  EXPECT_EQ(itemsWithStatus("processed"), 20);
  EXPECT_EQ(count("SELECT count(*) FROM projectItems"), 20) << "no photo twice";
  EXPECT_EQ(unreadableMessages(log), std::vector<std::string>{});
}

// An import of 200 photos in a copy of the test process that the system
// twice lets start no thread or process for a while, as under a limit on
// processes the program's own work has reached: as the photos are added,
// and again as they are processed (their proxies' encoders want threads of
// their own). Nothing ends the process, nothing hangs, and once
// the limit is lifted every photo is imported and processed, none
// unreadable, none failed.
TEST_F(ImportEngineRefusalsTest, AnImportUnderALimitOnProcessesImportsEveryPhotoOnceTheLimitIsLifted) {
  std::string whyNot;
  if (!testing::PidsLimit::available(whyNot)) GTEST_SKIP() << whyNot;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(400);  // a hang fails the test
        setIssueHandler([](const Issue&) {});  // the refusals are reported; here they are expected
        const fs::path folder = scratch.path / "Card";
        testing::writeImportFolder(folder, {.jpegs = 200, .folders = 2, .jpegWidth = 640, .jpegHeight = 480});
        LogCapture log;
        const auto batch = folderBatch(folder);
        reserveParallelWorkers();  // as the first loop would, before the limit
        std::string reason;
        const auto limit = testing::PidsLimit::hold(0, reason);
        if (!limit) std::_Exit(3);
        // Held for four seconds at least, until the limit has refused more
        // starts than `before`.
        const auto holdLimit = [&](int before, int code) {
          const auto from = std::chrono::steady_clock::now();
          while ((limit->refusals() <= before || std::chrono::steady_clock::now() < from + 4s) &&
                 std::chrono::steady_clock::now() < from + 60s)
            std::this_thread::sleep_for(10ms);
          if (limit->refusals() == before) std::_Exit(code);
          limit->lift();
        };
        // Adding the photos (processing waits for the decode totals).
        start();
        holdLimit(0, 4);
        if (!itemsReach("1", 200)) std::_Exit(5);
        // Processing them.
        const int refusedWhileAdding = limit->refusals();
        limit->limit(0);
        totals->open(4);
        holdLimit(refusedWhileAdding, 6);
        if (!itemsReach("status = 'processed'", 200)) {
          std::fprintf(stderr, "processed %lld, failed %lld, processing %lld, not started %lld\n",
                       static_cast<long long>(itemsWithStatus("processed")),
                       static_cast<long long>(itemsWithStatus("processingFailed")),
                       static_cast<long long>(itemsWithStatus("processing")),
                       static_cast<long long>(itemsWithStatus("notStarted")));
          std::_Exit(7);
        }
        if (!batchReaches(batch, "completed")) std::_Exit(8);
        if (!unreadableMessages(log).empty()) std::_Exit(9);
        if (itemsWhere("status <> 'processed'") != 0) std::_Exit(10);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  testing::PidsLimit::removeGroupsOfChildren();
}

}  // namespace
}  // namespace pelora
