// The ledger's rows: their column forms, what reading them back accepts and
// refuses, and what the write statements store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Coding/CodingErrors.h"
#include "Database/DatabaseError.h"
#include "LedgerFixtures.h"

namespace pelora {
namespace {

using testing::copyAt;
using testing::rootAt;
using Outcome = DestinationCopyResult::Outcome;

// These tests go beneath the ledger's reads: rows are written or selected as SQL text, so that the
// stored form is checked apart from the code that decodes it.
class LedgerRows : public testing::LedgerTest {
 protected:
  // A run and one source file of it, written by hand.
  void insertSourceFileRow(const std::string& values) {
    // `values` is one or more bracketed tuples pasted into the statement, each with the eleven
    // columns named here and this fixed run identifier. The run goes in first to satisfy the
    // foreign key, and because its identifier is fixed a test can call this once.
    database.write([&](Connection& c) {
      c.execute(R"(INSERT INTO "transferRuns" ("id", "kind", "status", "startedAt")
                   VALUES ('00000000-0000-0000-0000-000000000001', 'copy', 'running', '2024-05-06 07:08:09'))");
      c.execute(R"(INSERT INTO "transferSourceFiles" ("id", "runID", "url", "fileName", "byteCount",
                   "modificationDate", "algorithm", "hex", "verdict", "error", "recordedAt") VALUES )" +
                values);
    });
  }
  std::vector<TransferSourceFile> sourceFiles() {
    return database.read([](Connection& c) { return Select<TransferSourceFile>::all().fetchAll(c); });
  }
};

TEST_F(LedgerRows, AHashNeedsBothColumnsAndOnlyItsOneAlgorithm) {
  // The first row has an algorithm without a hex text, the second a hex text without an algorithm.
  insertSourceFileRow(R"(('00000000-0000-0000-0000-00000000000a', '00000000-0000-0000-0000-000000000001',
      'file:///media/CARD/A.JPG', 'A.JPG', 10, NULL, 'sha256', NULL, 'copied', NULL, '2024-05-06 07:08:09'),
      ('00000000-0000-0000-0000-00000000000b', '00000000-0000-0000-0000-000000000001',
      'file:///media/CARD/B.JPG', 'B.JPG', 10, NULL, NULL, 'ab', 'copied', NULL, '2024-05-06 07:08:09'))");
  auto files = sourceFiles();
  ASSERT_EQ(files.size(), 2u);
  // Half a hash reads as no hash, not as an error.
  EXPECT_FALSE(files[0].hash);
  EXPECT_FALSE(files[1].hash);

  // An algorithm the type does not know is refused, unlike a missing one.
  database.write([](Connection& c) { c.execute(R"(UPDATE "transferSourceFiles" SET "algorithm" = 'md5')"); });
  try {
    sourceFiles();
    FAIL() << "read";
  } catch (const ColumnDecodingError& error) {
    EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::dataCorrupted);
  }
}

