#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <fstream>

#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "FolderCatalog/FolderCatalogReader.h"
#include "FolderCatalog/Internal/SyncReconciliation.h"
#include "FolderCatalogTestSupport.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Progress = FolderCatalogReader::SyncProgress;

class FolderSync : public ::testing::Test {
 protected:
  testing::TemporaryDirectory folder;
  RootURL rootURL = RootURL::fromFileSystemPath(folder.path().string());
  std::shared_ptr<testing::TableBackend> backend = std::make_shared<testing::TableBackend>();
  FolderCatalog::FolderScanner scanner = testing::tableScanner(rootURL, backend);
  FolderCatalogReader reader = FolderCatalogReader::inMemory();
  std::vector<Progress> reports;

  void touch(const std::string& path) {
    fs::create_directories((folder.path() / path).parent_path());
    std::ofstream(folder.path() / path) << "x";
  }
  std::string image(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
    return name;
  }
  FolderCatalogReader::SyncResult sync(std::size_t concurrency = 8, std::int64_t batchSize = 100) {
    reports.clear();
    return reader.sync(scanner, concurrency, batchSize, [this](const Progress& p) { reports.push_back(p); });
  }
  FolderCatalog::Root root() { return reader.root(rootURL); }
  std::int64_t totalChanges() {
    return *reader.database().read([](Connection& c) { return c.fetchOne<std::int64_t>("SELECT total_changes()"); });
  }
  std::vector<std::int64_t> photoIds() {
    return reader.database().read([](Connection& c) { return c.fetchAll<std::int64_t>("SELECT id FROM photos ORDER BY id"); });
  }
  std::int64_t readFiles() {
    return *reader.database().read([](Connection& c) {
      return c.fetchOne<std::int64_t>("SELECT count(*) FROM files WHERE scannerVersion IS NOT NULL");
    });
  }
};

TEST_F(FolderSync, TheFirstSyncReadsEverythingAndASecondReadsNothing) {
  touch("a.jpg");
  touch("b.jpg");
  touch("sub/c.jpg");
  backend->values["a.jpg"] = {DateTimeOriginalValue{2024, 3, 5, 7, 8, 9}, 3};
  const auto first = sync();
  EXPECT_EQ(first, (FolderCatalogReader::SyncResult{3, 0, 0, {}}));
  EXPECT_EQ(reports, (std::vector<Progress>{{0, 0, 3}, {3, 0, 3}}));
  EXPECT_EQ(backend->reads().size(), 3u);
  EXPECT_EQ(reader.photos(root(), FolderCatalog::Scope::all(), {}, {}).size(), 3u);
  EXPECT_EQ(reader.captureDays(root()), (std::vector<FolderCatalog::CaptureDayCount>{{{2024, 3, 5}, 1}}));

  backend->forgetReads();
  const auto ids = photoIds();
  const auto changes = totalChanges();
  EXPECT_EQ(sync(), (FolderCatalogReader::SyncResult{0, 0, 0, {}}));
  EXPECT_EQ(reports, (std::vector<Progress>{{0, 0, 0}}));
  EXPECT_TRUE(backend->reads().empty());
  EXPECT_EQ(totalChanges(), changes);
  EXPECT_EQ(photoIds(), ids);
}

TEST_F(FolderSync, ATouchedFileIsReadAgainAndADeletedOneRemoved) {
  touch("a.jpg");
  touch("b.jpg");
  sync();
  backend->forgetReads();
  fs::last_write_time(folder.path() / "a.jpg", fs::last_write_time(folder.path() / "a.jpg") + std::chrono::milliseconds(300));
  fs::remove(folder.path() / "b.jpg");
  const auto result = sync();
  EXPECT_EQ(result, (FolderCatalogReader::SyncResult{1, 0, 1, {}}));
  EXPECT_EQ(backend->reads(), std::vector<std::string>{"a.jpg"});
  EXPECT_EQ(reader.photos(root(), FolderCatalog::Scope::all(), {}, {}).size(), 1u);
}

