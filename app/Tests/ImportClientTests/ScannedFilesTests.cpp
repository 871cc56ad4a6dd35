#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "Concurrency/TaskPool.h"
#include "ImageInfoClient/ImageInfoClient.h"
#include "ImportClient/Service/ImportBatchAdder.h"
#include "ImportClient/Sources/ScannedFiles.h"
#include "ImportTestSupport.h"
#include "Concurrency/SystemRefusal.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"
#include "UniformTypes/UTType.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::int64_t>;

// Scans of real files below a scratch root; the metadata "read" from a file
// is its name and the rating in `ratings`, and every read is counted.
class ScannedFilesTest : public testing::ImportDatabaseTest {
 protected:
  void setUpDependencies(DependencyValues& values) override {
    ImageInfoClient client;
    client.readMetadata = [reads = reads, ratings = ratings](const ImageSourceFile& file) {
      ++*reads;
      ImageMetadata metadata{.originalFileName = fs::path(file.url.fileSystemPath()).filename().string()};
      if (auto found = ratings->find(*metadata.originalFileName); found != ratings->end())
        metadata.rating = found->second;
      return metadata;
    };
    values.set<ImageInfoClient>(client);
  }

  ImageFileSet::File file(const std::string& relative) {
    const auto path = root / relative;
    fs::create_directories(path.parent_path());
    if (!fs::exists(path)) std::ofstream(path) << "image";
    const auto extension = path.extension().string().substr(1);
    return {AbsoluteURL::fromFileSystemPath(path.string()), *UTType::fromFilenameExtension(extension)};
  }

  // One scan of `events` into a new writer, committed at the end as the
  // batch adder does; `foundTotals` takes each total of found files told.
  PhotoWriter::Written scan(const std::vector<ScanEvent>& events, std::vector<std::int64_t>* foundTotals = nullptr,
                            std::shared_ptr<MetadataReads> metadataReads = nullptr) {
    return inContext([&] {
      PhotoWriter writer(1, batch, std::nullopt, nullptr, arrivals, [](std::int64_t) {});
      if (foundTotals) writer.reportFoundFiles([foundTotals](std::int64_t total) { foundTotals->push_back(total); });
      writer.noteMetadataReads(metadataReads);
      auto [stream, continuation] = AsyncStream<ScanEvent>::makeStream();
      for (const auto& event : events) continuation.yield(event);
      continuation.finish();
      ScannedFiles scanned(rootURL, taken(stream), nullptr);
      ScannedFiles::Folders folders;
      std::set<RootURL> known;
      scanned.run(writer, folders, known);
      writer.commit();
      return writer.written();
    });
  }

  // An XMP sidecar beside `file` that rates it `rating` stars.
  void rateInSidecar(const std::string& file, int rating) {
    std::ofstream(root / (file + ".xmp"))
        << R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
           R"(<rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating=")"
        << rating << R"("/></rdf:RDF></x:xmpmeta>)";
  }

  // The scan's events as the scanner takes them from the scan.
  virtual AsyncStream<ScanEvent> taken(AsyncStream<ScanEvent> events) { return events; }

  // The file names of each photo's images, photos in id order.
  std::vector<std::vector<std::string>> photos() {
    return database.read([](Connection& c) {
      std::vector<std::vector<std::string>> out;
      for (auto item : c.fetchAll<std::int64_t>("SELECT id FROM projectItems ORDER BY id"))
        out.push_back(c.fetchAll<std::string>("SELECT i.relativeUrl FROM projectImages p JOIN importItems i ON "
                                              "i.id = p.importItemId WHERE p.projectItemId = ? ORDER BY p.id",
                                              item));
      return out;
    });
  }

  testing::TemporaryDirectory scratch;
  fs::path root = scratch.path() / "Card";
  RootURL rootURL = RootURL::fromFileSystemPath((scratch.path() / "Card").string());
  std::int64_t batch = insertBatch();
  std::shared_ptr<ArrivalFolders> arrivals = std::make_shared<ArrivalFolders>();
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::map<std::string, std::int64_t>> ratings = std::make_shared<std::map<std::string, std::int64_t>>();
  LogCapture logs;
};

