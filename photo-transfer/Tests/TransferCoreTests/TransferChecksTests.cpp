// Checks of delivered copies: the sweep of staged leftovers, the counting
// of verification results, the verifier over a survey, and the check of
// recorded copies at their expected places.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "ContentFakes.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/StagedFileSweep.h"
#include "TransferCore/TransferVerifier.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using testing::MemoryContent;
using testing::patternBytes;

// The stream is a temporary, so it is flushed and closed at the end of the statement and the bytes
// can be read as soon as this returns. Binary mode keeps them as given.
void writeCheckedFile(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

// Gives each test a temporary folder of its own and builds paths, URLs and roots below it from
// short names, so that expectations do not depend on where the folder lies.
class Folder : public ::testing::Test {
 protected:
  fs::path path(const std::string& name) const { return temporary_.path() / name; }
  URL url(const std::string& name) const { return URL::fileURL(path(name).string()); }
  RootURL root(const std::string& name = "") const {
    return RootURL::fromFileSystemPath((temporary_.path() / name).string());
  }
  // fs::relative resolves links on both sides first, so this also works when the temporary folder
  // is reached through a link. It accepts a file that no longer exists, which the sweep test needs
  // after a removal.
  std::string relative(const URL& url) const { return fs::relative(url.fileSystemPath(), temporary_.path()).string(); }

 private:
  testing::TemporaryDirectory temporary_;
};

// ---------------------------------------------------------------------------
// The staged-file sweep

TEST_F(Folder, TheSweepFindsOnlyStagingFilesByTheirLastMarker) {
  // A staging name ends in ".partial-" and exactly eight hex digits of either case. The names with
  // seven digits, nine digits or a "g" each miss that by one step. A name with two markers is
  // judged by the last one. F.partial-00000000 is a folder with a staging name: it is searched but
  // not reported itself.
  for (const char* name :
       {"IMG_0001.CR3", "IMG_0001.CR3.partial-1a2b3c4d", "c/a.partial-00000000", "b/x.partial-1A2B3C4D",
        "seven.partial-1a2b3c4", "nine.partial-1a2b3c4d5", "letter.partial-1a2b3c4g", "x.partial-zz.partial-1a2b3c4d",
        "x.partial-1a2b3c4d.partial-zz", "F.partial-00000000/inside.JPG.partial-12345678",
        ".hidden/a.partial-00000000", ".dot.JPG.partial-00000000", "Bundle.photoslibrary/p.partial-abcdef01"})
    writeCheckedFile(path(std::string("root/") + name), "bytes");
  StagedFileSweep sweep{root("root")};
  auto found = sweep.find();
  std::vector<std::string> names;
  for (const auto& entry : found) names.push_back(relative(entry.url));
  // Hidden files and what lies in hidden folders are left out, while the photo library bundle is
  // searched like a plain folder. The order is by character code, so capitals come before small
  // letters.
  EXPECT_EQ(names, (std::vector<std::string>{"root/Bundle.photoslibrary/p.partial-abcdef01",
                                             "root/F.partial-00000000/inside.JPG.partial-12345678",
                                             "root/IMG_0001.CR3.partial-1a2b3c4d", "root/b/x.partial-1A2B3C4D",
                                             "root/c/a.partial-00000000", "root/x.partial-zz.partial-1a2b3c4d"}));
  EXPECT_EQ(found.front().byteCount, 5);

  // One file found by the sweep goes away before the removal. It has to be reported as failed
  // without stopping the others from being removed.
  fs::remove(path("root/c/a.partial-00000000"));
  auto failed = sweep.remove(found);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(relative(failed[0].url), "root/c/a.partial-00000000");
  EXPECT_TRUE(sweep.find().empty());
  EXPECT_TRUE(fs::exists(path("root/IMG_0001.CR3")));
  EXPECT_TRUE(fs::exists(path("root/x.partial-1a2b3c4d.partial-zz")));

  // A root that does not exist gives an empty result, not an error.
  EXPECT_TRUE(StagedFileSweep{root("missing")}.find().empty());
}

// A staging file is removed only when the claim of its writer is gone: never
// while it is held, by this process or (the kernel's lock, on an open file
// description) another; nor what is no staging copy of a writer's.
TEST_F(Folder, OnlyAStagingFileNoWriterClaimsIsRemoved) {
  const std::string claimed = path("a.JPG.partial-00000001").string();
  // O_EXCL makes sure that this call creates the file, as a claim is meant for a file its writer
  // has just made.
  const int descriptor = ::open(claimed.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(descriptor, 0);
  auto claim = StagingClaim::take(descriptor, claimed);
  ASSERT_TRUE(claim);
  ASSERT_TRUE(claim->held());
  // The writer's own descriptor may go; the claim holds on.
  ::close(descriptor);
  // The descriptor opened above is closed by now, so the refusal comes from the claim alone.
  EXPECT_FALSE(removeUnclaimedStagingFile(claimed));
  EXPECT_TRUE(fs::exists(claimed));
  claim->release();
  // The same call on the same name succeeds once the claim is released, which shows that the claim
  // caused the refusal, not the name or the kind of file.
  EXPECT_TRUE(removeUnclaimedStagingFile(claimed));
  EXPECT_FALSE(fs::exists(claimed));

  // A folder, a link and a missing file are never removed.
  fs::create_directories(path("b.JPG.partial-00000002"));
  writeCheckedFile(path("target"), "a photo");
  // The link leads to a regular file and has a proper staging name, so being a link is the only
  // ground for refusing it. The target is checked below as well, since following the link would
  // delete a photo.
  fs::create_symlink(path("target"), path("c.JPG.partial-00000003"));
  for (const char* name : {"b.JPG.partial-00000002", "c.JPG.partial-00000003", "d.JPG.partial-00000004"})
    EXPECT_FALSE(removeUnclaimedStagingFile(path(name).string())) << name;
  EXPECT_TRUE(fs::is_directory(path("b.JPG.partial-00000002")));
  EXPECT_TRUE(fs::is_symlink(path("c.JPG.partial-00000003")));
  EXPECT_TRUE(fs::exists(path("target")));
}

// A sweep that took the new file before its writer locked it leaves the
// writer without a claim, so that it makes another file instead of writing
// one that has no name.
TEST_F(Folder, AClaimOnAFileThatLostItsNameIsRefused) {
  const std::string staged = path("a.JPG.partial-00000001").string();
  // Two moments of the same race: first the sweep has the lock while the name still exists, then
  // the sweep is done, with the name gone and the lock free again.
  for (bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "the sweep holds the lock" : "the sweep removed the file");
    const int descriptor = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0);
    // A separate open gives a separate open file description. Its flock therefore conflicts with
    // the writer's even within one process, and can stand for the lock of another.
    const int sweep = ::open(staged.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(sweep, LOCK_EX | LOCK_NB), 0);
    // With the name gone and the lock given up, locking the writer's descriptor would succeed. A
    // claim therefore has to check that the path still leads to the open file, not just that it
    // got the lock.
    if (!locked) {
      ::unlink(staged.c_str());
      ::close(sweep);
    }
    EXPECT_FALSE(StagingClaim::take(descriptor, staged));
    // The name has to be gone before the next pass, whose O_EXCL open would otherwise fail.
    if (locked) {
      ::unlink(staged.c_str());
      ::close(sweep);
    }
    ::close(descriptor);
  }
}

