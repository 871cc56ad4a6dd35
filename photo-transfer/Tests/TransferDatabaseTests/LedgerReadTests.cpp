// Reading the ledger back: deliveries rebuilt from rows in a fixed order,
// the ledger's reads, the delivered files of a root, run summaries,
// and a whole recorded run read back as it was delivered.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Concurrency/Blocking.h"
#include "LedgerFixtures.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/StagedFileSweep.h"
#include "TransferCore/TransferRecorder.h"
#include "TransferCore/TransferVerifier.h"

namespace pelora {
namespace {

using testing::cardFile;
using testing::copyAt;
using testing::rootAt;
using Outcome = DestinationCopyResult::Outcome;
using Verdict = FileDelivery::Verdict;

// Most tests here write through `ledger` inside `now` and read back through the same ledger or
// plain queries. Rows are deliberately written out of order, so that an expected order can come
// only from the read.
class LedgerReads : public testing::LedgerTest {
 protected:
  // Gives "path byteCount" in the order received. The size tells apart rows of one path from
  // different runs, such as "/media/jo/CARD/A.JPG 1" and "/media/jo/CARD/A.JPG 2".
  std::vector<std::string> filesOf(const std::vector<FileDelivery>& deliveries) {
    std::vector<std::string> names;
    for (const auto& d : deliveries) names.push_back(d.file.url().path() + " " + std::to_string(d.file.byteCount));
    return names;
  }
};

TEST_F(LedgerReads, AnUnknownRunOrFileIsNothingNotAnError) {
  // A single delivery is absent as an empty optional; the reads below that can match several give
  // an empty list.
  EXPECT_FALSE(ledger.delivery(TransferRunID::random()));
  EXPECT_TRUE(ledger.deliveries(FileIdentity{"A.JPG", 10, std::nullopt}).empty());
  EXPECT_TRUE(ledger.deliveries(ContentHash::of(std::vector<std::uint8_t>{1}, makeSHA256Hasher())).empty());
  // No rows in gives no deliveries out, rather than a query that fails on an empty set of
  // identifiers.
  EXPECT_TRUE(database.read([](Connection& c) { return fileDeliveries(c, {}); }).empty());
}

TEST_F(LedgerReads, ARunReadsBackWithItsRootsByPathAndItsLastStatus) {
  auto opened = opening({rootAt("/Volumes/Z"), rootAt("/Volumes/A")});
  // Just one root gets an opening time, so the comparison below covers both a stored time and an
  // absent one.
  opened.destinations[1].openedAt = ArrivalTime{Date::fromSecondsSince1970(1e9), 60};
  now([&] {
    ledger.open(opened);
    // Two closes of one run: the first sets the status and the second changes nothing, so the run
    // reads back as sourceRemoved, not completed.
    ledger.close({opened.runID, opened, {}, TransferRunStatus::sourceRemoved});
    ledger.close({opened.runID, opened, {}, TransferRunStatus::completed});
  });
  auto read = ledger.delivery(opened.runID);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, TransferRunStatus::sourceRemoved);
  EXPECT_TRUE(read->deliveries.empty());
  // The two roots are swapped against the order they were opened in, as /Volumes/A sorts before
  // /Volumes/Z. The opening time has to move with its root.
  EXPECT_EQ(read->opening, (TransferOpened{opened.runID, {opened.destinations[1], opened.destinations[0]}}));
}

TEST_F(LedgerReads, FilesComeBackBySourcePathAndCopiesByRootPath) {
  auto first = opening({rootAt("/B"), rootAt("/A")});
  auto second = opening({rootAt("/A")});
  now([&] {
    ledger.open(first);
    ledger.open(second);
    // Z.JPG is recorded before A.JPG, and its copy under /B before the one under /A, so both
    // expected orders are the reverse of insertion.
    ledger.record({first.runID, cardFile("Z.JPG", 3), std::nullopt,
                   {copyAt(rootAt("/B"), "Z.JPG"), copyAt(rootAt("/A"), "Z.JPG", Outcome::alreadyPresent(),
                                                          ArrivalTime{Date::fromSecondsSince1970(1e9), 0})},
                   Verdict::copied()});
    // A skipped file has no copies but still has a row, so it must come back with an empty list of
    // destinations instead of dropping out of the run.
    ledger.record({first.runID, cardFile("A.JPG", 1), std::nullopt, {}, Verdict::skipped()});
    ledger.record({second.runID, cardFile("A.JPG", 2), std::nullopt, {copyAt(rootAt("/A"), "A.JPG")},
                   Verdict::copied()});
  });
  auto run = ledger.delivery(first.runID);
  ASSERT_TRUE(run);
  EXPECT_EQ(filesOf(run->deliveries), (std::vector<std::string>{"/media/jo/CARD/A.JPG 1", "/media/jo/CARD/Z.JPG 3"}));
  EXPECT_TRUE(run->deliveries[0].destinations.empty());
  // Asserted rather than expected, because the lines after it index into the list.
  ASSERT_EQ(run->deliveries[1].destinations.size(), 2u);
  EXPECT_EQ(run->deliveries[1].destinations[0].root, rootAt("/A"));
  // An offset of zero is a real offset and must not be read as a missing one.
  EXPECT_EQ(run->deliveries[1].destinations[0].arrived, (ArrivalTime{Date::fromSecondsSince1970(1e9), 0}));
  EXPECT_EQ(run->deliveries[1].destinations[1].root, rootAt("/B"));

  // One card file recorded by two runs: found by its identity in both, the
  // two next to each other in the order the rows were read.
  auto byName = database.read([&](Connection& c) {
    // The rows are picked by file name alone, with no run in the condition, so one call has to
    // rebuild deliveries belonging to two runs.
    return fileDeliveries(c, Select<TransferSourceFile>::all().where("\"fileName\" = ?", "A.JPG").fetchAll(c));
  });
  EXPECT_EQ(filesOf(byName), (std::vector<std::string>{"/media/jo/CARD/A.JPG 1", "/media/jo/CARD/A.JPG 2"}));
  // Size is part of the identity: 2 bytes finds the second run's A.JPG and not the first run's,
  // which has 1.
  EXPECT_EQ(ledger.deliveries(FileIdentity{"A.JPG", 2, std::nullopt}).size(), 1u);
  // The stored file has no date, so asking with one finds nothing; a missing date is not a
  // wildcard.
  EXPECT_EQ(ledger.deliveries(FileIdentity{"A.JPG", 2, testing::ledgerNow()}).size(), 0u);
}

TEST_F(LedgerReads, LookupsByIdentityMatchAnAbsentDateOnlyWithAnAbsentOne) {
  auto opened = opening({});
  Date taken = Date::fromSecondsSince1970(1.5e9);
  ContentHash hash = ContentHash::of(std::vector<std::uint8_t>{9}, makeSHA256Hasher());
  now([&] {
    ledger.open(opened);
    // The two records agree in name and size and differ in the date, so the date alone must
    // separate them.
    ledger.record({opened.runID, cardFile("DSC_1.NEF", 5, taken), hash, {}, Verdict::copied()});
    ledger.record({opened.runID, cardFile("DSC_1.NEF", 5), std::nullopt, {},
                   Verdict::failed(FileCopyError::cancelled())});
  });
  auto dated = ledger.deliveries(FileIdentity{"DSC_1.NEF", 5, taken});
  ASSERT_EQ(dated.size(), 1u);
  EXPECT_EQ(dated[0].hash, hash);
  // In SQL a comparison `= NULL` is never true, so an undated lookup written that way would find
  // no row here.
  auto undated = ledger.deliveries(FileIdentity{"DSC_1.NEF", 5, std::nullopt});
  ASSERT_EQ(undated.size(), 1u);
  EXPECT_EQ(undated[0].verdict, Verdict::failed(FileCopyError::cancelled()));
  // Names are matched with their case, though the size and date here are those of the dated row.
  EXPECT_TRUE(ledger.deliveries(FileIdentity{"dsc_1.nef", 5, taken}).empty());
  // The second record has no hash, so a lookup by content gives the first one alone.
  EXPECT_EQ(ledger.deliveries(hash).size(), 1u);
}

TEST_F(LedgerReads, PlacedCopiesAreTheCopiesInPlaceAtExactlyOneRootOfAnyRun) {
  // A quarter of a second is exact both in binary and in millisecond text (.250), so the date
  // compares equal after being stored.
  const Date taken = Date::fromSecondsSince1970(1700000000.25);
  auto first = opening({rootAt("/Photos"), rootAt("/Backup")});
  auto second = opening({rootAt("/Photos")});
  now([&] {
    ledger.open(first);
    ledger.open(second);
    ledger.record({first.runID, cardFile("DCIM/IMG_1.CR3", 500, taken), std::nullopt,
                   {copyAt(rootAt("/Photos"), "DCIM/IMG_1.CR3"), copyAt(rootAt("/Backup"), "DCIM/IMG_1.CR3")},
                   Verdict::copied()});
    // The same name and size in a second run, now undated. The copy that met a different file does
    // not count as placed; the one put beside it under a new name does.
    ledger.record({second.runID, cardFile("DCIM/IMG_1.CR3", 500), std::nullopt,
                   {copyAt(rootAt("/Photos"), "DCIM/IMG_1.CR3", Outcome::differentFile()),
                    copyAt(rootAt("/Photos"), "DCIM/IMG_1 2.CR3")},
                   Verdict::incomplete()});
    // A failed copy leaves nothing in place, so IMG_2.CR3 must not appear in the result at all.
    ledger.record({second.runID, cardFile("DCIM/IMG_2.CR3", 600), std::nullopt,
                   {copyAt(rootAt("/Photos"), "DCIM/IMG_2.CR3",
                           Outcome::failed(DestinationFileWriterError::writeFailed("No space left on device")))},
                   Verdict::incomplete()});
  });
  auto placed = ledger.placedCopies(rootAt("/Photos"));
  // Sorted here so that the test does not depend on the order of the read. "IMG_1 2.CR3" comes
  // before "IMG_1.CR3", since a space, or the percent sign that encodes it, sorts before a dot.
  std::sort(placed.begin(), placed.end(),
            [](const PlacedCopy& a, const PlacedCopy& b) { return a.path.rawValue() < b.path.rawValue(); });
  // Each copy is paired with the identity of the card's file, not with its own name: "IMG_1 2.CR3"
  // belongs to IMG_1.CR3. The identity holds the file name without its folder, and the date as
  // that run recorded it.
  EXPECT_EQ(placed, (std::vector<PlacedCopy>{
                        {*RelativeURL::fromPath("DCIM/IMG_1 2.CR3"), FileIdentity{"IMG_1.CR3", 500, std::nullopt}},
                        {*RelativeURL::fromPath("DCIM/IMG_1.CR3"), FileIdentity{"IMG_1.CR3", 500, taken}},
                    }));
  EXPECT_EQ(ledger.placedCopies(rootAt("/Backup")).size(), 1u);
  // A folder inside a root is not that root, even though copies lie below it.
  EXPECT_TRUE(ledger.placedCopies(rootAt("/Photos/DCIM")).empty());
}

TEST_F(LedgerReads, AStoredRowThatCannotBeTurnedBackFailsTheWholeRead) {
  auto opened = opening({rootAt("/A")});
  now([&] {
    ledger.open(opened);
    // B.JPG carries an empty hash and A.JPG none, so the ledger must keep the two apart. Files are
    // read by path, which puts B.JPG at index 1 although it is recorded first.
    ledger.record({opened.runID, cardFile("B.JPG"), ContentHash{}, {copyAt(rootAt("/A"), "B.JPG")}, Verdict::copied()});
    ledger.record({opened.runID, cardFile("A.JPG"), std::nullopt, {copyAt(rootAt("/A"), "A.JPG")}, Verdict::copied()});
  });
  // Read once undamaged, so that the failures below can be put down to the damage.
  auto good = ledger.delivery(opened.runID);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->deliveries[1].hash, ContentHash{});  // an empty text is a hash of no bytes