TEST_F(LedgerRows, RequiredColumnsAreCheckedAfterTheWholeRowIsRead) {
  // The schema forbids a NULL name; a row read through another statement
  // that yields one still fails as a missing column.
  auto read = [&] {
    // The selected values have no column names, so they are matched by position. The list must
    // keep the twelve columns in the type's order, with the origin last.
    return database.read([](Connection& c) {
      return fetchAll<TransferSourceFile>(
          c, SQLFragment(R"(SELECT '00000000-0000-0000-0000-00000000000a', '00000000-0000-0000-0000-000000000001',
                        'camera://cam/SD1/A.JPG', NULL, 10, NULL, NULL, NULL, 'copied', NULL, '2024-05-06 07:08:09',
                        NULL)"));
    });
  };
  EXPECT_THROW(read(), RowDecodingError);

  // A draft may lack its identifier; the very same row read as a stored destination must fail.
  auto draftWithoutID = database.read([](Connection& c) {
    return fetchAll<TransferDestination::Draft>(
        c, SQLFragment(R"(SELECT NULL, '00000000-0000-0000-0000-000000000001', 'file:///A/', NULL, NULL)"));
  });
  EXPECT_FALSE(draftWithoutID.front().id);
  EXPECT_THROW(database.read([](Connection& c) {
                 return fetchAll<TransferDestination>(
                     c, SQLFragment(R"(SELECT NULL, '00000000-0000-0000-0000-000000000001', 'file:///A/', NULL, NULL)"));
               }),
               RowDecodingError);
  // Status texts are matched with their case. This is an error of one column's value, so it has a
  // different type from the missing values above.
  EXPECT_THROW(database.read([](Connection& c) {
                 return fetchAll<TransferRun>(
                     c, SQLFragment(R"(SELECT '00000000-0000-0000-0000-000000000001', 'copy', 'Completed',
                                   '2024-05-06 07:08:09', NULL, NULL, NULL)"));
               }),
               ColumnDecodingError);
}

TEST_F(LedgerRows, DatesAreMillisecondTextAndIdentifiersLowerCase) {
  auto opened = opening({rootAt("/Volumes/B"), rootAt("/Volumes/A")});
  // The offset is negative, so a lost sign would show.
  opened.destinations[0].openedAt = ArrivalTime{Date::fromSecondsSince1970(1e9), -3600};
  now([&] { database.write([&](Connection& c) { insertRun(c, TransferRunKind::copy, opened, 3, "Beach"); }); });

  // In SQL, joining text with a NULL gives NULL, so columns that may be empty are replaced by a
  // dash.
  auto runs = rows<std::string>(R"(SELECT id || ' ' || kind || ' ' || status || ' ' || startedAt || ' ' ||
                                   coalesce(endedAt, '-') || ' ' || expectedFileCount || ' ' || tags FROM transferRuns)");
  // The fixture's 09.1234 seconds are stored as 09.123, and a run not yet closed has no end.
  EXPECT_EQ(runs, (std::vector<std::string>{opened.runID.uuid.lowercaseString() +
                                            " copy running 2024-05-06 07:08:09.123 - 3 Beach"}));
  auto destinations = rows<std::string>(R"(SELECT rootUrl || ' ' || coalesce(openedAt, '-') || ' ' ||
                                           coalesce(openedAtOffsetFromLocal, '-') || ' ' || length(id) || ' ' ||
                                           (id = lower(id)) FROM transferDestinations ORDER BY rowid)");
  // The date is the UTC text of 1e9 seconds with the offset kept beside it, not applied. Ordered
  // by rowid, the roots stay as they were opened, B before A.
  EXPECT_EQ(destinations, (std::vector<std::string>{"file:///Volumes/B/ 2001-09-09 01:46:40.000 -3600.0 36 1",
                                                    "file:///Volumes/A/ - - 36 1"}));

  // A whole second without fraction reads back; an upper-case identifier
  // stored by other means reads too.
  database.write([&](Connection& c) {
    // The first update leaves the destinations pointing at an identifier that no longer exists
    // until the second has run. Deferring moves the check to the commit, so both updates belong in
    // one write.
    c.execute("PRAGMA defer_foreign_keys = ON");
    c.execute(R"(UPDATE transferRuns SET startedAt = '2024-05-06 07:08:09', id = upper(id))");
    c.execute(R"(UPDATE transferDestinations SET runID = upper(runID))");
  });
  auto run = database.read([](Connection& c) { return Select<TransferRun>::all().fetchOne(c); });
  ASSERT_TRUE(run);
  // Compared as a UUID value, so the case of the stored text plays no part.
  EXPECT_EQ(run->id, TransferRun::ID(opened.runID.uuid));
  EXPECT_EQ(run->startedAt, Date::fromSecondsSince1970(1714979289));
  EXPECT_EQ(run->tags, "Beach");
}

TEST_F(LedgerRows, ARunWithoutDestinationsWritesOneRowAndARepeatedOneNothing) {
  auto opened = opening({});
  now([&] { database.write([&](Connection& c) { insertRun(c, TransferRunKind::copy, opened, {}, {}); }); });
  EXPECT_EQ(rows<std::int64_t>("SELECT count(*) FROM transferDestinations"), std::vector<std::int64_t>{0});

  // Same identifier, but now with a root, so a partly written second opening would show up as a
  // destination row.
  auto again = opened;
  again.destinations.push_back({rootAt("/A"), std::nullopt});
  try {
    now([&] { ledger.open(again); });
    FAIL() << "opened twice";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.extendedResultCode(), 1555) << error.what();  // the primary key
  }
  EXPECT_EQ(rows<std::int64_t>("SELECT count(*) FROM transferRuns"), std::vector<std::int64_t>{1});
  // The refused opening leaves nothing behind: /A was not added to the run that was already there.
  EXPECT_EQ(rows<std::int64_t>("SELECT count(*) FROM transferDestinations"), std::vector<std::int64_t>{0});
}

TEST_F(LedgerRows, AFileStoresItsHashVerdictAndErrorAndOneRowPerCopy) {
  auto opened = opening({rootAt("/A"), rootAt("/B")});
  now([&] { ledger.open(opened); });
  ContentHash hash = ContentHash::of(std::vector<std::uint8_t>{1, 2, 3}, makeSHA256Hasher());
  SourceFile copied = testing::cardFile("DCIM/100/IMG 1.JPG", 10, Date::fromSecondsSince1970(1e9));
  // Two copies of one file, one created with an arrival and one failed without, so both forms of a
  // copy row are written.
  FileDelivery first{opened.runID, copied, hash,
                     {copyAt(rootAt("/A"), "2024/IMG 1.JPG", Outcome::created(),
                             ArrivalTime{Date::fromSecondsSince1970(1.7e9), 7200}),
                      copyAt(rootAt("/B"), "2024/IMG 1.JPG",
                             Outcome::failed(DestinationFileWriterError::writeFailed("No space left on device")))},
                     FileDelivery::Verdict::incomplete()};
  // A file that could not be read has no hash and no copies; its error belongs to the file itself.
  SourceFile unread = testing::cardFile("DCIM/100/IMG_2.JPG");
  FileDelivery second{opened.runID, unread, std::nullopt, {},
                      FileDelivery::Verdict::failed(FileCopyError::sourceUnreadable(unread.url(), "I/O error"))};
  now([&] {
    ledger.record(first);
    ledger.record(second);
  });

  auto files = rows<std::string>(R"(SELECT url || '|' || fileName || '|' || byteCount || '|' ||
      coalesce(modificationDate, '-') || '|' || coalesce(algorithm, '-') || '|' || coalesce(hex, '-') || '|' ||
      verdict || '|' || coalesce(error, '-') || '|' || recordedAt FROM transferSourceFiles ORDER BY url)");
  // Names are stored percent-encoded, and '%' sorts before '_', which puts IMG%201 first. The
  // incomplete file has no error of its own, since what went wrong is kept with the copy under /B.
  EXPECT_EQ(files, (std::vector<std::string>{
                       "file:///media/jo/CARD/DCIM/100/IMG%201.JPG|IMG%201.JPG|10|2001-09-09 01:46:40.000|sha256|" +
                           hash.hex() + "|incomplete|-|2024-05-06 07:08:09.123",
                       "file:///media/jo/CARD/DCIM/100/IMG_2.JPG|IMG_2.JPG|1000|-|-|-|failed|"
                       R"({"kind":"sourceUnreadable","url":"file:\/\/\/media\/jo\/CARD\/DCIM\/100\/IMG_2.JPG",)"
                       R"("message":"I\/O error"}|2024-05-06 07:08:09.123)"}));
  auto copies = rows<std::string>(R"(SELECT d.rootUrl || '|' || f.relativeUrl || '|' || f.outcome || '|' ||
      coalesce(f.error, '-') || '|' || coalesce(f.arrivedAt, '-') || '|' || coalesce(f.arrivedAtOffsetFromLocal, '-')
      FROM transferDestinationFiles f JOIN transferDestinations d ON f.destinationID = d.id ORDER BY d.rootUrl)");
  // 1.7e9 seconds is 22:13:20 UTC; the offset of 7200 is stored next to it and does not shift the
  // text. The failed copy has neither.
  EXPECT_EQ(copies, (std::vector<std::string>{
                        "file:///A/|2024/IMG%201.JPG|created|-|2023-11-14 22:13:20.000|7200.0",
                        R"(file:///B/|2024/IMG%201.JPG|failed|{"kind":"writeFailed","message":"No space left on device"}|-|-)"}));
}

TEST_F(LedgerRows, ACopyUnderARootTheRunDidNotOpenWritesNothingOfItsFile) {
  auto opened = opening({rootAt("/A")});
  now([&] { ledger.open(opened); });
  // The copy under /A is acceptable and comes first, so the refusal of /B has earlier work to
  // undo.
  FileDelivery stray{opened.runID, testing::cardFile("X.JPG"), std::nullopt,
                     {copyAt(rootAt("/A"), "X.JPG"), copyAt(rootAt("/B"), "X.JPG")},
                     FileDelivery::Verdict::copied()};
  try {
    now([&] { ledger.record(stray); });
    FAIL() << "recorded";
  } catch (const TransferRecordingError& error) {
    EXPECT_EQ(error, TransferRecordingError::destinationNotInRun(rootAt("/B")));
  }
  // The file's own row is gone as well: a file is recorded with all its copies or not at all.
  EXPECT_EQ(rows<std::int64_t>("SELECT count(*) FROM transferSourceFiles"), std::vector<std::int64_t>{0});

  // A run whose opening was never recorded.
  FileDelivery orphan = stray;
  orphan.runID = TransferRunID::random();
  // Without copies there is no destination to look up, so what fails is the file row's reference
  // to its run.
  orphan.destinations.clear();
  try {
    now([&] { ledger.record(orphan); });
    FAIL() << "recorded";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.extendedResultCode(), 787) << error.what();  // the foreign key
  }
  // Closing a run the ledger does not know changes no row and is not an error.
  EXPECT_NO_THROW(now([&] { ledger.close({orphan.runID, {}, {}, TransferRunStatus::completed}); }));
  EXPECT_EQ(rows<std::int64_t>("SELECT count(*) FROM transferSourceFiles"), std::vector<std::int64_t>{0});
}

