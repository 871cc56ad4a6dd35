#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Database/DatabaseError.h"
#include "ExifTool/ExifToolError.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "URL/FileError.h"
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
// being copied, by a copy that paused for longer than the read) is made
// again once the file keeps still; a read of a file written just before
// stands once it keeps still as it was read; a read that gave the pipeline
// of a file that ends whole and kept still while it was read stands at
// once, however recently the file was written (a change after it is a later
// version, met by its next read); a file that never keeps still is handed
// back to the queue.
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
    bool wholeJPEG;         // a JPEG that ends whole, not a file cut short
    int reads;
    Ends ends;
  } cases[] = {
      {"failed while it grew", 1, true, 0, true, false, false, false, 2, Ends::processed},
      {"failed twice while it grew", 2, true, 0, true, false, false, false, 3, Ends::processed},
      {"read grey while it grew", 1, false, 0, true, false, false, false, 2, Ends::processed},
      {"grew just after a read", 0, false, 0, false, false, true, false, 2, Ends::processed},
      {"grew just after a read of a whole JPEG", 0, false, 0, false, false, true, true, 1, Ends::processed},
      {"written just before, sound", 0, false, 0, false, false, false, false, 1, Ends::processed},
      {"written just before, damaged", 0, true, 5, false, false, false, false, 1, Ends::failed},
      {"dated an hour ahead, damaged", 0, true, 5, false, true, false, false, 1, Ends::failed},
      {"sat there, damaged", 0, true, 5, true, false, false, false, 1, Ends::failed},
      {"never keeps still", 100, true, 0, true, false, false, false, 3, Ends::handedBack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestProcessor test;
    test.settling.stillFor = stillFor;
    test.settling.waits = 2;
    const auto input = fileInput();
    const fs::path file = scratch.path() / "a.jpg";
    if (c.wholeJPEG) testing::writeJPEG(file, {.width = 8, .height = 8});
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

// The bytes of an image file of each kind the test writes.
std::string imageBytes(const fs::path& folder, const char* name, const std::function<void(const fs::path&)>& write) {
  const fs::path file = folder / name;
  write(file);
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  fs::remove(file);
  return bytes;
}

// A copy made the moment before needs no wait: a read that gave the photo's
// pipeline from a file written just now, which kept still while it was read
// and ends as a whole file of its kind, stands without one (with no wait
// allowed, a read that needed one is handed back). A file whose end does not
// show it whole may be a copy that paused for longer than the read, and
// waits: a JPEG or a PNG cut short, one whose last bytes are still the zeros
// of a copy that set its size first, a JPEG with data after its end, a TIFF
// (whose end nothing marks). So does a failed read of a whole file.
TEST_F(ImageProcessorTest, AWholeReadOfAFileWrittenJustNowStandsWithoutAWait) {
  const std::string jpeg = imageBytes(scratch.path(), "a.jpg", [](const fs::path& file) {
    testing::writeJPEG(file, {.width = 64, .height = 48, .scene = [](int x, int y, std::uint8_t rgb[3]) {
                                rgb[0] = static_cast<std::uint8_t>(4 * x);
                                rgb[1] = static_cast<std::uint8_t>(5 * y);
                                rgb[2] = 90;
                              }});
  });
  const std::string png = imageBytes(scratch.path(), "a.png", [](const fs::path& file) {
    testing::writePNG(file, {.width = 16, .height = 16, .samples = std::vector<double>(256, 0.5)});
  });
  const std::string tiff = imageBytes(scratch.path(), "a.tif", [](const fs::path& file) {
    testing::writeTIFF(file, {.width = 16, .height = 16, .samples = std::vector<double>(16 * 16 * 3, 0.5)});
  });
  ASSERT_TRUE(jpeg.ends_with("\xFF\xD9"));
  ASSERT_TRUE(png.ends_with("IEND\xAE\x42\x60\x82"));
  struct Case {
    const char* name;
    std::string bytes;
    bool readFails;
    bool stands;
  };
  const Case cases[] = {
      {"a whole JPEG", jpeg, false, true},
      {"a whole PNG", png, false, true},
      {"a JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), false, false},
      {"a JPEG cut before its end marker", jpeg.substr(0, jpeg.size() - 2), false, false},
      {"a JPEG whose last bytes are not written", jpeg.substr(0, jpeg.size() / 2) + std::string(jpeg.size() / 2, '\0'),
       false, false},
      {"a JPEG with data after its end", jpeg + "trailer", false, false},
      {"a PNG cut before its IEND chunk", png.substr(0, png.size() - 12), false, false},
      {"a TIFF", tiff, false, false},
      {"a whole JPEG whose read failed", jpeg, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestProcessor test;
    test.settling.stillFor = std::chrono::seconds(60);
    test.settling.waits = 0;
    if (c.readFails) *test.during = [] { throw std::runtime_error("the JPEG file is damaged"); };
    auto input = fileInput();
    std::ofstream(scratch.path() / "a.jpg", std::ios::binary | std::ios::trunc) << c.bytes;
    if (!c.stands) {
      EXPECT_THROW(test.make().process(input), ImageProcessor::FileStillChangingError);
      continue;
    }
    const auto output = test.make().process(input);
    ASSERT_TRUE(output);
    EXPECT_TRUE(std::holds_alternative<Outcome::Processed>(output->outcome.value));
    EXPECT_EQ(*test.imports, 1);
  }
}

// A disk with no room for what processing wrote (the proxies' cache, the
// system's temporary files) says nothing of the photo: no outcome, the
// queue processes the item again later.
TEST_F(ImageProcessorTest, ADiskWithoutRoomGivesNoOutcomeOfThePhotos) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"a file error", [] { throw FileError(FileError::Code::fileWriteOutOfSpace, "/cache/a.heic", ENOSPC); }},
      {"a file system error",
       [] { throw std::filesystem::filesystem_error("cannot create directories", std::error_code(ENOSPC, std::generic_category())); }},
      {"a quota", [] { throw std::system_error(EDQUOT, std::generic_category(), "write"); }},
      {"a full database", [] { throw DatabaseError(13, "database or disk is full"); }},
  };
  for (const auto& [name, thrown] : cases) {
    SCOPED_TRACE(name);
    TestProcessor test;
    *test.during = thrown;
    EXPECT_THROW(test.make().process(fileInput()), ImageProcessor::NoRoomError);
  }
  // Any other failure to write is the photo's.
  TestProcessor test;
  *test.during = [] { throw std::system_error(EIO, std::generic_category(), "write"); };
  const auto output = test.make().process(fileInput());
  ASSERT_TRUE(output);
  EXPECT_TRUE(std::holds_alternative<Outcome::Failed>(output->outcome.value));
}

// An item's record and its picture come from one version of the file: a
// file whose footprint differs from the one its stored metadata was read
// from (replaced under its name, rewritten, or not known: an item left by an
// earlier session) has its metadata read again with its picture, and the
// rating the file gave its photo goes with it; the same file, or an item
// whose metadata is not judged, is not read again.
TEST_F(ImageProcessorTest, AFileThatChangedSinceItsMetadataWasReadHasItsMetadataReadAgain) {
  const fs::path file = scratch.path() / "a.jpg";
  const auto asRead = [&] {
    return MetadataRead{fileFootprint(file.string()), XMPRating::three};
  };
  enum class Change { none, replaced, rewritten };
  struct Case {
    const char* name;
    Change change;
    bool judged;
    bool known;
    bool readAgain;
  } cases[] = {
      {"the same file", Change::none, true, true, false},
      {"replaced under its name", Change::replaced, true, true, true},
      {"rewritten in place", Change::rewritten, true, true, true},
      {"not known", Change::none, true, false, true},
      {"not judged", Change::replaced, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto input = fileInput();
    const auto stored = asRead();
    if (c.judged) input.storedMetadata = c.known ? stored : MetadataRead{};
    if (c.change == Change::replaced) {
      std::ofstream(scratch.path() / "b.jpg") << "another camera's photo";
      fs::rename(scratch.path() / "b.jpg", file);
    } else if (c.change == Change::rewritten) {
      std::ofstream(file, std::ios::trunc) << "rewritten";
    }
    TestProcessor test;
    auto reads = std::make_shared<std::atomic<int>>(0);
    auto processor = test.make();
    processor.imageInfoClient.readMetadata = [reads](const ImageSourceFile&) {
      ++*reads;
      ImageMetadata metadata;
      metadata.cameraModel = "Z 9";
      metadata.rating = 5;
      return metadata;
    };
    const auto output = processor.process(input);
    ASSERT_TRUE(output);
    const auto* processed = std::get_if<Outcome::Processed>(&output->outcome.value);
    ASSERT_NE(processed, nullptr);
    EXPECT_EQ(*reads, c.readAgain ? 1 : 0);
    EXPECT_EQ(processed->pipeline.fileMetadata.has_value(), c.readAgain);
    if (c.readAgain) {
      EXPECT_EQ(processed->pipeline.fileMetadata->cameraModel, "Z 9");
      EXPECT_EQ(processed->pipeline.fileRating, input.storedMetadata->fileRating);
    }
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
