// The file copier on temporary folders: one read of the source for every
// destination, the copied-file and existing-file policies, and what each
// failure leaves behind (never a staged or unchecked copy).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "ContentFakes.h"
#include "ScratchVolumes/ScratchVolume.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/FileCopier.h"
#include "TransferCore/FileCopyError.h"
#include "TransferWatching/StagingNames.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using testing::MemoryContent;
using testing::patternBytes;
using Outcome = DestinationCopyResult::Outcome;

void writeSourceFile(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The regular files under `folder`, relative to it, in order.
std::vector<std::string> filesUnder(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

SourceFileReaderError caught(const std::function<void()>& body) {
  try {
    body();
  } catch (const SourceFileReaderError& error) {
    return error;
  }
  throw std::logic_error("nothing was thrown");
}

ContentHash hashOf(const std::vector<std::uint8_t>& bytes) { return ContentHash::of(bytes, makeSHA256Hasher()); }

class FileCopierTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kChunk = 4096;

  fs::path path(const std::string& name) const { return temporary_.path() / name; }
  URL url(const std::string& name) const { return URL::fileURL(path(name).string()); }
  std::vector<URL> three(const std::string& name = "2026/IMG_0001.JPG") const {
    return {url("A/" + name), url("B/" + name), url("C/" + name)};
  }
  static FileCopier copier(CopiedFilePolicy copied, ExistingFilePolicy existing = ExistingFilePolicy::verifyBySize) {
    return {copied, existing, kChunk, makeSHA256Hasher()};
  }
  // A source of two full chunks and a short one.
  static std::shared_ptr<MemoryContent> source(std::size_t size = 2 * kChunk + 1808) {
    return std::make_shared<MemoryContent>(patternBytes(size));
  }
  std::vector<std::string> files() const { return filesUnder(temporary_.path()); }

  std::vector<CopyProgress> progress;
  CopyProgressHandler recording() {
    return [this](const CopyProgress& p) { progress.push_back(p); };
  }
  std::vector<CopyProgress> progressOf(CopyProgress::Kind kind) const {
    std::vector<CopyProgress> found;
    for (const auto& p : progress)
      if (p.kind == kind) found.push_back(p);
    return found;
  }

 private:
  testing::TemporaryDirectory temporary_;
};

TEST_F(FileCopierTest, OneReadOfTheSourceFeedsThreeDestinationsThatAreEachReadBack) {
  auto content = source();
  auto result = copier(CopiedFilePolicy::verifyDestination).copy(content, three(), std::nullopt, recording());

  EXPECT_EQ(content->log()->opens, 1);
  EXPECT_EQ(content->log()->bytesRead, static_cast<std::int64_t>(content->bytes().size()));
  EXPECT_EQ(content->log()->closes, 1);
  std::vector<CopyProgress> expected;
  for (std::int64_t n : {kChunk, kChunk, std::int64_t{1808}}) {
    expected.push_back(CopyProgress::sourceRead(n));
    expected.push_back(CopyProgress::destinationWritten(3 * n));
  }
  for (int writer = 0; writer < 3; ++writer)
    for (std::int64_t n : {kChunk, kChunk, std::int64_t{1808}}) expected.push_back(CopyProgress::destinationRead(n));
  EXPECT_EQ(progress, expected);

  EXPECT_EQ(result.hash, hashOf(content->bytes()));
  ASSERT_EQ(result.destinations.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(result.destinations[i].url, three()[i]);
    EXPECT_EQ(result.destinations[i].outcome, Outcome::created());
    ASSERT_TRUE(result.destinations[i].arrived);
    EXPECT_EQ(result.destinations[i].arrived->offsetFromLocal, 0);
    EXPECT_EQ(readBytes(result.destinations[i].url.fileSystemPath()), content->bytes());
    struct stat status {};
    ASSERT_EQ(::stat(result.destinations[i].url.fileSystemPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, 1700000000);  // the source's date
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"A/2026/IMG_0001.JPG", "B/2026/IMG_0001.JPG", "C/2026/IMG_0001.JPG"}));
  EXPECT_EQ(result.createdURLs(), three());
  EXPECT_TRUE(result.problems().empty());
}