TEST_F(LedgerRows, ARunClosesOnceAndInterruptedRunsEndCancelled) {
  auto first = opening({rootAt("/A")});
  auto interrupted = opening({});
  now([&] {
    ledger.open(first);
    ledger.open(interrupted);
    ledger.close({first.runID, first, {}, TransferRunStatus::cancelled});
  });
  // A later close with another status must alter neither the status nor the end already stored.
  now([&] { ledger.close({first.runID, first, {}, TransferRunStatus::completed}); },
      Date::fromSecondsSince1970(1.8e9));
  // Reaches the run that is still open and leaves the closed one with its earlier end.
  now([&] { database.write([](Connection& c) { closeInterruptedRuns(c); }); }, Date::fromSecondsSince1970(1.9e9));
  auto runs = rows<std::string>("SELECT status || ' ' || endedAt FROM transferRuns ORDER BY endedAt");
  // The second end is 1.9e9 seconds, the date under which the interrupted runs were closed.
  EXPECT_EQ(runs, (std::vector<std::string>{"cancelled 2024-05-06 07:08:09.123", "cancelled 2030-03-17 17:46:40.000"}));
}

TEST_F(LedgerRows, TheRecordingErrorsCompareAndHashByCaseAndPayload) {
  using E = TransferRecordingError;
  auto a = TransferSourceFile::ID(UUID::random()), b = TransferSourceFile::ID(UUID::random());
  EXPECT_EQ(E::rowNotInserted(), E::rowNotInserted());
  EXPECT_NE(E::unreadable(a), E::unreadable(b));
  EXPECT_EQ(hashValue(E::unreadable(a)), hashValue(E::unreadable(a)));
  // Unequal values may share a hash in general, so code must not take equal hashes for equal
  // errors; these two roots are expected to differ.
  EXPECT_NE(hashValue(E::destinationNotInRun(rootAt("/A"))), hashValue(E::destinationNotInRun(rootAt("/B"))));
  // Path and file identifier agree, so the outcome alone has to make the two unequal.
  EXPECT_NE((DeliveredFile{*RelativeURL::fromPath("a"), TransferDestinationFileOutcome::created, a}),
            (DeliveredFile{*RelativeURL::fromPath("a"), TransferDestinationFileOutcome::alreadyPresent, a}));
}

}  // namespace
}  // namespace pelora
