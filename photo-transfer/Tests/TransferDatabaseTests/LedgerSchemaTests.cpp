// The ledger file itself: its exact schema after the migrations, the
// constraints of its tables, the stored texts and forms of its values, the
// sample seed, and a damaged file at launch set aside for a fresh one.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Coding/CodingErrors.h"
#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "Database/DefaultDatabase.h"
#include "LedgerFixtures.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/TransferRecorder.h"
#include "TransferDatabase/TransferSeed.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using testing::rootAt;

// Runs body with the live dependency context and a clock that stands still, and hands back
// whatever body returns. The fixed instant matters beyond the rows: the names of files set aside
// are built from it, so 2026-01-01 10:00:00 becomes the suffix damaged-20260101-100000 that the
// tests below look for.
template <class F>
decltype(auto) live(F&& body) {
  return withDependencies(
      [](DependencyValues& v) {
        v.setContext(DependencyContext::live);
        v.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1767261600)));  // 2026-01-01 10:00:00
      },
      std::forward<F>(body));
}

// Reads the stored CREATE statements in the order they were made, since rowid grows with each new
// schema entry. The indexes SQLite builds by itself for the TEXT primary keys have a NULL sql and
// are left out, so just the statements the migrations ran are compared.
std::vector<std::string> schema(const Database& database) {
  return database.read([](Connection& c) {
    return c.fetchAll<std::string>("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
  });
}

TEST(LedgerSchema, AFreshFileHoldsExactlyTheCurrentStatementsAndOpensAgainUnchanged) {
  pelora::testing::TemporaryDirectory folder;
  URL url = URL::fileURL((folder.path() / "Transfer.sqlite").string());
  std::vector<std::string> first = live([&] { return schema(openTransferDatabase(url)); });
  // The conflict clause belongs to NOT NULL, not to the key: an insert that gives NULL for the id
  // gets the default instead of an error. uuid() is not a core SQLite function, so the connection
  // has to supply it.
  const std::string id = R"("id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()))";
  // The texts must match to the byte, because SQLite keeps a statement as it was written. The odd
  // placing of "origin" after the line break in transferSourceFiles is what ALTER TABLE ADD COLUMN
  // leaves when it edits the stored text; writing that column into the original CREATE TABLE would
  // change the text and fail here.
  std::vector<std::string> expected{
      "CREATE TABLE \"appliedMigrations\" (\"identifier\" TEXT NOT NULL PRIMARY KEY)",
      "CREATE TABLE \"transferRuns\" (\n  " + id +
          ",\n  \"kind\" TEXT NOT NULL,\n  \"status\" TEXT NOT NULL,\n  \"startedAt\" TEXT NOT NULL,\n"
          "  \"endedAt\" TEXT,\n  \"expectedFileCount\" INTEGER,\n  \"tags\" TEXT\n) STRICT",
      "CREATE TABLE \"transferDestinations\" (\n  " + id +
          ",\n  \"runID\" TEXT NOT NULL REFERENCES \"transferRuns\"(\"id\") ON DELETE CASCADE,\n"
          "  \"rootUrl\" TEXT NOT NULL,\n  \"openedAt\" TEXT,\n  \"openedAtOffsetFromLocal\" REAL\n) STRICT",
      "CREATE TABLE \"transferSourceFiles\" (\n  " + id +
          ",\n  \"runID\" TEXT NOT NULL REFERENCES \"transferRuns\"(\"id\") ON DELETE CASCADE,\n"
          "  \"url\" TEXT NOT NULL,\n  \"fileName\" TEXT NOT NULL,\n  \"byteCount\" INTEGER NOT NULL,\n"
          "  \"modificationDate\" TEXT,\n  \"algorithm\" TEXT,\n  \"hex\" TEXT,\n"
          "  \"verdict\" TEXT NOT NULL,\n  \"error\" TEXT,\n  \"recordedAt\" TEXT NOT NULL\n, \"origin\" TEXT) STRICT",
      "CREATE TABLE \"transferDestinationFiles\" (\n  " + id +
          ",\n  \"sourceFileID\" TEXT NOT NULL REFERENCES \"transferSourceFiles\"(\"id\") ON DELETE CASCADE,\n"
          "  \"destinationID\" TEXT NOT NULL REFERENCES \"transferDestinations\"(\"id\") ON DELETE CASCADE,\n"
          "  \"relativeUrl\" TEXT NOT NULL,\n  \"outcome\" TEXT NOT NULL,\n  \"error\" TEXT,\n"
          "  \"arrivedAt\" TEXT,\n  \"arrivedAtOffsetFromLocal\" REAL\n) STRICT",
      R"(CREATE INDEX "idx_transferDestinations_runID" ON "transferDestinations" ("runID"))",
      R"(CREATE INDEX "idx_transferSourceFiles_runID" ON "transferSourceFiles" ("runID"))",
      R"(CREATE INDEX "idx_transferSourceFiles_hex" ON "transferSourceFiles" ("hex"))",
      R"(CREATE INDEX "idx_transferSourceFiles_name_size" ON "transferSourceFiles" ("fileName", "byteCount"))",
      R"(CREATE INDEX "idx_transferDestinationFiles_sourceFileID" ON "transferDestinationFiles" ("sourceFileID"))",
      R"(CREATE INDEX "idx_transferDestinationFiles_destinationID" ON "transferDestinationFiles" ("destinationID"))",
  };
  // The bookkeeping table is the query layer's; compare the ledger's own.
  ASSERT_EQ(first.size(), expected.size());
  // The size check before this loop has to be the fatal kind, as first is indexed up to the length
  // of expected. Entry 0 is therefore counted but its text is not compared.
  for (std::size_t i = 1; i < expected.size(); ++i) EXPECT_EQ(first[i], expected[i]) << i;

  // A second opening would fail if any migration ran again (no column
  // "captureDate" is left to rename).
  Database again = live([&] { return openTransferDatabase(url); });
  EXPECT_EQ(schema(again), first);
  EXPECT_EQ(transferDatabaseMigrator().appliedIdentifiers(again).size(), 5u);
}

