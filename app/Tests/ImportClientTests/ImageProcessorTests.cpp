#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <variant>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "ExifTool/ExifToolError.h"
#include "ImportClient/Service/ImageProcessor.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Outcome = ImageProcessor::Outcome;

// A processor over test clients: `performImport` answers `info` (or throws
// `error`), `openImageSource` finds nothing; every call is counted.
struct TestProcessor {
  std::shared_ptr<std::atomic<int>> imports = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> opens = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<PhotoRenderingClient::Info> info =
      std::make_shared<PhotoRenderingClient::Info>(PhotoRenderingInfoResponse::sampleDisplayDomain());
  std::shared_ptr<std::function<void()>> during = std::make_shared<std::function<void()>>();

  // A file written just before a failed read is not waited for unless a
  // test asks (`settling`).
  ImageProcessor::Settling settling{.interval = std::chrono::milliseconds(10),
                                    .stillFor = std::chrono::milliseconds(0),
                                    .longestWait = std::chrono::milliseconds(5000),
                                    .waits = 5};

  ImageProcessor make() const {
    ImageProcessor processor{.imageInfoClient = ImageInfoClient{}, .photoRenderingClient = PhotoRenderingClient()};
    processor.settling = settling;
    processor.photoRenderingClient.performImport = [imports = imports, info = info,
                                                    during = during](const ImageSourceReference&) {
      ++*imports;
      if (*during) (*during)();
      return *info;
    };
    processor.photoRenderingClient.openImageSource = [opens = opens](const ImageSourceReference&) {
      ++*opens;
      return std::optional<ImageSourceFileRef>();
    };
    return processor;
  }
};

class ImageProcessorTest : public ::testing::Test {
 protected:
  ImageProcessor::Input fileInput(bool onDisk = true) {
    if (onDisk) std::ofstream(scratch.path() / "a.jpg") << "image";
    return {.id = 7,
            .importItemId = 3,
            .rootUrl = RootURL::fromFileSystemPath(scratch.path().string()),
            .location = ImportItemFile{1, *RelativeURL::fromPath("a.jpg")},
            .contentType = ContentType("public.jpeg")};
  }
  static ImageProcessor::Input assetInput(bool hasMetadata) {
    return {.id = 8,
            .importItemId = 4,
            .location = ImportItemPhotosAsset{PhotosAssetLocalIdentifier{"ABC/L0/001"}, std::nullopt},
            .contentType = ContentType("public.heic"),
            .hasExtractedMetadata = hasMetadata};
  }
  Outcome outcomeOf(const ImageProcessor::Input& input) {
    auto output = clients.make().process(input);
    EXPECT_TRUE(output);
    EXPECT_EQ(output->importItemId, input.importItemId);
    EXPECT_EQ(output->projectImageId, input.id);
    return output->outcome;
  }

  testing::TemporaryDirectory scratch;
  TestProcessor clients;
};

TEST_F(ImageProcessorTest, WithoutASourceNoClientIsAsked) {
  auto noRoot = fileInput();
  noRoot.rootUrl.reset();
  auto noLocation = fileInput();
  noLocation.location.reset();
  EXPECT_EQ(outcomeOf(noRoot), Outcome::failed("no source"));
  EXPECT_EQ(outcomeOf(noLocation), Outcome::failed("no source"));
  EXPECT_EQ(*clients.imports, 0);
}

TEST_F(ImageProcessorTest, AnAssetNotFoundFailsAndOneWithMetadataIsNotOpened) {
  EXPECT_EQ(outcomeOf(assetInput(false)), Outcome::failed("The image is not in the photo library."));
  EXPECT_EQ(*clients.opens, 1);
  EXPECT_EQ(*clients.imports, 0) << "not asked for its rendering information";
  const auto processed = outcomeOf(assetInput(true));
  ASSERT_TRUE(std::holds_alternative<Outcome::Processed>(processed.value));
  EXPECT_FALSE(std::get<Outcome::Processed>(processed.value).pipeline.assetMetadata);
  EXPECT_EQ(*clients.opens, 1);
}

TEST_F(ImageProcessorTest, NoInformationDefersAFileAndFailsAnAsset) {
  *clients.info = std::nullopt;
  EXPECT_EQ(outcomeOf(fileInput()), Outcome::deferred());
  EXPECT_EQ(outcomeOf(assetInput(true)), Outcome::failed("The image is not in the photo library."));
}

TEST_F(ImageProcessorTest, ADisplayPipelineGivesADisplayBalanceAndNoCurrentDescriptorFails) {
  const auto processed = outcomeOf(fileInput());
  ASSERT_TRUE(std::holds_alternative<Outcome::Processed>(processed.value));
  const auto& pipeline = std::get<Outcome::Processed>(processed.value).pipeline;
  EXPECT_EQ(pipeline.balanceContext, BalanceContext::display(0, 0));
  EXPECT_EQ(pipeline.descriptor, *PhotoRenderingInfoResponse::sampleDisplayDomain().pipelineDocument.current);
  EXPECT_FALSE(pipeline.assetMetadata);

  auto withoutCurrent = PhotoRenderingInfoResponse::sampleDisplayDomain();
  withoutCurrent.pipelineDocument.current.reset();
  *clients.info = withoutCurrent;
  EXPECT_EQ(outcomeOf(fileInput()), Outcome::failed("no pipeline input"));
}

