#include <gtest/gtest.h>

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

void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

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
  EXPECT_EQ(events, (std::vector<ScanEvent>{ScanEvent::found(fileAt(folder.path() / "sub" / "a.jpg", "public.jpeg")),
                                            ScanEvent::found(fileAt(folder.path() / "sub" / "b.DNG",
                                                                    "com.adobe.raw-image"))}));
  auto everything = drain(FileScan::folderEvents(RootURL::fromFileSystemPath(folder.path().string()), {}));
  EXPECT_EQ(everything.size(), 3u) << "an empty set accepts every file with a type";
}

TEST(FolderScan, AnUnlistableRootEndsTheStreamWithTheScannersError) {
  testing::TemporaryDirectory folder;
  auto missing = RootURL::fromFileSystemPath((folder.path() / "missing").string());
  auto stream = FileScan::folderEvents(missing, kImages);
  EXPECT_THROW(stream.next(), FolderScanError);

  auto notAURL = FileScan::folderEvents(std::string_view("http://example.invalid/"), kImages);
  EXPECT_THROW(notAURL.next(), FolderScanError);
}

TEST(FolderScan, AFileThatCannotBeExaminedIsUnreadableWithTheErrorsText) {
  testing::TemporaryDirectory folder;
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