TEST(LedgerSchema, ALedgerOfANewerVersionOpensAndItsRefusedWritesAreRecordingFailures) {
  pelora::testing::TemporaryDirectory folder;
  URL url = URL::fileURL((folder.path() / "Transfer.sqlite").string());
  live([&] {
    Database first = openTransferDatabase(url);
    first.write([](Connection& c) {
      // Adds an identifier that this program's migrator does not know. The table now holds six
      // rows, yet appliedIdentifiers below still gives 5, because it reports the known ones; the
      // sixth shows through hasBeenSuperseded.
      c.execute(R"(INSERT INTO "appliedMigrations" VALUES ('Add importBatches'))");
      // A newer schema refuses source files that it wants written otherwise.
      c.execute(R"(CREATE TRIGGER "newerRule" BEFORE INSERT ON "transferSourceFiles"
                   BEGIN SELECT RAISE(ABORT, 'a newer ledger refuses this row'); END)");
    });
  });
  Database newer = live([&] { return openTransferDatabase(url); });
  EXPECT_EQ(transferDatabaseMigrator().appliedIdentifiers(newer).size(), 5u);
  EXPECT_TRUE(transferDatabaseMigrator().hasBeenSuperseded(newer));

  fs::create_directories(folder.path() / "card");
  std::ofstream(folder.path() / "card/A.JPG") << "a photo";
  RootURL card = rootAt((folder.path() / "card").string());
  // The size given, 7, is the length of "a photo", the content written to the card just above.
  SourceFile file{SourceRoot::folder(card), *RelativeURL::fromPath("A.JPG"), 7, std::nullopt};
  TransferRecorder recorder{TransferRunner(FileCopier{}, 8 << 20), std::make_shared<TransferDatabaseLedger>(newer)};
  // Collects three kinds of event and ignores the others, so the later comparison fixes both their
  // order and that each came exactly once.
  std::vector<std::string> seen;
  auto delivery = live([&] {
    return recorder.run(SourceSurvey(SourceRoot::folder(card), {file}, {}, {}, {}),
                        {rootAt((folder.path() / "out").string())}, TransferRunID::random(), [&](const TransferEvent& e) {
                          if (e.as<TransferEvent::Unrecorded>()) seen.push_back("unrecorded");
                          if (e.as<TransferEvent::Finished>()) seen.push_back("finished");
                          if (e.as<TransferEvent::Delivered>()) seen.push_back("delivered");
                        });
  });
  // The refused insert is reported as one event and goes no further: the run still finishes, the
  // delivery counts as completed and the photo is at its destination.
  EXPECT_EQ(seen, (std::vector<std::string>{"unrecorded", "finished", "delivered"}));
  EXPECT_EQ(delivery.status, TransferRunStatus::completed);
  EXPECT_TRUE(fs::exists(folder.path() / "out/A.JPG"));
}

