#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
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

  ImageProcessor make() const {
    ImageProcessor processor{.imageInfoClient = ImageInfoClient{}, .photoRenderingClient = PhotoRenderingClient()};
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
    if (onDisk) {
      // A file that has sat there a while: one written just before is read
      // again once it keeps still, which the tests below choose to see.
      std::ofstream(scratch.path() / "a.jpg") << "image";
      fs::last_write_time(scratch.path() / "a.jpg", fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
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

// A read that fails while its file changes (still being copied) is tried
// again once the file keeps still; a file written just before fails for good
// after one such wait; one that has sat there fails at once.
TEST_F(ImageProcessorTest, AFailureOfAFileThatIsChangingIsTriedAgainOnceItKeepsStill) {
  struct Case {
    const char* name;
    bool writtenJustBefore;
    int failuresWhileGrowing;  // failures that append to the file first
    int failuresAfter;         // failures that leave it as it is
    int imports;
    bool processed;
  } cases[] = {
      {"failed while it grew", false, 1, 0, 2, true},
      {"failed twice while it grew", false, 2, 0, 3, true},
      {"written just before, damaged", true, 0, 5, 2, false},
      {"sat there, damaged", false, 0, 5, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestProcessor test;
    const auto input = fileInput();
    const fs::path file = scratch.path() / "a.jpg";
    if (c.writtenJustBefore) fs::last_write_time(file, fs::file_time_type::clock::now());
    *test.during = [&, imports = test.imports] {
      if (*imports <= c.failuresWhileGrowing) {
        std::ofstream(file, std::ios::app) << " more";
        throw std::runtime_error("the JPEG file ends before its image data does");
      }
      if (*imports <= c.failuresWhileGrowing + c.failuresAfter) throw std::runtime_error("damaged");
    };
    const auto output = test.make().process(input);
    ASSERT_TRUE(output);
    EXPECT_EQ(*test.imports, c.imports);
    EXPECT_EQ(std::holds_alternative<Outcome::Processed>(output->outcome.value), c.processed);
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
