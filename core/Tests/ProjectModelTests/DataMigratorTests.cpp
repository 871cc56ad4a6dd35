// The data migrator's frame and the look step.
#include <atomic>
#include <future>
#include <thread>

#include "Concurrency/Cancellation.h"
#include "Database/DatabaseError.h"
#include "DataMigrationTest.h"
#include "IssueReporting/IssueReporting.h"
#include "LegacyDocumentFixtures/LegacyDocumentFixtures.h"

namespace pelora {
namespace {

// A table whose pending count and progress the test sets.
struct FakeTable {
  // Stays fixed during a run: the reports do not lower it, so the total counted at the start can
  // differ from what the calls report.
  std::int64_t pending = 0;
  std::vector<std::int64_t> reports;  // progress reported by each call, in turn; then nothing
  std::atomic<int> calls = 0;

  // The closures hold a pointer to this object, so it has to stay in place and outlive every run
  // that uses the returned table.
  DataMigratable table() {
    return {"fake", [this](Connection&) { return pending; }, {},
            [this](const Database&, const DataMigrationProgress& progress) {
              // The counter doubles as the index into the reports. With reports {1}, call 0
              // reports 1 and call 1 is past the end and reports nothing; a report of 0 is also
              // kept silent.
              int call = calls++;
              if (static_cast<std::size_t>(call) < reports.size() && reports[call] > 0) progress(reports[call]);
            }};
  }
};

using DataMigrator = DataMigrationTest;

// The photo's item is at version 2 and the edit at version 4, both current, and the fake table has
// nothing pending. With a total of zero no migration closure is called and the stream ends without
// a single update.
TEST_F(DataMigrator, NothingBehindEndsAtOnce) {
  auto photo = insertPhoto();
  insertEdit(photo.image, 4);
  FakeTable fake;
  auto tables = SchemaDataMigrator::defaultTables();
  tables.push_back(fake.table());
  auto result = run(tables);
  EXPECT_TRUE(result.updates.empty());
  EXPECT_FALSE(result.error);
  EXPECT_EQ(fake.calls, 0);
}

// A total of zero or less gives 0 instead of a division, and a count beyond the total is held at
// 1: 3 of 2 would otherwise be 1.5.
TEST_F(DataMigrator, FractionCompleted) {
  EXPECT_EQ((Update{0, 0}).fractionCompleted(), 0);
  EXPECT_EQ((Update{-3, 1}).fractionCompleted(), 0);
  EXPECT_EQ((Update{4, 2}).fractionCompleted(), 0.5);
  EXPECT_EQ((Update{2, 3}).fractionCompleted(), 1);
}

// Progress counts steps and not rows. One item lowered to version 0 has two steps ahead of it, to
// 1 and to 2, so the total is 2 and each step gives its own update.
TEST_F(DataMigrator, AnImportItemWithoutLocationPassesBothSteps) {
  auto photo = insertPhoto();
  execute("UPDATE importItems SET dataVersion = 0 WHERE id = ?", photo.item);
  auto result = run();
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.updates, (std::vector<Update>{{2, 1}, {2, 2}}));
  EXPECT_EQ(dataVersion("importItems", photo.item), 2);
  EXPECT_EQ(pendingCount(), 0);
}

// Three rows are counted but only one is ever reported. A pass without progress ends the run,
// which would otherwise repeat forever, and falling short of the total is not an error.
TEST_F(DataMigrator, RowsGoneAfterCountingEndTheRunBelowTotal) {
  FakeTable fake;
  fake.pending = 3;
  fake.reports = {1};
  auto result = run({fake.table()});
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.updates, (std::vector<Update>{{3, 1}}));
  EXPECT_EQ(fake.calls, 2) << "the second pass reports nothing and ends the run";
}

TEST_F(DataMigrator, PassesRepeatUntilTheTotalIsReached) {
  FakeTable fake;
  fake.pending = 3;
  // One report more than needed: the run stops at 3 of 3, so the fourth entry is never used.
  fake.reports = {1, 1, 1, 1};
  auto result = run({fake.table()});
  EXPECT_EQ(result.updates, (std::vector<Update>{{3, 1}, {3, 2}, {3, 3}}));
  EXPECT_EQ(fake.calls, 3);
}

// The step spins until it sees the cancellation, which leaving the inner scope triggers by
// destroying the stream.
TEST_F(DataMigrator, DroppingTheStreamCancelsTheTask) {
  std::promise<void> started;
  std::promise<bool> sawCancellation;
  std::atomic<bool> ended = false;
  DataMigratable blocking{"blocking", [](Connection&) { return std::int64_t{1}; }, {},
                          [&](const Database&, const DataMigrationProgress&) {
                            // Tells the test that the step is running. Without this wait the
                            // stream could be dropped before the step began, and no step would be
                            // there to see the cancellation.
                            started.set_value();
                            while (!isCancelled() && !ended) std::this_thread::yield();
                            // The result is published before checkCancellation, so the test
                            // receives it even if that call leaves the step by throwing.
                            sawCancellation.set_value(isCancelled());
                            checkCancellation();
                          }};
  {
    auto stream = SchemaDataMigrator(database, {blocking}).run();
    started.get_future().wait();
  }
  auto future = sawCancellation.get_future();
  // The future is read only when it is ready, because get() would block after a timeout.
  bool cancelled = future.wait_for(std::chrono::seconds(20)) == std::future_status::ready && future.get();
  // Lets the step leave its loop when no cancellation arrived, so a failing test does not leave it
  // spinning.
  ended = true;
  EXPECT_TRUE(cancelled);
}