// GoogleTest builds a new fixture object for each test; database and rows come from the base
// class.
class LedgerConstraints : public testing::LedgerTest {};

TEST_F(LedgerConstraints, KeysReferencesAndColumnTypesHold) {
  auto exec = [&](const std::string& sql) { database.write([&](Connection& c) { c.execute(sql); }); };
  exec(R"(INSERT INTO transferRuns (kind, status, startedAt) VALUES ('copy', 'running', '2026-01-01 10:00:00.000'))");
  // The first insert leaves the id out and this one gives it as NULL. Both must end with a
  // generated id, the second through the column's ON CONFLICT REPLACE.
  exec(R"(INSERT INTO transferRuns (id, kind, status, startedAt)
          VALUES (NULL, 'copy', 'running', '2026-01-01 10:00:00.000'))");
  auto ids = rows<std::string>("SELECT id FROM transferRuns ORDER BY rowid");
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  // 36 characters are 32 hex digits and 4 hyphens. The text must also be lowercase already, since
  // keys are compared as text in SQL and another case would not match.
  for (const auto& id : ids) {
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id, UUID::fromString(id)->lowercaseString());
  }

  struct Case {
    std::string sql;
    int extendedCode;
  };
  // SQLite builds an extended code from the primary code, here 19 for a constraint, plus 256 times
  // a detail number: 1555 is 19 + 6 * 256, 787 is 19 + 3 * 256 and 3091 is 19 + 12 * 256. The 787
  // can arise only while foreign key enforcement is on, which SQLite decides per connection.
  const Case failing[] = {
      {"INSERT INTO transferRuns (id, kind, status, startedAt) VALUES ('" + ids[0] +
           "', 'watch', 'completed', '2027-01-01 10:00:00.000')",
       1555},  // the primary key
      {R"(INSERT INTO transferDestinations (runID, rootUrl) VALUES ('no such run', 'file:///A/'))", 787},
      {"INSERT INTO transferSourceFiles (runID, url, fileName, byteCount, verdict, recordedAt) VALUES ('" + ids[0] +
           "', 'file:///A.JPG', 'A.JPG', 'x', 'copied', '2026-01-01 10:00:00.000')",
       3091},  // a STRICT column's type
  };
  for (const Case& c : failing) {
    try {
      exec(c.sql);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.sql;
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.extendedResultCode(), c.extendedCode) << error.what();
    }
  }
  // The duplicate insert carried the kind 'watch'. Finding 'copy' proves that the old row was kept
  // and not replaced, as it would be if the conflict clause covered the primary key.
  EXPECT_EQ(rows<std::string>("SELECT kind FROM transferRuns WHERE id = '" + ids[0] + "'"),
            std::vector<std::string>{"copy"});

  // The offset is given as the integer 3. A REAL column of a STRICT table takes it and converts
  // it, so it is stored as 3.0 with the type real and decodes as a double.
  exec("INSERT INTO transferDestinations (runID, rootUrl, openedAtOffsetFromLocal) VALUES ('" + ids[0] +
       "', 'file:///A/', 3)");
  auto destination = database.read([](Connection& c) { return Select<TransferDestination>::all().fetchOne(c); });
  ASSERT_TRUE(destination);
  EXPECT_EQ(destination->openedAtOffsetFromLocal, 3.0);
  EXPECT_EQ(rows<std::string>("SELECT typeof(openedAtOffsetFromLocal) FROM transferDestinations"),
            std::vector<std::string>{"real"});
}