  // The error carries the row's identifier, which the ledger chose when recording, so it has to be
  // looked up by name. `value()` throws if there is no such row.
  auto idOf = [&](const std::string& name) {
    return database.read([&](Connection& c) {
      return c.fetchOne<TransferSourceFile::ID>(R"(SELECT id FROM transferSourceFiles WHERE fileName = ?)", name).value();
    });
  };
  struct Case {
    const char* damage;
    std::string file;
  };
  // Three ways to be unreadable: hex text with an odd number of digits, a failed copy without its
  // error, and a failed verdict without its error. The second damages the copies of both files;
  // A.JPG is named because it is read first.
  const Case cases[] = {
      {R"(UPDATE transferSourceFiles SET hex = 'abc' WHERE fileName = 'B.JPG')", "B.JPG"},
      {R"(UPDATE transferDestinationFiles SET outcome = 'failed')", "A.JPG"},
      {R"(UPDATE transferSourceFiles SET verdict = 'failed' WHERE fileName = 'A.JPG')", "A.JPG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    // Both tables are put back to a readable state before each damage, so a case does not inherit
    // the one before. Giving A.JPG an empty hex does no harm: without an algorithm it still has no
    // hash.
    database.write([&](Connection& connection) {
      connection.execute(R"(UPDATE transferSourceFiles SET hex = '', verdict = 'copied')");
      connection.execute(R"(UPDATE transferDestinationFiles SET outcome = 'created')");
      connection.execute(c.damage);
    });
    try {
      ledger.delivery(opened.runID);
      // Records the failure without leaving the test, so the remaining cases still run; FAIL()
      // would return.
      ADD_FAILURE() << "read";
    } catch (const TransferRecordingError& error) {
      // The error names the source file's row even when the damage is in a row of one of its
      // copies.
      EXPECT_EQ(error, TransferRecordingError::unreadable(idOf(c.file)));
    }
  }

  // A copy whose date lacks its offset has no arrival time.
  database.write([&](Connection& connection) {
    connection.execute(R"(UPDATE transferSourceFiles SET hex = '', verdict = 'copied')");
    // The copies were recorded without an arrival, so the offset column is still empty and only
    // the date is filled in. Half an arrival time is dropped, whereas the damages above fail the
    // read.
    connection.execute(
        R"(UPDATE transferDestinationFiles SET outcome = 'created', arrivedAt = '2024-01-01 00:00:00.000')");
  });
  EXPECT_FALSE(ledger.delivery(opened.runID)->deliveries[0].destinations[0].arrived);
}

TEST_F(LedgerReads, TheDeliveredFilesOfARootAreItsCopiesInPlaceAtExactlyThatText) {
  // /A is opened twice, which gives the run two destination rows with the same root text.
  auto opened = opening({rootAt("/A"), rootAt("/B"), rootAt("/A")});
  now([&] {
    ledger.open(opened);
    ledger.record({opened.runID, cardFile("1.JPG"), std::nullopt,
                   {copyAt(rootAt("/A"), "1.JPG"), copyAt(rootAt("/B"), "1.JPG", Outcome::differentFile())},
                   Verdict::incomplete()});
    ledger.record({opened.runID, cardFile("2.JPG"), std::nullopt,
                   {copyAt(rootAt("/A"), "2.JPG", Outcome::existingUnconfirmed()),
                    copyAt(rootAt("/B"), "2.JPG", Outcome::failed(DestinationFileWriterError::abandoned()))},
                   Verdict::incomplete()});
  });
  // The second /A row of the run takes copies too.
  database.write([](Connection& c) {
    // The highest rowid picks the /A row inserted last. The test on the outcome leaves the failed
    // copy of 2.JPG under /B where it is.
    c.execute(R"(UPDATE transferDestinationFiles SET destinationID = (SELECT id FROM transferDestinations
                 WHERE rootUrl = 'file:///A/' ORDER BY rowid DESC LIMIT 1) WHERE relativeUrl = '2.JPG'
                 AND outcome = 'existingUnconfirmed')");
  });
  TransferRun::ID run(opened.runID.uuid);
  // Runs the query for one root and gives "path outcome" texts, sorted so that the order of the
  // rows does not matter.
  auto delivered = [&](const RootURL& root) {
    auto files = database.read([&](Connection& c) { return fetchAll<DeliveredFile>(c, deliveredFiles(run, root)); });
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.relativeUrl.rawValue() + " " + std::string(enumText(file.outcome)));
    std::sort(names.begin(), names.end());
    return names;
  };
  // One copy from each /A row would be lost if the query settled on a single destination row. An
  // unconfirmed existing file counts as in place.
  EXPECT_EQ(delivered(rootAt("/A")), (std::vector<std::string>{"1.JPG created", "2.JPG existingUnconfirmed"}));
  // /B has two copy rows, one that met a different file and one that failed; neither counts as
  // delivered.
  EXPECT_TRUE(delivered(rootAt("/B")).empty());
  EXPECT_TRUE(delivered(*RootURL::fromRawValue("file:///A/./")).size() == 2);  // the same normalised text
  // Roots are told apart by case, whatever the file system beneath them does.
  EXPECT_TRUE(delivered(*RootURL::fromRawValue("file:///a/")).empty());
  // The query is bound to its run: the same root under another run's identifier gives nothing.
  EXPECT_TRUE(database.read([&](Connection& c) {
                return fetchAll<DeliveredFile>(c, deliveredFiles(TransferRun::ID(UUID::random()), rootAt("/A")));
              }).empty());
}

