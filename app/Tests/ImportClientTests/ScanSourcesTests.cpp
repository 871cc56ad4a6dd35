/*
 * Runs the scans of picked files, of a transfer run and of a watched folder over real files in a
 * scratch folder, and compares the events they yield. A test opens a scan inside the fixture's
 * context and passes it to consume(), whose task gathers events, error and end under one mutex.
 * The test then changes files or the ledger and waits: waitUntil() leaves the test clock alone,
 * while advancingUntil() moves it along. Tests about delays therefore use the first, and step the
 * clock themselves.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <vector>

#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImportClient/Service/FolderWatches.h"
#include "ImportClient/Sources/FileScan.h"
#include "ImportTestSupport.h"
#include "TestSupport/TestSupport.h"
#include "TransferDatabase/TransferDatabase.h"
#include "TransferDatabase/TransferLedgerRecords.h"
#include "UniformTypes/UTType.h"
#include "VolumeClient/VolumeClient.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::set<ContentType> kScannedImages{ContentType(UTType::image())};

// Creates missing parent folders and replaces any earlier contents. The default "x" is no image
// data, so a .jpg written this way is recognised by its name alone.
void write(const fs::path& path, const std::string& contents = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << contents;
}

// The file a scan is expected to report. The type is the caller's claim and is not worked out from
// the path, so a file that is no JPEG must name its own.
ImageFileSet::File scannedFileAt(const fs::path& path, const char* type = "public.jpeg") {
  return {AbsoluteURL::fromFileSystemPath(path.string()), UTType(type)};
}

// Drives the scan sources with the test clock, a test ledger and the
// registry's live folder changes (inotify) over a scratch folder.
class ScanSourcesTest : public testing::ImportDatabaseTest {
 protected:
  // The consumer's task uses this fixture's members, so it must be over before they are destroyed.
  // Cancelling comes first, because a watched folder's scan does not end by itself and the wait
  // would otherwise not return.
  ~ScanSourcesTest() override {
    if (stream) stream->cancel();
    if (consumer) consumer->wait();
    volumeChanges.continuation.finish();
  }
  void setUpDependencies(DependencyValues& values) override {
    values.set<TransferDatabaseKey>(ledger);
    values.set<FolderChangesKey>(FolderChangesKey::liveValue());
    // The root volume is the one mounted volume, and no test sends a volume change; the stream is
    // merely finished in the destructor.
    values.set<VolumeClient>(VolumeClient{.mountedVolumePaths = [] { return std::set<std::string>{"/"}; },
                                          .changes = [stream = volumeChanges.stream] { return stream; }});
  }

  // Consumes the stream on a task, gathering its events.
  void consume(AsyncStream<ScanEvent> events) {
    // A copy is kept so that the destructor can cancel the scan while the task is reading from its
    // own.
    stream.emplace(events);
    consumer.emplace([this, events]() mutable {
      try {
        while (auto event = events.next()) {
          // The lock is taken per event, after next() has returned, so the test can look at the
          // events while the task waits for another.
          std::lock_guard lock(mutex);
          received.push_back(std::move(*event));
          changed.notify_all();
        }
      } catch (...) {
        std::lock_guard lock(mutex);
        // A scan's failure is kept for the test to examine; `ended` is set below either way, so
        // waiting for the end also works for a scan that throws.
        error = std::current_exception();
      }
      std::lock_guard lock(mutex);
      ended = true;
      changed.notify_all();
    });
    settle();
  }
  // Returns a copy, so the caller can compare it without the lock while more events arrive.
  std::vector<ScanEvent> events() {
    std::lock_guard lock(mutex);
    return received;
  }
  bool hasEnded() {
    std::lock_guard lock(mutex);
    return ended;
  }
  // Waits, for at most ten seconds, until `condition` holds: the producers
  // wake on their own threads.
  template <class F>
  bool waitUntil(F&& condition) {
    // The lock is released before each call of `condition`, because conditions call events() or
    // hasEnded(), which lock the same mutex; holding it here would deadlock.
    std::unique_lock lock(mutex);
    lock.unlock();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      lock.lock();
      // The short timeout has the condition checked again even when no event has notified.
      changed.wait_for(lock, 2ms);
      lock.unlock();
    }
    return true;
  }
  // Advances the test clock in small steps until `condition` holds, for at
  // most ten seconds of real time: inotify reports on a thread of its own.
  template <class F>
  bool advancingUntil(F&& condition) {
    // The deadline is in real time, while advance() moves only the test clock. Each round adds 100
    // ms to that clock, so it can run well past the moment awaited: do not use this where the
    // exact delay matters.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      advance(100ms);
      std::unique_lock lock(mutex);
      changed.wait_for(lock, 2ms);
    }
    // One last look, in case the condition came to hold during the final round.
    return condition();
  }

  // The ledger, its observations followed by the tracker like the project's.
  Database ledger = [tracker = tracker] {
    DatabaseConfiguration configuration = transferDatabaseConfiguration();
    // Observation fetches run as tasks under the fixture's tracker, so that settle() can take them
    // into account after a write.
    configuration.observationExecutor = [tracker](std::function<void()> job) {
      tracker->run([&] { Task<void> fetch(std::move(job)); });
    };
    auto database = Database::inMemory(std::move(configuration));
    // The tables must exist before addRun() or a scan touches the ledger.
    transferDatabaseMigrator().migrate(database);
    return database;
  }();
  const TransferRun::ID run{UUID::fromInteger(1)};
  const TransferDestination::ID destination{UUID::fromInteger(2)};
  int deliveries = 0;

  // Adds the one run of a test and its one destination, whose root is the folder that delivered
  // paths are relative to. Call it before deliver(), whose records name both.
  void addRun(const RootURL& root, TransferRunStatus status) {
    ledger.write([&](Connection& c) {
      insert(c, TransferRun{.id = run, .status = status});
      insert(c, TransferDestination{.id = destination, .runID = run, .rootUrl = root});
    });
  }
  // Records a delivery in the ledger only; the file itself is there only if the test wrote it.
  // Each call makes new records, even for a path delivered before: the third call gets source 103
  // and destination file 203.
  void deliver(const std::string& relative) {
    const int n = ++deliveries;
    ledger.write([&](Connection& c) {
      const TransferSourceFile::ID source{UUID::fromInteger(100 + n)};
      insert(c, TransferSourceFile{.id = source, .runID = run, .identity = {.fileName = relative}});
      insert(c, TransferDestinationFile{.id = TransferDestinationFile::ID{UUID::fromInteger(200 + n)},
                                        .sourceFileID = source,
                                        .destinationID = destination,
                                        .relativeUrl = *RelativeURL::fromPath(relative)});
    });
    settle();
  }
  // Completes every run in the ledger, which is the single one from addRun().
  void closeRun() {
    ledger.write([&](Connection& c) {
      c.execute("UPDATE transferRuns SET status = 'completed'");
    });
    settle();
  }

  testing::TemporaryDirectory scratch;
  AsyncStream<VolumeChange>::Pair volumeChanges = AsyncStream<VolumeChange>::makeStream();
  std::optional<AsyncStream<ScanEvent>> stream;
  std::optional<Task<void>> consumer;
  // Guards `received`, `error` and `ended`, which the consumer's task writes.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ScanEvent> received;
  // Tests read this without the lock, but only after hasEnded() was true: the task sets `ended`
  // last, so nothing writes here any more.
  std::exception_ptr error;
  bool ended = false;
};

TEST_F(ScanSourcesTest, PickedURLsArriveSortedByPath) {
  write(scratch.path() / "b.jpg");
  write(scratch.path() / "a" / "z.jpg");
  write(scratch.path() / "notes.txt");
  auto url = [&](const char* name) { return URL::fileURL((scratch.path() / name).string(), false); };
  consume(inContext([&] {
    // Given in the order b.jpg, notes.txt, a/z.jpg, and expected as a/z.jpg, b.jpg, notes.txt.
    // Picked files carry their full paths, so the root is left at its default.
    return FileScan::picked({url("b.jpg"), url("notes.txt"), url("a/z.jpg")}).events(RootURL(), kScannedImages);
  }));
  ASSERT_TRUE(advancingUntil([&] { return hasEnded(); }));
  EXPECT_EQ(events(), (std::vector<ScanEvent>{
                          ScanEvent::found(scannedFileAt(scratch.path() / "a" / "z.jpg")),
                          ScanEvent::found(scannedFileAt(scratch.path() / "b.jpg")),
                          ScanEvent::unreadable(url("notes.txt"), "The file could not be read as an image: the file "
                                                                  "holds text, not an image."),
                      }));
  EXPECT_FALSE(error);

  // Reads the picked events directly, without the consumer. The text file refused above is taken
  // here, since an empty set of types means no restriction, not that nothing is accepted.
  auto everything = FileScan::pickedEvents({url("notes.txt")}, {});
  EXPECT_TRUE(everything.next()) << "an empty accepted set takes every typed file";
  auto none = FileScan::pickedEvents({}, kScannedImages);
  EXPECT_FALSE(none.next());
}

// Every file the photographer picked is counted: one its type keeps out is
// unreadable, with the sentence that names what it is, where its first bytes
// tell. An XMP sidecar comes with its image; an MPO is an image, and a PDF a
// document whose reading names its kind.
TEST_F(ScanSourcesTest, PickedFilesOfNoImageTypeAreNamed) {
  // Real JPEG data under an extension that names no image type: the name keeps it out, and its
  // first bytes give the reason.
  testing::writeJPEG(scratch.path() / "photo.jpeg-old", {.width = 8, .height = 8});
  write(scratch.path() / "IMG_0001.JPG.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
  write(scratch.path() / "DSCF0001.MPO");
  // The length is given because the data begins with a zero byte, and a plain C string would end
  // there, leaving an empty file. The literal is split after \x14 because the f that follows is a
  // hex digit and would be read as part of the escape.
  std::ofstream(scratch.path() / "clip.mov", std::ios::binary)
      << std::string("\0\0\0\x14" "ftypqt  \0\0\0\0qt  " "\0\0\0\x08" "wide", 28);
  std::ofstream(scratch.path() / "report.pdf", std::ios::binary)
      << std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Length 4 >>\nstream\n\x01\x02\0\x03", 53);
  // Here too the length keeps the bytes after the zero; without it only two would be written.
  std::ofstream(scratch.path() / "table.dat", std::ios::binary) << std::string("\x01\x02\0\x03\xFE\xFF", 6);
  auto url = [&](const char* name) { return URL::fileURL((scratch.path() / name).string(), false); };
  const std::string lead = "The file could not be read as an image: ";
  consume(inContext([&] {
    return FileScan::picked({url("photo.jpeg-old"), url("IMG_0001.JPG.xmp"), url("DSCF0001.MPO"), url("clip.mov"),
                             url("report.pdf"), url("table.dat")})
        .events(RootURL(), kScannedImages);
  }));
  ASSERT_TRUE(advancingUntil([&] { return hasEnded(); }));
  // Six files are picked and five events expected, as the sidecar gives none. Capitals sort before
  // small letters, so DSCF0001.MPO comes ahead of clip.mov.
  EXPECT_EQ(events(),
            (std::vector<ScanEvent>{
                ScanEvent::found(scannedFileAt(scratch.path() / "DSCF0001.MPO", "public.mpo-image")),
                ScanEvent::unreadable(url("clip.mov"), lead + "the file is a QuickTime movie, a kind Pelora does not read."),
                ScanEvent::unreadable(url("photo.jpeg-old"), lead + "the file is a JPEG image, but its name does not say so."),
                // A PDF is a document of a kind Pelora knows: its reading names it.
                ScanEvent::found(scannedFileAt(scratch.path() / "report.pdf", "com.adobe.pdf")),
                ScanEvent::unreadable(url("table.dat"), lead + "the file is not an image of a kind Pelora reads."),
            }));
  EXPECT_FALSE(error);
}

TEST_F(ScanSourcesTest, AMissingTransferRunFailsAtTheFirstRead) {
  // The ledger holds no run at all. Opening the scan still succeeds, and the failure reaches the
  // consumer through next().
  consume(inContext([&] { return FileScan::transferRun(run.rawValue).events(RootURL(), kScannedImages); }));
  ASSERT_TRUE(advancingUntil([&] { return hasEnded(); }));
  EXPECT_TRUE(events().empty());
  // An exception_ptr shows what it holds only when rethrown, so the catch clauses check the type.
  try {
    std::rethrow_exception(error);
  } catch (const TransferRunNotFoundError& notFound) {
    EXPECT_EQ(notFound.runID, run.rawValue);
  } catch (...) {
    ADD_FAILURE() << "another error";
  }
}

TEST_F(ScanSourcesTest, AFinishedRunYieldsItsFilesOnceAndEndsWithoutACommit) {
  const auto root = RootURL::fromFileSystemPath(scratch.path().string());
  write(scratch.path() / "DCIM" / "IMG_1.JPG");
  addRun(root, TransferRunStatus::running);
  deliver("DCIM/IMG_1.JPG");
  deliver("DCIM/IMG_1.JPG");  // listed twice
  deliver("DCIM/IMG_2.JPG");  // never arrived
  // The run is closed before the scan opens, so everything it delivered is there at the first
  // read.
  closeRun();
  consume(inContext([&] { return FileScan::transferRun(run.rawValue).events(root, kScannedImages); }));
  ASSERT_TRUE(advancingUntil([&] { return hasEnded(); }));
  EXPECT_FALSE(error);
  auto got = events();
  // Three deliveries give two events: the repeated path is reported once, and the missing file
  // still gets an event of its own.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], ScanEvent::found(scannedFileAt(scratch.path() / "DCIM" / "IMG_1.JPG")));
  EXPECT_TRUE(std::holds_alternative<ScanEvent::Unreadable>(got[1].value)) << "the file that never arrived";
  // Twice the 500 ms commit delay that the next test measures, so a commit still pending would
  // show up.
  advance(1s);
  EXPECT_EQ(events().size(), 2u) << "the pending commit went with the stream";
}

TEST_F(ScanSourcesTest, ARunningRunCommitsAfterItsLastFilesAndEndsWhenItCloses) {
  const auto root = RootURL::fromFileSystemPath(scratch.path().string());
  write(scratch.path() / "IMG_1.JPG");
  write(scratch.path() / "IMG_2.JPG");
  addRun(root, TransferRunStatus::running);
  deliver("IMG_1.JPG");
  consume(inContext([&] { return FileScan::transferRun(run.rawValue).events(root, kScannedImages); }));
  // Waits without moving the test clock: the commit delay is already running, and the steps below
  // count on its exact start.
  ASSERT_TRUE(waitUntil([&] { return events().size() == 1; }));
  EXPECT_EQ(events(), (std::vector<ScanEvent>{ScanEvent::found(scannedFileAt(scratch.path() / "IMG_1.JPG"))}));
  advance(400ms);
  deliver("IMG_2.JPG");
  ASSERT_TRUE(waitUntil([&] { return events().size() == 2; }));
  // Now 800 ms after the first file but only 400 ms after the second. A delay counted from the
  // first would have committed at 500 ms.
  advance(400ms);
  EXPECT_EQ(events().size(), 2u) << "the second file started the delay again";
  // Completes 500 ms since the second file, and the commit is due.
  advance(100ms);
  ASSERT_TRUE(waitUntil([&] { return events().size() == 3; }));
  EXPECT_EQ(events().back(), ScanEvent::commit());
  EXPECT_FALSE(hasEnded());
  closeRun();
  ASSERT_TRUE(advancingUntil([&] { return hasEnded(); }));
  // Closing the run ends the scan without another commit, as nothing came after the last one.
  EXPECT_EQ(events().size(), 3u);
}

TEST_F(ScanSourcesTest, AWatchedFolderReportsFoundArrivedAndChangedFilesEachBatchCommitted) {
  const auto root = RootURL::fromFileSystemPath(scratch.path().string());
  write(scratch.path() / "old.jpg");
  consume(inContext([&] { return FileScan::watchedFolder().events(root, kScannedImages); }));
  // Counts equal events instead of comparing the whole list, because how inotify's reports fall
  // into batches is not fixed.
  const auto count = [&](const ScanEvent& event) {
    auto all = events();
    return std::count(all.begin(), all.end(), event);
  };
  // A file present when the watch begins is `found`; one that appears later is `arrived`.
  ASSERT_TRUE(advancingUntil([&] { return count(ScanEvent::found(scannedFileAt(scratch.path() / "old.jpg"))) == 1; }));
  ASSERT_TRUE(advancingUntil([&] { return count(ScanEvent::commit()) == 1; }));

  // The folder is new as well, so the watch has to pick up files in folders created after it
  // began.
  write(scratch.path() / "Day" / "new.jpg");
  ASSERT_TRUE(
      advancingUntil([&] { return count(ScanEvent::arrived(scannedFileAt(scratch.path() / "Day" / "new.jpg"))) == 1; }));
  ASSERT_TRUE(advancingUntil([&] { return count(ScanEvent::commit()) == 2; }));

  write(scratch.path() / "Day" / "new.jpg", "rewritten, and longer");
  ASSERT_TRUE(
      advancingUntil([&] { return count(ScanEvent::changed(scannedFileAt(scratch.path() / "Day" / "new.jpg"))) == 1; }));

  const auto commits = count(ScanEvent::commit());
  write(scratch.path() / "notes.txt");  // skipped, yet its batch commits
  ASSERT_TRUE(advancingUntil([&] { return count(ScanEvent::commit()) == commits + 1; }));
  // A watch goes on until it is cancelled, which the fixture's destructor does.
  EXPECT_FALSE(hasEnded());
}

}  // namespace
}  // namespace pelora