using Photos = std::vector<std::vector<std::string>>;

// The threads of this process, as the kernel counts them.
std::size_t processThreads() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

TEST_F(ScannedFilesTest, AJPEGAfterItsRAWJoinsItsPhotoInOneScanOrLater) {
  scan({ScanEvent::found(file("A.DNG")), ScanEvent::found(file("A.JPG")), ScanEvent::found(file("B.DNG"))});
  EXPECT_EQ(photos(), (Photos{{"A.DNG", "A.JPG"}, {"B.DNG"}}));
  scan({ScanEvent::found(file("B.JPG"))});
  EXPECT_EQ(photos(), (Photos{{"A.DNG", "A.JPG"}, {"B.DNG", "B.JPG"}})) << "joins the RAW imported earlier";
}

TEST_F(ScannedFilesTest, AFileTwiceOrAlreadyStoredIsNotReadAgain) {
  auto written = scan({ScanEvent::found(file("A.JPG")), ScanEvent::found(file("A.JPG"))});
  EXPECT_EQ(written.imported.size(), 1u);
  EXPECT_EQ(*reads, 1);
  written = scan({ScanEvent::found(file("A.JPG"))});
  EXPECT_TRUE(written.imported.empty());
  EXPECT_EQ(written.alreadyImported.size(), 1u);
  EXPECT_EQ(*reads, 1) << "a stored file's metadata is not read";
}

// What the toolbar counts while a folder is added: every file of the scan
// that it will add, once, whether or not its metadata has been read; not a
// file the project holds, one met twice, nor one outside the part's root.
TEST_F(ScannedFilesTest, TheFilesNewToTheProjectAreCountedOnceAsTheScanFindsThem) {
  scan({ScanEvent::found(file("A.JPG"))});
  const auto outside = scratch.path() / "Elsewhere" / "X.JPG";
  fs::create_directories(outside.parent_path());
  std::ofstream(outside) << "image";
  std::vector<std::int64_t> totals;
  const auto written = scan({ScanEvent::found(file("A.JPG")), ScanEvent::found(file("B.JPG")), ScanEvent::commit(),
                             ScanEvent::found(file("B.JPG")), ScanEvent::found(file("Day 2/C.DNG")),
                             ScanEvent::found(file("Day 2/C.JPG")),
                             ScanEvent::found({AbsoluteURL::fromFileSystemPath(outside.string()), UTType::jpeg()})},
                            &totals);
  EXPECT_EQ(written.imported.size(), 3u);
  ASSERT_FALSE(totals.empty());
  EXPECT_EQ(totals.back(), 3);
  EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end()) && std::adjacent_find(totals.begin(), totals.end()) == totals.end())
      << "each total is told once, and totals only grow";
}

TEST_F(ScannedFilesTest, AFileOutsideThePartsRootIsUnreadable) {
  const auto outside = scratch.path() / "Elsewhere" / "X.JPG";
  fs::create_directories(outside.parent_path());
  std::ofstream(outside) << "image";
  auto written = scan({ScanEvent::found({AbsoluteURL::fromFileSystemPath(outside.string()), UTType::jpeg()})});
  EXPECT_EQ(written.unreadable.size(), 1u);
  EXPECT_EQ(*reads, 0);
  auto lines = logs.messages("PhotoEditor", "Importing");
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) {
                           return line.ends_with(": The file is not under the folder it was added from.");
                         }),
            lines.end());
}