TEST_F(FileCopierTest, SkippingVerificationReadsNothingBackAndARepeatedDestinationGetsNoResult) {
  auto content = source();
  std::vector<URL> destinations{url("A/x.jpg"), URL::fromString(url("A").absoluteString() + "/./x.jpg").value(),
                                url("B/x.jpg"), url("A/x.jpg")};
  auto result = copier(CopiedFilePolicy::skipVerification).copy(content, destinations, std::nullopt, recording());
  ASSERT_EQ(result.destinations.size(), 2u);
  EXPECT_EQ(result.destinations[0].url, url("A/x.jpg"));
  EXPECT_EQ(result.destinations[1].url, url("B/x.jpg"));
  EXPECT_TRUE(progressOf(CopyProgress::Kind::destinationRead).empty());
  EXPECT_EQ(progressOf(CopyProgress::Kind::destinationWritten).front(), CopyProgress::destinationWritten(2 * kChunk));
}

TEST_F(FileCopierTest, VerifyingTheSourceReadsItTwiceAndASourceChangedBetweenPassesPromotesNothing) {
  auto content = source();
  auto result = copier(CopiedFilePolicy::verifySourceAndDestination).copy(content, three(), std::nullopt, recording());
  EXPECT_EQ(content->log()->opens, 2);
  EXPECT_EQ(content->log()->bytesRead, 2 * static_cast<std::int64_t>(content->bytes().size()));
  EXPECT_EQ(progressOf(CopyProgress::Kind::sourceRead).size(), 6u);
  EXPECT_EQ(progressOf(CopyProgress::Kind::destinationRead).size(), 9u);
  // The second pass over the source comes before the copies are read back.
  EXPECT_EQ(progress[6], CopyProgress::sourceRead(kChunk));
  EXPECT_EQ(result.destinations.size(), 3u);

  auto changing = source();
  changing->beforeOpen = [raw = changing.get()](int opening) {
    if (opening == 2) raw->bytes()[100] ^= 0xff;
  };
  EXPECT_EQ(caught([&] {
              copier(CopiedFilePolicy::verifySourceAndDestination)
                  .copy(changing, three("other.JPG"), std::nullopt, nullptr);
            }),
            SourceFileReaderError::unstable());
  EXPECT_EQ(files().size(), 3u);  // only the first copy's files

  // Checking the copies alone does not notice the source's change.
  auto changed = source();
  changed->beforeOpen = [raw = changed.get()](int opening) {
    if (opening == 2) raw->bytes()[100] ^= 0xff;
  };
  auto unchecked = copier(CopiedFilePolicy::verifyDestination).copy(changed, three("third.JPG"), std::nullopt, nullptr);
  EXPECT_EQ(unchecked.createdURLs().size(), 3u);
}

TEST_F(FileCopierTest, ExistingFilesAreComparedBySizeWithoutBeingOpenedOrByContent) {
  auto bytes = patternBytes(3000);
  std::string same(bytes.begin(), bytes.end());
  std::string sameSizeOtherBytes(3000, 'x');

  struct Case {
    ExistingFilePolicy policy;
    std::string existing;  // "" for a folder at the path
    Outcome outcome;
  };
  const Case cases[] = {
      {ExistingFilePolicy::verifyBySize, sameSizeOtherBytes, Outcome::alreadyPresent()},
      {ExistingFilePolicy::verifyBySize, "shorter", Outcome::differentFile()},
      {ExistingFilePolicy::verifyByContent, same, Outcome::alreadyPresent()},
      {ExistingFilePolicy::verifyByContent, sameSizeOtherBytes, Outcome::differentFile()},
      {ExistingFilePolicy::verifyByContent, "", Outcome::existingUnconfirmed()},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(number);
    progress.clear();
    std::string name = "existing" + std::to_string(number++) + ".JPG";
    if (c.existing.empty())
      fs::create_directories(path("A/" + name));
    else
      writeSourceFile(path("A/" + name), c.existing);
    auto content = std::make_shared<MemoryContent>(bytes);
    auto result = copier(CopiedFilePolicy::verifyDestination, c.policy)
                      .copy(content, {url("A/" + name)}, std::nullopt, recording());
    ASSERT_EQ(result.destinations.size(), 1u);
    EXPECT_EQ(result.destinations[0].outcome, c.outcome);
    EXPECT_FALSE(result.destinations[0].arrived);
    if (c.policy == ExistingFilePolicy::verifyBySize) {
      EXPECT_FALSE(result.hash);
      EXPECT_EQ(content->log()->bytesRead, 0);
      EXPECT_TRUE(progress.empty());
    } else {
      // With no copy to make the source is still read, once, for its hash.
      EXPECT_EQ(result.hash, hashOf(bytes));
      EXPECT_EQ(content->log()->bytesRead, 3000);
      EXPECT_EQ(progressOf(CopyProgress::Kind::sourceRead).size(), 1u);
    }
    if (!c.existing.empty()) {
      std::vector<std::uint8_t> kept(c.existing.begin(), c.existing.end());
      EXPECT_EQ(readBytes(path("A/" + name)), kept);
    }
  }
}