// ---------------------------------------------------------------------------
// Results

TEST(VerifySummary, AFileIsMissingWhenAnyRootLacksItAndUnconfirmedOnlyOtherwise) {
  const RootURL a = RootURL::fromFileSystemPath("/A"), b = RootURL::fromFileSystemPath("/B");
  const URL at = *URL::fromString("file:///A/x.jpg");
  SourceFile file{SourceRoot::folder(a), *RelativeURL::fromPath("x.jpg"), 100, std::nullopt};
  // One set of per-root results for the file and the summary it should add up to.
  struct Case {
    std::vector<DestinationVerifyResult> results;
    VerifySummary expected;
  };
  // The numbers are verified, unconfirmed, missing and failed files, then the bytes of the
  // verified ones. A file with no roots to check counts as verified with its 100 bytes. A changed
  // copy counts as missing, and missing outweighs unconfirmed. One unconfirmed root is enough to
  // keep a file and its bytes out of the verified count, even when another root has it.
  const Case cases[] = {
      {{}, {1, 0, 0, 0, 100}},
      {{{a, VerifyOutcome::present(at)}, {b, VerifyOutcome::absent()}}, {0, 0, 1, 0, 0}},
      {{{a, VerifyOutcome::unconfirmed(at)}, {b, VerifyOutcome::changed(at)}}, {0, 0, 1, 0, 0}},
      {{{a, VerifyOutcome::unconfirmed(at)}, {b, VerifyOutcome::present(at)}}, {0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    VerifySummary summary;
    summary.add(c.results, file);
    EXPECT_EQ(summary, c.expected);
  }
  EXPECT_EQ(VerifyOutcome::absent(), VerifyOutcome::absent());
  EXPECT_NE(VerifyOutcome::present(at), VerifyOutcome::present(*URL::fromString("file:///A/y.jpg")));
  // Both outcomes hold the same URL, so the hash has to take in the kind of outcome too.
  EXPECT_NE(hashValue(VerifyOutcome::present(at)), hashValue(VerifyOutcome::unconfirmed(at)));
}

TEST(ExpectedFiles, AreTheCopiesInPlaceOnTheFirstRootThatHoldsTheGivenOne) {
  using Outcome = DestinationCopyResult::Outcome;
  const RootURL a = *RootURL::fromRawValue("file:///Volumes/A/");
  const RootURL b = *RootURL::fromRawValue("file:///Volumes/B/");
  TransferOpened opened{TransferRunID::random(), {{a, std::nullopt}, {b, std::nullopt}}};
  // Builds a delivery of a 42-byte camera file whose copies lie under 2024/ on the given roots,
  // each with its own outcome.
  auto delivery = [&](const std::string& name, std::vector<std::pair<RootURL, Outcome>> copies) {
    SourceFile file{SourceRoot::camera({"cam", "SD1"}), *RelativeURL::fromPath("DCIM/" + name), 42,
                    Date::fromSecondsSince1970(1e9)};
    FileDelivery result{opened.runID, file, ContentHash{ContentHash::Algorithm::sha256, {1, 2}}, {},
                        FileDelivery::Verdict::copied()};
    for (auto& [at, outcome] : copies)
      result.destinations.push_back({at, *RelativeURL::fromPath("2024/" + name), outcome, std::nullopt});
    return result;
  };
  // 1.JPG is in place on both roots, 2.JPG and 3.JPG on B only, and 4.JPG nowhere, as its one copy
  // failed.
  TransferDelivery run{opened.runID, opened,
                       {delivery("1.JPG", {{a, Outcome::created()}, {b, Outcome::existingUnconfirmed()}}),
                        delivery("2.JPG", {{a, Outcome::differentFile()}, {b, Outcome::created()}}),
                        delivery("3.JPG", {{b, Outcome::alreadyPresent()}}),
                        delivery("4.JPG", {{a, Outcome::failed(DestinationFileWriterError::abandoned())}})},
                       TransferRunStatus::completed};
  // A root outside the run's destinations gives no value, which differs from the empty list for a
  // folder of the run that holds no copies.
  EXPECT_FALSE(expectedFiles(run, "file:///Volumes/C/"));

  auto underA = expectedFiles(run, a.rawValue());
  ASSERT_TRUE(underA);
  // Only 1.JPG remains under A: 2.JPG met a different file there, 3.JPG was never sent there and
  // 4.JPG failed.
  ASSERT_EQ(underA->size(), 1u);
  EXPECT_EQ((*underA)[0].path.rawValue(), "2024/1.JPG");
  // The expected file is described at its destination, while size, date and hash are carried over
  // from the delivery.
  EXPECT_EQ((*underA)[0].file.url().absoluteString(), "file:///Volumes/A/2024/1.JPG");
  EXPECT_EQ((*underA)[0].file.byteCount, 42);
  EXPECT_EQ((*underA)[0].file.modificationDate, Date::fromSecondsSince1970(1e9));
  EXPECT_EQ((*underA)[0].hash, run.deliveries[0].hash);

  // Below a folder of the root: relative to that folder.
  auto underB2024 = expectedFiles(run, "file:///Volumes/B/2024/");
  ASSERT_TRUE(underB2024);
  // All three copies on B count, including the one that already existed and was not confirmed.
  ASSERT_EQ(underB2024->size(), 3u);
  EXPECT_EQ((*underB2024)[2].path.rawValue(), "3.JPG");
  EXPECT_TRUE(expectedFiles(run, "file:///Volumes/B/2023/")->empty());
}

// ---------------------------------------------------------------------------
// Verifying a survey

class FakeSource final : public SourceContentProviding {
 public:
  // Keyed by file name without its folder, so a test must give its files distinct names. A file
  // not listed here has null content.
  std::map<std::string, std::shared_ptr<MemoryContent>> files;
  // Set apart from the contents, so that a failing read can be combined with a source that is
  // still there or one that is gone.
  bool available = true;
  std::shared_ptr<const SourceFileContent> content(const SourceFile& file) const override {
    auto found = files.find(file.fileName());
    return found == files.end() ? nullptr : found->second;
  }
  bool isAvailable(const SourceRoot&) const override { return available; }
};

class VerifierTest : public Folder {
 protected:
  // Registers the bytes in memory only and returns a file of matching size. Nothing is written to
  // disk, so a copy has to be made with copyTo.
  SourceFile add(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    source.files[name] = std::make_shared<MemoryContent>(bytes);
    return {SourceRoot::folder(RootURL::fromFileSystemPath("/media/CARD")), *RelativeURL::fromPath(name),
            static_cast<std::int64_t>(bytes.size()), std::nullopt};
  }
  void copyTo(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    writeCheckedFile(path(name), std::string(bytes.begin(), bytes.end()));
  }
  SourceSurvey survey(std::vector<SourceFile> files) const {
    return SourceSurvey(SourceRoot::folder(RootURL::fromFileSystemPath("/media/CARD")), std::move(files), {}, {}, {});
  }
  // Events are appended to those of earlier runs. A test that verifies twice has to clear them in
  // between, or results() returns both runs.
  VerifySummary verify(const std::vector<SourceFile>& files, const std::vector<RootURL>& roots) {
    return verifier.verify(survey(files), roots, source, [&](const VerifyEvent& e) { events.push_back(e); });
  }
  // Picks the finished events in the order they came, which the tests read as the order of the
  // files passed in.
  std::vector<VerifyResult> results() const {
    std::vector<VerifyResult> found;
    for (const auto& e : events)
      if (const auto* finished = e.as<VerifyEvent::Finished>()) found.push_back(finished->result);
    return found;
  }
  // The name must have been added before, since the lookup would otherwise create a null entry and
  // dereference it.
  int opens(const std::string& name) { return source.files[name]->log()->opens; }

  FakeSource source;
  // Files are read in chunks of 4 bytes. With the second number this large the small test files
  // finish without progress events; the tests that watch progress build a verifier with 1 there,
  // which reports after each chunk.
  TransferVerifier verifier{4, 1 << 20, makeSHA256Hasher()};
  std::vector<VerifyEvent> events;
};

TEST_F(VerifierTest, WithoutDestinationsEveryFileIsVerifiedUnread) {
  auto a = add("A.JPG", patternBytes(10)), b = add("B.JPG", patternBytes(20));
  auto summary = verify({a, b}, {});
  // With nothing to compare against, both files count as verified, with 10 + 20 = 30 bytes. The
  // open count below shows that neither was read.
  EXPECT_EQ(summary, (VerifySummary{2, 0, 0, 0, 30, VerifyEnding::completed}));
  EXPECT_EQ(results(), (std::vector<VerifyResult>{VerifyResult::checked({}), VerifyResult::checked({})}));
  EXPECT_EQ(opens("A.JPG") + opens("B.JPG"), 0);
}

TEST_F(VerifierTest, CopiesAreFoundBySizeAndHashSameNameFirstAndEachConfirmsOneFile) {
  auto bytes = patternBytes(10, 7);
  auto first = add("A.JPG", bytes), twin = add("TWIN.JPG", bytes), lonely = add("L.JPG", patternBytes(33));
  // Same bytes under another name. Taking candidates in plain path order would give this copy to
  // A.JPG.
  copyTo("dest/0-other-name.JPG", bytes);  // before A.JPG in path order
  copyTo("dest/sub/A.JPG", bytes);
  auto summary = verify({first, twin, lonely}, {root("dest")});
  auto found = results();
  ASSERT_EQ(found.size(), 3u);
  // A.JPG gets the copy that shares its name, though it lies deeper and later in path order. That
  // copy is then used up, so TWIN.JPG is confirmed by the other one.
  EXPECT_EQ(found[0], VerifyResult::checked({{root("dest"), VerifyOutcome::present(url("dest/sub/A.JPG"))}}));
  EXPECT_EQ(found[1], VerifyResult::checked({{root("dest"), VerifyOutcome::present(url("dest/0-other-name.JPG"))}}));
  EXPECT_EQ(found[2], VerifyResult::checked({{root("dest"), VerifyOutcome::absent()}}));
  EXPECT_EQ(opens("L.JPG"), 0);  // no file of its size: never read
  // Two verified files of 10 bytes each make 20; the missing file adds no bytes.
  EXPECT_EQ(summary, (VerifySummary{2, 0, 1, 0, 20, VerifyEnding::completed}));

  // A third identical file finds no copy left.
  events.clear();
  auto third = add("THIRD.JPG", bytes);
  verify({first, twin, third}, {root("dest")});
  // The content is on the disk, but two copies cannot vouch for three files. The last in order
  // goes without.
  EXPECT_EQ(results()[2], VerifyResult::checked({{root("dest"), VerifyOutcome::absent()}}));
}

TEST_F(VerifierTest, AnUnreadableCandidateLeavesTheFileUnconfirmedWhenNothingMatches) {
  auto file = add("A.JPG", patternBytes(10, 1));
  copyTo("dest/A.JPG", patternBytes(10, 2));
  copyTo("dest/B.JPG", patternBytes(10, 3));
  // The same-name candidate goes away after the root was indexed.
  auto summary = verifier.verify(survey({file}), {root("dest")}, source, [&](const VerifyEvent& e) {
    // Started arrives when the root is already indexed, so the verifier still holds A.JPG as a
    // candidate and fails only when it tries to read it.
    if (e.as<VerifyEvent::Started>()) fs::remove(path("dest/A.JPG"));
    events.push_back(e);
  });
  // B.JPG could be read and does not match. A.JPG might have been the copy, so the file is
  // unconfirmed at that place and not reported as absent.
  EXPECT_EQ(results(), (std::vector<VerifyResult>{
                           VerifyResult::checked({{root("dest"), VerifyOutcome::unconfirmed(url("dest/A.JPG"))}})}));
  EXPECT_EQ(summary.unconfirmed, 1);
}

TEST_F(VerifierTest, AnUnreadableSourceFailsItsFileAndEndsTheRunOnlyWhenTheSourceIsGone) {
  auto broken = add("BROKEN.JPG", patternBytes(12));
  // The 12 bytes take three reads of 4, so the file opens and fails while it is being read.
  source.files["BROKEN.JPG"]->failingRead = 2;
  auto good = add("GOOD.JPG", patternBytes(8, 5));
  copyTo("dest/x", patternBytes(12, 99));  // a candidate of its size, so that it is read
  copyTo("dest/GOOD.JPG", patternBytes(8, 5));
  auto summary = verify({broken, good}, {root("dest")});
  ASSERT_EQ(results().size(), 2u);
  EXPECT_EQ(results()[0], VerifyResult::failed(FileCopyError::sourceUnreadable(broken.url(), "The card went away.")));
  // While the source is still available one broken file does not end the run: GOOD.JPG is verified
  // after it and gives the 8 bytes.
  EXPECT_EQ(summary, (VerifySummary{1, 0, 0, 1, 8, VerifyEnding::completed}));

  events.clear();
  // The read fails as before, but now the source is gone. BROKEN.JPG is still reported and counted
  // as failed, then the run ends and GOOD.JPG gets no result.
  source.available = false;
  summary = verify({broken, good}, {root("dest")});
  EXPECT_EQ(results().size(), 1u);
  EXPECT_EQ(summary.ending, VerifyEnding::sourceRemoved);
  EXPECT_EQ(summary.failed, 1);
}

TEST_F(VerifierTest, CancellingWhileACandidateIsReadEndsWithoutItsFinished) {
  auto a = add("A.JPG", patternBytes(12, 1)), b = add("B.JPG", patternBytes(20, 2));
  copyTo("dest/A.JPG", patternBytes(12, 1));
  copyTo("dest/B.JPG", patternBytes(20, 2));
  TransferVerifier everyChunk{4, 1, makeSHA256Hasher()};
  std::stop_source stop;
  VerifySummary summary;
  // verify takes no token as an argument; it picks up the one that is installed around this call.
  withStopToken(stop.get_token(), [&] {
    summary = everyChunk.verify(survey({a, b}), {root("dest")}, source, [&](const VerifyEvent& e) {
      events.push_back(e);
      const auto* progress = e.as<VerifyEvent::Progress>();
      // The stop is asked for only once a candidate of B is being read, so A is finished by then
      // and B is half done.
      if (progress && progress->file == b && progress->progress.kind == CopyProgress::Kind::destinationRead)
        stop.request_stop();
    });
  });
  EXPECT_EQ(results().size(), 1u);
  // B counts neither as verified nor as failed; only A and its 12 bytes appear in the summary.
  EXPECT_EQ(summary, (VerifySummary{1, 0, 0, 0, 12, VerifyEnding::cancelled}));
  // Progress totals run over the whole verification.
  std::vector<std::int64_t> sourceTotals;
  for (const auto& e : events)
    if (const auto* p = e.as<VerifyEvent::Progress>(); p && p->progress.kind == CopyProgress::Kind::sourceRead)
      sourceTotals.push_back(p->progress.byteCount);
  // The count does not restart with the second file: A ends at 12 and B goes on from 16 to 32. It
  // reaches 12 + 20 because the source is read to its end before the candidate.
  EXPECT_EQ(sourceTotals, (std::vector<std::int64_t>{4, 8, 12, 16, 20, 24, 28, 32}));
}

TEST_F(VerifierTest, TheStreamEndsWithTheSummary) {
  auto a = add("A.JPG", patternBytes(10));
  copyTo("dest/A.JPG", patternBytes(10));
  // The stream shares ownership of its source. It is given a copy of the fixture's, whose map
  // points to the same contents.
  auto stream = verifier.verify(survey({a}), {root("dest")},
                                std::make_shared<FakeSource>(source));
  std::vector<VerifyEvent> seen;
  for (auto& event : stream) seen.push_back(event);
  // One file makes three events, as no progress is reported at this size. The summary, which the
  // callback form returns, arrives here as the last event.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.back(), VerifyEvent::completed({1, 0, 0, 0, 10, VerifyEnding::completed}));
}

// ---------------------------------------------------------------------------
// Verifying expected files

class ExpectedFilesTest : public VerifierTest {
 protected:
  // Describes what should lie under dest/ without creating it. Size and hash come from the bytes
  // passed in, so a test makes a changed copy by writing other bytes to the same place.
  ExpectedFile expected(const std::string& name, const std::vector<std::uint8_t>& bytes, bool withHash = true) {
    URL at = url("dest/" + name);
    return {*SourceFile::fromURL(at, static_cast<std::int64_t>(bytes.size()), std::nullopt),
            withHash ? std::optional(ContentHash::of(bytes, makeSHA256Hasher())) : std::nullopt,
            *RelativeURL::fromPath(name)};
  }
  // Clears the events first, so it can be called repeatedly. It expects each file to have been
  // checked: std::get throws for a failed result.
  std::vector<VerifyOutcome> outcomes(const std::vector<ExpectedFile>& files) {
    events.clear();
    verifier.verify(files, {root("dest")}, [&](const VerifyEvent& e) { events.push_back(e); });
    std::vector<VerifyOutcome> found;
    for (const auto& result : results())
      found.push_back(std::get<VerifyResult::Checked>(result.value).destinations.at(0).outcome);
    return found;
  }
};

TEST_F(ExpectedFilesTest, WithoutAHashOnlyASameSizeFileAtThePlaceCounts) {
  copyTo("dest/A.JPG", patternBytes(10));
  copyTo("dest/B.JPG", patternBytes(11));
  // With no hash the size is the only evidence. The 10-byte file at A.JPG is a candidate but stays
  // unconfirmed, and the 11-byte one at B.JPG does not count at all, so the outcome is absent and
  // not changed.
  EXPECT_EQ(outcomes({expected("A.JPG", patternBytes(10), false), expected("B.JPG", patternBytes(10), false)}),
            (std::vector<VerifyOutcome>{VerifyOutcome::unconfirmed(url("dest/A.JPG")), VerifyOutcome::absent()}));
}

TEST_F(ExpectedFilesTest, CopiesAreFoundInPlaceOrMovedAndOtherContentIsAChange) {
  auto photo = patternBytes(10, 1), moved = patternBytes(14, 2), twin = patternBytes(16, 3);
  copyTo("dest/2024/IN_PLACE.JPG", photo);
  copyTo("dest/renamed/OTHER_NAME.JPG", moved);
  // The same size as expected but other bytes, so only the hash can tell; RESIZED.JPG below
  // already differs in size.
  copyTo("dest/CHANGED.JPG", patternBytes(10, 9));
  copyTo("dest/RESIZED.JPG", patternBytes(3));
  copyTo("dest/FIRST.JPG", twin);
  std::vector<ExpectedFile> files{expected("2024/IN_PLACE.JPG", photo), expected("MOVED.JPG", moved),
                                  expected("CHANGED.JPG", photo),       expected("RESIZED.JPG", patternBytes(10, 4)),
                                  expected("GONE.JPG", patternBytes(10, 5)), expected("FIRST.JPG", twin),
                                  expected("SECOND.JPG", twin)};
  // CHANGED.JPG expects the same photo as IN_PLACE.JPG, but that copy is already used for its own
  // entry, so the other content at its place is reported as a change. MOVED.JPG has nothing at its
  // place and is found by content elsewhere. The one twin on disk goes to FIRST.JPG, which leaves
  // SECOND.JPG absent.
  EXPECT_EQ(outcomes(files), (std::vector<VerifyOutcome>{
                                 VerifyOutcome::present(url("dest/2024/IN_PLACE.JPG")),
                                 VerifyOutcome::present(url("dest/renamed/OTHER_NAME.JPG")),
                                 VerifyOutcome::changed(url("dest/CHANGED.JPG")),
                                 VerifyOutcome::changed(url("dest/RESIZED.JPG")),
                                 VerifyOutcome::absent(),
                                 VerifyOutcome::present(url("dest/FIRST.JPG")),
                                 VerifyOutcome::absent(),
                             }));
}

TEST_F(ExpectedFilesTest, ACopyInPlaceIsReadAloneWithoutSearchingTheRoot) {
  auto photo = patternBytes(10, 1);
  copyTo("dest/A.JPG", photo);
  copyTo("dest/other/B.JPG", photo);  // would be read by a search
  // Chunks of 5 bytes with a report after each one make the number of bytes read visible.
  TransferVerifier everyChunk{5, 1, makeSHA256Hasher()};
  std::vector<std::int64_t> reads;
  everyChunk.verify({expected("A.JPG", photo)}, {root("dest")}, [&](const VerifyEvent& e) {
    if (const auto* p = e.as<VerifyEvent::Progress>()) reads.push_back(p->progress.byteCount);
  });
  // The 10 bytes of A.JPG take two chunks. Reading B.JPG too would add further entries, and no
  // source is read, since the recorded hash takes its place.
  EXPECT_EQ(reads, (std::vector<std::int64_t>{5, 10}));
}

}  // namespace
}  // namespace pelora