TEST_F(ScannedFilesTest, ADeepFileRegistersItsFolderAndEveryOneAboveDeepestFirst) {
  scan({ScanEvent::found(file("A/B/C/one.JPG")), ScanEvent::found(file("A/B/C/two.JPG")),
        ScanEvent::found(file("A/three.JPG"))});
  const auto roots = database.read(
      [](Connection& c) { return c.fetchAll<std::string>("SELECT rootUrl FROM importFolders ORDER BY rootUrl"); });
  const auto text = [&](const std::string& relative) {
    return RootURL::fromFileSystemPath((root / relative).string()).rawValue();
  };
  EXPECT_EQ(roots, (std::vector<std::string>{rootURL.rawValue(), text("A"), text("A/B"), text("A/B/C")}));
  EXPECT_EQ(count("SELECT count(*) FROM importFolders WHERE bookmark IS NOT NULL"), 4);

  // What the scan hands the writer: deepest first, known folders left out.
  auto folders = inContext([&] {
    ScannedFiles scanned(rootURL, AsyncStream<ScanEvent>::makeStream().stream, nullptr);
    return scanned.newImportFolders(*RootURL::fromRawValue(text("A/B/C")), {*RootURL::fromRawValue(text("A/B"))});
  });
  std::vector<std::string> handed;
  for (const auto& folder : folders) handed.push_back(folder.rootUrl.rawValue());
  EXPECT_EQ(handed, (std::vector<std::string>{text("A/B/C"), text("A"), rootURL.rawValue()}));
  auto outside = inContext([&] {
    ScannedFiles scanned(rootURL, AsyncStream<ScanEvent>::makeStream().stream, nullptr);
    return scanned.newImportFolders(RootURL::fromFileSystemPath(scratch.path().string()), {});
  });
  EXPECT_TRUE(outside.empty()) << "a folder above the part's root";
}

TEST_F(ScannedFilesTest, ALoneFileTakesItsSidecarsRatingElseItsOwn) {
  (*ratings)["A.JPG"] = 1;
  (*ratings)["B.JPG"] = 2;
  file("A.JPG");
  rateInSidecar("A.JPG", 4);
  std::ofstream(root / "B.JPG.xmp") << "not xmp at all";
  scan({ScanEvent::found(file("A.JPG")), ScanEvent::found(file("B.JPG")), ScanEvent::found(file("C.JPG"))});
  EXPECT_EQ(database.read([](Connection& c) {
              return c.fetchAll<std::int64_t>("SELECT rating FROM projectItems ORDER BY id");
            }),
            (Ids{4, 2, 0}))
      << "the sidecar; an unreadable sidecar gives the file's own; neither gives no rating";
}

// Each new file's item notes the file as its metadata was read, and, for a
// photo whose rating is the file's own, that rating (none in the file:
// zero); a rating from a sidecar notes none, and so does a file that joins
// a photo (the RAW's JPEG: the photo's rating came from the RAW).
TEST_F(ScannedFilesTest, EachNewFileNotesTheVersionItsMetadataWasReadFromAndTheRatingItGave) {
  (*ratings)["A.JPG"] = 1;
  (*ratings)["B.JPG"] = 2;
  file("A.JPG");
  rateInSidecar("A.JPG", 4);
  auto reads = std::make_shared<MetadataReads>();
  scan({ScanEvent::found(file("A.JPG")), ScanEvent::found(file("B.JPG")), ScanEvent::found(file("C.JPG")),
        ScanEvent::found(file("D.DNG")), ScanEvent::found(file("D.JPG"))},
       nullptr, reads);
  const auto items = database.read([](Connection& c) {
    return c.fetchAll<std::tuple<std::int64_t, std::string>>("SELECT id, relativeUrl FROM importItems ORDER BY id");
  });
  ASSERT_EQ(items.size(), 5u);
  const std::map<std::string, std::optional<XMPRating>> rated = {{"A.JPG", std::nullopt},
                                                                 {"B.JPG", XMPRating::two},
                                                                 {"C.JPG", XMPRating::zero},
                                                                 {"D.DNG", XMPRating::zero},
                                                                 {"D.JPG", std::nullopt}};
  const auto noted = reads->value();
  for (const auto& [id, name] : items) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(noted.contains(id));
    EXPECT_EQ(noted.at(id).footprint, fileFootprint((root / name).string()));
    EXPECT_EQ(noted.at(id).fileRating, rated.at(name));
  }
}