TEST_F(FileCopierTest, WithoutDestinationsTheSourceIsReadForItsHashOnlyWhenComparingByContent) {
  auto bySize = source();
  EXPECT_FALSE(copier(CopiedFilePolicy::verifyDestination).copy(bySize, {}, std::nullopt, nullptr).hash);
  EXPECT_EQ(bySize->log()->bytesRead, 0);
  auto byContent = source();
  auto result = copier(CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyByContent)
                    .copy(byContent, {}, std::nullopt, nullptr);
  EXPECT_EQ(result.hash, hashOf(byContent->bytes()));
  EXPECT_TRUE(result.destinations.empty());
}

TEST_F(FileCopierTest, AnEmptySourceMakesEmptyCopiesWithoutProgress) {
  auto content = std::make_shared<MemoryContent>(std::vector<std::uint8_t>{});
  auto result = copier(CopiedFilePolicy::verifyDestination).copy(content, three(), std::nullopt, recording());
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(result.hash, hashOf({}));
  EXPECT_EQ(result.createdURLs().size(), 3u);
  EXPECT_EQ(fs::file_size(path("B/2026/IMG_0001.JPG")), 0u);
}

TEST_F(FileCopierTest, ASourceFailingOrEndingEarlyLeavesNoFileAnywhere) {
  auto failing = source(5 * kChunk);
  failing->failingRead = 3;
  EXPECT_EQ(caught([&] { copier(CopiedFilePolicy::verifyDestination).copy(failing, three(), std::nullopt, nullptr); }),
            SourceFileReaderError::unreadable("The card went away."));
  EXPECT_EQ(failing->log()->closes, 1);
  EXPECT_TRUE(files().empty()) << files().front();

  auto shortened = source(5 * kChunk);
  shortened->announced = 6 * kChunk;
  EXPECT_EQ(
      caught([&] { copier(CopiedFilePolicy::skipVerification).copy(shortened, three(), std::nullopt, nullptr); }),
      SourceFileReaderError::truncated(6 * kChunk, 5 * kChunk));
  EXPECT_TRUE(files().empty());
}

TEST_F(FileCopierTest, ASourceThatCannotBeOpenedTouchesNoDestination) {
  FileCopier plain = copier(CopiedFilePolicy::verifyDestination);
  try {
    plain.copy(url("gone.JPG"), three(), std::nullopt, nullptr);
    FAIL() << "nothing was thrown";
  } catch (const FileCopyError& error) {
    EXPECT_EQ(error, FileCopyError::sourceUnreadable(url("gone.JPG"), "No such file or directory"));
  }
  EXPECT_FALSE(fs::exists(path("A")));
}

TEST_F(FileCopierTest, CancellationBetweenChunksOrWhileCheckingTheSecondCopyLeavesNothing) {
  struct Case {
    CopyProgress::Kind kind;
    std::size_t at;  // cancelled in the callback of this report of `kind`
  };
  for (Case c : {Case{CopyProgress::Kind::sourceRead, 1}, Case{CopyProgress::Kind::destinationRead, 4}}) {
    std::stop_source stop;
    std::size_t seen = 0;
    auto cancelling = [&](const CopyProgress& p) {
      if (p.kind == c.kind && ++seen == c.at) stop.request_stop();
    };
    auto content = source();
    withStopToken(stop.get_token(), [&] {
      EXPECT_EQ(caught([&] {
                  copier(CopiedFilePolicy::verifyDestination).copy(content, three(), std::nullopt, cancelling);
                }),
                SourceFileReaderError::cancelled());
    });
    EXPECT_TRUE(files().empty());
  }
}

TEST_F(FileCopierTest, AFileAppearingAtTheDestinationDuringTheCopyIsLeftAloneAsADifferentFile) {
  auto content = source();
  bool placed = false;
  auto intruding = [&](const CopyProgress&) {
    if (!std::exchange(placed, true)) writeSourceFile(path("B/2026/IMG_0001.JPG"), "someone else's");
  };
  auto result = copier(CopiedFilePolicy::verifyDestination).copy(content, three(), std::nullopt, intruding);
  EXPECT_EQ(result.destinations[0].outcome, Outcome::created());
  EXPECT_EQ(result.destinations[1].outcome, Outcome::differentFile());
  EXPECT_FALSE(result.destinations[1].arrived);
  EXPECT_EQ(result.destinations[2].outcome, Outcome::created());
  EXPECT_EQ(readBytes(path("B/2026/IMG_0001.JPG")), testing::bytesOf("someone else's"));
  EXPECT_EQ(files().size(), 3u);
  EXPECT_EQ(result.problems().size(), 1u);
}

