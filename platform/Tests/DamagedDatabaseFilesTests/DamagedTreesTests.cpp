// The mending of a database's damaged indexes in place: an index is made
// again from its table, damage to a table's own pages is told, and the
// index pages an interrupted mending leaves unused are no damage.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DamagedDatabaseFiles/DamagedTrees.h"
#include "Database/Database.h"
#include "DatabaseFileDamage/DatabaseFileDamage.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kRows = 3000;

// A database of `kRows` notes, an index on their titles, closed.
fs::path writeNotes(const fs::path& folder) {
  const fs::path path = folder / "Notes.sqlite";
  Database database = Database::openPool(path.string());
  database.write([&](Connection& c) {
    c.execute("CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT NOT NULL, body TEXT)");
    c.execute("CREATE INDEX idx_notes_title ON notes (title)");
    c.execute("CREATE TABLE drafts (id INTEGER PRIMARY KEY, body TEXT)");
    c.execute("INSERT INTO drafts (body) SELECT body FROM notes");
    for (std::int64_t i = 0; i < kRows; ++i)
      c.execute("INSERT INTO notes (title, body) VALUES (printf('note %05d', ?1), printf('%.*c', 40, 'b'))", i);
  });
  return path;
}

std::int64_t rootOf(const fs::path& path, const std::string& name) {
  return *Connection::open(path.string())->fetchOne<std::int64_t>("SELECT rootpage FROM sqlite_master WHERE name = ?",
                                                                  name);
}

// The schema's entry `name` taken out, its pages left unused. For the
// index: what the mending's first transaction leaves when a crash, or a
// disk too full for its VACUUM, comes before the VACUUM ends.
void leavePagesUnused(const fs::path& path, const std::string& name) {
  auto c = Connection::open(path.string());
  c->beginTransaction(TransactionKind::immediate);
  const auto version = *c->fetchOne<std::int64_t>("PRAGMA schema_version");
  c->execute("PRAGMA writable_schema = ON");
  c->execute("DELETE FROM sqlite_master WHERE name = ?", name);
  c->execute("PRAGMA schema_version = " + std::to_string(version + 1));
  c->execute("PRAGMA writable_schema = OFF");
  c->fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master");
  c->commit();
}

TEST(DamagedTrees, AnIndexIsMadeAgainATablesDamageIsToldAndAnIndexsUnusedPagesAreNoDamage) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> damage;
    bool mended;
    bool indexed;  // the index is there after the mending
  };
  const std::vector<Case> cases{
      {"the index's root overwritten", [](const fs::path& p) { testing::overwriteRootPageOf(p, "idx_notes_title"); }, true,
       true},
      {"the index's pages left unused", [](const fs::path& p) { leavePagesUnused(p, "idx_notes_title"); }, true, false},
      // Pages of a table no tree reaches hold rows that a salvage reads.
      {"a table's pages left unused", [](const fs::path& p) { leavePagesUnused(p, "drafts"); }, false, true},
      {"the table's root overwritten", [](const fs::path& p) { testing::overwriteRootPageOf(p, "notes"); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TemporaryDirectory folder;
    const fs::path path = writeNotes(folder.path());
    ASSERT_GT(rootOf(path, "idx_notes_title"), 0);
    ASSERT_NO_THROW(c.damage(path));
    ASSERT_NE(Connection::open(path.string())->fetchOne<std::string>("PRAGMA quick_check"),
              std::optional<std::string>("ok"));

    const std::string damaged = testing::fileBytes(path);
    Database database = Database::openPool(path.string());
    std::optional<std::string> remaining;
    ASSERT_NO_THROW(remaining = mendDamagedIndexes(database, "DamagedTreesTests"));
    if (!c.mended) {
      // Told, and the file left as it lies for its setting aside.
      ASSERT_TRUE(remaining);
      EXPECT_FALSE(remaining->empty());
      EXPECT_TRUE(testing::fileBytes(path) == damaged);
      continue;
    }
    EXPECT_FALSE(remaining) << *remaining;
    database.read([&](Connection& connection) {
      EXPECT_EQ(connection.fetchOne<std::string>("PRAGMA quick_check"), std::optional<std::string>("ok"));
      EXPECT_EQ(connection.fetchOne<std::int64_t>("SELECT count(*) FROM notes NOT INDEXED"), kRows);
      EXPECT_EQ(connection.fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE name = 'idx_notes_title'"),
                c.indexed ? 1 : 0);
      if (c.indexed)
        EXPECT_EQ(connection.fetchOne<std::int64_t>(
                      "SELECT count(*) FROM notes INDEXED BY idx_notes_title WHERE title >= 'note 01000'"),
                  kRows - 1000);
    });
  }
}

TEST(DamagedTrees, AReportOfUnusedPagesAloneIsToldApart) {
  using Pages = std::optional<std::vector<std::uint32_t>>;
  const std::vector<std::pair<std::string, Pages>> reports{
      {"Page 3 is never used", Pages(std::vector<std::uint32_t>{3})},
      {"*** in database main ***\nPage 3 is never used\nPage 17 is never used", Pages(std::vector<std::uint32_t>{3, 17})},
      {"*** in database main ***\nPage 3 is never used\nOn tree page 5 cell 2: Rowid 9 out of order", std::nullopt},
      {"Freelist: invalid page number 99", std::nullopt},
      {"Page x is never used", std::nullopt},
      {"Page 99999999999999999999 is never used", std::nullopt},
      {"*** in database main ***", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [report, pages] : reports) EXPECT_EQ(unusedPagesReported(report), pages) << report;
}

}  // namespace
}  // namespace pelora
