#include <gtest/gtest.h>

#include <filesystem>

#include "Dependencies/Dependencies.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "Concurrency/ReleasableMemory.h"
#include "Dependencies/Dependencies.h"
#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"
#include "ImageInfoClient/ImageInfoClient.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Counts commands and answers one canned object; holds each command until
// released, and fails them while `failing` is set.
struct GatedExifTool final : ExifToolBackend {
  // Taken by the methods below, since reads reach `execute` from other threads. The one condition
  // variable serves two waits, a test's for a command count and a held command's for the gate, so
  // both changes use notify_all.
  std::mutex mutex;
  std::condition_variable changed;
  int commands = 0;
  bool open = true;
  bool failing = false;

  std::string execute(const std::vector<std::string>&) override {
    std::unique_lock lock(mutex);
    // Counted before the wait, so a test can learn that a command has started while the gate still
    // holds it. A command that fails is counted too.
    ++commands;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
    if (failing) throw std::runtime_error("exiftool failed");
    return R"([{"Make": "Canon", "ImageWidth": 6000, "ImageHeight": 4000, "Orientation": 6}])";
  }
  void waitForCommands(int count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return commands >= count; });
  }
  void setOpen(bool value) {
    std::lock_guard lock(mutex);
    open = value;
    changed.notify_all();
  }
};

class ImageInfoClientTest : public ::testing::Test {
 protected:
  ImageInfoClientTest()
      : exiftool(std::make_shared<GatedExifTool>()),
        client(ImageInfoClient::make(std::make_shared<ImageInfoClient::Service>(
            ImageMetadataReader(MetadataReader(std::make_shared<ExifToolMetadataBackend>(exiftool)))))) {
    path = folder.path() / "a.jpg";
    std::ofstream(path) << "x";
  }
  ImageSourceFileRef file(const std::string& version) {
    return ImageSourceFile::fromFileURL(URL::fileURL(path.string()), version);
  }

  testing::TemporaryDirectory folder;
  std::filesystem::path path;
  // Declared before `client`: members are initialised in declaration order, and the client's
  // backend takes this pointer. The tests steer the same object through it afterwards.
  std::shared_ptr<GatedExifTool> exiftool;
  ImageInfoClient client;
};

TEST_F(ImageInfoClientTest, ConcurrentReadsOfAnUnchangedFileRunOneCommand) {
  exiftool->setOpen(false);
  std::optional<ImageMetadata> first, second;
  std::thread a([&] { first = client.readMetadata(*file("v1")); });
  exiftool->waitForCommands(1);
  // Whether this read joins the one held or starts after that has finished, the count must stay at
  // 1.
  std::thread b([&] { second = client.readMetadata(*file("v1")); });
  exiftool->setOpen(true);
  a.join();
  b.join();
  EXPECT_EQ(exiftool->commands, 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(first->cameraMake, "Canon");
  EXPECT_EQ(first->orientedPixelSize, PixelSize(4000, 6000));
  // Later reads are answered from memory; a new version reads again.
  client.readMetadata(*file("v1"));
  EXPECT_EQ(exiftool->commands, 1);
  client.readMetadata(*file("v2"));
  EXPECT_EQ(exiftool->commands, 2);
}

// The answers kept go when the process gives its kept memory back, as
// after an import: a read of the same file afterwards asks ExifTool again.
TEST_F(ImageInfoClientTest, TheAnswersKeptGoWhenTheProcessGivesItsKeptMemoryBack) {
  client.readMetadata(*file("v1"));
  client.readMetadata(*file("v1"));
  EXPECT_EQ(exiftool->commands, 1);
  releaseReleasableMemory();
  const auto again = client.readMetadata(*file("v1"));
  EXPECT_EQ(exiftool->commands, 2);
  EXPECT_EQ(again.cameraMake, "Canon");
}

TEST_F(ImageInfoClientTest, LogsTheTimeOfEachSuccessfulReadOnly) {
  LogCapture capture;
  exiftool->failing = true;
  EXPECT_THROW(client.readMetadata(*file("v1")), std::runtime_error);
  EXPECT_TRUE(capture.messages("PhotoEditor", "ImageInfoClient").empty());
  // A failure is not kept: the next request reads again.
  exiftool->failing = false;
  client.readMetadata(*file("v1"));
  EXPECT_EQ(exiftool->commands, 2);
  const auto lines = capture.messages("PhotoEditor", "ImageInfoClient");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Read \"a.jpg\" in ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("s")) << lines[0];
}

TEST_F(ImageInfoClientTest, PhotosAssetInfoOfAMissingLibraryIsEmpty) {
  // The library folder named does not exist; the lookup has to answer with nothing instead of
  // throwing.
  withDependencies(
      [](DependencyValues& values) {
        values.set<PhotosLibraryClient>(PhotosLibraryClient::folderLibrary(
            [] { return std::filesystem::path("/nonexistent/Photos Library"); }, [](const std::string&) {}));
      },
      [&] { EXPECT_TRUE(client.readPhotosAssetInfo({PhotosAssetLocalIdentifier{"A"}}).empty()); });
}

TEST(ImageInfoClient, TestValueIsUnimplemented) {
  // No client is set here, so the one looked up is the test default: a call both reports an issue
  // and throws.
  ExpectedIssues issue("Unimplemented: 'ImageInfoClient.readMetadata'");
  const auto file = ImageSourceFile::fromFileURL(URL::fileURL("/photos/a.jpg"), "v");
  EXPECT_THROW(dependency<ImageInfoClient>().readMetadata(*file), UnimplementedError);
  EXPECT_EQ(issue.matched(), 1);
  ExpectedIssues assets("Unimplemented: 'ImageInfoClient.readPhotosAssetInfo'");
  EXPECT_THROW(dependency<ImageInfoClient>().readPhotosAssetInfo({}), UnimplementedError);
  EXPECT_EQ(assets.matched(), 1);
}

}  // namespace
}  // namespace pelora