TEST_F(LedgerConstraints, TheSampleFillsAnEmptyLedgerOnceAndGoesWithItsRun) {
  database.write([](Connection& c) { seedTransferLedger(c); });
  auto count = [&](const char* table) {
    return rows<std::int64_t>(std::string("SELECT count(*) FROM ") + table).at(0);
  };
  // One run, two destinations, two source files and four destination files make 9, which fits the
  // last id ending in 9 further down.
  EXPECT_EQ(count("transferRuns") + count("transferDestinations") + count("transferSourceFiles") +
                count("transferDestinationFiles"),
            9);
  auto run = database.read([](Connection& c) { return findByKey<TransferRun>(c, TransferSeed::run()); });
  EXPECT_EQ(run, (TransferRun{TransferSeed::run(), TransferRunKind::copy, TransferRunStatus::completed,
                              Date::fromSecondsSince1970(1000), Date::fromSecondsSince1970(2000), 2, "Harbour"}));
  EXPECT_EQ(TransferSeed::run().lowercaseString(), "00000000-0000-0001-0000-000000000001");
  EXPECT_EQ(TransferSeed::jpegOnBackup().lowercaseString(), "00000000-0000-0001-0000-000000000009");
  // SQL's || gives NULL as soon as one operand is NULL, so coalesce puts a dash for the missing
  // date. The opening at 1000 seconds after 1970 reads 00:16:40, as 1000 = 16 * 60 + 40.
  EXPECT_EQ(rows<std::string>("SELECT rootUrl || ' ' || coalesce(openedAt, '-') FROM transferDestinations ORDER BY id"),
            (std::vector<std::string>{"file:///Volumes/Work/ 1970-01-01 00:16:40.000", "file:///Volumes/Backup/ -"}));
  // Sorting the ids as text gives the order of the seed because they have equal length and differ
  // in the last digit.
  EXPECT_EQ(rows<std::string>(R"(SELECT id || ' ' || outcome || ' ' || coalesce(error, '-') || ' ' ||
                                 coalesce(arrivedAt, '-') FROM transferDestinationFiles ORDER BY id)"),
            (std::vector<std::string>{
                "00000000-0000-0001-0000-000000000006 created - 1970-01-01 00:16:41.000",
                "00000000-0000-0001-0000-000000000007 alreadyPresent - -",
                "00000000-0000-0001-0000-000000000008 created - 1970-01-01 00:16:42.000",
                R"(00000000-0000-0001-0000-000000000009 failed {"kind":"writeFailed","message":"No space left on device"} -)"}));
  auto files = database.read([](Connection& c) { return Select<TransferSourceFile>::all().orderBy("\"id\"").fetchAll(c); });
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].url.absoluteString(), "file:///Volumes/CARD/DCIM/DSCF0001.RAF");
  EXPECT_EQ(files[0].identity, (TransferSourceFileIdentity{"DSCF0001.RAF", 42'000'000, Date::fromSecondsSince1970(900)}));
  EXPECT_EQ(files[1].hash, (TransferSourceFileHash{ContentHash::Algorithm::sha256, "bbbb"}));
  EXPECT_EQ(files[1].verdict, TransferSourceFileVerdict::incomplete);

  // A second seeding fails at the run and leaves the first whole.
  EXPECT_THROW(database.write([](Connection& c) { seedTransferLedger(c); }), DatabaseError);
  EXPECT_EQ(count("transferDestinationFiles"), 4);

  // Removing the run empties the other three tables by cascade: destinations and source files go
  // through their runID, and the destination files go in turn with the rows they refer to. A
  // reference without ON DELETE CASCADE would make this delete fail.
  database.write([](Connection& c) { c.execute("DELETE FROM transferRuns WHERE id = ?", TransferSeed::run()); });
  EXPECT_EQ(count("transferDestinations") + count("transferSourceFiles") + count("transferDestinationFiles"), 0);

  // A database without the ledger's tables makes the seeding throw; it does not create them.
  Database bare = Database::inMemory();
  EXPECT_THROW(bare.write([](Connection& c) { seedTransferLedger(c); }), DatabaseError);
}