TEST_F(ScannedFilesTest, AChangedFileNeverImportedArrivesAndOneStillProcessingWaitsUntilTheScanEnds) {
  auto written = scan({ScanEvent::changed(file("A.JPG"))});
  ASSERT_EQ(written.imported.size(), 1u);
  EXPECT_EQ(arrivals->value().size(), 1u) << "imported as an arrival of the part's root";
  EXPECT_EQ(arrivals->value().begin()->second, rootURL);
  // Still `notStarted`: the wait for its processing ends with the scan.
  written = scan({ScanEvent::changed(file("A.JPG")), ScanEvent::commit()});
  EXPECT_TRUE(written.imported.empty());
  EXPECT_EQ(count("SELECT count(*) FROM importItems"), 1);
}

TEST_F(ScannedFilesTest, AChangedStoredFileIsReadAgainNowOrOnceItsProcessingHasEnded) {
  scan({ScanEvent::found(file("A.JPG")), ScanEvent::found(file("B.JPG"))});
  ASSERT_EQ(*reads, 2);
  database.write([](Connection& c) { c.execute("UPDATE importItems SET status = 'processed' WHERE relativeUrl = 'A.JPG'"); });
  scan({ScanEvent::changed(file("A.JPG"))});
  EXPECT_EQ(*reads, 3) << "finished: read again at once";
  EXPECT_EQ(count("SELECT count(*) FROM importItems WHERE relativeUrl = 'A.JPG' AND status = 'notStarted'"), 1);

  // B is still waiting for processing: read again once it has finished.
  auto [stream, continuation] = AsyncStream<ScanEvent>::makeStream();
  auto running = inContext([&, stream = stream] {
    return Task<void>([&, stream] {
      PhotoWriter writer(1, batch, std::nullopt, nullptr, arrivals, [](std::int64_t) {});
      ScannedFiles scanned(rootURL, stream, nullptr);
      ScannedFiles::Folders folders;
      std::set<RootURL> known;
      scanned.run(writer, folders, known);
    });
  });
  continuation.yield(ScanEvent::changed(file("B.JPG")));
  settle();
  EXPECT_EQ(*reads, 3);
  database.write([](Connection& c) { c.execute("UPDATE importItems SET status = 'processed' WHERE relativeUrl = 'B.JPG'"); });
  settle();
  for (int i = 0; i < 1000 && *reads < 4; ++i) settle();
  EXPECT_EQ(*reads, 4);
  EXPECT_EQ(count("SELECT count(*) FROM importItems WHERE relativeUrl = 'B.JPG' AND status = 'notStarted'"), 1);
  continuation.finish();
  running.value();
}

// Five thousand stored files of a watched folder change at once while
// their processing still runs: they wait for it together, in one task of
// the scan, not in a task and a thread each, and every one is read again
// once, when its processing has ended.
TEST_F(ScannedFilesTest, FiveThousandChangedFilesStillProcessingWaitTogetherAndAreEachReadAgainOnce) {
  constexpr int files = 5000;
  std::vector<ScanEvent> found, changed;
  for (int i = 0; i < files; ++i) {
    const auto name = "P" + std::to_string(10000 + i) + ".JPG";
    found.push_back(ScanEvent::found(file(name)));
    changed.push_back(ScanEvent::changed(file(name)));
  }
  scan(found);
  ASSERT_EQ(*reads, files);

  auto& pool = TaskPool::shared();
  // The pool may grow to its running threads, one a core, and a few more
  // for waits, whatever it runs; a thread a changed file would be thousands.
  const std::size_t bound = std::max(pool.statistics().threads, pool.targetConcurrency()) + 16;
  pool.resetPeakThreads();
  auto [stream, continuation] = AsyncStream<ScanEvent>::makeStream();
  auto running = inContext([&, stream = stream] {
    return Task<void>([&, stream] {
      PhotoWriter writer(1, batch, std::nullopt, nullptr, arrivals, [](std::int64_t) {});
      ScannedFiles scanned(rootURL, stream, nullptr);
      ScannedFiles::Folders folders;
      std::set<RootURL> known;
      scanned.run(writer, folders, known);
    });
  });
  for (const auto& event : changed) continuation.yield(event);
  settle();
  EXPECT_EQ(*reads, files) << "still processing: none is read again yet";
  EXPECT_LE(pool.statistics().peakThreads, bound);
  EXPECT_LE(processThreads(), pool.ceiling());

  database.write([](Connection& c) { c.execute("UPDATE importItems SET status = 'processed'"); });
  for (int i = 0; i < 1000 && *reads < 2 * files; ++i) settle();
  EXPECT_EQ(*reads, 2 * files);
  EXPECT_EQ(count("SELECT count(*) FROM importItems WHERE status = 'notStarted'"), files);
  EXPECT_EQ(count("SELECT count(*) FROM importItems"), files);
  continuation.finish();
  running.value();
  EXPECT_LE(pool.statistics().peakThreads, bound);
}

