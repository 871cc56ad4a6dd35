/*
 * Runs the folder scan against real files in temporary folders and compares the events it streams.
 * Each scan is lazy: folderEvents hands back a stream, and the events, or the error that ends it,
 * come out of next(). The tests pin down which files become found events, which become unreadable
 * ones with a message, and which yield nothing. The last test calls ScanEvent::classify directly,
 * without a scan.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "ImportClient/Sources/FileScan.h"
#include "TestSupport/TestSupport.h"
#include "TransferWatching/FolderScanRecords.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// The parent folders come first because an ofstream does not create them. The content is a lone
// "x" whatever the extension, so a type expected of such a file can only come from its name.
void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

// Pulls until next() gives nothing. An error thrown by next() passes through to the test, and the
// events gathered so far are lost with it.
std::vector<ScanEvent> drain(AsyncStream<ScanEvent> stream) {
  std::vector<ScanEvent> events;
  while (auto event = stream.next()) events.push_back(std::move(*event));
  return events;
}

const std::set<ContentType> kImages{ContentType(UTType::image())};

ImageFileSet::File fileAt(const fs::path& path, const char* type) {
  return {AbsoluteURL::fromFileSystemPath(path.string()), UTType(type)};
}

TEST(FolderScan, ImagesBelowTheRootAreFoundAndOtherFilesSkipped) {
  testing::TemporaryDirectory folder;
  touch(folder.path() / "sub" / "a.jpg");
  touch(folder.path() / "sub" / "b.DNG");
  touch(folder.path() / "notes.txt");
  auto events = drain(FileScan::folderEvents(RootURL::fromFileSystemPath(folder.path().string()), kImages));
  // The comparison covers order as well as content: a.jpg comes before b.DNG. The upper-case
  // extension must still give the raw type.
  EXPECT_EQ(events, (std::vector<ScanEvent>{ScanEvent::found(fileAt(folder.path() / "sub" / "a.jpg", "public.jpeg")),
                                            ScanEvent::found(fileAt(folder.path() / "sub" / "b.DNG",
                                                                    "com.adobe.raw-image"))}));
  // The three are a.jpg, b.DNG and the notes.txt that the image filter left out above.
  auto everything = drain(FileScan::folderEvents(RootURL::fromFileSystemPath(folder.path().string()), {}));
  EXPECT_EQ(everything.size(), 3u) << "an empty set accepts every file with a type";
}

// A file its name keeps out of an import of images is counted and named
// when its first bytes show a kind Pelora knows but does not read, whatever
// its name; a file of a kind that is read under a name of no image (a
// video's JPEG thumbnail), text and a ZIP of other things stay passed over.
TEST(FolderScan, AnUnreadKindUnderAnotherNameIsNamed) {
  testing::TemporaryDirectory folder;
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(folder.path() / name, std::ios::binary) << bytes;
  };
  // The length is passed explicitly because a literal with zero bytes would otherwise end at the
  // first one; here 4 + 10 + 8 bytes make 22.
  write("export.bin", "qoif" + std::string("\0\0\0\x02\0\0\0\x02\x03\0", 10) + std::string(8, '\0'));
  write("scan", std::string("gimp xcf v011\0", 14) + std::string(24, '\0'));
  write("MVI_0001.THM", "\xFF\xD8\xFF\xE0" + std::string(40, '\0'));
  // Starts with the same eight characters as the XCF file, so that prefix alone must not be enough
  // to report a file.
  write("notes.txt", "gimp xcf is a kind of file\n");
  write("readme", "#define it_width 2\n");
  write("archive.zip", "PK\x03\x04" + std::string(26, '\0') + "notes.txt");
  const auto url = [&](const char* name) { return URL::fileURL((folder.path() / name).string(), false); };
  const std::string lead = "The file could not be read as an image: the file is ";
  const auto events = drain(FileScan::folderEvents(RootURL::fromFileSystemPath(folder.path().string()), kImages));
  const std::vector<ScanEvent> expected{
      ScanEvent::unreadable(url("export.bin"), lead + "a QOI image, a kind Pelora does not read."),
      ScanEvent::unreadable(url("scan"), lead + "a GIMP XCF document, a kind Pelora does not read."),
  };
  // Equal sizes rule out events for the other four files; the search below then ignores the order
  // of the two.
  EXPECT_EQ(events.size(), expected.size());
  for (const ScanEvent& event : expected)
    EXPECT_NE(std::find(events.begin(), events.end(), event), events.end());
}

TEST(FolderScan, AnUnlistableRootEndsTheStreamWithTheScannersError) {
  testing::TemporaryDirectory folder;
  auto missing = RootURL::fromFileSystemPath((folder.path() / "missing").string());
  auto stream = FileScan::folderEvents(missing, kImages);
  // Making the stream must not throw; the error belongs to the first next().
  EXPECT_THROW(stream.next(), FolderScanError);

  auto notAURL = FileScan::folderEvents(std::string_view("http://example.invalid/"), kImages);
  EXPECT_THROW(notAURL.next(), FolderScanError);
}

TEST(FolderScan, AFileThatCannotBeExaminedIsUnreadableWithTheErrorsText) {
  testing::TemporaryDirectory folder;
  // The file is never created, and a listing would not contain it, so classify is handed its URL
  // directly.
  auto url = URL::fileURL((folder.path() / "gone.jpg").string(), false);
  auto event = ScanEvent::classify(url, kImages);
  ASSERT_TRUE(event);
  const auto* unreadable = std::get_if<ScanEvent::Unreadable>(&event->value);
  ASSERT_NE(unreadable, nullptr);
  EXPECT_EQ(unreadable->url, url);
  EXPECT_FALSE(unreadable->message.empty());
}

}  // namespace
}  // namespace pelora