TEST_F(ImageProcessorTest, AnErrorFailsAReadableFileAndDefersAnUnreachableOne) {
  *clients.during = [] { throw std::runtime_error("The data couldn't be read."); };
  EXPECT_EQ(outcomeOf(fileInput()), Outcome::failed("The data couldn't be read."));
  auto gone = fileInput(false);
  gone.rootUrl = RootURL::fromFileSystemPath("/media/nobody/Unmounted Card");
  EXPECT_EQ(outcomeOf(gone), Outcome::deferred());
}

// An ExifTool command that outlived its time limit is asked again before
// the photo fails; any other ExifTool error fails it at once.
TEST_F(ImageProcessorTest, AnExifToolReadThatTimesOutIsAskedAgainBeforeThePhotoFails) {
  const auto timedOut = ExifToolError::timedOut(), exited = ExifToolError::exited(1, "Error: bad file");
  struct Case {
    const char* name;
    std::vector<ExifToolError> failures;  // thrown in order, one an import
    int imports;                          // asked in all
    bool processed;
  } cases[] = {
      {"one timeout", {timedOut}, 2, true},
      {"two timeouts", {timedOut, timedOut}, 3, true},
      {"a timeout each time", {timedOut, timedOut, timedOut}, ImageProcessor::kExifToolAttempts, false},
      {"another error is not asked again", {exited}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestProcessor test;
    auto failures = std::make_shared<std::vector<ExifToolError>>(c.failures);
    *test.during = [failures, imports = test.imports] {
      const auto at = static_cast<std::size_t>(*imports - 1);
      if (at < failures->size()) throw (*failures)[at];
    };
    const auto output = test.make().process(fileInput());
    ASSERT_TRUE(output);
    EXPECT_EQ(*test.imports, c.imports);
    EXPECT_EQ(std::holds_alternative<Outcome::Processed>(output->outcome.value), c.processed);
    if (!c.processed) EXPECT_TRUE(std::holds_alternative<Outcome::Failed>(output->outcome.value));
  }
}

// A read of a file that changes while it is read or just after (still
// being copied) is made again once the file keeps still; a read of a file
// written just before stands once it keeps still as it was read; a file that
// never keeps still is handed back to the queue.
TEST_F(ImageProcessorTest, AReadOfAFileThatIsChangingIsMadeAgainOnceItKeepsStill) {
  constexpr auto stillFor = std::chrono::milliseconds(500);
  enum class Ends { processed, failed, handedBack };
  struct Case {
    const char* name;
    int readsWhileGrowing;  // reads that append to the file first
    bool growingReadsFail;
    int failingReadsAfter;  // reads that fail and leave it as it is
    bool satThere;          // last changed well before the first read
    bool datedAhead;        // its modification time an hour ahead
    bool growsJustAfter;    // appended to 100 ms after the first read
    int reads;
    Ends ends;
  } cases[] = {
      {"failed while it grew", 1, true, 0, true, false, false, 2, Ends::processed},
      {"failed twice while it grew", 2, true, 0, true, false, false, 3, Ends::processed},
      {"read grey while it grew", 1, false, 0, true, false, false, 2, Ends::processed},
      {"grew just after a read", 0, false, 0, false, false, true, 2, Ends::processed},
      {"written just before, sound", 0, false, 0, false, false, false, 1, Ends::processed},
      {"written just before, damaged", 0, true, 5, false, false, false, 1, Ends::failed},
      {"dated an hour ahead, damaged", 0, true, 5, false, true, false, 1, Ends::failed},
      {"sat there, damaged", 0, true, 5, true, false, false, 1, Ends::failed},
      {"never keeps still", 100, true, 0, true, false, false, 3, Ends::handedBack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestProcessor test;
    test.settling.stillFor = stillFor;
    test.settling.waits = 2;
    const auto input = fileInput();
    const fs::path file = scratch.path() / "a.jpg";
    if (c.datedAhead) fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::hours(1));
    if (c.satThere) std::this_thread::sleep_for(stillFor + std::chrono::milliseconds(100));
    std::thread writer;
    *test.during = [&, imports = test.imports] {
      if (c.growsJustAfter && *imports == 1) writer = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ofstream(file, std::ios::app) << " more";
      });
      if (*imports <= c.readsWhileGrowing) {
        std::ofstream(file, std::ios::app) << " more";
        if (c.growingReadsFail) throw std::runtime_error("the JPEG file ends before its image data does");
        return;
      }
      if (*imports <= c.readsWhileGrowing + c.failingReadsAfter) throw std::runtime_error("damaged");
    };
    std::optional<ImageProcessor::Output> output;
    bool handedBack = false;
    try {
      output = test.make().process(input);
    } catch (const ImageProcessor::FileStillChangingError&) {
      handedBack = true;
    }
    if (writer.joinable()) writer.join();
    EXPECT_EQ(*test.imports, c.reads);
    if (c.ends == Ends::handedBack) {
      EXPECT_TRUE(handedBack);
      continue;
    }
    ASSERT_TRUE(output);
    EXPECT_EQ(std::holds_alternative<Outcome::Processed>(output->outcome.value), c.ends == Ends::processed);
    EXPECT_EQ(std::holds_alternative<Outcome::Failed>(output->outcome.value), c.ends == Ends::failed);
  }
}

TEST_F(ImageProcessorTest, CancellationDuringTheImportGivesNoOutput) {
  auto processor = clients.make();
  std::atomic<bool> started = false;
  *clients.during = [&] {
    started = true;
    while (!isCancelled()) std::this_thread::yield();
    throw CancellationError();
  };
  const auto input = fileInput();
  Task<std::optional<ImageProcessor::Output>> task([processor, input] { return processor.process(input); });
  while (!started) std::this_thread::yield();
  task.cancel();
  EXPECT_FALSE(task.value());
}

}  // namespace
}  // namespace pelora
