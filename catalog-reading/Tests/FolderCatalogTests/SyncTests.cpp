/*
 * Syncs folders into in-memory indexes and checks what gets read, stored, reported and removed.
 * The FolderSync tests put real files in a temporary folder but take metadata and failures from a
 * shared table backend, which they change between two syncs to see which files are asked for
 * again. The tests of real files use the real scanner on fixtures or on files written byte by
 * byte. A row's scannerVersion links the two groups: when it is null or outdated, the next sync
 * reads the file again although the file has not changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <fstream>
#include <set>

#include <exiv2/exiv2.hpp>

#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "Database/DatabaseError.h"
#include "FolderCatalog/FolderCatalogReader.h"
#include "FolderCatalog/Internal/PhotoRebuild.h"
#include "FolderCatalog/Internal/SyncReconciliation.h"
#include "FolderCatalogTestSupport.h"
#include "ImageEngine/ImageFile.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Progress = FolderCatalogReader::SyncProgress;

// Members are built in the order they are declared, and that order matters: rootURL needs the
// folder's path, and scanner needs both rootURL and backend. The backend is shared with the
// scanner, so changing its tables in a test changes what the next sync gets to see.
class FolderSync : public ::testing::Test {
 protected:
  testing::TemporaryDirectory folder;
  RootURL rootURL = RootURL::fromFileSystemPath(folder.path().string());
  std::shared_ptr<testing::TableBackend> backend = std::make_shared<testing::TableBackend>();
  FolderCatalog::FolderScanner scanner = testing::tableScanner(rootURL, backend);
  FolderCatalogReader reader = FolderCatalogReader::inMemory();
  std::vector<Progress> reports;

  // The content is a single letter, not an image. That is enough here, because the scanner takes
  // the metadata from the backend's table and the file only has to exist with a size and a
  // modification time.
  void touch(const std::string& path) {
    fs::create_directories((folder.path() / path).parent_path());
    std::ofstream(folder.path() / path) << "x";
  }
  // The padding to four digits makes the order of the names the order of the numbers, which the
  // test of the pending order relies on.
  std::string image(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
    return name;
  }
  FolderCatalogReader::SyncResult sync(std::size_t concurrency = 8, std::int64_t batchSize = 100) {
    // Without this the reports of an earlier sync in the same test would still stand in front of
    // the new ones.
    reports.clear();
    return reader.sync(scanner, concurrency, batchSize, [this](const Progress& p) { reports.push_back(p); });
  }
  FolderCatalog::Root root() { return reader.root(rootURL); }
  std::int64_t totalChanges() {
    // SQLite counts the rows changed since the connection was opened, so an unchanged number
    // across a sync means that it wrote no row, not even one with equal values.
    return *reader.database().read([](Connection& c) { return c.fetchOne<std::int64_t>("SELECT total_changes()"); });
  }
  std::vector<std::int64_t> photoIds() {
    return reader.database().read([](Connection& c) { return c.fetchAll<std::int64_t>("SELECT id FROM photos ORDER BY id"); });
  }
  std::int64_t readFiles() {
    return *reader.database().read([](Connection& c) {
      // A version is stored with a finished read, including one that failed because of the file
      // itself. A read the system refused leaves it null, and that null is what makes the file
      // pending again.
      return c.fetchOne<std::int64_t>("SELECT count(*) FROM files WHERE scannerVersion IS NOT NULL");
    });
  }
};

TEST_F(FolderSync, TheFirstSyncReadsEverythingAndASecondReadsNothing) {
  touch("a.jpg");
  touch("b.jpg");
  touch("sub/c.jpg");
  // One dated file with a rating of 3; b.jpg and sub/c.jpg have no entry and stay undated, so the
  // count by day below is 1 and not 3.
  backend->values["a.jpg"] = {DateTimeOriginalValue{2024, 3, 5, 7, 8, 9}, 3};
  const auto first = sync();
  EXPECT_EQ(first, (FolderCatalogReader::SyncResult{3, 0, 0, {}}));
  // A report holds the files read, those failed among them, and the total. One comes before the
  // first read and one after each stored batch; three files fit into one batch of 100.
  EXPECT_EQ(reports, (std::vector<Progress>{{0, 0, 3}, {3, 0, 3}}));
  EXPECT_EQ(backend->reads().size(), 3u);
  EXPECT_EQ(reader.photos(root(), FolderCatalog::Scope::all(), {}, {}).size(), 3u);
  EXPECT_EQ(reader.captureDays(root()), (std::vector<FolderCatalog::CaptureDayCount>{{{2024, 3, 5}, 1}}));

  backend->forgetReads();
  const auto ids = photoIds();
  const auto changes = totalChanges();
  EXPECT_EQ(sync(), (FolderCatalogReader::SyncResult{0, 0, 0, {}}));
  // With nothing pending the opening report still comes, so a caller hears from a sync that has no
  // work.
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
  // A shift of 300 milliseconds is smaller than a second, so a modification time kept in whole
  // seconds would usually miss it. The size stays the same, which leaves the time as the only sign
  // of a change.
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
  // A failed file counts as read too: two read, one of them failed.
  EXPECT_EQ(sync(), (FolderCatalogReader::SyncResult{2, 1, 0, {}}));
  EXPECT_EQ(reports.back(), (Progress{2, 1, 2}));
  const auto files = reader.indexedFiles(root());
  ASSERT_EQ(files.size(), 2u);
  // The files come sorted by path, so index 1 is bad.jpg.
  EXPECT_EQ(files[1].error, "cannot read bad.jpg");
  backend->forgetReads();
  // The failure is stored as a finished read. Reading an unchanged file again would only give the
  // same error, so it is left alone until it changes.
  EXPECT_EQ(sync().read, 0);
  EXPECT_TRUE(backend->reads().empty());
}

// A file the system would not let the read open or read (here an
// input/output error) has nothing wrong with it: its error is shown, and the
// next sync reads it again although it has not changed.
TEST_F(FolderSync, AFileThatCouldNotBeReadAtAllIsReadAgainAtTheNextSync) {
  touch("a.jpg");
  touch("later.jpg");
  backend->values["later.jpg"] = {DateTimeOriginalValue{2005, 6, 9, 10, 0, 0}, 1};
  backend->systemFailures = {{"later.jpg", EIO}};
  EXPECT_EQ(sync(), (FolderCatalogReader::SyncResult{2, 1, 0, {}}));
  auto files = reader.indexedFiles(root());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].error, std::string(FileError::fromErrno(EIO, (folder.path() / "later.jpg").string()).what()));
  // Only a.jpg counts as read in the table, although the result said two: the error of later.jpg
  // is stored for showing, without a version.
  EXPECT_EQ(readFiles(), 1);

  backend->systemFailures.clear();
  backend->forgetReads();
  EXPECT_EQ(sync(), (FolderCatalogReader::SyncResult{1, 0, 0, {}}));
  EXPECT_EQ(backend->reads(), std::vector<std::string>{"later.jpg"});
  files = reader.indexedFiles(root());
  // A read that succeeds also clears the error stored before it, or the file would show its old
  // error next to its new metadata.
  EXPECT_EQ(files[1].error, std::nullopt);
  ASSERT_TRUE(files[1].metadata);
  EXPECT_EQ(files[1].metadata->rating, 1);
  EXPECT_EQ(reader.captureDays(root()), (std::vector<FolderCatalog::CaptureDayCount>{{{2005, 6, 9}, 1}}));
  backend->forgetReads();
  EXPECT_EQ(sync().read, 0);
}

// A read the system refused a thread (a decoder's) is no fault of the
// file's: the next sync reads it again.
TEST_F(FolderSync, AReadTheSystemRefusedAThreadIsReadAgainAtTheNextSync) {
  touch("a.jpg");
  backend->refusedThreads = {"a.jpg"};
  EXPECT_EQ(sync(), (FolderCatalogReader::SyncResult{1, 1, 0, {}}));
  // As with the input/output error, the attempt counts in the result as read and failed, yet the
  // row gets no version.
  EXPECT_EQ(readFiles(), 0);
  backend->refusedThreads.clear();
  backend->forgetReads();
  EXPECT_EQ(sync(), (FolderCatalogReader::SyncResult{1, 0, 0, {}}));
  EXPECT_EQ(backend->reads(), std::vector<std::string>{"a.jpg"});
  EXPECT_EQ(reader.indexedFiles(root())[0].error, std::nullopt);
}

TEST_F(FolderSync, PendingFilesAreStoredInBatchesWithAReportAfterEach) {
  for (int i = 0; i < 250; ++i) touch(image(i));
  // Every 25th name fails, from 0 to 225, which makes 10 failures.
  for (int i = 0; i < 250; i += 25) backend->failing.insert(image(i));
  std::vector<std::int64_t> storedAtReport;
  const auto result = reader.sync(scanner, 8, 100, [&](const Progress& p) {
    reports.push_back(p);
    // Looks into the database from inside the callback: the batch has to be stored by the time it
    // is reported, and the reader has to be usable while the callback runs.
    storedAtReport.push_back(readFiles());
  });
  EXPECT_EQ(result.read, 250);
  EXPECT_EQ(result.failed, 10);
  // The opening report and one each after 100, 200 and 250 files; the last batch holds the
  // remaining 50.
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0], (Progress{0, 0, 250}));
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(reports[i].read, std::min<std::int64_t>(100 * static_cast<std::int64_t>(i), 250));
    EXPECT_EQ(reports[i].total, 250);
    // With eight reads at once, the batch in which a failing file ends up is not fixed, so between
    // reports only the direction is checked. The sum of 10 is certain at the end.
    EXPECT_GE(reports[i].failed, reports[i - 1].failed);
  }
  EXPECT_EQ(reports[3].failed, 10);
  EXPECT_EQ(storedAtReport, (std::vector<std::int64_t>{0, 100, 200, 250}));

  // A batch of 200 ends on a full batch: nothing more to store or report.
  backend->failing.clear();
  // This removes the folder itself as well, so it has to be made again before the files go in.
  // Names that return are new files to the index, and the 50 that do not return are dropped from
  // it.
  fs::remove_all(folder.path());
  fs::create_directories(folder.path());
  for (int i = 0; i < 200; ++i) touch(image(i));
  sync();
  // One opening report and one each for 100 and 200. A fourth would mean that an empty batch was
  // stored.
  EXPECT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports.back(), (Progress{200, 0, 200}));
}

TEST_F(FolderSync, AFailingBatchStoreEndsTheSyncAndTheNextReadsWhatWasNotStored) {
  for (int i = 0; i < 250; ++i) touch(image(i));
  reader.database().writeWithoutTransaction([](Connection& c) {
    // The trigger aborts the update that would mark IMG_0150.jpg as read, which makes one batch
    // fail in the middle. Being TEMP, it belongs to the connection and leaves the schema itself
    // alone.
    c.executeScript(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF scannerVersion ON files "
        "WHEN NEW.relativePath = 'IMG_0150.jpg' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  EXPECT_THROW(sync(), DatabaseError);
  const auto stored = readFiles();
  // A batch is stored as a whole or not at all, so the rows already updated next to the refused
  // one are rolled back with it. Depending on the order in which the reads finish, 0, 100 or 200
  // files remain stored.
  EXPECT_EQ(stored % 100, 0);
  EXPECT_LT(stored, 250);
  reader.database().writeWithoutTransaction([](Connection& c) { c.executeScript("DROP TRIGGER temp.refuse"); });
  backend->forgetReads();
  // The next sync takes up just the rest: if 100 files were stored, it reads 150.
  EXPECT_EQ(sync().read, 250 - stored);
  EXPECT_EQ(readFiles(), 250);
}

TEST_F(FolderSync, OneReadAtATimeFollowsThePendingOrder) {
  for (int i = 0; i < 12; ++i) touch(image(i));
  // With one read at a time there is no overtaking, so the order of reads can be compared exactly.
  // Batches of 5 out of 12 files give reports at 5, 10 and 12.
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
  // Calls the reconciliation directly, without a scan. This first call has nothing to compare with
  // and simply stores the five files.
  reader.database().write([&](Connection& c) { folderindex::reconcile(c, r, stored, 1, {}); });
  const auto reconciliation = reader.database().write([&](Connection& c) {
    // The folder now seems empty, but two locations could not be looked into. Private/ shields
    // everything below it, while a/b.jpg shields that one file and not a/b.jpg.xmp, whose name
    // merely starts the same way. So the sidecar and gone.jpg are the two removed.
    return folderindex::reconcile(c, r, {}, 1, {*RelativeURL::fromRawValue("Private/"), *RelativeURL::fromRawValue("a/b.jpg")});
  });
  // The kept files are not pending either: they were not seen in this scan, so there is nothing to
  // read.
  EXPECT_TRUE(reconciliation.pending.empty());
  EXPECT_EQ(reconciliation.removed, 2);
  std::vector<std::string> kept;
  for (const auto& f : reader.indexedFiles(r)) kept.push_back(f.file.relativeURL.path());
  EXPECT_EQ(kept, (std::vector<std::string>{"Private/a.jpg", "Private/sub/b.jpg", "a/b.jpg"}));
}

TEST_F(FolderSync, AStoredFileWithoutAVersionIsReadWithoutBeingWritten) {
  touch("a.jpg");
  sync();
  // Clears just the version; size and modification time still match the file on disk.
  reader.database().write([](Connection& c) { c.execute("UPDATE files SET scannerVersion = NULL"); });
  const auto ids = photoIds();
  backend->forgetReads();
  EXPECT_EQ(sync().read, 1);
  EXPECT_EQ(backend->reads(), std::vector<std::string>{"a.jpg"});
  // Reading the file again must not rebuild its photo under a new id, since nothing about the file
  // itself has changed.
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
    // exiftool/CanonRaw.cr2 gets the folder exiftool-CanonRaw-cr2. Replacing the dot as well keeps
    // it apart from the folder of CanonRaw.cr3, which has the same stem.
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), '.', '-');
    fs::create_directories(folder.path() / name);
    fs::copy_file(fixtures / source, folder.path() / name / fs::path(source).filename());
  }
  std::map<std::string, std::int64_t> exiftoolDays;
  std::int64_t exiftoolUndated = 0;
  {
    // Prints one line per file with just the day, or a dash where the tag is missing. The path
    // stands in single quotes for the shell, so it must not contain one itself.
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
    // Skips only if there was no output at all and the command failed. A bad status after some
    // lines still goes on to the count below, which demands one line for each copied file.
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
    // The keys can be compared with exiftool's because both sides write the day as year, month and
    // day joined by dashes.
    indexDays[count.day.text()] += count.photoCount;
  }
  EXPECT_EQ(indexDays, exiftoolDays);
  EXPECT_EQ(reader.undatedPhotoCount(root), exiftoolUndated);
  // Two empty maps would be equal too, so one day known to be among the fixtures has to turn up.
  EXPECT_TRUE(indexDays.contains("2018-02-21"));
}

// Files that no reader opens are indexed with the sentence that says what is
// wrong with each, never a type of the code; a BigTIFF, which exiv2 does not
// open, is indexed with its size.
TEST(FolderSyncOfRealFiles, FilesNoReaderOpensAreIndexedWithWhatIsWrongWithThem) {
  testing::TemporaryDirectory folder;
  const auto at = [&](const char* name) { return folder.path() / name; };
  std::ofstream(at("notes.jpg")) << "a line of text that is not an image\n";
  std::ofstream(at("notes.dng")) << "a line of text that is not an image\n";
  // The length of 32 is given because the string contains zero bytes. The literals are split after
  // \x18 and \x08 since the following f would otherwise be taken as another hex digit. The first
  // box is 0x18, or 24, bytes long and the free box 8, which makes up the 32.
  std::ofstream(at("clip.heic"), std::ios::binary)
      << std::string("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom" "\0\0\0\x08" "free", 32);
  testing::TIFFFixture tiff;
  tiff.width = tiff.height = 32;
  tiff.samples.assign(32 * 32 * 3, 0.5);
  testing::writeTIFF(at("cut.tif"), tiff);
  // The image has 32 by 32 pixels with three samples each, 3072 in all, so even at one byte a
  // sample 1000 bytes cannot hold it.
  fs::resize_file(at("cut.tif"), 1000);
  tiff.bigTIFF = true;
  testing::writeTIFF(at("big.tif"), tiff);

  const RootURL rootURL = RootURL::fromFileSystemPath(folder.path().string());
  FolderCatalogReader reader = FolderCatalogReader::inMemory();
  const auto result = reader.sync(FolderCatalog::FolderScanner(rootURL), 4, 100, [](const auto&) {});
  // The fifth file, big.tif, is indexed without an error, which the map below shows as an empty
  // text.
  EXPECT_EQ(result.failed, 4);
  std::map<std::string, std::string> errors;
  for (const auto& file : reader.indexedFiles(reader.root(rootURL)))
    errors[file.file.relativeURL.path()] = file.error.value_or("");
  const std::string lead = "The file could not be read as an image: ";
  EXPECT_EQ(errors, (std::map<std::string, std::string>{
                        {"big.tif", ""},
                        {"clip.heic", lead + "the file is an MPEG-4 video, a kind Pelora does not read."},
                        {"cut.tif", lead + "the TIFF file ends before its image data does."},
                        {"notes.dng", lead + "the file holds text, not an image."},
                        {"notes.jpg", lead + "the file holds text, not an image."},
                    }));
}

// The index says of every file what the image readers, and so the import,
// say of it: the kinds Pelora does not read (which exiv2 would open) are
// named, by their first bytes or, for a TGA, by its name; a JPEG whose EXIF
// exiv2 refuses, which the readers decode, is indexed with its size.
TEST(FolderSyncOfRealFiles, EachFileIsIndexedWithTheImageReadersWordOnIt) {
  testing::TemporaryDirectory folder;
  const auto at = [&](const std::string& name) { return folder.path() / name; };
  const auto bytes = [&](const std::string& name, const std::string& content) {
    std::ofstream(at(name), std::ios::binary) << content;
  };
  // The explicit length keeps the zero bytes. The header states a file size of 0x46, or 70, bytes,
  // which are these 30 and the 40 that follow.
  bytes("logo.bmp", std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0", 30) +
                        std::string(40, '\0'));
  bytes("wave.gif", "GIF89a" + std::string("\x02\0\x02\0\x80\0\0", 7) + std::string(20, '\0'));
  bytes("art.tga", std::string("\0\0\x02", 3) + std::string(9, '\0') + "\x02\0\x02\0\x18\0" + std::string(12, '\x40'));
  // Two by two pixels with three bytes each need the 12 bytes of data.
  bytes("scan.ppm", "P6\n2 2\n255\n" + std::string(12, '\x80'));
  testing::writeJPEG(at("whole.jpg"), {.width = 24, .height = 16});
  {
    // An APP1 block that says EXIF and holds no TIFF header, before the
    // whole JPEG's own segments.
    std::ifstream in(at("whole.jpg"), std::ios::binary);
    const std::string jpeg{std::istreambuf_iterator<char>(in), {}};
    // The block starts like EXIF, but XX stands where a TIFF header has II or MM for its byte
    // order.
    const std::string exif = std::string("Exif\0\0XX\x2A\0\x08\0\0\0", 14) + std::string(20, '\0');
    // The length field of a JPEG segment counts its own two bytes but not the marker: 34 bytes of
    // content give 36. The high byte can be a fixed zero because the sum stays below 256.
    const std::string segment = std::string("\xFF\xE1", 2) + static_cast<char>(0) + static_cast<char>(exif.size() + 2);
    // The first two bytes of a JPEG are its start marker, which has to stay in front of the new
    // segment.
    bytes("odd.jpg", jpeg.substr(0, 2) + segment + exif + jpeg.substr(2));
  }
  const RootURL rootURL = RootURL::fromFileSystemPath(folder.path().string());
  FolderCatalogReader reader = FolderCatalogReader::inMemory();
  const auto result = reader.sync(FolderCatalog::FolderScanner(rootURL), 4, 100, [](const auto&) {});
  // The four are the BMP, GIF, TGA and PPM; both JPEGs are indexed without an error.
  EXPECT_EQ(result.failed, 4);
  std::map<std::string, FolderCatalog::IndexedFile> indexed;
  for (auto& file : reader.indexedFiles(reader.root(rootURL))) indexed.emplace(file.file.relativeURL.path(), file);
  for (const char* name : {"logo.bmp", "wave.gif", "art.tga", "scan.ppm"}) {
    SCOPED_TRACE(name);
    std::string reason;
    try {
      // The reason comes from the reader itself, so index and import are held to the same words.
      // If nothing is thrown, reason stays empty and the search below fails.
      readImageFileOrThrow(at(name));
    } catch (const ImageFileError& error) {
      reason = error.what();
    }
    EXPECT_NE(reason.find("a kind Pelora does not read"), std::string::npos) << reason;
    ASSERT_TRUE(indexed.contains(name));
    EXPECT_EQ(indexed.at(name).error, "The file could not be read as an image: " + reason + ".");
  }
  for (const char* name : {"whole.jpg", "odd.jpg"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(indexed.contains(name));
    EXPECT_EQ(indexed.at(name).error, std::nullopt);
    ASSERT_TRUE(indexed.at(name).metadata);
    EXPECT_EQ(indexed.at(name).metadata->pixelSize, PixelSize(24, 16));
  }
}

// Unsigned rationals from 2^31 on, in either part, are read as the numbers
// they are: a GPS position's seconds over 10^8, an exposure time and a focal
// length over denominators of nearly 2^32.
TEST(FolderSyncOfRealFiles, UnsignedRationalsAbove2To31AreIndexedAsTheyAre) {
  testing::TemporaryDirectory folder;
  const fs::path path = folder.path() / "far.jpg";
  testing::writeJPEG(path, {.width = 16, .height = 16});
  {
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    const auto rationals = [](std::vector<Exiv2::URational> values) {
      Exiv2::URationalValue value;
      // The values are put in directly as unsigned 32-bit pairs, so that nothing on the writing
      // side can narrow them.
      value.value_ = std::move(values);
      return value;
    };
    // 2565646400 over 100000000 is 25.656464 seconds. The numerator is above 2147483648, so read
    // as a signed number it would be -1729320896 and pull the position the wrong way.
    exif["Exif.GPSInfo.GPSLatitude"] = rationals({{47, 1}, {12, 1}, {2565646400u, 100000000u}});
    exif["Exif.GPSInfo.GPSLongitude"] = rationals({{106, 1}, {14, 1}, {3517800000u, 100000000u}});
    // Three times 1431655765 is 4294967295, so this is exactly a third of a second. As a signed
    // number the denominator would be -1.
    exif["Exif.Photo.ExposureTime"] = rationals({{1431655765u, 4294967295u}});
    exif["Exif.Photo.FocalLength"] = rationals({{2400000000u, 100000000u}});
    image->setExifData(exif);
    image->writeMetadata();
  }
  const RootURL rootURL = RootURL::fromFileSystemPath(folder.path().string());
  FolderCatalogReader reader = FolderCatalogReader::inMemory();
  EXPECT_EQ(reader.sync(FolderCatalog::FolderScanner(rootURL), 4, 100, [](const auto&) {}).failed, 0);
  const auto files = reader.indexedFiles(reader.root(rootURL));
  ASSERT_EQ(files.size(), 1u);
  ASSERT_TRUE(files[0].metadata);
  const ImageMetadata& metadata = *files[0].metadata;
  ASSERT_TRUE(metadata.gps);
  EXPECT_NEAR(metadata.gps->latitude, 47 + 12 / 60.0 + 25.656464 / 3600, 1e-9);
  EXPECT_NEAR(metadata.gps->longitude, 106 + 14 / 60.0 + 35.178 / 3600, 1e-9);
  ASSERT_TRUE(metadata.shutterSpeed);
  EXPECT_NEAR(metadata.shutterSpeed->rawValue, 1 / 3.0, 1e-9);
  ASSERT_TRUE(metadata.focalLength);
  EXPECT_NEAR(metadata.focalLength->rawValue, 24, 1e-9);
}

// A record an earlier build wrote (a HEIC turned by its container stored
// with its sideways size, as an older reader read it) is read again at the
// next sync though its file never changed, and then holds what this
// build reads; the sync after that reads nothing.
TEST(FolderSyncOfRealFiles, ARecordOfAnOlderReaderIsReadAgain) {
  testing::TemporaryDirectory folder;
  // Both the container and the EXIF ask for the same quarter turn. It has to be applied once: 64
  // by 48 becomes 48 by 64, whereas turning twice would bring back 64 by 48.
  testing::writeHEIC(folder.path() / "IMG_0001.HEIC",
                     {.width = 64, .height = 48, .containerOrientation = 6, .exifOrientation = 6});
  const RootURL rootURL = RootURL::fromFileSystemPath(folder.path().string());
  FolderCatalogReader reader = FolderCatalogReader::inMemory();
  const FolderCatalog::FolderScanner scanner(rootURL);
  EXPECT_EQ(reader.sync(scanner, 4, 100, [](const auto&) {}).read, 1);
  const auto read = reader.indexedFiles(reader.root(rootURL));
  ASSERT_EQ(read.size(), 1u);
  ASSERT_TRUE(read[0].metadata);
  EXPECT_EQ(read[0].metadata->orientedPixelSize, PixelSize(48, 64));
  ImageMetadata older = *read[0].metadata;
  older.pixelSize = PixelSize(48, 64);
  older.orientedPixelSize = PixelSize(64, 48);
  reader.database().write([&](Connection& c) {
    // Size and modification time in the row stay as they are, so the version of 1 is the only
    // reason left to read the file again.
    c.execute("UPDATE files SET metadata = ?, scannerVersion = 1", encodeColumnJSON(older));
  });
  // Makes sure that the old sizes really are what the index returns; otherwise the checks after
  // the next sync would prove nothing.
  ASSERT_EQ(reader.indexedFiles(reader.root(rootURL))[0].metadata->orientedPixelSize, PixelSize(64, 48));

  EXPECT_EQ(reader.sync(scanner, 4, 100, [](const auto&) {}).read, 1);
  const auto again = reader.indexedFiles(reader.root(rootURL));
  ASSERT_TRUE(again[0].metadata);
  EXPECT_EQ(again[0].metadata->pixelSize, PixelSize(64, 48));
  EXPECT_EQ(again[0].metadata->orientedPixelSize, PixelSize(48, 64));
  // The row has to take the current version, or it would be read again at each sync, which the
  // last line rules out.
  EXPECT_EQ(reader.database().read([](Connection& c) { return c.fetchOne<std::int64_t>("SELECT scannerVersion FROM files"); }),
            FolderCatalogReader::scannerVersion);
  EXPECT_EQ(reader.sync(scanner, 4, 100, [](const auto&) {}).read, 0);
}

// A stereo camera's MPO is an image the index holds, with the size of its
// first picture, as the import stores it.
TEST(FolderSyncOfRealFiles, AnMPOIsIndexedWithItsFirstPicturesSize) {
  testing::TemporaryDirectory folder;
  // The second picture has a different size, so it would show if the index had taken that one. The
  // file still gives a single row.
  testing::writeMPO(folder.path() / "DSCF0001.MPO", {{.width = 64, .height = 48}, {.width = 32, .height = 24}});
  const RootURL rootURL = RootURL::fromFileSystemPath(folder.path().string());
  FolderCatalogReader reader = FolderCatalogReader::inMemory();
  const auto result = reader.sync(FolderCatalog::FolderScanner(rootURL), 4, 100, [](const auto&) {});
  EXPECT_EQ(result.failed, 0);
  const auto files = reader.indexedFiles(reader.root(rootURL));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].file.relativeURL.path(), "DSCF0001.MPO");
  EXPECT_EQ(files[0].file.contentType, UTType("public.mpo-image"));
  EXPECT_EQ(files[0].error, std::nullopt);
  ASSERT_TRUE(files[0].metadata);
  EXPECT_EQ(files[0].metadata->orientedPixelSize, PixelSize(64, 48));
}

// Sidecars as different tools write them: each its own namespaces, some
// under other prefixes than the usual ones (an older tool's "xap" for the
// basic schema, "ex" for EXIF), in attributes or in elements. Each holds a
// rating (1 to 5 by position) and a capture date.
std::vector<std::pair<std::string, std::string>> sidecarsOfTenTools() {
  // Wraps the body in a whole XMP packet. The namespaces go in as written, so each prefix used in
  // the body has to be declared among them.
  const auto packet = [](const std::string& namespaces, const std::string& body) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n<rdf:Description rdf:about=\"\" " +
           namespaces + ">" + body + "</rdf:Description>\n</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>\n";
  };
  const std::string xmp = "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" ";
  const std::string exif = "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" ";
  const auto rated = [](const std::string& prefix, int rating) {
    return "<" + prefix + ":Rating>" + std::to_string(rating) + "</" + prefix + ":Rating>";
  };
  // The day is the tool's position, padded to two digits as the date format needs: position 3
  // gives 2005-06-03, position 10 gives 2005-06-10.
  const auto dated = [](const std::string& prefix, int day) {
    return "<" + prefix + ":DateTimeOriginal>2005-06-" + (day < 10 ? "0" : "") + std::to_string(day) +
           "T10:00:00</" + prefix + ":DateTimeOriginal>";
  };
  // The two prefixes have to match what namespaces declares: "renamed" binds x2 and ex to the
  // usual addresses, so a reader that goes by the prefix instead of the address would miss both
  // values.
  struct Tool {
    std::string name, namespaces, ratingPrefix, datePrefix;
  };
  const Tool tools[] = {
      {"lightroom", xmp + exif + "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
                                 "xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\"",
       "xmp", "exif"},
      {"bridge", "xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" " + exif +
                     "xmlns:xapMM=\"http://ns.adobe.com/xap/1.0/mm/\"",
       "xap", "exif"},
      {"darktable", xmp + exif + "xmlns:darktable=\"http://darktable.sf.net/\"", "xmp", "exif"},
      {"digikam", xmp + exif + "xmlns:digiKam=\"http://www.digikam.org/ns/1.0/\"", "xmp", "exif"},
      {"acdsee", xmp + exif + "xmlns:acdsee=\"http://ns.acdsee.com/iptc/1.0/\"", "xmp", "exif"},
      {"windows", xmp + exif + "xmlns:MicrosoftPhoto=\"http://ns.microsoft.com/photo/1.0/\"", "xmp", "exif"},
      {"photomechanic", xmp + exif + "xmlns:photomechanic=\"http://ns.camerabits.com/photomechanic/1.0/\"",
       "xmp", "exif"},
      {"rawtherapee", xmp + exif + "xmlns:rt=\"http://www.rawtherapee.com/ns/1.0/\"", "xmp", "exif"},
      {"renamed", "xmlns:x2=\"http://ns.adobe.com/xap/1.0/\" xmlns:ex=\"http://ns.adobe.com/exif/1.0/\"", "x2",
       "ex"},
      {"capture", xmp + exif + "xmlns:plus=\"http://ns.useplus.org/ldf/xmp/1.0/\" "
                                 "xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\"",
       "xmp", "exif"},
  };
  std::vector<std::pair<std::string, std::string>> sidecars;
  int position = 0;
  for (const auto& tool : tools) {
    ++position;
    // The ratings run from 1 to 5 and start over: position 5 gives 5, position 6 gives 1.
    sidecars.emplace_back("IMG_" + tool.name + ".xmp",
                          packet(tool.namespaces, rated(tool.ratingPrefix, (position - 1) % 5 + 1) +
                                                      dated(tool.datePrefix, position)));
  }
  return sidecars;
}

// The picker's sync reads eight files at once: sidecars of different tools
// read side by side are each read as they are read alone, every time.
TEST(FolderSyncOfRealFiles, SidecarsOfManyToolsReadSideBySideAreNeverRefused) {
  testing::TemporaryDirectory folder;
  std::map<std::string, std::optional<std::int64_t>> expected;
  int position = 0;
  for (const auto& [name, text] : sidecarsOfTenTools()) {
    std::ofstream(folder.path() / name, std::ios::binary) << text;
    // Counts from 0 where sidecarsOfTenTools counts from 1, and comes to the same ratings as long
    // as the sidecars are taken in the order returned.
    expected[name] = (position++) % 5 + 1;
  }
  // A real tool's sidecar beside them, where the shared fixtures have one.
  if (const auto fixtures = testing::sharedFixturesDirectory(); fixtures && fs::exists(*fixtures / "exifr/IMG_5910.xmp")) {
    fs::copy_file(*fixtures / "exifr/IMG_5910.xmp", folder.path() / "IMG_5910.xmp");
    const FolderCatalogReader alone = FolderCatalogReader::inMemory();
    const RootURL aloneRoot = RootURL::fromFileSystemPath(folder.path().string());
    // One read at a time gives the reference: whatever rating the real sidecar has when nothing is
    // read beside it is what the syncs with eight reads must find.
    alone.sync(FolderCatalog::FolderScanner(aloneRoot), 1, 100, [](const auto&) {});
    for (const auto& file : alone.indexedFiles(alone.root(aloneRoot)))
      if (file.file.relativeURL.path() == "IMG_5910.xmp") {
        ASSERT_EQ(file.error, std::nullopt) << "the real sidecar is refused even when read alone";
        expected["IMG_5910.xmp"] = file.metadata->rating;
      }
  }
  const RootURL rootURL = RootURL::fromFileSystemPath(folder.path().string());
  int refusingSyncs = 0;
  std::set<std::string> refused;
  // Reads that disturb each other do so only now and then, so the sync is repeated. Each round
  // starts with a new, empty index, because a second sync of the same one would read nothing.
  for (int sync = 0; sync < 200; ++sync) {
    const FolderCatalogReader reader = FolderCatalogReader::inMemory();
    const auto result = reader.sync(FolderCatalog::FolderScanner(rootURL), 8, 100, [](const auto&) {});
    // Failed files are counted here as well, so this checks that no file was passed over, not that
    // it was read well.
    ASSERT_EQ(result.read, static_cast<std::int64_t>(expected.size()));
    if (result.failed > 0) ++refusingSyncs;
    for (const auto& file : reader.indexedFiles(reader.root(rootURL))) {
      const std::string name = file.file.relativeURL.path();
      // The set keeps each complaint once, however many of the 200 rounds raise it, so a failing
      // test prints a short list.
      if (file.error) refused.insert(name + ": " + *file.error);
      else if (!file.metadata || file.metadata->rating != expected[name])
        refused.insert(name + " lost its rating");
      else if (name != "IMG_5910.xmp" && !file.metadata->captureDateTime)
        refused.insert(name + " lost its date");
    }
  }
  EXPECT_EQ(refusingSyncs, 0);
  EXPECT_EQ(refused, std::set<std::string>{});
}

// A CRW records its capture time as the camera's wall clock counted in
// seconds from 1970; the index shows that wall clock in every zone.
void expectCRWCapturedAtItsWallClock(const fs::path& crw, const std::string& wallClock) {
  testing::TemporaryDirectory folder;
  fs::copy_file(crw, folder.path() / "IMG_0001.CRW");
  const char* saved = std::getenv("TZ");
  // Copies the text at once, because the pointer from getenv may no longer be valid after setenv
  // has run.
  const std::string savedZone = saved ? saved : "";
  // The zones lie behind UTC, ahead of it by a broken hour, and ahead by 14 hours. A wall clock of
  // 17:39:26 wrongly moved into the last one would read 07:39:26 on the next day.
  for (const char* zone : {"America/Los_Angeles", "Asia/Kathmandu", "Pacific/Kiritimati"}) {
    SCOPED_TRACE(zone);
    ::setenv("TZ", zone, 1);
    ::tzset();
    const RootURL rootURL = RootURL::fromFileSystemPath(folder.path().string());
    // A new index for each zone makes the file be read anew under that zone; an index carried over
    // would return the text from the first round.
    FolderCatalogReader reader = FolderCatalogReader::inMemory();
    EXPECT_EQ(reader.sync(FolderCatalog::FolderScanner(rootURL), 8, 100, [](const auto&) {}).failed, 0);
    const auto files = reader.indexedFiles(reader.root(rootURL));
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(files[0].metadata && files[0].metadata->captureDateTime);
    EXPECT_EQ(folderindex::captureTimeText(*files[0].metadata->captureDateTime), wallClock);
  }
  // Here the old pointer is only tested for null, which tells a variable that was not set from one
  // that was; the value put back is the copy.
  if (saved)
    ::setenv("TZ", savedZone.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST(FolderSyncOfRealFiles, ACRWIsDatedByItsRecordedWallClockInEveryTimeZone) {
  testing::TemporaryDirectory folder;
  testing::writeCRW(folder.path() / "made.crw", 1068485966);  // 2003-11-10 17:39:26 on the camera's clock
  expectCRWCapturedAtItsWallClock(folder.path() / "made.crw", "2003-11-10T17:39:26");
}

TEST(FolderSyncOfRealFiles, TheToolsCRWIsDatedByItsRecordedWallClockInEveryTimeZone) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  if (!fs::exists(fixtures / "exiftool/CanonRaw.crw"))
    GTEST_SKIP() << "exiftool/CanonRaw.crw is not among the shared fixtures";
  // The recorded time is the same as in the made file, but here another program's file carries it.
  expectCRWCapturedAtItsWallClock(fixtures / "exiftool/CanonRaw.crw", "2003-11-10T17:39:26");
}

}  // namespace
}  // namespace pelora
