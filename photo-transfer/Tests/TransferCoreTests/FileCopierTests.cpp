// The file copier on temporary folders: one read of the source for every
// destination, the copied-file and existing-file policies, and what each
// failure leaves behind (never a staged or unchecked copy).
#include <fcntl.h>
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

// A missing file reads as no bytes, the same as an empty one.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The regular files under `folder`, relative to it, in order.
std::vector<std::string> filesUnder(const fs::path& folder) {
  std::vector<std::string> names;
  // Iterating over a missing folder would throw, and several tests expect that nothing was created
  // there at all.
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Hands back the reader error that the body throws, so that its value can be compared. Errors of
// other types pass through and fail the test.
SourceFileReaderError caught(const std::function<void()>& body) {
  try {
    body();
  } catch (const SourceFileReaderError& error) {
    return error;
  }
  // Without this, a body that wrongly succeeds would have no error to return; the exception makes
  // the test fail.
  throw std::logic_error("nothing was thrown");
}

ContentHash hashOf(const std::vector<std::uint8_t>& bytes) { return ContentHash::of(bytes, makeSHA256Hasher()); }

// Gives each test a temporary folder that holds all its destinations, with A, B and C standing in
// for separate drives.
class FileCopierTest : public ::testing::Test {
 protected:
  // Small enough that the default source takes several reads, so that progress can be checked
  // chunk by chunk.
  static constexpr std::int64_t kChunk = 4096;

  fs::path path(const std::string& name) const { return temporary_.path() / name; }
  URL url(const std::string& name) const { return URL::fileURL(path(name).string()); }
  std::vector<URL> three(const std::string& name = "2026/IMG_0001.JPG") const {
    return {url("A/" + name), url("B/" + name), url("C/" + name)};
  }
  // Existing files are compared by size unless a test asks for more.
  static FileCopier copier(CopiedFilePolicy copied, ExistingFilePolicy existing = ExistingFilePolicy::verifyBySize) {
    return {copied, existing, kChunk, makeSHA256Hasher()};
  }
  // A source of two full chunks and a short one.
  static std::shared_ptr<MemoryContent> source(std::size_t size = 2 * kChunk + 1808) {
    // The default size is 2 x 4096 + 1808 = 10,000 bytes.
    return std::make_shared<MemoryContent>(patternBytes(size));
  }
  std::vector<std::string> files() const { return filesUnder(temporary_.path()); }

  // Reports add up over all copies of a test that use recording(), so a test that checks them for
  // each copy has to clear the list.
  std::vector<CopyProgress> progress;
  CopyProgressHandler recording() {
    // The handler writes into this fixture's list and must not outlive it.
    return [this](const CopyProgress& p) { progress.push_back(p); };
  }
  // Picks out one kind of report and keeps the order in which they came.
  std::vector<CopyProgress> progressOf(CopyProgress::Kind kind) const {
    std::vector<CopyProgress> found;
    for (const auto& p : progress)
      if (p.kind == kind) found.push_back(p);
    return found;
  }

 private:
  testing::TemporaryDirectory temporary_;
};

// Covers the whole normal path: one pass over the source, all copies staged side by side, each
// read back, then each promoted with the source's date.
TEST_F(FileCopierTest, OneReadOfTheSourceFeedsThreeDestinationsThatAreEachReadBack) {
  auto content = source();
  auto result = copier(CopiedFilePolicy::verifyDestination).copy(content, three(), std::nullopt, recording());

  EXPECT_EQ(content->log()->opens, 1);
  EXPECT_EQ(content->log()->bytesRead, static_cast<std::int64_t>(content->bytes().size()));
  EXPECT_EQ(content->log()->closes, 1);
  std::vector<CopyProgress> expected;
  // Each chunk gives one report for the read and one for the writes, the latter summed over the
  // destinations: 3 x 4096 = 12,288 for a full chunk and 3 x 1808 = 5,424 for the last.
  for (std::int64_t n : {kChunk, kChunk, std::int64_t{1808}}) {
    expected.push_back(CopyProgress::sourceRead(n));
    expected.push_back(CopyProgress::destinationWritten(3 * n));
  }
  // The copies are read back one after the other, each to its end, and only after all writing is
  // done.
  for (int writer = 0; writer < 3; ++writer)
    for (std::int64_t n : {kChunk, kChunk, std::int64_t{1808}}) expected.push_back(CopyProgress::destinationRead(n));
  EXPECT_EQ(progress, expected);

  EXPECT_EQ(result.hash, hashOf(content->bytes()));
  ASSERT_EQ(result.destinations.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(result.destinations[i].url, three()[i]);
    EXPECT_EQ(result.destinations[i].outcome, Outcome::created());
    ASSERT_TRUE(result.destinations[i].arrived);
    // No opened roots were passed, so the arrival time has no offset.
    EXPECT_EQ(result.destinations[i].arrived->offsetFromLocal, 0);
    EXPECT_EQ(readBytes(result.destinations[i].url.fileSystemPath()), content->bytes());
    struct stat status {};
    ASSERT_EQ(::stat(result.destinations[i].url.fileSystemPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, 1700000000);  // the source's date
  }
  // The list is complete, so it also shows that no staging file is left beside the copies.
  EXPECT_EQ(files(), (std::vector<std::string>{"A/2026/IMG_0001.JPG", "B/2026/IMG_0001.JPG", "C/2026/IMG_0001.JPG"}));
  EXPECT_EQ(result.createdURLs(), three());
  EXPECT_TRUE(result.problems().empty());
}

TEST_F(FileCopierTest, SkippingVerificationReadsNothingBackAndARepeatedDestinationGetsNoResult) {
  auto content = source();
  // The second URL reaches the same file through "/./" and the fourth repeats the first, so two of
  // the four remain. Two writers on one path would compete for the same final name.
  std::vector<URL> destinations{url("A/x.jpg"), URL::fromString(url("A").absoluteString() + "/./x.jpg").value(),
                                url("B/x.jpg"), url("A/x.jpg")};
  auto result = copier(CopiedFilePolicy::skipVerification).copy(content, destinations, std::nullopt, recording());
  ASSERT_EQ(result.destinations.size(), 2u);
  EXPECT_EQ(result.destinations[0].url, url("A/x.jpg"));
  EXPECT_EQ(result.destinations[1].url, url("B/x.jpg"));
  EXPECT_TRUE(progressOf(CopyProgress::Kind::destinationRead).empty());
  // Two writers of 4096 bytes each: the repeated destinations are dropped before writing, not
  // merely left out of the result.
  EXPECT_EQ(progressOf(CopyProgress::Kind::destinationWritten).front(), CopyProgress::destinationWritten(2 * kChunk));
}

TEST_F(FileCopierTest, VerifyingTheSourceReadsItTwiceAndASourceChangedBetweenPassesPromotesNothing) {
  auto content = source();
  auto result = copier(CopiedFilePolicy::verifySourceAndDestination).copy(content, three(), std::nullopt, recording());
  // The second pass opens the source anew and does not go on from the first.
  EXPECT_EQ(content->log()->opens, 2);
  EXPECT_EQ(content->log()->bytesRead, 2 * static_cast<std::int64_t>(content->bytes().size()));
  // Three chunks in each of two passes. The first pass also reports its writes, which makes six
  // entries, 0 to 5, so entry 6 below is the start of the second pass.
  EXPECT_EQ(progressOf(CopyProgress::Kind::sourceRead).size(), 6u);
  // Three copies of three chunks each.
  EXPECT_EQ(progressOf(CopyProgress::Kind::destinationRead).size(), 9u);
  // The second pass over the source comes before the copies are read back.
  EXPECT_EQ(progress[6], CopyProgress::sourceRead(kChunk));
  EXPECT_EQ(result.destinations.size(), 3u);

  auto changing = source();
  // The hook holds a plain pointer, since a shared one stored inside the object it points to would
  // keep that object alive for good.
  changing->beforeOpen = [raw = changing.get()](int opening) {
    // Flips one byte just before the second pass. The length stays the same, so only the two
    // hashes can tell the passes apart.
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
    // The change waits for a second opening, which this policy does not make: it reads the source
    // once and compares the copies with the hash of that pass.
    if (opening == 2) raw->bytes()[100] ^= 0xff;
  };
  auto unchecked = copier(CopiedFilePolicy::verifyDestination).copy(changed, three("third.JPG"), std::nullopt, nullptr);
  EXPECT_EQ(unchecked.createdURLs().size(), 3u);
}

// Gives the file at `p` the modification time `seconds` after 1970.
void stamp(const fs::path& p, std::int64_t seconds) {
  // The first entry is the access time, which UTIME_OMIT leaves as it is; the second sets the
  // modification time.
  struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Runs each way in which a file, or a folder, can already stand at the destination, and checks
// what is reported, how often the source is read and that the existing file is left alone.
TEST_F(FileCopierTest, AFileAlreadyThereIsTheSourceOnlyWhenNothingSaysOtherwiseElseTheCopyGoesBesideIt) {
  auto bytes = patternBytes(3000);
  const std::string same(bytes.begin(), bytes.end());
  // As long as the source but with other bytes, so a comparison by size alone would take it for
  // the source.
  const std::string sameSizeOtherBytes(3000, 'x');
  constexpr std::int64_t sourceDate = 1700000000;  // MemoryContent's
  constexpr std::int64_t otherDate = 1600000000;
  const auto bySize = ExistingFilePolicy::verifyBySize;
  const auto byContent = ExistingFilePolicy::verifyByContent;

  struct Case {
    const char* what;
    ExistingFilePolicy policy;
    std::string existing;  // "" for a folder at the path
    std::int64_t date;
    // What the run answers when asked whether a match by size and date is doubtful.
    bool doubted;
    // The outcome at the path, and the copy beside it when there is one.
    Outcome outcome;
    bool copiedBeside;
    // Tells how the decision was reached: 0 when size and date were enough, 3000 for one pass,
    // either to compare or to copy, and 6000 for a pass to compare and another to copy.
    std::int64_t sourceBytesRead;
  };
  // Under verifyBySize a differing size settles the matter without a comparison, so "another size"
  // costs only the copy. A differing date settles nothing: the contents are compared, and the same
  // bytes still count as present. A folder at the path is reported as unconfirmed and gets no copy
  // beside it.
  const Case cases[] = {
      {"size and date match", bySize, sameSizeOtherBytes, sourceDate, false, Outcome::alreadyPresent(), false, 0},
      {"another date, other bytes", bySize, sameSizeOtherBytes, otherDate, false, Outcome::differentFile(), true, 6000},
      {"another date, the same bytes", bySize, same, otherDate, false, Outcome::alreadyPresent(), false, 3000},
      {"size and date match but doubted", bySize, sameSizeOtherBytes, sourceDate, true, Outcome::differentFile(), true,
       6000},
      {"another size", bySize, "shorter", sourceDate, false, Outcome::differentFile(), true, 3000},
      {"the same content", byContent, same, otherDate, false, Outcome::alreadyPresent(), false, 3000},
      {"other content", byContent, sameSizeOtherBytes, sourceDate, false, Outcome::differentFile(), true, 6000},
      {"a folder", byContent, "", sourceDate, false, Outcome::existingUnconfirmed(), false, 3000},
  };
  // A new name for each case keeps the files of earlier cases out of the way without deleting
  // them.
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list is shared by all cases, and one of them requires it to be empty.
    progress.clear();
    const std::string name = "existing" + std::to_string(number++);
    if (c.existing.empty()) {
      fs::create_directories(path("A/" + name + ".JPG"));
    } else {
      writeSourceFile(path("A/" + name + ".JPG"), c.existing);
      stamp(path("A/" + name + ".JPG"), c.date);
    }
    std::vector<URL> asked;
    // Only the question about doubtful matches is answered here. With takeName null, the first
    // free numbered name is used without asking.
    FileCopier::Naming naming{.doubtsMatch =
                                  [&](const URL& url) {
                                    asked.push_back(url);
                                    return c.doubted;
                                  },
                              .takeName = nullptr};
    auto content = std::make_shared<MemoryContent>(bytes);
    auto result = copier(CopiedFilePolicy::verifyDestination, c.policy)
                      .copy(content, {url("A/" + name + ".JPG")}, std::nullopt, recording(), naming);

    ASSERT_EQ(result.destinations.size(), c.copiedBeside ? 2u : 1u);
    // The file already there is always the first result and has no arrival time, since nothing
    // arrived at that path.
    EXPECT_EQ(result.destinations[0], (DestinationCopyResult{url("A/" + name + ".JPG"), c.outcome, std::nullopt}));
    if (c.copiedBeside) {
      EXPECT_EQ(result.destinations[1].url, url("A/" + name + " 2.JPG"));
      EXPECT_EQ(result.destinations[1].outcome, Outcome::created());
      EXPECT_TRUE(result.destinations[1].arrived);
      EXPECT_EQ(readBytes(path("A/" + name + " 2.JPG")), bytes);
    }
    EXPECT_EQ(content->log()->bytesRead, c.sourceBytesRead);
    if (c.sourceBytesRead == 0) {
      // A hash comes from reading the source, so there is none when size and date decided.
      EXPECT_FALSE(result.hash);
      EXPECT_TRUE(progress.empty());  // never opened
    } else {
      EXPECT_EQ(result.hash, hashOf(bytes));
    }
    // Only a match by size and date needs the run's word.
    const bool asks = c.policy == bySize && c.existing.size() == 3000 && c.date == sourceDate;
    // A differing size or date, or a comparison by content, is decided without asking. The text
    // "shorter" has 7 bytes and so never gets that far.
    EXPECT_EQ(!asked.empty(), asks);
    // The question is about the existing file, never about the numbered name beside it.
    EXPECT_TRUE(std::all_of(asked.begin(), asked.end(), [&](const URL& u) { return u == url("A/" + name + ".JPG"); }));
    if (!c.existing.empty()) {
      // Whatever the outcome, the bytes that were there before must still be there.
      std::vector<std::uint8_t> kept(c.existing.begin(), c.existing.end());
      EXPECT_EQ(readBytes(path("A/" + name + ".JPG")), kept);
    }
  }
  // Looks once over what all the cases left behind; the copies made to the side must not leave
  // staging names either.
  const auto left = files();
  EXPECT_TRUE(std::none_of(left.begin(), left.end(),
                           [](const std::string& name) { return isStagingFile(URL::fileURL("/" + name)); }));
}

// Looks for the next free number when some numbers are taken on disk and one is reserved by the
// run, then copies the same source again to show that it is recognised under its numbered name.
TEST_F(FileCopierTest, NumberedNamesTakenByOtherFilesOrRefusedByTheRunArePassedAndOneHoldingTheSourceIsFound) {
  auto bytes = patternBytes(3000);
  writeSourceFile(path("A/IMG.CR3"), "another photo of this name");
  writeSourceFile(path("A/IMG 2.CR3"), "and a third one");
  std::vector<URL> offered;
  FileCopier::Naming naming{.doubtsMatch = nullptr, .takeName = [&](const URL& url) {
                              offered.push_back(url);
                              // The parameter hides the fixture's url method, which is why that is
                              // called through this.
                              return url != this->url("A/IMG 3.CR3");  // an earlier file of the run has it
                            }};
  auto result = copier(CopiedFilePolicy::verifyDestination)
                    .copy(std::make_shared<MemoryContent>(bytes), {url("A/IMG.CR3")}, std::nullopt, nullptr, naming);
  ASSERT_EQ(result.destinations.size(), 2u);
  EXPECT_EQ(result.destinations[0].outcome, Outcome::differentFile());
  // Number 2 is passed because another file holds it and number 3 because the run refuses it,
  // though the disk has nothing there.
  EXPECT_EQ(result.destinations[1].url, url("A/IMG 4.CR3"));
  EXPECT_EQ(result.destinations[1].outcome, Outcome::created());
  // The run is asked about number 2 as well, although a file already stands there, and no name is
  // asked for after the one that is granted.
  EXPECT_EQ(offered, (std::vector<URL>{url("A/IMG 2.CR3"), url("A/IMG 3.CR3"), url("A/IMG 4.CR3")}));
  EXPECT_EQ(readBytes(path("A/IMG 2.CR3")), testing::bytesOf("and a third one"));

  // Copied again, once the file that had the third name took it: the source
  // is found where it went, without a word of the other files, and nothing
  // is added.
  writeSourceFile(path("A/IMG 3.CR3"), "the run's other file");
  // No naming hooks are passed this time: the copy has to be found from the files on disk alone.
  auto again = copier(CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyByContent)
                   .copy(std::make_shared<MemoryContent>(bytes), {url("A/IMG.CR3")}, std::nullopt, nullptr);
  // Only the match is reported. The first name and numbers 2 and 3, which hold other files, give
  // no results of their own, so repeating a copy raises no new complaint.
  EXPECT_EQ(again.destinations,
            (std::vector<DestinationCopyResult>{{url("A/IMG 4.CR3"), Outcome::alreadyPresent(), std::nullopt}}));
  EXPECT_EQ(files(), (std::vector<std::string>{"A/IMG 2.CR3", "A/IMG 3.CR3", "A/IMG 4.CR3", "A/IMG.CR3"}));
}

TEST(NumberedName, GoesBeforeTheExtensionOfTheLastComponent) {
  // The space before the number is percent-encoded, since the name is changed inside a URL.
  EXPECT_EQ(numberedName(*URL::fromString("file:///P/DCIM/IMG_0001.CR3"), 2),
            *URL::fromString("file:///P/DCIM/IMG_0001%202.CR3"));
  // Only the last extension counts, so the number goes between "tar" and "gz".
  EXPECT_EQ(numberedName(*URL::fromString("file:///P/a.tar.gz"), 12), *URL::fromString("file:///P/a.tar%2012.gz"));
  EXPECT_EQ(numberedName(*URL::fromString("file:///P/README"), 3), *URL::fromString("file:///P/README%203"));
  // A leading dot does not start an extension; the number goes at the end, as it does for README.
  EXPECT_EQ(numberedName(*URL::fromString("file:///P/.hidden"), 2), *URL::fromString("file:///P/.hidden%202"));
  // Number 1 stands for the plain name and adds nothing.
  EXPECT_EQ(numberedName(*URL::fromString("file:///P/x.JPG"), 1), *URL::fromString("file:///P/x.JPG"));
}

// With nowhere to copy to, a read would serve only the hash, and that is wanted only when files
// are compared by content.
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

// There is no chunk to report, but the destinations must still be created, checked and promoted,
// and the hash is that of no bytes.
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
  // The third read fails, after two chunks have already gone to the staged copies, so there is
  // something to clean up at every destination.
  failing->failingRead = 3;
  EXPECT_EQ(caught([&] { copier(CopiedFilePolicy::verifyDestination).copy(failing, three(), std::nullopt, nullptr); }),
            SourceFileReaderError::unreadable("The card went away."));
  // The source is closed exactly once, also when reading it fails.
  EXPECT_EQ(failing->log()->closes, 1);
  EXPECT_TRUE(files().empty()) << files().front();

  auto shortened = source(5 * kChunk);
  // Announces 6 x 4096 = 24,576 bytes but delivers 20,480. The copy has to compare the two counts
  // itself, since the reads end without an error; that holds even with verification skipped.
  shortened->announced = 6 * kChunk;
  EXPECT_EQ(
      caught([&] { copier(CopiedFilePolicy::skipVerification).copy(shortened, three(), std::nullopt, nullptr); }),
      SourceFileReaderError::truncated(6 * kChunk, 5 * kChunk));
  EXPECT_TRUE(files().empty());
}

TEST_F(FileCopierTest, ASourceThatCannotBeOpenedTouchesNoDestination) {
  FileCopier plain = copier(CopiedFilePolicy::verifyDestination);
  try {
    // This form takes the source's URL and reports the failure as a FileCopyError that names the
    // file, where the tests above catch the reader's own error.
    plain.copy(url("gone.JPG"), three(), std::nullopt, nullptr);
    FAIL() << "nothing was thrown";
  } catch (const FileCopyError& error) {
    EXPECT_EQ(error, FileCopyError::sourceUnreadable(url("gone.JPG"), "No such file or directory"));
  }
  // Not even the folder was made: the source must open before any destination is prepared.
  EXPECT_FALSE(fs::exists(path("A")));
}

// Stops the copy at two moments, while staged files are being written and while they are being
// checked, and expects an empty result from both.
TEST_F(FileCopierTest, CancellationBetweenChunksOrWhileCheckingTheSecondCopyLeavesNothing) {
  struct Case {
    CopyProgress::Kind kind;
    std::size_t at;  // cancelled in the callback of this report of `kind`
  };
  // Each copy is read back in three chunks, so the fourth report is the first chunk of the second
  // copy. The first copy has been fully checked by then and must still not appear under its final
  // name.
  for (Case c : {Case{CopyProgress::Kind::sourceRead, 1}, Case{CopyProgress::Kind::destinationRead, 4}}) {
    std::stop_source stop;
    std::size_t seen = 0;
    auto cancelling = [&](const CopyProgress& p) {
      // The counter moves only for reports of the wanted kind, because the second part of the
      // condition is skipped for the others.
      if (p.kind == c.kind && ++seen == c.at) stop.request_stop();
    };
    auto content = source();
    // The token applies to the calls made inside. Here the cancellation comes out as a reader
    // error and not as CancellationError.
    withStopToken(stop.get_token(), [&] {
      EXPECT_EQ(caught([&] {
                  copier(CopiedFilePolicy::verifyDestination).copy(content, three(), std::nullopt, cancelling);
                }),
                SourceFileReaderError::cancelled());
    });
    EXPECT_TRUE(files().empty());
  }
}

// The destinations are free when the copy starts and occupied before it is promoted, so the clash
// can be found only at promotion.
TEST_F(FileCopierTest, AFileAppearingAtTheDestinationDuringTheCopyIsLeftAloneAndTheCopyGoesBesideIt) {
  auto content = source();
  bool placed = false;
  auto intruding = [&](const CopyProgress&) {
    // Acts on the first report only, which comes after the first chunk is read and long before any
    // promotion.
    if (std::exchange(placed, true)) return;
    writeSourceFile(path("B/2026/IMG_0001.JPG"), "someone else's");
    // Another run copying the same photo into C got there first.
    writeSourceFile(path("C/2026/IMG_0001.JPG"), std::string(content->bytes().begin(), content->bytes().end()));
  };
  auto result = copier(CopiedFilePolicy::verifyDestination).copy(content, three(), std::nullopt, intruding);
  // One result each for A and C and two for B: the foreign file, then the copy beside it.
  ASSERT_EQ(result.destinations.size(), 4u);
  EXPECT_EQ(result.destinations[0].outcome, Outcome::created());
  EXPECT_EQ(result.destinations[1], (DestinationCopyResult{url("B/2026/IMG_0001.JPG"), Outcome::differentFile(),
                                                           std::nullopt}));
  EXPECT_EQ(result.destinations[2].url, url("B/2026/IMG_0001 2.JPG"));
  EXPECT_EQ(result.destinations[2].outcome, Outcome::created());
  // The file in C was written just now, so its date is not the source's and its bytes have to
  // settle the matter. They are equal, so no second copy is made beside it.
  EXPECT_EQ(result.destinations[3], (DestinationCopyResult{url("C/2026/IMG_0001.JPG"), Outcome::alreadyPresent(),
                                                           std::nullopt}));
  EXPECT_EQ(readBytes(path("B/2026/IMG_0001.JPG")), testing::bytesOf("someone else's"));
  EXPECT_EQ(readBytes(path("B/2026/IMG_0001 2.JPG")), content->bytes());
  EXPECT_EQ(files(), (std::vector<std::string>{"A/2026/IMG_0001.JPG", "B/2026/IMG_0001 2.JPG", "B/2026/IMG_0001.JPG",
                                               "C/2026/IMG_0001.JPG"}));
  EXPECT_EQ(content->log()->opens, 1);  // the staged copy was moved, not made again
  EXPECT_EQ(result.problems().size(), 1u);
}

// Even when every destination has failed, the read goes on, so the caller still gets the hash of
// the whole source.
TEST_F(FileCopierTest, WhenNoStagedFileCanBeMadeTheSourceIsStillReadToItsEnd) {
  // A file where the folder should be makes both destinations fail before the first byte is
  // written.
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
  // With no writer left there are no reports of written bytes, not even reports of zero.
  EXPECT_EQ(progress, (std::vector<CopyProgress>{CopyProgress::sourceRead(kChunk), CopyProgress::sourceRead(kChunk),
                                                 CopyProgress::sourceRead(1808)}));
}

TEST_F(FileCopierTest, CopiesAreDatedOnTheClockOfTheOpenedRootThatHoldsThem) {
  // A has a clock one hour ahead of the local one, B was opened without an arrival time, and C is
  // not among the roots. The last two fall back to an offset of 0.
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

// Fills a small volume in the middle of a copy and expects that destination alone to drop out,
// with its staged file removed, while the other two are completed.
TEST_F(FileCopierTest, AFullDestinationFailsAloneWhileTheOthersAreCreatedAndVerified) {
  if (auto reason = testing::ScratchVolume::unavailable()) GTEST_SKIP() << "No scratch volume: " << *reason;
  testing::ScratchVolume full(64 * 1024);
  constexpr std::int64_t chunk = 16 * 1024;
  // 16 chunks of 16 KiB are 256 KiB, four times what the full volume can hold.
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
  // Only files are listed, so a folder left on the volume does not matter here.
  EXPECT_TRUE(filesUnder(full.path()).empty());

  // Written three times over until the full volume fails, twice after.
  auto written = progressOf(CopyProgress::Kind::destinationWritten);
  // There is one report for each source chunk, also after a destination has failed.
  ASSERT_EQ(written.size(), 16u);
  // The exact chunk at which the volume fills depends on what its file system keeps for itself, so
  // the test looks for the change from three writers to two instead of fixing its place.
  auto firstDouble = std::find(written.begin(), written.end(), CopyProgress::destinationWritten(2 * chunk));
  // At least one chunk must have reached all three destinations, which shows that the failure came
  // during the copy and not at its start.
  EXPECT_NE(firstDouble, written.begin());
  EXPECT_TRUE(std::all_of(written.begin(), firstDouble,
                          [](const CopyProgress& p) { return p == CopyProgress::destinationWritten(3 * chunk); }));
  EXPECT_TRUE(std::all_of(firstDouble, written.end(),
                          [](const CopyProgress& p) { return p == CopyProgress::destinationWritten(2 * chunk); }));
  // Two copies of 16 chunks each; the failed one is not read back.
  EXPECT_EQ(progressOf(CopyProgress::Kind::destinationRead).size(), 32u);  // the two healthy copies
}

}  // namespace
}  // namespace pelora