TEST_F(LedgerConstraints, EachCaseIsStoredAsItsExactTextAndOnlyThatTextReadsBack) {
  EXPECT_EQ(enumText(TransferDestinationFileOutcome::alreadyPresent), "alreadyPresent");
  EXPECT_EQ(enumText(TransferDestinationFileOutcome::existingUnconfirmed), "existingUnconfirmed");
  EXPECT_EQ(enumText(TransferRunStatus::sourceRemoved), "sourceRemoved");
  EXPECT_EQ(encodeJSON(TransferSourceFileVerdict::incomplete), R"("incomplete")");
  EXPECT_EQ(decodeJSON<TransferRunKind>(R"("watch")"), TransferRunKind::watch);
  EXPECT_THROW(decodeJSON<TransferRunKind>(R"("Watch")"), DecodingError);

  database.write([](Connection& c) { seedTransferLedger(c); });
  // The three texts are a wrong case, a trailing space and a word that is valid for another enum,
  // the outcome of a destination file. The column is plain TEXT and accepts them all, so the
  // refusal has to come when the row is decoded.
  for (const char* text : {"Copied", "copied ", "created"}) {
    // Stands outside the try block so that an error in writing fails the test and is not mistaken
    // for the expected decoding error.
    database.write([&](Connection& c) {
      c.execute("UPDATE transferSourceFiles SET verdict = ? WHERE id = ?", std::string(text), TransferSeed::rawFile());
    });
    try {
      // Just one of the two seeded rows is bad, yet the whole fetch throws; the bad row is not
      // skipped.
      database.read([](Connection& c) { return Select<TransferSourceFile>::all().fetchAll(c); });
      ADD_FAILURE() << text;
    } catch (const ColumnDecodingError& error) {
      EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::dataCorrupted) << text;
    }
  }
  database.write([&](Connection& c) { c.execute("UPDATE transferRuns SET kind = 'Copy'"); });
  EXPECT_THROW(database.read([](Connection& c) { return Select<TransferRun>::all().fetchAll(c); }),
               ColumnDecodingError);
}

TEST_F(LedgerConstraints, DatesAndIdentifiersHaveOneWrittenFormAndTwoReadForms) {
  // The largest double below 1.001. Cutting it to milliseconds would write 00:00:01.000, so the
  // expected 01.001 shows that the value is rounded to the nearest millisecond.
  Date belowAMillisecond(std::nextafter(1.001, 0.0));  // after 2001-01-01
  auto written = database.read([&](Connection& c) { return c.fetchOne<std::string>("SELECT ?", belowAMillisecond); });
  EXPECT_EQ(written, "2001-01-01 00:00:01.001");

  // Writes the two forms that are read but not produced: an id in uppercase and a date without a
  // fraction of a second.
  database.write([](Connection& c) {
    c.execute(R"(INSERT INTO transferRuns (id, kind, status, startedAt)
                 VALUES ('6F0E2A53-2D4C-4D4B-9E4B-0B8C3F6E1A2D', 'copy', 'running', '2026-01-01 10:00:00'))");
  });
  auto run = database.read([](Connection& c) { return Select<TransferRun>::all().fetchOne(c); });
  ASSERT_TRUE(run);
  EXPECT_EQ(run->id, TransferRun::ID(*UUID::fromString("6f0e2a53-2d4c-4d4b-9e4b-0b8c3f6e1a2d")));
  EXPECT_EQ(run->startedAt, Date::fromSecondsSince1970(1767261600));
  // Puts the decoded run back through the program's own insert. The uppercase id comes out in
  // lowercase, which the next check reads from the file.
  database.write([&](Connection& c) {
    c.execute("DELETE FROM transferRuns");
    insert(c, *run);
  });
  EXPECT_EQ(rows<std::string>("SELECT id FROM transferRuns"),
            std::vector<std::string>{"6f0e2a53-2d4c-4d4b-9e4b-0b8c3f6e1a2d"});
  EXPECT_EQ(makeDraft(*run).id, run->id);

  // The fourth column is startedAt. A REAL in its place must be an error: the number 1.5 is not
  // taken for seconds since some epoch.
  EXPECT_THROW(database.read([](Connection& c) {
                 return fetchAll<TransferRun>(
                     c, SQLFragment("SELECT '6f0e2a53-2d4c-4d4b-9e4b-0b8c3f6e1a2d', 'copy', 'running', 1.5, NULL, NULL, NULL"));
               }),
               ColumnDecodingError);
}

