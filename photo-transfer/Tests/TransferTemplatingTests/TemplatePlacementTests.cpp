// The template placement: paths rendered per file, metadata read only when
// the template needs it, camera heads fetched into a temporary file, and a
// template with problems placing no file at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CameraMetadata/MetadataReader.h"
#include "Concurrency/Cancellation.h"
#include "TransferTemplating/TransferPathTemplate.h"
#include "ExifTool/ExifToolRequest.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"
#include "ExifToolScript/ExifToolScript.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/TransferRunner.h"
#include "TransferTemplating/TemplatePlacement.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Records the files it is asked about, with the size and name each had at
// that moment; answers a fixed value or fails for a name.
class RecordingReader final : public TemplatePlacementReading {
 public:
  struct Seen {
    std::string name;
    std::uintmax_t size;
  };
  TemplatePlacementInputs answer;
  std::string failingName;

  TemplatePlacementInputs inputs(const URL& file) const override {
    std::lock_guard lock(mutex_);
    std::string path = file.fileSystemPath();
    seen_.push_back({file.lastPathComponent(), fs::file_size(path)});
    paths_.push_back(path);
    if (!failingName.empty() && file.lastPathComponent() == failingName)
      throw std::runtime_error("ExifTool could not read the file");
    return answer;
  }
  std::vector<Seen> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  std::vector<std::string> paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::vector<Seen> seen_;
  mutable std::vector<std::string> paths_;
};

// A camera whose files hold zeros of a given size, counting what is served.
class GeneratedCamera final : public SourceContentProviding {
 public:
  std::map<std::string, std::int64_t> sizes;  // by relative path
  mutable std::atomic<std::int64_t> served{0};

  std::shared_ptr<const SourceFileContent> content(const SourceFile& file) const override {
    auto found = sizes.find(file.path.path());
    if (!file.root.cameraSource() || found == sizes.end()) return nullptr;
    return std::make_shared<Content>(found->second, served);
  }
  bool isAvailable(const SourceRoot& root) const override { return root.cameraSource() != nullptr; }