TEST_F(FolderSync, AFailedReadIsCountedStoredWithItsTextAndNotReadAgain) {
  touch("a.jpg");
  touch("bad.jpg");
  backend->failing = {"bad.jpg"};
  EXPECT_EQ(sync(), (FolderCatalogReader::SyncResult{2, 1, 0, {}}));
  EXPECT_EQ(reports.back(), (Progress{2, 1, 2}));
  const auto files = reader.indexedFiles(root());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].error, "cannot read bad.jpg");
  backend->forgetReads();
  EXPECT_EQ(sync().read, 0);
  EXPECT_TRUE(backend->reads().empty());
}

TEST_F(FolderSync, PendingFilesAreStoredInBatchesWithAReportAfterEach) {
  for (int i = 0; i < 250; ++i) touch(image(i));
  for (int i = 0; i < 250; i += 25) backend->failing.insert(image(i));
  std::vector<std::int64_t> storedAtReport;
  const auto result = reader.sync(scanner, 8, 100, [&](const Progress& p) {
    reports.push_back(p);
    storedAtReport.push_back(readFiles());
  });
  EXPECT_EQ(result.read, 250);
  EXPECT_EQ(result.failed, 10);
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0], (Progress{0, 0, 250}));
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(reports[i].read, std::min<std::int64_t>(100 * static_cast<std::int64_t>(i), 250));
    EXPECT_EQ(reports[i].total, 250);
    EXPECT_GE(reports[i].failed, reports[i - 1].failed);
  }
  EXPECT_EQ(reports[3].failed, 10);
  EXPECT_EQ(storedAtReport, (std::vector<std::int64_t>{0, 100, 200, 250}));

  // A batch of 200 ends on a full batch: nothing more to store or report.
  backend->failing.clear();
  fs::remove_all(folder.path());
  fs::create_directories(folder.path());
  for (int i = 0; i < 200; ++i) touch(image(i));
  sync();
  EXPECT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports.back(), (Progress{200, 0, 200}));
}