TEST_F(ScannedFilesTest, TheBatchAdderScansAFilesRequestThroughTheScannedFiles) {
  file("Day 1/A.DNG");
  file("Day 1/A.JPG");
  file("B.JPG");
  std::ofstream(root / "notes.txt") << "text";
  const auto request = ImportRequest(FilesImportRequest{{URL::fileURL(root.string(), true)}, {ContentType(UTType::image())}});
  const auto id = database.write([&](Connection& c) {
    return insert(c, ImportBatch::Draft{.projectId = 1, .status = ImportBatchStatus::importing, .request = request});
  });
  auto events = AsyncStream<ImportEvent>::makeStream();
  auto outcome = inContext([&] { return ImportBatchAdder(arrivals, events.continuation).add(id); });
  EXPECT_EQ(outcome, ImportBatchOutcome::completed(ImportBatchFinish::reported({3, 0, 0}))) << "three images";
  EXPECT_EQ(photos(), (Photos{{"B.JPG"}, {"A.DNG", "A.JPG"}})) << "each file relative to its own folder";
}

// Metadata reads of "B.JPG" the system refused ExifTool for, for longer than
// the reader waits.
class ScannedFilesRefusedReadTest : public ScannedFilesTest {
 protected:
  void setUpDependencies(DependencyValues& values) override {
    ScannedFilesTest::setUpDependencies(values);
    ImageInfoClient client = values.get<ImageInfoClient>();
    client.readMetadata = [read = client.readMetadata, refusing = refusing](const ImageSourceFile& file) {
      if (*refusing && file.url.lastPathComponent() == "B.JPG")
        throw SystemRefusalError(EAGAIN, "The system refused to start /usr/bin/perl for now",
                                 SystemRefusalError::Refused::helperProgram);
      return read(file);
    };
    values.set<ImageInfoClient>(client);
  }
  std::shared_ptr<std::atomic<bool>> refusing = std::make_shared<std::atomic<bool>>(true);
};

// The file is not at fault: it is not counted unreadable, the files before
// it are kept, and the adding of a batch that found nothing else ends with
// the system's refusal (the batch queue keeps such a batch waiting).
TEST_F(ScannedFilesRefusedReadTest, AReadTheSystemRefusedIsNoUnreadableFileAndTheBatchFailsWithTheRefusal) {
  file("A.JPG");
  file("B.JPG");
  file("C.JPG");
  EXPECT_THROW(scan({ScanEvent::found(file("A.JPG")), ScanEvent::found(file("B.JPG")), ScanEvent::found(file("C.JPG"))}),
               SystemRefusalError);
  EXPECT_EQ(photos(), (Photos{{"A.JPG"}}));
  for (const auto& line : logs.messages("PhotoEditor", "Importing"))
    EXPECT_EQ(line.find("unreadable"), std::string::npos) << line;

  // A batch of that file alone ends with the refusal as its error.
  file("Later/B.JPG");
  const auto request = ImportRequest(
      FilesImportRequest{{URL::fileURL((root / "Later").string(), true)}, {ContentType(UTType::image())}});
  const auto id = database.write([&](Connection& c) {
    return insert(c, ImportBatch::Draft{.projectId = 1, .status = ImportBatchStatus::importing, .request = request});
  });
  auto events = AsyncStream<ImportEvent>::makeStream();
  try {
    inContext([&] { return ImportBatchAdder(arrivals, events.continuation).add(id); });
    ADD_FAILURE() << "the batch did not fail";
  } catch (const SystemRefusalError& refusal) {
    EXPECT_EQ(std::string(refusal.what()),
              "The system refused to start /usr/bin/perl for now: Resource temporarily unavailable");
  }
}