// Counting happens inside the call to run(), before a stream is handed out, so the error comes
// straight from that call and not through the stream. The migration closure can stay empty for the
// same reason.
TEST_F(DataMigrator, ACountingErrorIsThrownByRun) {
  DataMigratable failing{"failing", [](Connection& c) -> std::int64_t {
                           c.execute("SELECT * FROM noSuchTable");
                           return 0;
                         },
                         {}, {}};
  EXPECT_THROW(SchemaDataMigrator(database, {failing}).run(), DatabaseError);
}

// The edit at version 7 lies above the current 4. It is left out of the total, so the look alone
// makes 1 of 1, and it does not count as pending afterwards.
TEST_F(DataMigrator, RowsAboveTheCurrentVersionAreLeftAndReportedOnce) {
  auto photo = insertPhoto();
  auto edit = insertEdit(photo.image, 7);
  insertLook(0, std::nullopt);
  // Has to exist before the run, since the issue is raised during it.
  ExpectedIssues ahead("above the current data version");
  auto result = run();
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.updates, (std::vector<Update>{{1, 1}}));
  EXPECT_EQ(ahead.matched(), 1);
  EXPECT_EQ(dataVersion("projectEdits", edit), 7);
  EXPECT_EQ(pendingCount(), 0);
}

// --- looks

using LookMigration = DataMigrationTest;

TEST_F(LookMigration, Version0ConvertsTheDocumentAndKeepsTheRest) {
  auto corpus = pelora::testing::legacyStoredRoots();
  std::vector<std::string> documents;
  for (const auto& root : corpus)
    if (root.kind == pelora::testing::LegacyDocumentKind::look) documents.push_back(root.text);
  ASSERT_GE(documents.size(), 3u);
  const std::string formationType = R"({"openDomain":"usingLUT"})";
  std::vector<std::int64_t> looks;
  for (int i = 0; i < 3; ++i) {
    // The third look has a NULL document. It still moves to version 1 and counts as progress, but
    // its formations and look graph stay NULL.
    looks.push_back(insertLook(0, i == 2 ? std::optional<std::string>() : std::optional(documents[i])));
    execute("UPDATE projectLooks SET editsFormationType = ? WHERE id = ?", formationType, looks.back());
  }
  // Already at version 1, so it is missing from the total of 3 and its look graph is not filled
  // in.
  auto current = insertLook(1, std::nullopt);
  auto result = run();
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.updates, (std::vector<Update>{{3, 1}, {3, 2}, {3, 3}}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dataVersion("projectLooks", looks[i]), 1);
    EXPECT_EQ(text("projectLooks", "editsFormationType", looks[i]), formationType);
    EXPECT_EQ(text("projectLooks", "_document", looks[i]), i == 2 ? std::nullopt : std::optional(documents[i]));
    EXPECT_EQ(text("projectLooks", "editsFormations", looks[i]).has_value(), i != 2);
    EXPECT_EQ(text("projectLooks", "editsLookGraph", looks[i]).has_value(), i != 2);
  }
  EXPECT_EQ(text("projectLooks", "editsLookGraph", current), std::nullopt);
}

// The damaged row stands between two sound ones, which shows that the run goes on past it. It
// keeps version 0 and its document, so nothing is lost.
TEST_F(LookMigration, ADamagedDocumentIsReportedAndOnlyItsRowStays) {
  auto malformed = pelora::testing::malformedLegacyStoredRoots();
  std::string broken;
  for (const auto& root : malformed)
    if (root.name == "missing defaultValue") broken = root.text;
  // Stops the test if no fixture bears the name looked up above; an empty document would test
  // something else.
  ASSERT_FALSE(broken.empty());
  auto sound = pelora::testing::randomLegacyStoredRoot(pelora::testing::LegacyDocumentKind::look, 5).text;
  std::vector<std::int64_t> looks;
  for (const auto& document : {sound, broken, sound}) looks.push_back(insertLook(0, document));
  // The expected message contains the row's id, so the looks have to be inserted first.
  ExpectedIssues issue("ProjectLook_v0 migration error for id=" + std::to_string(looks[1]) +
                       ": keyNotFound at '_document.defaultValue'");
  auto result = run();
  EXPECT_FALSE(result.error);
  EXPECT_EQ(issue.matched(), 1);
  // The failed row counts as handled: progress reaches 3 of 3 although only two rows changed
  // version.
  EXPECT_EQ(result.updates.back(), (Update{3, 3}));
  EXPECT_EQ(dataVersion("projectLooks", looks[0]), 1);
  EXPECT_EQ(dataVersion("projectLooks", looks[1]), 0);
  EXPECT_EQ(text("projectLooks", "_document", looks[1]), broken);
  EXPECT_EQ(text("projectLooks", "editsLookGraph", looks[1]), std::nullopt);
  EXPECT_EQ(dataVersion("projectLooks", looks[2]), 1);
}

}  // namespace
}  // namespace pelora