TEST_F(LedgerConstraints, StoredErrorsReadBackByTheirOwnCoding) {
  database.write([](Connection& c) { seedTransferLedger(c); });
  // Plants the given JSON in the raw file's row and reads it back through the normal row decoding.
  // A decoding error passes through to the caller, which the unknown kind below relies on.
  auto readError = [&](const std::string& json) {
    database.write([&](Connection& c) {
      c.execute("UPDATE transferSourceFiles SET error = ? WHERE id = ?", json, TransferSeed::rawFile());
    });
    return database.read([](Connection& c) {
      return findByKey<TransferSourceFile>(c, TransferSeed::rawFile())->error;
    });
  };
  EXPECT_EQ(readError(R"({"kind":"cancelled"})"), FileCopyError::cancelled());
  try {
    readError(R"({"kind":"melted"})");
    FAIL() << "read";
  } catch (const DecodingError& error) {
    // The message must name the unknown kind, so that a stored error no case matches can be traced
    // from the text alone.
    EXPECT_NE(std::string(error.what()).find("No FileCopyError is named melted"), std::string::npos) << error.what();
  }

  FileCopyError unreadable = FileCopyError::sourceUnreadable(*URL::fromString("file:///Volumes/CARD/DCIM/A%20B.JPG"),
                                                             "Input/output error");
  database.write([&](Connection& c) {
    c.execute("UPDATE transferSourceFiles SET error = ? WHERE id = ?", unreadable, TransferSeed::rawFile());
  });
  // The stored text escapes every slash as \/ and keeps the URL's %20 as it is. The form is fixed
  // here as text, and the read that follows shows that it decodes to an equal error.
  EXPECT_EQ(rows<std::string>("SELECT error FROM transferSourceFiles WHERE id = '00000000-0000-0001-0000-000000000004'"),
            std::vector<std::string>{R"({"kind":"sourceUnreadable","url":"file:\/\/\/Volumes\/CARD\/DCIM\/A%20B.JPG",)"
                                     R"("message":"Input\/output error"})"});
  EXPECT_EQ(database.read([](Connection& c) { return findByKey<TransferSourceFile>(c, TransferSeed::rawFile())->error; }),
            unreadable);
}

// ---------------------------------------------------------------------------
// Opening at launch

class DamagedLedger : public ::testing::Test {
 protected:
  // The ledger lies in a subfolder that the fixture does not create. A test that writes the file
  // by hand must make the folder first; opening the ledger makes it itself.
  fs::path file() const { return folder_.path() / "Pelora" / "Transfer.sqlite"; }
  URL url() const { return URL::fileURL(file().string()); }
  // Sorted, because a directory iterator gives its entries in no particular order.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(file().parent_path())) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }
  // Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error,
  // so a comparison proves something only when the expected content is not empty.
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  pelora::testing::TemporaryDirectory folder_;
};

TEST_F(DamagedLedger, AFileThatIsNoDatabaseIsKeptAsideAndAFreshLedgerOpened) {
  fs::create_directories(file().parent_path());
  std::string garbage(4096, '\0');
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(42);
  for (char& c : garbage) c = static_cast<char>(random());
  std::ofstream(file(), std::ios::binary) << garbage;

  // Has to exist before the opening, whose single message is checked below: it must name the full
  // path of the kept file.
  LogCapture log;
  Database fresh = live([&] { return openTransferDatabaseSettingAsideDamage(url()); });
  EXPECT_EQ(transferDatabaseMigrator().appliedIdentifiers(fresh).size(), 5u);
  const std::string kept = "Transfer.sqlite.damaged-20260101-100000";
  EXPECT_EQ(contents(file().parent_path() / kept), garbage);
  auto lines = log.messages("PhotoEditor", "TransferDatabase");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find((file().parent_path() / kept).string()), std::string::npos) << lines[0];

  // Damaged again within the same second: the first kept file stays.
  fresh = Database::inMemory();
  // The handle was pointed at another database first, so that it no longer holds this file when it
  // is overwritten. trunc drops the rest of the sound ledger that stood here.
  std::ofstream(file(), std::ios::binary | std::ios::trunc) << garbage;
  // The clock has not moved, so the name for the second file is already taken and the number -2 is
  // added to it.
  live([&] { openTransferDatabaseSettingAsideDamage(url()); });
  EXPECT_TRUE(fs::exists(file().parent_path() / (kept + "-2")));
  EXPECT_EQ(contents(file().parent_path() / kept), garbage);
}

TEST_F(DamagedLedger, ALedgerTheMigrationsCannotBringUpToDateIsKeptAside) {
  live([&] {
    Database half = openTransferDatabase(url());
    // Changed outside the program: the column the second migration renames
    // is gone, yet the bookkeeping says only the first ran.
    half.writeWithoutTransaction([](Connection& c) {
      // Leaves one of the five rows. The next opening then tries the second migration on tables
      // that already have their final form, and its rename finds no column "captureDate".
      c.execute("DELETE FROM appliedMigrations WHERE identifier != 'Create initial tables'");
    });
  });
  Database fresh = live([&] { return openTransferDatabaseSettingAsideDamage(url()); });
  EXPECT_EQ(transferDatabaseMigrator().appliedIdentifiers(fresh).size(), 5u);
  EXPECT_TRUE(fs::exists(file().string() + ".damaged-20260101-100000"));
}