TEST_F(FileCopierTest, WhenNoStagedFileCanBeMadeTheSourceIsStillReadToItsEnd) {
  writeSourceFile(path("blocker"), "a file where a folder should be");
  auto content = source();
  auto result = copier(CopiedFilePolicy::verifyDestination)
                    .copy(content, {url("blocker/a.JPG"), url("blocker/b.JPG")}, std::nullopt, recording());
  EXPECT_EQ(result.hash, hashOf(content->bytes()));
  for (const auto& destination : result.destinations) {
    const auto* error = destination.outcome.error();
    ASSERT_TRUE(error);
    EXPECT_TRUE(std::holds_alternative<DestinationFileWriterError::WriteFailed>(error->value()));
  }
  EXPECT_EQ(progress, (std::vector<CopyProgress>{CopyProgress::sourceRead(kChunk), CopyProgress::sourceRead(kChunk),
                                                 CopyProgress::sourceRead(1808)}));
}

TEST_F(FileCopierTest, CopiesAreDatedOnTheClockOfTheOpenedRootThatHoldsThem) {
  TransferOpened opened{TransferRunID{UUID::random()},
                        {{RootURL::fromFileSystemPath(path("A").string()),
                          ArrivalTime{Date::fromSecondsSince1970(1e9), 3600}},
                         {RootURL::fromFileSystemPath(path("B").string()), std::nullopt}}};
  auto result = copier(CopiedFilePolicy::skipVerification).copy(source(), three(), opened, nullptr);
  ASSERT_TRUE(result.destinations[0].arrived && result.destinations[1].arrived && result.destinations[2].arrived);
  EXPECT_EQ(result.destinations[0].arrived->offsetFromLocal, 3600);
  EXPECT_EQ(result.destinations[1].arrived->offsetFromLocal, 0);
  EXPECT_EQ(result.destinations[2].arrived->offsetFromLocal, 0);  // under no opened root
}

TEST_F(FileCopierTest, AFullDestinationFailsAloneWhileTheOthersAreCreatedAndVerified) {
  if (auto reason = testing::ScratchVolume::unavailable()) GTEST_SKIP() << "No scratch volume: " << *reason;
  testing::ScratchVolume full(64 * 1024);
  constexpr std::int64_t chunk = 16 * 1024;
  auto content = std::make_shared<MemoryContent>(patternBytes(16 * chunk));
  URL onFull = URL::fileURL((full.path() / "2026/IMG_0001.JPG").string());
  FileCopier small{CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyBySize, chunk, makeSHA256Hasher()};
  auto result = small.copy(content, {url("A/2026/IMG_0001.JPG"), onFull, url("C/2026/IMG_0001.JPG")}, std::nullopt,
                           recording());

  EXPECT_EQ(result.destinations[0].outcome, Outcome::created());
  EXPECT_EQ(result.destinations[1].outcome,
            Outcome::failed(DestinationFileWriterError::writeFailed("No space left on device")));
  EXPECT_EQ(result.destinations[2].outcome, Outcome::created());
  EXPECT_EQ(readBytes(path("C/2026/IMG_0001.JPG")), content->bytes());
  EXPECT_TRUE(filesUnder(full.path()).empty());

  // Written three times over until the full volume fails, twice after.
  auto written = progressOf(CopyProgress::Kind::destinationWritten);
  ASSERT_EQ(written.size(), 16u);
  auto firstDouble = std::find(written.begin(), written.end(), CopyProgress::destinationWritten(2 * chunk));
  EXPECT_NE(firstDouble, written.begin());
  EXPECT_TRUE(std::all_of(written.begin(), firstDouble,
                          [](const CopyProgress& p) { return p == CopyProgress::destinationWritten(3 * chunk); }));
  EXPECT_TRUE(std::all_of(firstDouble, written.end(),
                          [](const CopyProgress& p) { return p == CopyProgress::destinationWritten(2 * chunk); }));
  EXPECT_EQ(progressOf(CopyProgress::Kind::destinationRead).size(), 32u);  // the two healthy copies
}

}  // namespace
}  // namespace pelora