// A batch whose read the system refused after some of its photos were
// written is not finished (nor ended): those photos stay, and its next add,
// once the system allows, writes the files the refusal left, each once.
TEST_F(ScannedFilesRefusedReadTest, ABatchRefusedPartWayStaysUnfinishedAndItsNextAddWritesTheRestOnce) {
  std::vector<URL> picked;
  for (const char* name : {"C.JPG", "A.JPG", "B.JPG"}) picked.push_back(URL::fileURL(file(name).url.path()));
  const auto request = ImportRequest(FilesImportRequest{picked, {ContentType(UTType::image())}});
  const auto id = database.write([&](Connection& c) {
    return insert(c, ImportBatch::Draft{.projectId = 1, .status = ImportBatchStatus::importing, .request = request});
  });
  const auto statusOf = [&] {
    return database.read(
        [&](Connection& c) { return *c.fetchOne<std::string>("SELECT status FROM imports WHERE id = ?", id); });
  };
  auto events = AsyncStream<ImportEvent>::makeStream();
  EXPECT_THROW(inContext([&] { return ImportBatchAdder(arrivals, events.continuation).add(id); }), SystemRefusalError);
  EXPECT_EQ(photos(), (Photos{{"A.JPG"}})) << "the file read before the refusal";
  EXPECT_EQ(statusOf(), "importing") << "neither ended nor processing";

  *refusing = false;
  const auto outcome = inContext([&] { return ImportBatchAdder(arrivals, events.continuation).add(id); });
  EXPECT_EQ(outcome, ImportBatchOutcome::completed(ImportBatchFinish::quiet({2, 1, 0})));
  EXPECT_EQ(photos(), (Photos{{"A.JPG"}, {"B.JPG"}, {"C.JPG"}}));
  EXPECT_EQ(statusOf(), "processing");
}

// Reads that wait: the read of "A.JPG" goes on only once the read of
// "B.JPG" has begun (or after 10 s), and the read of "First.JPG" only once
// the scanner has taken every event of the scan (or after 10 s), so that
// the later files are surely at hand when "A.JPG" is taken: only events the
// scan has produced are read ahead.
class ScannedFilesReadAheadTest : public ScannedFilesTest {
 protected:
  struct Reads {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> begun;
    bool nextBegunDuringFirst = false;
    // Whether another read had begun by the end of the first file's, and
    // whether the first file was read on the thread that runs the scan (as
    // it was added, not ahead).
    bool othersBegunDuringFirst = false;
    bool firstReadByTheScan = false;
    // Whether the scanner has taken the event after the last file.
    bool everyEventTaken = false;
    std::thread::id scanThread;
    // How many reads had begun at each preparation, and how many of the
    // first preparations answer that reads may not go ahead.
    std::vector<std::size_t> preparedAfter;
    std::size_t refusedPreparations = 0;
  };
  void setUpDependencies(DependencyValues& values) override {
    ImageInfoClient client;
    client.readMetadata = [reads = waiting](const ImageSourceFile& file) {
      const auto name = fs::path(file.url.fileSystemPath()).filename().string();
      std::unique_lock lock(reads->mutex);
      reads->begun.push_back(name);
      reads->changed.notify_all();
      if (name == "First.JPG") {
        reads->firstReadByTheScan = std::this_thread::get_id() == reads->scanThread;
        reads->changed.wait_for(lock, std::chrono::seconds(10), [&] { return reads->everyEventTaken; });
        reads->othersBegunDuringFirst = reads->begun.size() > 1;
      }
      if (name == "A.JPG")
        reads->nextBegunDuringFirst = reads->changed.wait_for(lock, std::chrono::seconds(10), [&] {
          return std::find(reads->begun.begin(), reads->begun.end(), "B.JPG") != reads->begun.end();
        });
      return ImageMetadata{.originalFileName = name};
    };
    // Asked on the thread that runs the scan.
    client.prepareReadsAhead = [reads = waiting] {
      std::lock_guard lock(reads->mutex);
      reads->scanThread = std::this_thread::get_id();
      reads->preparedAfter.push_back(reads->begun.size());
      return reads->preparedAfter.size() > reads->refusedPreparations;
    };
    values.set<ImageInfoClient>(client);
  }
  // The scanner moves each event into its look-ahead before it takes the
  // next one from the scan: once it takes the commit that ends the scan,
  // every file is in its look-ahead.
  AsyncStream<ScanEvent> taken(AsyncStream<ScanEvent> events) override {
    return events.map([reads = waiting](ScanEvent event) {
      if (std::holds_alternative<ScanEvent::Commit>(event.value)) {
        std::lock_guard lock(reads->mutex);
        reads->everyEventTaken = true;
        reads->changed.notify_all();
      }
      return event;
    });
  }
  // A scan that finds `names` in this order, then commits.
  PhotoWriter::Written scanFiles(const std::vector<std::string>& names) {
    std::vector<ScanEvent> events;
    for (const auto& name : names) events.push_back(ScanEvent::found(file(name)));
    events.push_back(ScanEvent::commit());
    return scan(events);
  }
  std::shared_ptr<Reads> waiting = std::make_shared<Reads>();
};