// A folder in the ledger's place is set aside as a damaged file is; a
// failure that says nothing of the file (its folder cannot be made) still
// ends the launch.
TEST_F(DamagedLedger, AFolderInItsPlaceIsSetAsideButAnyOtherFailureEndsTheLaunchAndMovesNothing) {
  // Makes a directory named Transfer.sqlite with a folder in it; finding that inner folder later
  // shows that the whole tree was moved.
  fs::create_directories(file() / "inside");
  Database fresh = live([&] { return openTransferDatabaseSettingAsideDamage(url()); });
  EXPECT_EQ(transferDatabaseMigrator().appliedIdentifiers(fresh).size(), 5u);
  EXPECT_TRUE(fs::is_directory(file().string() + ".damaged-20260101-100000/inside"));

  // Lets go of the fresh ledger before its folder is deleted.
  fresh = Database::inMemory();
  fs::remove_all(file().parent_path());
  // A plain file now has the name of the ledger's folder, so the folder cannot be created. The
  // temporary stream closes at the end of the statement, which writes the text out before the
  // opening is tried.
  std::ofstream(file().parent_path()) << "a file where the folder should be";
  EXPECT_THROW(live([&] { openTransferDatabaseSettingAsideDamage(url()); }), FileError);
  EXPECT_EQ(contents(file().parent_path()), "a file where the folder should be");
}

// A ledger left as a killed process leaves it: committed changes still in
// its -wal, the -shm beside it. The files are copied while a connection
// holds them, so no checkpoint has run.
void writeLedgerCutOffWithItsWal(const fs::path& target) {
  pelora::testing::TemporaryDirectory source;
  const fs::path file = source.path() / "Transfer.sqlite";
  live([&] { openTransferDatabase(URL::fileURL(file.string())); });
  auto connection = Connection::open(file.string());
  connection->fetchOne<std::string>("PRAGMA journal_mode = WAL");
  // Turns automatic checkpoints off, so that the insert below stays in the -wal and is not moved
  // into the main file.
  connection->fetchOne<std::int64_t>("PRAGMA wal_autocheckpoint = 0");
  connection->execute(
      "INSERT INTO transferRuns (kind, status, startedAt) VALUES ('copy', 'completed', '2026-01-01 10:00:00')");
  fs::create_directories(target.parent_path());
  // Must run while connection is open: closing the last connection checkpoints the -wal and
  // deletes it. The connection is declared after the temporary folder and is therefore closed
  // before the folder goes.
  for (const char* side : {"", "-wal", "-shm"}) fs::copy_file(file.string() + side, target.string() + side);
}

// Overwrites the page that holds `table`'s rows with bytes no page has.
void damagePageOf(const fs::path& file, const std::string& table) {
  std::int64_t page = 0;
  {
    // immutable=1 makes SQLite read the main file alone, without locks and without touching the
    // -wal or -shm, which the tests compare byte for byte. The schema is found there because the
    // first handle's closing had already checkpointed it. The inner scope closes the connection
    // before the file is overwritten.
    auto connection = Connection::open("file:" + file.string() + "?immutable=1", {.readonly = true});
    page = *connection->fetchOne<std::int64_t>("SELECT rootpage FROM sqlite_master WHERE name = ?", table);
  }
  // Opened for both reading and writing, since writing alone would empty the file.
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  // SQLite numbers pages from 1, so with pages of 4096 bytes page 5 starts at byte 16384. A ledger
  // with another page size would be hit in the wrong place.
  out.seekp((page - 1) * 4096);
  out << std::string(4096, '\xff');
}

TEST_F(DamagedLedger, AMalformedFileWithALiveWalIsKeptByteForByteWithItsSideFiles) {
  writeLedgerCutOffWithItsWal(file());
  damagePageOf(file(), "transferDestinationFiles");
  // A WAL file begins with a header of 32 bytes. More than that means it holds at least part of a
  // frame, without which the test would not cover a live -wal.
  ASSERT_GT(fs::file_size(file().string() + "-wal"), 32u);
  // Taken before the opening, which could otherwise change the files that serve as the measure.
  const std::string main = contents(file()), wal = contents(file().string() + "-wal"),
                    shm = contents(file().string() + "-shm");

  Database fresh = live([&] { return openTransferDatabaseSettingAsideDamage(url()); });
  EXPECT_EQ(transferDatabaseMigrator().appliedIdentifiers(fresh).size(), 5u);
  // The suffix follows the complete name of a file, so the side file becomes
  // Transfer.sqlite-wal.damaged-20260101-100000.
  const std::string suffix = ".damaged-20260101-100000";
  EXPECT_EQ(contents(file().string() + suffix), main);
  EXPECT_EQ(contents(file().string() + "-wal" + suffix), wal);
  EXPECT_EQ(contents(file().string() + "-shm" + suffix), shm);
}