TEST_F(FolderSync, AFailingBatchStoreEndsTheSyncAndTheNextReadsWhatWasNotStored) {
  for (int i = 0; i < 250; ++i) touch(image(i));
  reader.database().writeWithoutTransaction([](Connection& c) {
    c.executeScript(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF scannerVersion ON files "
        "WHEN NEW.relativePath = 'IMG_0150.jpg' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  EXPECT_THROW(sync(), DatabaseError);
  const auto stored = readFiles();
  EXPECT_EQ(stored % 100, 0);
  EXPECT_LT(stored, 250);
  reader.database().writeWithoutTransaction([](Connection& c) { c.executeScript("DROP TRIGGER temp.refuse"); });
  backend->forgetReads();
  EXPECT_EQ(sync().read, 250 - stored);
  EXPECT_EQ(readFiles(), 250);
}

TEST_F(FolderSync, OneReadAtATimeFollowsThePendingOrder) {
  for (int i = 0; i < 12; ++i) touch(image(i));
  sync(1, 5);
  std::vector<std::string> expected;
  for (int i = 0; i < 12; ++i) expected.push_back(image(i));
  EXPECT_EQ(backend->reads(), expected);
  EXPECT_EQ(reports, (std::vector<Progress>{{0, 0, 12}, {5, 0, 12}, {10, 0, 12}, {12, 0, 12}}));
}

TEST_F(FolderSync, FilesBelowAnUnreadableLocationAreKept) {
  const auto r = root();
  using testing::file;
  const std::vector<FolderCatalog::File> stored{file("Private/a.jpg", 1, 1, rootURL), file("Private/sub/b.jpg", 1, 1, rootURL),
                                                file("a/b.jpg", 1, 1, rootURL), file("a/b.jpg.xmp", 1, 1, rootURL),
                                                file("gone.jpg", 1, 1, rootURL)};
  reader.database().write([&](Connection& c) { folderindex::reconcile(c, r, stored, 1, {}); });
  const auto reconciliation = reader.database().write([&](Connection& c) {
    return folderindex::reconcile(c, r, {}, 1, {*RelativeURL::fromRawValue("Private/"), *RelativeURL::fromRawValue("a/b.jpg")});
  });
  EXPECT_TRUE(reconciliation.pending.empty());
  EXPECT_EQ(reconciliation.removed, 2);
  std::vector<std::string> kept;
  for (const auto& f : reader.indexedFiles(r)) kept.push_back(f.file.relativeURL.path());
  EXPECT_EQ(kept, (std::vector<std::string>{"Private/a.jpg", "Private/sub/b.jpg", "a/b.jpg"}));
}

TEST_F(FolderSync, AStoredFileWithoutAVersionIsReadWithoutBeingWritten) {
  touch("a.jpg");
  sync();
  reader.database().write([](Connection& c) { c.execute("UPDATE files SET scannerVersion = NULL"); });
  const auto ids = photoIds();
  backend->forgetReads();
  EXPECT_EQ(sync().read, 1);
  EXPECT_EQ(backend->reads(), std::vector<std::string>{"a.jpg"});
  EXPECT_EQ(photoIds(), ids);
}

// Every RAW kind of the shared fixtures, indexed by the real scanner, lands
// on the capture days exiftool reads from the same files: CR3 files too,
// which exiv2 cannot read.
TEST(FolderSyncOfRealFiles, TheCaptureDaysOfEveryRawKindAreThoseExiftoolReads) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  testing::TemporaryDirectory folder;
  const char* const sources[] = {"exiftool/CanonRaw.cr2", "exiftool/CanonRaw.cr3", "exiftool/DNG.dng",
                                 "exiftool/FujiFilm.raf", "exiftool/Nikon.nef",    "exiftool/Panasonic.rw2",
                                 "exiv2/Canon-R6-pruned.CR3", "exiv2/IMG_1361.dng"};
  for (const char* source : sources) {
    if (!fs::exists(fixtures / source)) GTEST_SKIP() << source << " is not among the shared fixtures";
    // One folder per file, so that no two of them pair into one photo.
    std::string name = source;
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), '.', '-');
    fs::create_directories(folder.path() / name);
    fs::copy_file(fixtures / source, folder.path() / name / fs::path(source).filename());
  }
  std::map<std::string, std::int64_t> exiftoolDays;
  std::int64_t exiftoolUndated = 0;
  {
    const std::string command = "exiftool -q -q -r -T -d %Y-%m-%d -DateTimeOriginal '" + folder.path().string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256];
    int lines = 0;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string day(line);
      while (!day.empty() && (day.back() == '\n' || day.back() == '\r')) day.pop_back();
      ++lines;
      if (day == "-")
        ++exiftoolUndated;
      else
        ++exiftoolDays[day];
    }
    const int status = ::pclose(pipe);
    if (lines == 0 && status != 0) GTEST_SKIP() << "exiftool cannot be run";
    ASSERT_EQ(lines, static_cast<int>(std::size(sources)));
  }
  const RootURL rootURL = RootURL::fromFileSystemPath(folder.path().string());
  FolderCatalogReader reader = FolderCatalogReader::inMemory();
  const auto result = reader.sync(FolderCatalog::FolderScanner(rootURL), 4, 100, [](const auto&) {});
  EXPECT_EQ(result.failed, 0);
  const auto root = reader.root(rootURL);
  std::map<std::string, std::int64_t> indexDays;
  for (const auto& count : reader.captureDays(root)) {
    indexDays[count.day.text()] += count.photoCount;
  }
  EXPECT_EQ(indexDays, exiftoolDays);
  EXPECT_EQ(reader.undatedPhotoCount(root), exiftoolUndated);
  EXPECT_TRUE(indexDays.contains("2018-02-21"));
}

}  // namespace
}  // namespace pelora