// The reader is prepared once per scan, before its first read ahead (the
// live one starts ExifTool then, ahead of the reads' threads), and not for
// a scan that reads nothing.
TEST_F(ScannedFilesReadAheadTest, TheReaderIsPreparedOnceBeforeTheFirstReadAheadAndNotForAScanThatReadsNothing) {
  EXPECT_EQ(scanFiles({"First.JPG", "A.JPG", "B.JPG"}).imported.size(), 3u);
  EXPECT_EQ(waiting->preparedAfter, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(waiting->nextBegunDuringFirst) << "the reads did not go ahead";
  EXPECT_TRUE(scanFiles({"First.JPG", "A.JPG", "B.JPG"}).imported.empty());
  EXPECT_EQ(waiting->preparedAfter, (std::vector<std::size_t>{0})) << "every file is stored: nothing to read";
}

// A reader that is not ready (ExifTool refused a process) has each file
// read as it is added, one at a time, and is asked again at the next file
// until it lets the reads go ahead.
TEST_F(ScannedFilesReadAheadTest, WhileTheReaderIsNotReadyFilesAreReadOneAtATime) {
  waiting->refusedPreparations = 1;
  const auto written = scanFiles({"First.JPG", "A.JPG", "B.JPG", "C.JPG"});
  EXPECT_EQ(written.imported.size(), 4u);
  EXPECT_TRUE(waiting->firstReadByTheScan) << "read ahead while the reader was not ready";
  EXPECT_FALSE(waiting->othersBegunDuringFirst) << "read ahead while the reader was not ready";
  EXPECT_EQ(waiting->preparedAfter, (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(waiting->nextBegunDuringFirst) << "once ready, the next files are read ahead again";
  EXPECT_EQ(photos(), (Photos{{"First.JPG"}, {"A.JPG"}, {"B.JPG"}, {"C.JPG"}}));
}

TEST_F(ScannedFilesReadAheadTest, TheNextFilesAreReadWhileOneIsAndAddedInScanOrder) {
  auto written = scanFiles({"First.JPG", "A.JPG", "B.JPG", "C.JPG"});
  EXPECT_TRUE(waiting->nextBegunDuringFirst);
  EXPECT_EQ(written.imported.size(), 4u);
  EXPECT_EQ(waiting->begun.size(), 4u) << "each file read once";
  EXPECT_EQ(photos(), (Photos{{"First.JPG"}, {"A.JPG"}, {"B.JPG"}, {"C.JPG"}}));
}

}  // namespace
}  // namespace pelora