TEST_F(LedgerReads, SummariesListRunsNewestFirstWithRootsByPathAndFileCounts) {
  EXPECT_TRUE(database.read([](Connection& c) { return fetchRunSummaries(c); }).empty());
  // Three roots against two files, in neither sorted nor reverse order, so that both the ordering
  // and the counting are put to the test.
  auto older = opening({rootAt("/b"), rootAt("/B"), rootAt("/a")});
  auto newer = opening({});
  now([&] {
    ledger.open(older);
    ledger.record({older.runID, cardFile("1.JPG"), std::nullopt, {}, Verdict::copied()});
    ledger.record({older.runID, cardFile("2.JPG"), std::nullopt, {}, Verdict::copied()});
    ledger.close({older.runID, older, {}, TransferRunStatus::completed});
  });
  // Opened under a later date than the fixture's, because the order of the list hangs on when the
  // runs started.
  now([&] { ledger.open(newer); }, Date::fromSecondsSince1970(1.8e9));
  auto summaries = database.read([](Connection& c) { return fetchRunSummaries(c); });
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0].run.id, TransferRun::ID(newer.runID.uuid));
  // A run with neither files nor roots must still be listed; an inner join with either table would
  // drop it.
  EXPECT_EQ(summaries[0].fileCount, 0);
  EXPECT_TRUE(summaries[0].destinations.empty());
  // Upper case sorts before lower case, so /B comes first; a comparison that ignored case would
  // put /a first.
  EXPECT_EQ(summaries[1].destinations, (std::vector<RootURL>{rootAt("/B"), rootAt("/a"), rootAt("/b")}));
  // Two files, not six: counting rows after joining files with roots would give 2 × 3.
  EXPECT_EQ(summaries[1].fileCount, 2);
  EXPECT_EQ(summaries[1].run.status, TransferRunStatus::completed);

  // The newer run was opened but never closed, so it does not belong among the finished ones.
  auto finished = database.read([](Connection& c) { return finishedRunsQuery().fetchAll(c); });
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].id, TransferRun::ID(older.runID.uuid));
  // The read of a single run must agree with the list on order and count as well.
  EXPECT_EQ(database.read([&](Connection& c) { return fetchRunSummary(c, TransferRun::ID(older.runID.uuid)); }),
            summaries[1]);
  EXPECT_FALSE(database.read([](Connection& c) { return fetchRunSummary(c, TransferRun::ID(UUID::random())); }));
}

