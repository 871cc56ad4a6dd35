// Delivery records built from the copier's results: entries under the
// opened roots, the verdict rule, identities and the short hash.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "TransferCore/FileDelivery.h"

namespace pelora {
namespace {

using Outcome = DestinationCopyResult::Outcome;
using Verdict = FileDelivery::Verdict;

// kAB lies inside kA, so a URL under kAB is under both roots and the order in which they are
// opened decides which one it is listed under. The leading star reads an optional without a check,
// so these texts have to parse.
const RootURL kA = *RootURL::fromRawValue("file:///A/");
const RootURL kAB = *RootURL::fromRawValue("file:///A/B/");
const RootURL kBackup = *RootURL::fromRawValue("file:///Volumes/Backup/");

// Each call draws a new random run ID, so a test that compares run IDs has to keep the record it
// got. The roots stay in the order given, which the test of nested roots relies on.
TransferOpened opening(std::vector<RootURL> roots) {
  TransferOpened opened{TransferRunID{UUID::random()}, {}};
  for (auto& root : roots) opened.destinations.push_back({std::move(root), std::nullopt});
  return opened;
}

// The path is taken relative to one fixed card folder, so two calls with the same path describe
// the same source file.
SourceFile card(const std::string& path) {
  return {SourceRoot::folder(*RootURL::fromRawValue("file:///media/CARD/")), *RelativeURL::fromPath(path), 1234,
          std::nullopt};
}

DestinationCopyResult at(const std::string& url, Outcome outcome) { return {*URL::fromString(url), outcome, {}}; }

const Outcome kFailed = Outcome::failed(DestinationFileWriterError::writeFailed("No space left on device"));

TEST(FileDelivery, TheVerdictSumsUpEveryDestinationResult) {
  struct Case {
    std::vector<Outcome> outcomes;
    Verdict verdict;
  };
  // Together the rows fix a precedence: one different or failed destination makes the file
  // incomplete, else one created copy makes it copied, else it is skipped. An unconfirmed existing
  // file counts like one already present: beside a created copy the verdict is copied, beside a
  // present one skipped. With no results at all the verdict is copied.
  const Case cases[] = {
      {{}, Verdict::copied()},
      {{Outcome::created(), Outcome::created()}, Verdict::copied()},
      {{Outcome::created(), Outcome::alreadyPresent()}, Verdict::copied()},
      {{Outcome::existingUnconfirmed(), Outcome::created()}, Verdict::copied()},
      {{Outcome::alreadyPresent(), Outcome::alreadyPresent()}, Verdict::skipped()},
      {{Outcome::alreadyPresent(), Outcome::existingUnconfirmed()}, Verdict::skipped()},
      {{Outcome::created(), Outcome::differentFile()}, Verdict::incomplete()},
      {{Outcome::alreadyPresent(), kFailed}, Verdict::incomplete()},
      {{kFailed}, Verdict::incomplete()},
  };
  auto opened = opening({kA});
  int number = 0;
  for (const Case& c : cases) {
    // The number counts rows from 0, so a failure traced as 5 is the row with one present and one
    // unconfirmed file.
    SCOPED_TRACE(number++);
    FileCopyResult result;
    for (std::size_t i = 0; i < c.outcomes.size(); ++i)
      result.destinations.push_back(at("file:///A/" + std::to_string(i) + ".jpg", c.outcomes[i]));
    auto delivery = FileDelivery::of(card("DCIM/1.JPG"), result, opened);
    EXPECT_EQ(delivery.verdict, c.verdict);
    EXPECT_EQ(delivery.destinations.size(), c.outcomes.size());
    // Among these verdicts incomplete alone asks for attention; the test of failed copies covers
    // the other one that does.
    EXPECT_EQ(delivery.needsAttention(), c.verdict == Verdict::incomplete());
    EXPECT_EQ(delivery.runID, opened.runID);
  }
}

TEST(FileDelivery, AFailedCopyHasNoHashNoDestinationsAndNeedsAttention) {
  auto opened = opening({kA});
  for (const FileCopyError& error :
       {FileCopyError::sourceUnreadable(card("1.JPG").url(), "Input/output error"),
        FileCopyError::templateInputsFailed(card("1.JPG").url(), "The path template is not valid")}) {
    auto delivery = FileDelivery::of(card("1.JPG"), error, opened);
    // The verdict carries the error itself, so this comparison also fails if the error is replaced
    // by another one on the way.
    EXPECT_EQ(delivery.verdict, Verdict::failed(error));
    EXPECT_FALSE(delivery.hash);
    EXPECT_TRUE(delivery.destinations.empty());
    EXPECT_TRUE(delivery.needsAttention());
    EXPECT_FALSE(delivery.shortHash());
  }
}

TEST(FileDelivery, EachCopyIsListedUnderTheFirstOpenedRootHoldingIt) {
  // The first copy lies under both roots, the second under neither and the third under kA alone,
  // so one result covers each way a URL can match.
  FileCopyResult result{std::nullopt,
                        {at("file:///A/B/x.jpg", Outcome::created()), at("file:///Elsewhere/x.jpg", kFailed),
                         at("file:///A/C/y.jpg", Outcome::created())}};
  auto delivery = FileDelivery::of(card("x.jpg"), result, opening({kA, kAB}));
  // The lines below index both entries, so a wrong count has to end the test here.
  ASSERT_EQ(delivery.destinations.size(), 2u);
  EXPECT_EQ(delivery.destinations[0].root, kA);
  EXPECT_EQ(delivery.destinations[0].url.rawValue(), "B/x.jpg");
  EXPECT_EQ(delivery.destinations[1].url.rawValue(), "C/y.jpg");
  // The failure under no root is not listed, yet it decides the verdict.
  EXPECT_EQ(delivery.verdict, Verdict::incomplete());
  // The problems are drawn from the listed destinations, so a failure outside the opened roots
  // leaves them empty although the verdict is incomplete. Code that shows problems has to look at
  // the verdict too.
  EXPECT_TRUE(delivery.problems().empty());
  EXPECT_EQ(delivery.createdDestinations().size(), 2u);

  // With the inner root opened first the same file becomes x.jpg under kAB instead of B/x.jpg
  // under kA: the first match wins, not the longest.
  auto inner = FileDelivery::of(card("x.jpg"), result, opening({kAB, kA}));
  EXPECT_EQ(inner.destinations[0].root, kAB);
  EXPECT_EQ(inner.destinations[0].url.rawValue(), "x.jpg");
}

TEST(FileDelivery, IdentitiesHashesAndEquality) {
  FileDelivery::Destination copy{kBackup, *RelativeURL::fromPath("2024/x.jpg"), Outcome::created(),
                                 ArrivalTime{Date::fromSecondsSince1970(1e9), 0}};
  // The identity is the root's text joined with the relative path, so the same relative path under
  // two roots gives two identities.
  EXPECT_EQ(copy.id(), "file:///Volumes/Backup/2024/x.jpg");
  EXPECT_EQ(copy.fileURL(), *URL::fromString("file:///Volumes/Backup/2024/x.jpg"));

  ContentHash hash = ContentHash::of(std::vector<std::uint8_t>{1, 2, 3}, makeSHA256Hasher());
  auto opened = opening({kBackup});
  FileDelivery delivery{opened.runID, card("x.jpg"), hash, {copy}, Verdict::copied()};
  // The short form is a plain prefix of the hex text: its first 12 digits, which stand for 6 bytes
  // of the hash.
  EXPECT_EQ(delivery.shortHash(), hash.hex().substr(0, 12));
  EXPECT_EQ(delivery.shortHash()->size(), 12u);

  // Only the arrival offset differs here. Equality sees it, but the identity does not, so a
  // delivery keeps its identity when such details change.
  FileDelivery otherOffset = delivery;
  otherOffset.destinations[0].arrived->offsetFromLocal = 1;
  EXPECT_NE(otherOffset, delivery);
  EXPECT_EQ(otherOffset.id(), delivery.id());
  FileDelivery otherRun = delivery;
  otherRun.runID = TransferRunID{UUID::random()};
  // Three identities go in and two remain: the changed offset falls together with the original,
  // while the new run ID makes the same file a separate delivery.
  std::unordered_set<FileDelivery::ID> ids{delivery.id(), otherOffset.id(), otherRun.id()};
  EXPECT_EQ(ids.size(), 2u);

  EXPECT_NE(hashValue(Verdict::failed(FileCopyError::cancelled())), hashValue(Verdict::copied()));
  // The two outcomes are built separately from the same error number, so the hash has to come from
  // the values and not from the objects.
  EXPECT_EQ(hashValue(Outcome::failed(DestinationFileWriterError::flushFailed(5))),
            hashValue(Outcome::failed(DestinationFileWriterError::flushFailed(5))));
}

}  // namespace
}  // namespace pelora
