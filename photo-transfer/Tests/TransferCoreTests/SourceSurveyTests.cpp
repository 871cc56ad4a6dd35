// Surveys of scans against earlier deliveries.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "LedgerFakes.h"
#include "TransferCore/SourceOrigin.h"
#include "TransferCore/SourceSurvey.h"
#include "TransferCore/TransferLedger.h"

namespace pelora {
namespace {

// These roots are only compared as values. kC serves as a destination that a request never lists,
// which gives the coverage test a copy that counts for nothing.
const RootURL kVolumeA = RootURL::fromFileSystemPath("/Volumes/A");
const RootURL kB = RootURL::fromFileSystemPath("/Volumes/B");
const RootURL kC = RootURL::fromFileSystemPath("/Volumes/C");

// Two calls with the same path and size give files with the same root, date and URL. The tests
// rely on this when they look up results by URL with a freshly built file instead of one they
// kept.
SourceFile surveyedCameraFile(const std::string& path, std::int64_t size = 10) {
  return SourceFile{SourceRoot::camera({"cam", "SD1"}), *RelativeURL::fromPath(path), size, Date(100)};
}

// An absent type stands for a file whose kind is not known.
SourceScan::Entry entry(const std::string& path, std::optional<UTType> type, std::int64_t size = 10) {
  return {surveyedCameraFile(path, size), std::move(type)};
}

// The scan's root leaves the slot open while its files name SD1, so a survey's root need not equal
// the roots of its files.
SourceScan scanOf(std::vector<SourceScan::Entry> entries) {
  return SourceScan(SourceRoot::camera({"cam", std::nullopt}), std::move(entries));
}

// The extension must be a known one: the optional is dereferenced during static initialisation,
// before a test runs.
const UTType kCR3 = *UTType::fromFilenameExtension("cr3");
const UTType kJPEG = UTType::jpeg();
const UTType kMovie = *UTType::fromFilenameExtension("mov");

// The defaults describe a newly created copy with no recorded arrival, so a test spells out only
// the outcome or time it is about.
FileDelivery::Destination copyAt(const RootURL& root, const std::string& path,
                                 DestinationCopyResult::Outcome outcome = DestinationCopyResult::Outcome::created(),
                                 std::optional<ArrivalTime> arrived = std::nullopt) {
  return {root, *RelativeURL::fromPath(path), std::move(outcome), arrived};
}

// A delivery of `file` read where it lies now.
FileDelivery delivery(const SourceFile& file, std::vector<FileDelivery::Destination> destinations) {
  // Each call draws a new run ID, so two deliveries of one file belong to different runs. The
  // content hash is left out, as these tests do not need it.
  FileDelivery made{TransferRunID{UUID::random()}, file, std::nullopt, std::move(destinations),
                    FileDelivery::Verdict::copied()};
  // The lookup through a ledger counts a record only for the file its origin names. Without this
  // line the deliveries in the ledger tests would count for no file.
  made.origin = SourceOrigin::of(file.root)->fileOrigin(file);
  return made;
}

// A ledger that answers from a table and counts what it is asked.
class FakeLedger final : public testing::UnusedLedger {
 public:
  using UnusedLedger::deliveries;
  // The question is noted before the failure and the lookup, so `asked` also holds identities that
  // threw or had no record. Answers go by file name alone: files of one name in different folders
  // or slots get the same list, and telling them apart is left to the caller.
  std::vector<FileDelivery> deliveries(const FileIdentity& identity) const override {
    asked.push_back(identity);
    if (failing && identity.fileName == *failing) throw std::runtime_error("ledger unreadable");
    auto found = byName.find(identity.fileName);
    return found == byName.end() ? std::vector<FileDelivery>{} : found->second;
  }
  std::map<std::string, std::vector<FileDelivery>> byName;
  std::optional<std::string> failing;
  // Mutable because the overridden method is const and still has to record its calls.
  mutable std::vector<FileIdentity> asked;
};

std::vector<std::string> paths(const std::vector<SourceFile>& files) {
  std::vector<std::string> out;
  for (const auto& file : files) out.push_back(file.path.path());
  return out;
}

TEST(SourceSurvey, KindsOutOfScopeAreInNoListAndThoseNotIncludedAreExcluded) {
  SourceScan scan = scanOf({entry("DCIM/1.CR3", kCR3), entry("DCIM/1.JPG", kJPEG), entry("DCIM/2.MOV", kMovie),
                            entry("DCIM/3.dat", std::nullopt)});
  // The first set is the scope, the second what is included within it. The CR3 is in both and is
  // included; the JPG is in scope only and is excluded; the movie and the file without a type are
  // in neither set and are dropped.
  SourceSurvey survey = SourceSurvey::of(scan, {{FileKind::raw, FileKind::image}, {FileKind::raw}});
  EXPECT_EQ(paths(survey.included), std::vector<std::string>{"DCIM/1.CR3"});
  EXPECT_EQ(paths(survey.excluded), std::vector<std::string>{"DCIM/1.JPG"});
  EXPECT_TRUE(survey.previouslyTransferred.empty());
  EXPECT_TRUE(survey.priorDeliveries.empty());

  // Scope wins over inclusion: raw is marked as included here, but with an empty scope the CR3
  // appears in no list.
  SourceSurvey none = SourceSurvey::of(scan, {{}, {FileKind::raw}});
  EXPECT_TRUE(none.included.empty() && none.excluded.empty() && none.previouslyTransferred.empty());
  SourceSurvey empty = SourceSurvey::of(scanOf({}), FileKindFilter::defaultFilter());
  EXPECT_TRUE(empty.included.empty() && empty.photoPositions.empty());
}

TEST(SourceSurvey, PhotoPositionsCountStemsOfIncludedFiles) {
  SourceSurvey survey =
      SourceSurvey::of(scanOf({entry("DCIM/100/IMG_1.CR3", kCR3), entry("DCIM/100/IMG_1.JPG", kJPEG),
                               entry("DCIM/100/IMG_2.CR3", kCR3), entry("DCIM/101/IMG_1.JPG", kJPEG)}),
                       FileKindFilter::defaultFilter());
  std::vector<std::int64_t> positions;
  for (const auto& file : survey.included) positions.push_back(survey.photoPosition(file));
  // The folder is part of the stem and the extension is not. 100/IMG_1 gets 1 for both its CR3 and
  // its JPG, 100/IMG_2 gets 2, and 101/IMG_1 gets 3 although its name was seen before.
  EXPECT_EQ(positions, (std::vector<std::int64_t>{1, 1, 2, 3}));
  // A file the survey does not hold gets position 1 rather than an error.
  EXPECT_EQ(survey.photoPosition(surveyedCameraFile("DCIM/999/X.JPG")), 1);
  EXPECT_EQ(survey.includedByteCount(), 40);

  // A folder file is keyed by its normalised path.
  SourceFile folderFile{SourceRoot::folder(RootURL::fromFileSystemPath("/m/CARD")), *RelativeURL::fromPath("A.JPG"), 1,
                        std::nullopt};
  // No argument carries a position, so the constructor derives the map from the included files
  // itself. The key keeps the extension.
  SourceSurvey folder(folderFile.root, {folderFile}, {}, {}, {});
  EXPECT_EQ(folder.photoPositions, (std::map<std::string, std::int64_t>{{"/m/CARD/A.JPG", 1}}));
}

TEST(SourceSurvey, SelectingKeepsTheChosenAndExcludesTheRest) {
  SourceSurvey survey =
      SourceSurvey::of(scanOf({entry("DCIM/1.CR3", kCR3), entry("DCIM/2.CR3", kCR3), entry("DCIM/3.JPG", kJPEG)}),
                       {{FileKind::raw, FileKind::image}, {FileKind::raw}});
  // Files are chosen by URL, so a rebuilt file selects the scanned one.
  SourceSurvey chosen = survey.selecting({surveyedCameraFile("DCIM/2.CR3").url()});
  EXPECT_EQ(paths(chosen.included), std::vector<std::string>{"DCIM/2.CR3"});
  // Files that were already excluded come first and the ones not chosen are appended, which puts
  // 3.JPG before 1.CR3.
  EXPECT_EQ(paths(chosen.excluded), (std::vector<std::string>{"DCIM/3.JPG", "DCIM/1.CR3"}));
  // Positions are worked out again for the selection: 2.CR3 was the second photo and is now the
  // first.
  EXPECT_EQ(chosen.photoPosition(chosen.included[0]), 1);
  // An empty selection means no files, not no restriction. The two included files join the one
  // already excluded, which makes three.
  SourceSurvey nothing = survey.selecting({});
  EXPECT_TRUE(nothing.included.empty());
  EXPECT_TRUE(nothing.photoPositions.empty());
  EXPECT_EQ(nothing.excluded.size(), 3u);
}

TEST(SourceSurvey, AnIncrementalSurveyMovesOnlyFullyCoveredFiles) {
  FakeLedger ledger;
  // The table sets up three states against destinations A and B: 1.CR3 is on both, 1.JPG is on A
  // only, and 2.CR3 met a different file under its name, so it has no copy in place.
  ledger.byName["1.CR3"] = {delivery(surveyedCameraFile("DCIM/1.CR3"), {copyAt(kVolumeA, "1.CR3"), copyAt(kB, "1.CR3")})};
  ledger.byName["1.JPG"] = {delivery(surveyedCameraFile("DCIM/1.JPG"), {copyAt(kVolumeA, "1.JPG")})};
  ledger.byName["2.CR3"] = {
      delivery(surveyedCameraFile("DCIM/2.CR3"), {copyAt(kVolumeA, "2.CR3", DestinationCopyResult::Outcome::differentFile())})};
  SourceScan scan = scanOf(
      {entry("DCIM/1.CR3", kCR3), entry("DCIM/1.JPG", kJPEG), entry("DCIM/2.CR3", kCR3), entry("DCIM/3.MOV", kMovie)});

  // The last argument makes the survey incremental: a file with full coverage moves from the
  // included list to the previously transferred one.
  SourceSurvey incremental = SourceSurvey::of(scan, FileKindFilter::defaultFilter(), ledger, {kVolumeA, kB}, true);
  EXPECT_EQ(paths(incremental.previouslyTransferred), std::vector<std::string>{"DCIM/1.CR3"});
  EXPECT_EQ(paths(incremental.included), (std::vector<std::string>{"DCIM/1.JPG", "DCIM/2.CR3"}));
  // The entries are those of 1.CR3, which keeps its entry after being moved, and of 1.JPG. 2.CR3
  // has none, since nothing of it is in place.
  EXPECT_EQ(incremental.priorDeliveries.size(), 2u);
  EXPECT_EQ(incremental.priorDeliveries.at(surveyedCameraFile("DCIM/1.JPG").url()).coverage,
            PriorDeliveryCoverage::partialCoverage({kB}));
  // Positions count the included files only.
  EXPECT_EQ(incremental.photoPosition(surveyedCameraFile("DCIM/1.JPG")), 1);
  EXPECT_EQ(incremental.photoPosition(surveyedCameraFile("DCIM/2.CR3")), 2);
  // Only in-scope, included files are looked up, each once.
  EXPECT_EQ(ledger.asked.size(), 3u);

  // Without the incremental flag the ledger is still asked and coverage still attached, but 1.CR3
  // stays included despite its full coverage.
  SourceSurvey full = SourceSurvey::of(scan, FileKindFilter::defaultFilter(), ledger, {kVolumeA, kB}, false);
  EXPECT_EQ(paths(full.included), (std::vector<std::string>{"DCIM/1.CR3", "DCIM/1.JPG", "DCIM/2.CR3"}));
  EXPECT_EQ(full.priorDeliveries.at(surveyedCameraFile("DCIM/1.CR3").url()).coverage, PriorDeliveryCoverage::fullCoverage());

  // A ledger error on one file fails the whole survey. It is not read as "never delivered", which
  // would present the file as new.
  ledger.failing = "2.CR3";
  EXPECT_THROW(SourceSurvey::of(scan, FileKindFilter::defaultFilter(), ledger, {kVolumeA, kB}, true), std::runtime_error);
}

TEST(PriorDelivery, IsMadeOfCopiesInPlaceOnly) {
  using Outcome = DestinationCopyResult::Outcome;
  SourceFile file = surveyedCameraFile("DCIM/1.CR3");
  // Neither a different file under the name nor a failed write leaves a copy, so there is no prior
  // delivery at all, rather than one with no coverage.
  EXPECT_FALSE(PriorDelivery::make(
      {delivery(file, {copyAt(kVolumeA, "1.CR3", Outcome::differentFile()),
                       copyAt(kB, "1.CR3", Outcome::failed(DestinationFileWriterError::abandoned()))})},
      {kVolumeA, kB}));
  EXPECT_FALSE(PriorDelivery::make({}, {kVolumeA}));
  // An existing file that was not confirmed counts as in place, just like a created one.
  for (const Outcome& inPlace : {Outcome::created(), Outcome::alreadyPresent(), Outcome::existingUnconfirmed()})
    EXPECT_TRUE(PriorDelivery::make({delivery(file, {copyAt(kVolumeA, "1.CR3", inPlace)})}, {kVolumeA}));
}

TEST(PriorDelivery, CoverageJudgesTheNewDestinationsByTheirText) {
  SourceFile file = surveyedCameraFile("DCIM/1.CR3");
  // The result is dereferenced unchecked, so the copies passed in must include at least one in
  // place. The default outcome of copyAt sees to that.
  auto coverage = [&](std::vector<FileDelivery::Destination> copies, std::vector<RootURL> destinations) {
    return PriorDelivery::make({delivery(file, std::move(copies))}, destinations)->coverage;
  };
  EXPECT_EQ(coverage({copyAt(kVolumeA, "x")}, {kVolumeA, kB}), PriorDeliveryCoverage::partialCoverage({kB}));
  EXPECT_EQ(coverage({copyAt(kVolumeA, "x"), copyAt(kB, "x")}, {kVolumeA, kB}), PriorDeliveryCoverage::fullCoverage());
  EXPECT_EQ(coverage({copyAt(kC, "x")}, {kVolumeA, kB}), PriorDeliveryCoverage::noCoverage());
  // With no destinations asked for, coverage is none; it is not taken as full because nothing is
  // lacking.
  EXPECT_EQ(coverage({copyAt(kVolumeA, "x")}, {}), PriorDeliveryCoverage::noCoverage());
  // The lacking destinations keep the order and the repeats of the request: B, A, B without A
  // leaves B, B.
  EXPECT_EQ(coverage({copyAt(kVolumeA, "x")}, {kB, kVolumeA, kB}), PriorDeliveryCoverage::partialCoverage({kB, kB}));
  // Another spelling of the folder (on a case-folding card, or through a
  // link) is another root.
  EXPECT_EQ(coverage({copyAt(RootURL::fromFileSystemPath("/Volumes/a"), "x")}, {kVolumeA}),
            PriorDeliveryCoverage::noCoverage());
}

TEST(PriorDelivery, PlacementsTakeTheEarliestCorrectedArrivalPerPlace) {
  SourceFile file = surveyedCameraFile("DCIM/1.CR3");
  Date tenOClock = Date::fromSecondsSince1970(1767261600);  // 2026-01-01 10:00:00 UTC
  ArrivalTime early{tenOClock, 30};                         // 09:59:30 in local time
  // The Date constructor counts from the reference date, not from 1970, so the extra minute is
  // added to secondsSinceReferenceDate.
  ArrivalTime late{Date(tenOClock.secondsSinceReferenceDate + 60), 0};
  // Both deliveries name the same place on B, and the two places merge into one placement. Its
  // corrected arrivals are 10:01:00 - 0 s and 10:00:00 - 30 s, so 09:59:30 is kept although it was
  // given second.
  auto prior =
      PriorDelivery::make({delivery(file, {copyAt(kB, "2026/1.CR3", DestinationCopyResult::Outcome::created(), late)}),
                           delivery(file, {copyAt(kB, "2026/1.CR3", DestinationCopyResult::Outcome::created(), early),
                                           copyAt(kVolumeA, "b/1.CR3"), copyAt(kVolumeA, "a/1.CR3")})},
                          {kVolumeA, kB});
  ASSERT_TRUE(prior);
  // The places on A come out sorted by path, a before b, though they were given the other way
  // round. A place without a recorded arrival stays without one.
  EXPECT_EQ(prior->placements, (std::vector<PriorPlacement>{{kVolumeA, *RelativeURL::fromPath("a/1.CR3"), std::nullopt},
                                                            {kVolumeA, *RelativeURL::fromPath("b/1.CR3"), std::nullopt},
                                                            {kB, *RelativeURL::fromPath("2026/1.CR3"),
                                                             Date(tenOClock.secondsSinceReferenceDate - 30)}}));
  EXPECT_EQ(formatDateText(*prior->placements[2].arrived), "2026-01-01 09:59:30.000");
}

TEST(PriorDeliveries, LeaveOutFilesWithoutACopyInPlace) {
  SourceFile kept = surveyedCameraFile("DCIM/1.CR3");
  SourceFile dropped = surveyedCameraFile("DCIM/2.CR3");
  PriorDeliveries deliveries{
      {{kept.url(), {delivery(kept, {copyAt(kVolumeA, "1.CR3")})}},
       {dropped.url(), {delivery(dropped, {copyAt(kVolumeA, "2.CR3", DestinationCopyResult::Outcome::differentFile())})}}}};
  // The file with only a differing copy has no entry, so a caller has to expect URLs that are
  // absent from the result.
  auto prior = deliveries.priorDeliveries({kVolumeA});
  ASSERT_EQ(prior.size(), 1u);
  EXPECT_EQ(prior.begin()->first, kept.url());
}

TEST(PriorDeliveries, AreLookedUpByIdentityFileByFileAndCountOnlyForTheFileThatWasRead) {
  FakeLedger ledger;
  // The percent sign belongs to the name itself; %20 is not an encoded space here.
  SourceFile first = surveyedCameraFile("DCIM/100/A%20B.JPG");
  // The same name, size and date in another slot: another card's photo.
  SourceFile twin{SourceRoot::camera({"cam", "SD2"}), first.path, first.byteCount, first.modificationDate};
  FileDelivery unsaid = delivery(first, {copyAt(kB, "y")});
  unsaid.origin.reset();
  // This is the same name once percent-encoded. A lookup under it would get the empty list, and
  // the delivery expected below would not be found.
  ledger.byName["A%2520B.JPG"] = {};
  ledger.byName[first.fileName()] = {delivery(first, {copyAt(kVolumeA, "x")}), unsaid};
  SourceSurvey survey(SourceRoot::camera({"cam", std::nullopt}), {first, twin}, {}, {}, {});
  PriorDeliveries prior = ledger.priorDeliveries(survey);
  // The slot is not part of the identity, so both files ask the same question, and the ledger is
  // asked again for the second file instead of reusing the first answer.
  EXPECT_EQ(ledger.asked, (std::vector<FileIdentity>{first.identity(), first.identity()}));
  // A record that does not say where its file was read from counts for none.
  ASSERT_EQ(prior.deliveries.size(), 1u);
  // Of the two records only the one with an origin remains. The twin got the same list but is
  // given nothing, because the record's origin names slot SD1 and the twin lies in SD2.
  EXPECT_EQ(prior.deliveries.at(first.url()), std::vector<FileDelivery>{ledger.byName[first.fileName()][0]});
}

}  // namespace
}  // namespace pelora