 private:
  struct Content final : SourceFileContent {
    Content(std::int64_t size, std::atomic<std::int64_t>& served) : size(size), served(served) {}
    std::int64_t size;
    std::atomic<std::int64_t>& served;
    std::unique_ptr<SourceFileStream> open() const override { return std::make_unique<Stream>(size, served); }
  };
  struct Stream final : SourceFileStream {
    Stream(std::int64_t size, std::atomic<std::int64_t>& served) : size(size), served(served) {}
    std::int64_t size;
    std::atomic<std::int64_t>& served;
    std::int64_t position = 0;
    std::int64_t byteCount() const override { return size; }
    std::optional<Date> modified() const override { return std::nullopt; }
    std::optional<std::vector<std::uint8_t>> read(std::int64_t count) override {
      if (position >= size) return std::nullopt;
      // Chunks of at most 300,000 bytes, as a device hands out ranges.
      std::int64_t n = std::min({count, size - position, std::int64_t{300'000}});
      position += n;
      served += n;
      return std::vector<std::uint8_t>(static_cast<std::size_t>(n));
    }
    void close() override {}
  };
};

const SourceRoot kCamera = SourceRoot::camera({"cam-1", "SD1"});

SourceFile cameraFile(const std::string& path, std::int64_t size = 1) {
  return {kCamera, *RelativeURL::fromPath(path), size, std::nullopt};
}

class TemplatePlacementTest : public ::testing::Test {
 protected:
  RootURL card() const { return RootURL::fromFileSystemPath(card_.path().string()); }
  // A file on the card, created so that its kind can be read.
  SourceFile onCard(const std::string& path) const {
    fs::create_directories((card_.path() / path).parent_path());
    std::ofstream(card_.path() / path) << "bytes";
    return {SourceRoot::folder(card()), *RelativeURL::fromPath(path), 5, std::nullopt};
  }
  SourceSurvey survey(std::vector<SourceFile> included) const {
    SourceRoot root = included.empty() ? SourceRoot::folder(card()) : included.front().root;
    return SourceSurvey(root, std::move(included), {}, {}, {});
  }
  TemplatePlacement placement(const std::string& text, std::optional<std::string> tags = std::nullopt) const {
    return TemplatePlacement({text}, {std::move(tags)}, reader, camera);
  }
  std::string place(const TemplatePlacement& p, const SourceFile& file, const SourceSurvey& s) const {
    return p.relativePath(file, s, p.inputs(file));
  }

  std::shared_ptr<RecordingReader> reader = std::make_shared<RecordingReader>();
  std::shared_ptr<GeneratedCamera> camera = std::make_shared<GeneratedCamera>();

 private:
  testing::TemporaryDirectory card_;
};

TEST_F(TemplatePlacementTest, TheDefaultTemplateMirrorsTheCardWithoutReadingMetadata) {
  auto nested = onCard("DCIM/975_FUJI/DSCF1283.RAF");
  auto top = onCard("DSCF0001.JPG");
  auto s = survey({nested, top});
  auto p = placement("{path}/{original}");
  EXPECT_FALSE(p.readsMetadata());
  EXPECT_EQ(place(p, nested, s), "DCIM/975_FUJI/DSCF1283.RAF");
  EXPECT_EQ(place(p, top, s), "DSCF0001.JPG");
  EXPECT_TRUE(reader->seen().empty());

  auto onCamera = cameraFile("DCIM/100CANON/IMG_0001.CR3");
  EXPECT_EQ(place(p, onCamera, survey({onCamera})), "DCIM/100CANON/IMG_0001.CR3");
}

TEST_F(TemplatePlacementTest, MissingValuesShowAsTheirTokenAndEmptyOnesDropTheirSeparators) {
  auto bare = onCard("README");
  auto raw = onCard("DCIM/A.NEF");
  auto movie = onCard("DCIM/A.MOV");
  auto s = survey({bare, raw, movie});
  EXPECT_EQ(place(placement("{filename}.{ext}"), bare, s), "README");

  auto byYear = placement("{exif:year}/{original}");
  EXPECT_EQ(place(byYear, raw, s), "{exif-year}/A.NEF");
  EXPECT_EQ(place(byYear, movie, s), "{exif-year}/A.MOV");
  ASSERT_EQ(reader->seen().size(), 1u);  // the RAW only
  EXPECT_EQ(reader->seen()[0].name, "A.NEF");

  reader->answer.captureDate = DateTimeOriginalValue{2026, 8, 21, 14, 5, 9};
  reader->answer.make = "NIKON CORPORATION";
  EXPECT_EQ(place(placement("{exif:year}/{exif:date} {exif:make}/{original}"), raw, s),
            "2026/2026-08-21 NIKON CORPORATION/A.NEF");
}

TEST_F(TemplatePlacementTest, ControlCharactersBecomeDashesInEveryLevel) {
  auto raw = onCard("DCIM/A.NEF");
  auto s = survey({raw});
  EXPECT_EQ(place(placement("a\tb\nc\x01" "d/{original}"), raw, s), "a-b-c-d/A.NEF");
  // "..<NUL>" would be read by the system as the root's parent.
  EXPECT_EQ(place(placement(std::string("..\0/{original}", 14)), raw, s), "..-/A.NEF");
  EXPECT_EQ(place(placement("{tags}/{original}", "Beach\tDay\x7F"), raw, s), "Beach-Day-/A.NEF");
  EXPECT_EQ(TransferPathTemplate{"x\ty/{tags}/{original}"}.fixedFolderPath("a\nb"), "x-y/a-b");
}

TEST_F(TemplatePlacementTest, ARawAndItsJPEGShareTheirSequenceNumber) {
  auto raw = onCard("DCIM/A.RAF");
  auto jpeg = onCard("DCIM/A.JPG");
  auto other = onCard("DCIM/B.JPG");
  auto s = survey({raw, jpeg, other});
  auto p = placement("{seq}_{original}");
  EXPECT_EQ(place(p, raw, s), "001_A.RAF");
  EXPECT_EQ(place(p, jpeg, s), "001_A.JPG");
  EXPECT_EQ(place(p, other, s), "002_B.JPG");
}

TEST_F(TemplatePlacementTest, ACameraFileIsReadFromItsFirstMebibyteInATemporaryFileThatIsRemoved) {
  camera->sizes = {{"DCIM/100/BIG.CR3", 60'000'000}, {"DCIM/100/SMALL.CR3", 300'000}};
  auto big = cameraFile("DCIM/100/BIG.CR3", 60'000'000);
  auto small = cameraFile("DCIM/100/SMALL.CR3", 300'000);
  auto p = placement("{exif:year}/{original}");
  p.inputs(big);
  EXPECT_EQ(camera->served, 1'048'576);
  p.inputs(small);
  EXPECT_EQ(camera->served, 1'048'576 + 300'000);

  auto seen = reader->seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].size, 1'048'576u);
  EXPECT_EQ(seen[1].size, 300'000u);
  for (const auto& path : reader->paths()) {
    EXPECT_TRUE(fs::path(path).filename().string().starts_with("transfer-head-")) << path;
    EXPECT_EQ(fs::path(path).extension(), ".CR3");
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST_F(TemplatePlacementTest, FailuresAreTheFilesOwnWithTheSourceURL) {
  auto p = placement("{exif:year}/{original}");
  auto unknown = cameraFile("DCIM/100/GONE.CR3");
  try {
    p.inputs(unknown);
    FAIL() << "nothing was thrown";
  } catch (const PlacementError& error) {
    EXPECT_EQ(error.url(), unknown.url());
    EXPECT_EQ(error.message(), "No such file or directory");
  }

  reader->failingName = "A.NEF";
  auto failing = onCard("A.NEF");
  auto next = onCard("B.NEF");
  try {
    p.inputs(failing);
    FAIL() << "nothing was thrown";
  } catch (const PlacementError& error) {
    EXPECT_EQ(error, PlacementError(failing.url(), "ExifTool could not read the file"));
  }
  EXPECT_EQ(place(p, next, survey({failing, next})), "{exif-year}/B.NEF");
}

TEST_F(TemplatePlacementTest, ATemplateWithProblemsPlacesNoFile) {
  auto file = onCard("DCIM/A.JPG");
  struct Case {
    std::string text;
    std::optional<std::string> tags;
    std::string message;
  };
  const Case cases[] = {
      {"{tgas}/{original}", "Beach", "The path template is not valid: Unknown token 'tgas'"},
      {"{tags}/{original}", std::nullopt, "The path template is not valid: Tags are missing."},
      {"{path}/{original", std::nullopt, "The path template is not valid: Unmatched '{'"},
  };
  for (const Case& c : cases) {
    try {
      placement(c.text, c.tags).inputs(file);
      ADD_FAILURE() << c.text << " placed the file";
    } catch (const PlacementError& error) {
      EXPECT_EQ(error, PlacementError(file.url(), c.message));
      EXPECT_TRUE(error.isTemplateRefusal()) << c.text;
    }
  }
  // Tags of a space are tags.
  EXPECT_EQ(place(placement("{tags}/{original}", " "), file, survey({file})), "Untitled/A.JPG");
}

TEST(TemplatePlacementMetadataReader, ReadsTheCaptureDateAndCameraThroughExifTool) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  if (!fs::exists("/usr/bin/exiftool")) GTEST_SKIP() << "/usr/bin/exiftool is not installed";
  auto reader = std::make_shared<TemplatePlacementMetadataReader>(
      MetadataReader(std::make_shared<ExifToolMetadataBackend>(ExifToolStayOpen::make(ExifToolScript()))));
  RootURL folder = RootURL::fromFileSystemPath((fixtures / "exiv2").string());
  SourceFile file{SourceRoot::folder(folder), *RelativeURL::fromPath("exiv2-nikon-d70.jpg"), 44129, std::nullopt};
  TemplatePlacement placement({"{exif:year}/{exif:month}/{exif:model}/{original}"}, {}, reader,
                              std::make_shared<GeneratedCamera>());
  auto inputs = placement.inputs(file);
  EXPECT_EQ(inputs.captureDate, (DateTimeOriginalValue{2004, 3, 30, 10, 43, 46}));
  EXPECT_EQ(inputs.make, "NIKON CORPORATION");
  EXPECT_FALSE(inputs.serial);
  EXPECT_EQ(placement.relativePath(file, SourceSurvey(file.root, {file}, {}, {}, {}), inputs),
            "2004/03/NIKON D70/exiv2-nikon-d70.jpg");
}

// A card's files are placed once each: the placement's reads ask ExifTool
// for what the placement needs, not for what other readers ask along with
// every kept read of a photo, and keep no answers.
TEST(TemplatePlacementMetadataReader, TheDefaultReaderAsksNothingAlongAndKeepsNoAnswers) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  if (!fs::exists("/usr/bin/exiftool")) GTEST_SKIP() << "/usr/bin/exiftool is not installed";
  static const ExifToolRequest along{"Asked along", {"FocalLength"}};
  readAlongExifToolRequest(along, [](std::string_view extension) { return extension == "nef"; });
  // A RAW file: the default reader asks ExifTool for it.
  const fs::path photo = fixtures / "exiftool" / "Nikon.nef";
  auto* answers = ExifToolStayOpen::shared()->answerCache();
  ASSERT_NE(answers, nullptr);
  const auto kept = answers->count();
  const auto inputs = TemplatePlacementMetadataReader::makeDefault()->inputs(URL::fileURL(photo.string()));
  EXPECT_EQ(inputs.captureDate, (DateTimeOriginalValue{2004, 6, 9, 16, 2, 35}));
  EXPECT_EQ(inputs.model, "NIKON D70");
  const auto version = ExifToolAnswerCache::version(photo.string());
  ASSERT_TRUE(version);
  EXPECT_FALSE(answers->find(photo.string(), *version, {&along}));
  EXPECT_EQ(answers->count(), kept);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// Runs of the real placement: a template that would write at or above the
// roots fails each file and writes nothing there.
TEST(TemplatePlacementRuns, PathsThatLeaveTheRootFailEachFileAndWriteNothing) {
  testing::TemporaryDirectory folder;
  fs::create_directories(folder.path() / "card/DCIM");
  std::ofstream(folder.path() / "card/DCIM/A.JPG") << "a photo";
  std::ofstream(folder.path() / "card/DCIM/README") << "text";
  RootURL cardRoot = RootURL::fromFileSystemPath((folder.path() / "card").string());
  SourceFile photo{SourceRoot::folder(cardRoot), *RelativeURL::fromPath("DCIM/A.JPG"), 7, std::nullopt};
  SourceFile readme{SourceRoot::folder(cardRoot), *RelativeURL::fromPath("DCIM/README"), 4, std::nullopt};
  SourceSurvey survey(SourceRoot::folder(cardRoot), {photo, readme}, {}, {}, {});
  RootURL destination = RootURL::fromFileSystemPath((folder.path() / "out/Photos").string());
  auto provider = std::make_shared<FolderContentProvider>();

  struct Case {
    std::string text;
    std::optional<std::string> tags;
    std::vector<std::string> messages;  // per file, "" for copied
  };
  const Case cases[] = {
      {"../{original}", std::nullopt,
       {"The path template gives an unusable path: '../A.JPG'",
        "The path template gives an unusable path: '../README'"}},
      {"{ext}", std::nullopt, {"", "The path template gives an unusable path: ''"}},
      // One space of tags renders "Untitled", a file directly below the root.
      {"{tags}/", " ", {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fs::remove_all(folder.path() / "out");
    TransferRunner runner(FileCopier{}, 8 << 20,
                          TemplatePlacement({c.text}, {c.tags}, std::make_shared<RecordingReader>(), provider),
                          provider);
    auto delivery = runner.run(survey, {destination}, TransferRunID::random(), [](const TransferEvent&) {});
    ASSERT_EQ(delivery.deliveries.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const auto* error = delivery.deliveries[i].verdict.error();
      std::string message;
      if (error) message = std::get<FileCopyError::TemplateRefused>(error->value()).message;
      EXPECT_EQ(message, c.messages[i]) << i;
    }
    // Nothing beside the root.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "out"), fs::directory_iterator()), 1);
  }
  EXPECT_TRUE(fs::is_regular_file(folder.path() / "out/Photos/Untitled"));
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// Counts the reads that reach ExifTool.
class CountingBackend final : public MetadataBackend {
 public:
  explicit CountingBackend(std::shared_ptr<const MetadataBackend> backend) : backend_(std::move(backend)) {}
  std::string name() const override { return backend_->name(); }
  bool supports(AnyMetadataField field, const UTType& type) const override { return backend_->supports(field, type); }
  MetadataValues read(const std::vector<AnyMetadataField>& fields, const URL& url) const override {
    ++reads;
    return backend_->read(fields, url);
  }
  mutable std::atomic<int> reads{0};

 private:
  std::shared_ptr<const MetadataBackend> backend_;
};

void runExifTool(const std::string& arguments) {
  const std::string command = "/usr/bin/exiftool -q -q -m -overwrite_original " + arguments + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Records the threads it reads on; serves every field and finds none.
class ThreadRecordingBackend final : public MetadataBackend {
 public:
  std::string name() const override { return "Recording"; }
  bool supports(AnyMetadataField, const UTType&) const override { return true; }
  MetadataValues read(const std::vector<AnyMetadataField>&, const URL&) const override {
    std::lock_guard lock(mutex_);
    threads_.push_back(std::this_thread::get_id());
    return {};
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::thread::id> threads_;
};

// A run's placers and workers are threads of their own: the placement reads
// on them, not on the task pool, whose threads a system short of threads
// may not give while they all wait on work of their own (the placers then
// waited for ever, and the run with them).
TEST(TemplatePlacementMetadataReader, ReadsOnTheThreadThatAsks) {
  testing::TemporaryDirectory folder;
  const fs::path photo = folder.path() / "A.JPG";
  std::ofstream(photo) << "a photo";
  const auto inProcess = std::make_shared<ThreadRecordingBackend>();
  const auto exifTool = std::make_shared<ThreadRecordingBackend>();
  const TemplatePlacementMetadataReader reader{MetadataReader(exifTool), MetadataReader(inProcess)};
  std::thread::id asking;
  std::thread placer([&] {
    asking = std::this_thread::get_id();
    reader.inputs(URL::fileURL(photo.string()));
  });
  placer.join();
  EXPECT_EQ(inProcess->threads(), std::vector<std::thread::id>{asking});
  EXPECT_EQ(exifTool->threads(), std::vector<std::thread::id>{asking});
}

// Waits in each read for the cancellation of the thread that reads, as a
// read of ExifTool does while it waits for its turn (bounded only so that a
// read that never sees it fails rather than hangs).
class CancellationAwaitingBackend final : public MetadataBackend {
 public:
  std::string name() const override { return "Awaiting"; }
  bool supports(AnyMetadataField, const UTType&) const override { return true; }
  MetadataValues read(const std::vector<AnyMetadataField>&, const URL&) const override {
    ++reached;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!isCancelled() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (isCancelled()) ++sawCancellation;
    throw CancellationError();
  }
  mutable std::atomic<int> reached{0};
  mutable std::atomic<int> sawCancellation{0};
};

// A cancelled run ends the metadata reads of its placements: they read
// with the run's cancellation, not on a task of their own that nobody
// cancels, which each placer then waited out.
TEST(TemplatePlacementRuns, ACancelledRunEndsTheMetadataReadsOfItsPlacements) {
  testing::TemporaryDirectory folder;
  fs::create_directories(folder.path() / "card");
  const RootURL cardRoot = RootURL::fromFileSystemPath((folder.path() / "card").string());
  std::vector<SourceFile> files;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "F" + std::to_string(100 + i) + ".CR2";
    std::ofstream(folder.path() / "card" / name) << "raw";
    files.push_back({SourceRoot::folder(cardRoot), *RelativeURL::fromPath(name), 3, std::nullopt});
  }
  const SourceSurvey survey(SourceRoot::folder(cardRoot), files, {}, {}, {});
  const auto provider = std::make_shared<FolderContentProvider>();
  const auto backend = std::make_shared<CancellationAwaitingBackend>();
  const TransferRunner runner(
      FileCopier{}, 8 << 20,
      TemplatePlacement({"{exif:year}/{original}"}, {},
                        std::make_shared<TemplatePlacementMetadataReader>(MetadataReader(backend)), provider),
      provider);
  // Cancelled once a read waits (on a placer, or on the run's own thread
  // where the system gives the run no threads).
  std::stop_source stop;
  std::atomic<bool> ended{false};
  std::thread canceller([&] {
    while (backend->reached == 0 && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop.request_stop();
  });
  TransferDelivery delivery;
  withStopToken(stop.get_token(), [&] {
    delivery = runner.run(survey, {RootURL::fromFileSystemPath((folder.path() / "out").string())},
                          TransferRunID::random(), [](const TransferEvent&) {});
  });
  ended = true;
  canceller.join();
  EXPECT_EQ(delivery.status, TransferRunStatus::cancelled);
  EXPECT_TRUE(delivery.deliveries.empty());
  EXPECT_GE(backend->reached, 1);
  EXPECT_EQ(backend->sawCancellation, backend->reached);
}

// Whichever reader answers, a file's placement inputs are those ExifTool
// gives, so a card's folders do not depend on which one read a photo: for
// the real photos of every kind at hand and for JPEGs whose tags only
// ExifTool finds, or finds elsewhere. The camera JPEGs of a card are read
// without ExifTool; a JPEG of two EXIF blocks is placed by its first.
TEST(TemplatePlacementMetadataReader, TheDefaultReaderGivesWhatExifToolGivesForEveryFile) {
  if (!fs::exists("/usr/bin/exiftool")) GTEST_SKIP() << "/usr/bin/exiftool is not installed";
  testing::TemporaryDirectory folder;
  const auto scene = [](int x, int y, std::uint8_t rgb[3]) {
    rgb[0] = static_cast<std::uint8_t>(x * 4);
    rgb[1] = static_cast<std::uint8_t>(y * 4);
    rgb[2] = 90;
  };
  const testing::JPEGFixture camera{.width = 48, .height = 32, .dateTimeOriginal = "2021:07:08 09:10:11",
                                    .scene = scene};
  struct Generated {
    std::string name;
    std::string exifTool;  // what ExifTool then writes into the camera's JPEG
    bool inProcess;        // read without ExifTool
  };
  const std::vector<Generated> generated = {
      {"camera.jpg", "", true},
      {"offset.jpg", "-EXIF:OffsetTimeOriginal=+02:00", true},
      {"padded.jpg", "'-EXIF:Make=  Pelora Optics  ' '-EXIF:Model=Model 7   '", true},
      {"xmp-make.jpg", "-EXIF:Make= -XMP-tiff:Make=Elsewhere", false},
      {"no-model.jpg", "-EXIF:Model=", false},
      {"no-date.jpg", "-EXIF:DateTimeOriginal=", false},
      {"xmp-date.jpg", "-EXIF:DateTimeOriginal= '-XMP-exif:DateTimeOriginal=2019:01:01 00:00:00'", false},
      {"zero-date.jpg", "'-EXIF:DateTimeOriginal#=0000:00:00 00:00:00'", true},
      {"unknown-date.jpg", "'-EXIF:DateTimeOriginal#=unknown'", false},
      {"ifd0-date.jpg", "-EXIF:DateTimeOriginal= '-IFD0:DateTimeOriginal=2018:02:03 04:05:06'", false},
      // Text beyond ASCII: ExifTool's JSON carries no Latin-1 byte, so
      // such a make or model is ExifTool's to read.
      {"latin1-make.jpg", "'-EXIF:Make=Caf\xE9'", false},
      {"utf8-model.jpg", "'-EXIF:Model=Caf\xC3\xA9 \xCE\xA9'", false},
      {"tab-model.jpg", "'-EXIF:Model=A\tB'", true},
      {"space-make.jpg", "'-EXIF:Make= '", false},
      // Written by ExifTool into another directory than the camera's.
      {"ifd0-date-only.jpg", "'-IFD0:DateTimeOriginal=2018:02:03 04:05:06'", false},
      {"exif-make.jpg", "-ExifIFD:Make=Elsewhere", false},
      {"exif-model.jpg", "-ExifIFD:Model=Elsewhere", false},
      {"thumbnail-make.jpg", "-IFD1:Make=Thumb -IFD1:Model=ThumbM", true},
      {"xmp-make-too.jpg", "-XMP-tiff:Make=Elsewhere -XMP-tiff:Model=Elsewhere", true},
      // Dates and offsets of other shapes, as stored.
      {"offset-digits.jpg", "'-EXIF:OffsetTimeOriginal#=+0200'", true},
      {"offset-z.jpg", "'-EXIF:OffsetTimeOriginal#=Z'", true},
      {"subsecond-date.jpg", "'-EXIF:DateTimeOriginal#=2021:07:08 09:10:11.123'", false},
      {"dashed-date.jpg", "'-EXIF:DateTimeOriginal#=2021-07-08 09:10:11'", false},
      {"t-date.jpg", "'-EXIF:DateTimeOriginal#=2021:07:08T09:10:11'", false},
      {"space-date.jpg", "'-EXIF:DateTimeOriginal#=2021:07:08 09:10:11 '", true},
      {"day-only-date.jpg", "'-EXIF:DateTimeOriginal#=2021:07:08'", false},
      // Other layouts: big-endian EXIF, segments before it.
      {"big-endian.jpg", "-ExifByteOrder=Big-endian '-EXIF:Make=Big End'", true},
      {"jfif-first.jpg", "-JFIF:XResolution=300 -Comment=hello", true},
  };
  std::vector<fs::path> files;
  for (const Generated& file : generated) {
    const fs::path path = folder.path() / file.name;
    testing::writeJPEG(path, camera);
    if (!file.exifTool.empty()) runExifTool(file.exifTool + " " + quoted(path));
    files.push_back(path);
  }
  const fs::path twoBlocks = folder.path() / "two-blocks.jpg";
  testing::writeJPEGOfTwoEXIFBlocks(twoBlocks, camera, {.width = 48, .height = 32, .dateTimeOriginal = "2023:01:02 03:04:05"});
  const fs::path cut = folder.path() / "cut.jpg";
  testing::writeJPEG(cut, camera);
  fs::resize_file(cut, fs::file_size(cut) / 3);
  // A stereo pair's MPO, whose second frame has a later date of its own.
  const fs::path stereo = folder.path() / "stereo.jpg";
  testing::writeMPO(stereo, {camera, {.width = 48, .height = 32, .dateTimeOriginal = "2023:01:02 03:04:05", .scene = scene}});
  // Files no reader takes for an image: ExifTool's answer or error stands.
  const fs::path text = folder.path() / "text.jpg", empty = folder.path() / "empty.jpg";
  std::ofstream(text) << "not a photo\n";
  std::ofstream{empty};
  // A make whose text goes on after a NUL: both readers end it there.
  const fs::path nul = folder.path() / "nul-make.jpg";
  testing::writeJPEG(nul, camera);
  runExifTool("'-EXIF:Make=Canon Inc' " + quoted(nul));
  {
    std::ifstream in(nul, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    const auto at = bytes.find(std::string("Canon Inc\0", 10));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 5] = '\0';
    std::ofstream(nul, std::ios::binary | std::ios::trunc) << bytes;
  }
  files.insert(files.end(), {twoBlocks, cut, stereo, text, empty, nul});
  if (const auto fixtures = testing::sharedFixturesDirectory()) {
    for (const auto& entry : fs::recursive_directory_iterator(*fixtures)) {
      std::string extension = entry.path().extension().string();
      std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
      if (entry.is_regular_file() &&
          std::set<std::string>{".jpg", ".dng", ".nef", ".cr2", ".cr3", ".raf", ".rw2"}.contains(extension))
        files.push_back(entry.path());
    }
  } else {
    std::cout << "The shared fixtures are absent: only generated JPEGs are compared.\n";
  }

  const auto exifTool = std::make_shared<ExifToolMetadataBackend>(ExifToolStayOpen::make(ExifToolScript()));
  const TemplatePlacementMetadataReader alone{MetadataReader(exifTool)};
  const auto counting = std::make_shared<CountingBackend>(exifTool);
  const TemplatePlacementMetadataReader both{MetadataReader(counting),
                                             MetadataReader(TemplatePlacementMetadataReader::inProcessBackend())};
  const auto describe = [](const TemplatePlacementInputs& in) {
    std::ostringstream text;
    text << (in.captureDate ? in.captureDate->description() : "-") << " | "
         << (in.captureOffset ? in.captureOffset->description() : "-") << " | " << in.make.value_or("-") << " | "
         << in.model.value_or("-");
    return text.str();
  };
  for (std::size_t index = 0; index < files.size(); ++index) {
    const URL url = URL::fileURL(files[index].string());
    const int before = counting->reads;
    std::optional<TemplatePlacementInputs> expected, read;
    std::string expectedFailure, failure;
    try {
      expected = alone.inputs(url);
    } catch (const std::exception& error) {
      expectedFailure = error.what();
    }
    try {
      read = both.inputs(url);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    ASSERT_EQ(failure, expectedFailure) << files[index];
    if (!expected) continue;
    if (files[index] == twoBlocks) {
      // Placed by the first block, as the import dates the photo.
      EXPECT_EQ(read->captureDate, (DateTimeOriginalValue{2021, 7, 8, 9, 10, 11}));
      EXPECT_EQ(counting->reads, before);
      continue;
    }
    EXPECT_EQ(describe(*read), describe(*expected)) << files[index];
    if (index < generated.size()) {
      EXPECT_EQ(counting->reads - before, generated[index].inProcess ? 0 : 1) << files[index];
    }
  }
}

}  // namespace
}  // namespace pelora