// The recorder over the database ledger, on temporary folders.
TEST_F(LedgerReads, ARecordedRunReadsBackAsItWasDelivered) {
  namespace fs = std::filesystem;
  pelora::testing::TemporaryDirectory folder;
  // The folder must exist before the loop, as opening an ofstream does not create one.
  fs::create_directories(folder.path() / "card");
  std::vector<SourceFile> files;
  RootURL card = rootAt((folder.path() / "card").string());
  // Surveyed out of order, so the ledger's order by path (A.NEF, B.MOV, C.JPG) is not simply the
  // order of delivery.
  for (const char* name : {"C.JPG", "A.NEF", "B.MOV"}) {
    // The unnamed stream is closed at the end of this statement, so the size read in the next one
    // includes all the bytes.
    std::ofstream(folder.path() / "card" / name) << "the bytes of " << name;
    files.push_back({SourceRoot::folder(card), *RelativeURL::fromPath(name),
                     static_cast<std::int64_t>(fs::file_size(folder.path() / "card" / name)), std::nullopt});
  }
  // B.MOV is already on the second root, with other bytes of its size and
  // its date; no record says it came from this card, so its content is
  // compared and the card's file goes beside it.
  fs::create_directories(folder.path() / "out2");
  std::ofstream(folder.path() / "out2/B.MOV") << std::string(fs::file_size(folder.path() / "card/B.MOV"), 'x');
  fs::last_write_time(folder.path() / "out2/B.MOV", fs::last_write_time(folder.path() / "card/B.MOV"));
  // out2 is given first, while the read puts out1 first.
  std::vector<RootURL> roots{rootAt((folder.path() / "out2").string()), rootAt((folder.path() / "out1").string())};

  // The recorder gets a ledger object of its own over the fixture's database, so the `ledger` used
  // below reads what the run wrote.
  TransferRecorder recorder{TransferRunner(FileCopier{}, 8 << 20), std::make_shared<TransferDatabaseLedger>(database)};
  TransferRunID runID = TransferRunID::random();
  std::optional<TransferDelivery> delivered;
  now([&] {
    recorder.run(SourceSurvey(SourceRoot::folder(card), files, {}, {}, {}), roots, runID,
                 [&](const TransferEvent& event) {
                   EXPECT_FALSE(event.as<TransferEvent::Unrecorded>()) << "a ledger write failed";
                   // The delivery is copied out of the event, since the pointer refers to a value
                   // inside it.
                   if (const auto* end = event.as<TransferEvent::Delivered>()) delivered = end->delivery;
                 });
  });
  ASSERT_TRUE(delivered);
  auto read = ledger.delivery(runID);
  ASSERT_TRUE(read);

  // What the ledger gives back: files by path, roots by path, every date to
  // the millisecond it stores.
  auto stored = [](std::optional<ArrivalTime> time) {
    if (time) time->date = parseDatabaseDate(formatDatabaseDate(time->date));
    return time;
  };
  // The delivery as told is put in the ledger's order instead of the other way round, so the read
  // itself is compared untouched.
  TransferDelivery expected = *delivered;
  std::sort(expected.opening.destinations.begin(), expected.opening.destinations.end(),
            [](const auto& a, const auto& b) { return a.root.path() < b.root.path(); });
  for (auto& destination : expected.opening.destinations) destination.openedAt = stored(destination.openedAt);
  std::sort(expected.deliveries.begin(), expected.deliveries.end(),
            [](const auto& a, const auto& b) { return a.file.url().path() < b.file.url().path(); });
  for (auto& delivery : expected.deliveries) {
    // The copies inside each file are ordered too; sorting just the files would leave out2 ahead
    // of out1.
    std::sort(delivery.destinations.begin(), delivery.destinations.end(),
              [](const auto& a, const auto& b) { return a.root.path() < b.root.path(); });
    for (auto& destination : delivery.destinations) destination.arrived = stored(destination.arrived);
  }
  EXPECT_EQ(read->status, TransferRunStatus::completed);
  EXPECT_EQ(read->opening, expected.opening);
  ASSERT_EQ(read->deliveries.size(), 3u);
  // Compared one by one first, so a mismatch names its file; the comparison of the whole
  // afterwards covers the remaining fields.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(read->deliveries[i], expected.deliveries[i]) << i;
  EXPECT_EQ(*read, expected);
  // Index 1 is B.MOV. It has three copies for two roots: the one on out1 at 0, then on out2 the
  // file already there at 1 and the new one beside it at 2.
  EXPECT_EQ(read->deliveries[1].destinations[1].outcome, Outcome::differentFile());  // B.MOV on out2
  EXPECT_EQ(read->deliveries[1].destinations[2].url.path(), "B 2.MOV");
  EXPECT_EQ(read->deliveries[1].destinations[2].outcome, Outcome::created());
  EXPECT_TRUE(read->deliveries[1].origin);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// A card read through the folder provider until it is pulled while its
// third file, 3.NEF, is read: that read fails, and so does every read of any
// file after it, as the card is no longer there. Which file the pull meets
// does not hang on the order files are opened in: several are read at once.
class PulledCard final : public SourceContentProviding {
 public:
  // The returned content keeps a reference to this provider, so the provider must outlive it and
  // its streams. The suffix starts with a slash, so it matches DCIM/3.NEF but would not match a
  // 3.NEF at the card's top level.
  std::shared_ptr<const SourceFileContent> content(const SourceFile& file) const override {
    return std::make_shared<Pulled>(*this, *file.fileURL(), file.path.path().ends_with("/3.NEF"));
  }
  // Once pulled, the root reports itself gone too, which separates a lost card from one bad file.
  bool isAvailable(const SourceRoot&) const override { return !pulled_; }

 private:
  struct Pulled final : SourceFileContent {
    Pulled(const PulledCard& card, URL url, bool pullsTheCard) : card(card), url(std::move(url)), pullsTheCard(pullsTheCard) {}
    const PulledCard& card;
    URL url;
    bool pullsTheCard;
    std::unique_ptr<SourceFileStream> open() const override {
      // Wraps the ordinary file stream and changes nothing but `read`; size, date and close go
      // straight to the inner stream.
      struct Stream final : SourceFileStream {
        Stream(const PulledCard& card, std::unique_ptr<SourceFileStream> inner, bool pullsTheCard)
            : card(card), inner(std::move(inner)), pullsTheCard(pullsTheCard) {}
        const PulledCard& card;
        std::unique_ptr<SourceFileStream> inner;
        bool pullsTheCard;
        int reads = 0;
        std::int64_t byteCount() const override { return inner->byteCount(); }
        std::optional<Date> modified() const override { return inner->modified(); }
        std::optional<std::vector<std::uint8_t>> read(std::int64_t count) override {
          // The first read of 3.NEF passes through and the second pulls the card, so part of the
          // file has been read by then. Streams of other files do not count their reads, as the
          // condition stops at `pullsTheCard`.
          if (pullsTheCard && ++reads == 2) card.pulled_ = true;
          // Tested after the flag is set, so the read that pulls the card fails itself. Streams
          // opened earlier look at the same flag and fail at their next read.
          if (card.pulled_) throw SourceFileReaderError::unreadable("Input/output error");
          return inner->read(count);
        }
        void close() override { inner->close(); }
      };
      return std::make_unique<Stream>(card, FileContent(url).open(), pullsTheCard);
    }
  };
  // Atomic because several files are read at once, and mutable because the streams reach the
  // provider through a const reference.
  mutable std::atomic<bool> pulled_{false};
};

TEST_F(LedgerReads, AfterACardPulledMidCopyNothingIsStagedAndEveryDeliveredCopyVerifies) {
  namespace fs = std::filesystem;
  pelora::testing::TemporaryDirectory folder;
  RootURL card = rootAt((folder.path() / "card").string());
  std::vector<SourceFile> files;
  for (const char* name : {"1.NEF", "2.NEF", "3.NEF", "4.NEF"}) {
    fs::create_directories(folder.path() / "card/DCIM");
    // Each file is filled with its own digit, so a copy holding another file's bytes would not
    // match its hash.
    std::ofstream(folder.path() / "card/DCIM" / name) << std::string(3 * 1024, name[0]);
    files.push_back({SourceRoot::folder(card), *RelativeURL::fromPath(std::string("DCIM/") + name), 3 * 1024,
                     std::nullopt});
  }
  std::vector<RootURL> roots{rootAt((folder.path() / "out1").string()), rootAt((folder.path() / "out2").string())};
  FileCopier copier{CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyBySize, 1024, makeSHA256Hasher()};
  TransferRecorder recorder{TransferRunner(copier, 8 << 20, MirrorPlacement(), std::make_shared<PulledCard>()),
                            std::make_shared<TransferDatabaseLedger>(database)};
  TransferRunID runID = TransferRunID::random();
  // `now` passes the delivery through from `run`; the events are ignored here.
  TransferDelivery delivered =
      now([&] { return recorder.run(SourceSurvey(SourceRoot::folder(card), files, {}, {}, {}), roots, runID, [](auto&) {}); });
  EXPECT_EQ(delivered.status, TransferRunStatus::sourceRemoved);
  // Files are read several at a time: those still being read when the card
  // goes fail with 3.NEF, and the run ends at the first failure it tells.
  ASSERT_FALSE(delivered.deliveries.empty());
  // At most 1.NEF, 2.NEF and then one failure. Fewer are possible if an earlier file was still
  // being read at the pull.
  ASSERT_LE(delivered.deliveries.size(), 3u) << "told past the file the pull met";
  EXPECT_TRUE(delivered.deliveries.back().verdict.error());
  // Everything told before the failing last file was copied, so this lies between 0 and 2. The
  // assertion above that the list is not empty keeps it from going negative.
  const auto copied = static_cast<std::int64_t>(delivered.deliveries.size()) - 1;
  for (std::int64_t i = 0; i < copied; ++i) EXPECT_FALSE(delivered.deliveries[i].verdict.error()) << i;

  auto recorded = ledger.delivery(runID);
  ASSERT_TRUE(recorded);
  for (const RootURL& root : roots) {
    SCOPED_TRACE(root.rawValue());
    // The copies broken off by the pull must have taken their staged files with them on both
    // roots.
    EXPECT_TRUE(StagedFileSweep{root}.find().empty());
    // Built from the ledger's read and not from the returned delivery, so the check against the
    // disk rests on what was recorded.
    auto expected = expectedFiles(*recorded, root.rawValue());
    ASSERT_TRUE(expected);
    ASSERT_EQ(static_cast<std::int64_t>(expected->size()), copied);
    auto summary = TransferVerifier{}.verify(*expected, {root}, [](const VerifyEvent&) {});
    // With two files copied this is 2 files and 2 × 3 × 1024 = 6144 bytes. With none it is all
    // zeros, and the check still ends as completed.
    EXPECT_EQ(summary, (VerifySummary{copied, 0, 0, 0, copied * 3 * 1024, VerifyEnding::completed}));
  }
}

// A ledger written before files kept where they were read from: opened now,
// its rows say nothing of their card, so none of its copies is believed by
// name, size and date. The survey finds no earlier delivery, and a run
// compares what lies at the destination by content: the card's own photo
// is found there, a twin card's photo of the same size and date is not.
TEST_F(LedgerReads, ACopyRecordedBeforeOriginsWereKeptIsComparedByContentNeverBelieved) {
  namespace fs = std::filesystem;
  // `outcomes` lists what the second run must report, as pairs of relative path and outcome in the
  // order of its destinations.
  struct Case {
    const char* what;
    bool sameBytes;
    std::vector<std::pair<std::string, Outcome>> outcomes;
  };
  const Case cases[] = {
      {"the card's own photo", true, {{"A.JPG", Outcome::alreadyPresent()}}},
      {"a twin card's photo", false, {{"A.JPG", Outcome::differentFile()}, {"A 2.JPG", Outcome::created()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pelora::testing::TemporaryDirectory folder;
    // The case takes a column out of the schema and migrates again, so it works on a database of
    // its own, apart from the fixture's and the other case's.
    Database old = openTransferDatabase(std::nullopt);
    auto oldLedger = std::make_shared<TransferDatabaseLedger>(old);
    fs::create_directories(folder.path() / "card");
    const std::string bytes = "the bytes of this card's A.JPG";
    std::ofstream(folder.path() / "card/A.JPG") << bytes;
    // The first entry is the access time and the second the modification time. Whole seconds make
    // the date on disk equal to the one in the survey.
    const struct timespec taken[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder.path() / "card/A.JPG").c_str(), taken, 0), 0);
    const RootURL card = rootAt((folder.path() / "card").string());
    // Written by hand and used for both runs, so the card looks exactly the same to each.
    const SourceSurvey survey(SourceRoot::folder(card),
                              {{SourceRoot::folder(card), *RelativeURL::fromPath("A.JPG"),
                                static_cast<std::int64_t>(bytes.size()), Date::fromSecondsSince1970(1700000000)}},
                              {}, {}, {});
    const std::vector<RootURL> roots{rootAt((folder.path() / "out").string())};
    const TransferRecorder recorder{TransferRunner(FileCopier{}, 8 << 20), oldLedger};
    // Every call draws a new run identifier, as the ledger refuses to open the same run twice. The
    // result is empty if no Delivered event came.
    auto run = [&] {
      std::optional<TransferDelivery> delivered;
      now([&] {
        recorder.run(survey, roots, TransferRunID::random(), [&](const TransferEvent& event) {
          EXPECT_FALSE(event.as<TransferEvent::Unrecorded>()) << "a ledger write failed";
          if (const auto* end = event.as<TransferEvent::Delivered>()) delivered = end->delivery;
        });
      });
      return delivered;
    };
    const auto first = run();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->deliveries.size(), 1u);
    // With the origin still recorded, the survey does find this delivery. That shows the empty
    // answer further down comes from the missing origin and not from a lookup that never matches.
    ASSERT_TRUE(first->deliveries[0].origin);
    ASSERT_EQ(oldLedger->priorDeliveries(survey).deliveries.size(), 1u);

    // The ledger as it was before: no column for the origin, no migration
    // that made it. Opened again, the migration adds the column empty.
    old.write([](Connection& connection) {
      // Both statements are needed: with the column still there, adding it would fail, and with
      // the migration still listed as applied, it would not be run.
      connection.execute(R"(ALTER TABLE "transferSourceFiles" DROP COLUMN "origin")");
      // A DELETE that matches no row is not an error, so this text has to be the migration's
      // identifier exactly.
      connection.execute(R"(DELETE FROM "appliedMigrations" WHERE "identifier" = 'Add origin to source files')");
    });
    transferDatabaseMigrator().migrate(old);
    // The count covers all migrations, so a newly added one changes it.
    EXPECT_EQ(transferDatabaseMigrator().appliedIdentifiers(old).size(), 5u);
    const auto recorded = oldLedger->delivery(first->runID);
    ASSERT_TRUE(recorded);
    ASSERT_EQ(recorded->deliveries.size(), 1u);
    // The old row stays readable: a missing origin comes back as absent and does not fail the
    // delivery.
    EXPECT_FALSE(recorded->deliveries[0].origin);
    // The same delivery that was found before the column went is now withheld, although name, size
    // and date still agree.
    EXPECT_TRUE(oldLedger->priorDeliveries(survey).deliveries.empty());

    if (!c.sameBytes) {
      // What lies there now is another card's photo of the same size and
      // date.
      const auto date = fs::last_write_time(folder.path() / "out/A.JPG");
      // Same length (30 bytes) but other content, so size and date cannot reveal the difference.
      std::ofstream(folder.path() / "out/A.JPG", std::ios::trunc) << std::string(bytes.size(), 'x');
      // Set after the writing, which would otherwise leave a fresh modification date.
      fs::last_write_time(folder.path() / "out/A.JPG", date);
    }
    const auto second = run();
    ASSERT_TRUE(second);
    ASSERT_EQ(second->deliveries.size(), 1u);
    std::vector<std::pair<std::string, Outcome>> outcomes;
    for (const auto& destination : second->deliveries[0].destinations)
      outcomes.emplace_back(destination.url.path(), destination.outcome);
    // Compares number, order, names and outcomes at once, so an extra "A 2.JPG" in the first case
    // would fail here.
    EXPECT_EQ(outcomes, c.outcomes);
    // The last listed path is where the card's bytes must be: A.JPG itself in the first case, "A
    // 2.JPG" in the second.
    std::ifstream copy(folder.path() / "out" / c.outcomes.back().first);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), bytes);
  }
}

}  // namespace
}  // namespace pelora