TEST_F(DamagedLedger, RandomBytesInAllThreeFilesAreKeptAsTheyWere) {
  fs::create_directories(file().parent_path());
  std::mt19937 random(7);
  std::map<std::string, std::string> written;
  for (const char* side : {"", "-wal", "-shm"}) {
    // Compared as a std::string because == on two char pointers would compare addresses. The -shm
    // gets 32768 bytes, the other two 4128.
    std::string bytes(side == std::string("-shm") ? 32768 : 4096 + 32, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(file().string() + side, std::ios::binary) << bytes;
    written[side] = bytes;
  }
  Database fresh = live([&] { return openTransferDatabaseSettingAsideDamage(url()); });
  EXPECT_EQ(transferDatabaseMigrator().appliedIdentifiers(fresh).size(), 5u);
  for (const auto& [side, bytes] : written)
    EXPECT_EQ(contents(file().string() + side + ".damaged-20260101-100000"), bytes) << "file" << side;
}

TEST_F(DamagedLedger, ALedgerMissingATableItsMigrationsMadeIsKeptAsideUnchanged) {
  live([&] {
    Database ledger = openTransferDatabase(url());
    // Drops the table but leaves the bookkeeping alone, which still lists all five migrations. The
    // file is a valid database, so the damage shows only when the tables themselves are looked
    // for.
    ledger.write([](Connection& c) { c.execute(R"(DROP TABLE "transferDestinationFiles")"); });
  });
  ASSERT_FALSE(fs::exists(file().string() + "-wal"));  // the last connection checkpointed it
  const std::string before = contents(file());

  LogCapture log;
  Database fresh = live([&] { return openTransferDatabaseSettingAsideDamage(url()); });
  EXPECT_EQ(contents(file().string() + ".damaged-20260101-100000"), before);
  auto lines = log.messages("PhotoEditor", "TransferDatabase");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("the table \u201ctransferDestinationFiles\u201d is missing"), std::string::npos) << lines[0];
  // The fresh ledger has the table again, so it was built from the start and not from the file set
  // aside.
  EXPECT_EQ(fresh.read([](Connection& c) {
    return *c.fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE name = 'transferDestinationFiles'");
  }), 1);
}

TEST_F(DamagedLedger, ASoundLedgerWithALiveWalOpensWithItsCommittedChanges) {
  writeLedgerCutOffWithItsWal(file());
  Database ledger = live([&] { return openTransferDatabaseSettingAsideDamage(url()); });
  // The one run was committed to the -wal alone. A count of 0 would mean that the -wal was ignored
  // or that a fresh ledger was opened.
  EXPECT_EQ(ledger.read([](Connection& c) { return *c.fetchOne<std::int64_t>("SELECT count(*) FROM transferRuns"); }), 1);
  // No name with .damaged may appear. The two side files are expected because ledger is still open
  // at this point.
  EXPECT_EQ(names(), (std::vector<std::string>{"Transfer.sqlite", "Transfer.sqlite-shm", "Transfer.sqlite-wal"}));
}

TEST(LedgerBootstrap, AsDefaultInstallsTheLedgerAsTheDefaultDatabaseToo) {
  // Works on a copy of the current values; the changed copy is in force just inside
  // withDependencies, so the installed ledger does not reach other tests.
  DependencyValues values = DependencyValues::current();
  bootstrapTransferDatabaseAsDefault(values, std::nullopt);
  withDependencies(values, [] {
    auto tables = dependency<DefaultDatabaseKey>().read(
        [](Connection& c) { return c.fetchAll<std::string>("SELECT name FROM sqlite_master WHERE name = 'transferRuns'"); });
    EXPECT_EQ(tables.size(), 1u);
    EXPECT_EQ(dependency<TransferDatabaseKey>().path(), dependency<DefaultDatabaseKey>().path());
  });
}

}  // namespace
}  // namespace pelora
