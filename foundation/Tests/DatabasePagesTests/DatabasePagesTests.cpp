// The page reader reads what SQLite reads of a sound file, whatever its
// layout (one page, trees of several levels, overflow chains, short records
// of columns added later, every storage class, page sizes from the least to
// the most), never a deleted row; and of a damaged file it loses only the
// rows stored on the damaged page: a damaged interior or root page, or the
// schema, leaves its leaves to be given to the table they fit.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "DatabasePages/DatabasePages.h"
#include "TestSupport/PeakMemory.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

}  // namespace

void PrintTo(const DatabaseValue& value, std::ostream* out) {
  if (value.isNull()) *out << "NULL";
  else if (value.integer()) *out << *value.integer();
  else if (value.real()) *out << *value.real();
  else if (value.text()) *out << '\'' << value.text()->substr(0, 40) << '\'';
  else *out << "blob of " << value.blob()->size();
}

namespace {

using Rows = std::map<std::int64_t, std::vector<DatabaseValue>>;

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

void overwritePage(std::string& bytes, std::uint32_t pageSize, std::uint32_t page, unsigned seed = 7) {
  bytes.replace(std::size_t(page - 1) * pageSize, pageSize, noise(pageSize, seed));
}

// The shapes of the tables of `c` as its schema declares them, with their
// root pages when `withRoots`.
std::vector<TableShape> shapesOf(Connection& c, bool withRoots) {
  std::vector<TableShape> shapes;
  c.forEachRow("SELECT name, rootpage, sql LIKE '%STRICT' FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"
               " ORDER BY name",
               [&](RowReader& row) {
                 auto [name, root, strict] = row.read<std::string, std::int64_t, bool>();
                 TableShape shape;
                 shape.name = name;
                 shape.strict = strict;
                 shape.rootPage = withRoots ? std::uint32_t(root) : 0;
                 shapes.push_back(shape);
               });
  for (auto& shape : shapes) {
    int pkCount = 0;
    c.forEachRow("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid",
                 [&](RowReader& row) {
                   auto [name, type, notNull, pk] = row.read<std::string, std::string, bool, std::int64_t>();
                   if (pk > 0) {
                     ++pkCount;
                     if (type == "INTEGER") shape.rowidColumn = int(shape.columns.size());
                   }
                   shape.columns.push_back({name, type, notNull});
                 },
                 shape.name);
    if (pkCount != 1) shape.rowidColumn = -1;
  }
  return shapes;
}

// What SQLite reads of `table`, by rowid; REAL columns hold reals (the
// file stores a whole one as an integer, which the column's type reads
// back as real), as the reader's rows read once inserted.
Rows sqliteRows(Connection& c, const TableShape& shape) {
  std::string list = "rowid";
  for (const auto& column : shape.columns) list += ", \"" + column.name + "\"";
  Rows rows;
  auto select = c.prepare("SELECT " + list + " FROM \"" + shape.name + "\"");
  while (select.step()) {
    std::vector<DatabaseValue> values;
    for (std::size_t i = 0; i < shape.columns.size(); ++i) values.push_back(select.columnValue(int(i) + 1));
    rows[select.columnInteger(0)] = values;
  }
  return rows;
}

Rows readerRows(const std::vector<PageRow>& found, const TableShape& shape) {
  Rows rows;
  for (const PageRow& row : found) {
    std::vector<DatabaseValue> values = row.values;
    values.resize(shape.columns.size());  // columns added later: their default, NULL here
    for (std::size_t i = 0; i < values.size(); ++i)
      if (shape.columns[i].declaredType == "REAL" && values[i].integer())
        values[i] = DatabaseValue(double(*values[i].integer()));
    EXPECT_FALSE(rows.count(row.rowid)) << shape.name << " rowid " << row.rowid << " twice";
    rows[row.rowid] = values;
  }
  return rows;
}

std::string text(std::size_t size, char fill) { return std::string(size, fill); }

struct Layout {
  std::string name;
  int pageSize;
  std::function<void(Connection&)> fill;
};

// Layouts of sound files, each filled through SQLite.
std::vector<Layout> layouts() {
  return {
      {"one page of every storage class", 4096,
       [](Connection& c) {
         c.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, a, b TEXT, r REAL, n NUMERIC)");
         c.execute(
             "INSERT INTO t (id, a, b, r, n) VALUES (1, NULL, '', 0.0, 0), (2, 1, 'x', 2.5, 1), (3, -1, 'é', -0.5, '12a'),"
             " (4, 127, NULL, 3, 3.25), (5, 128, 'a', NULL, -129), (6, 32767, 'b', 1e300, 32768),"
             " (7, -8388608, 'c', 7, 8388608), (8, 2147483647, 'd', 8, -2147483649), (9, 140737488355327, 'e', 9, 140737488355328),"
             " (10, -9223372036854775808, 'f', 10, 9223372036854775807), (11, x'', 'g', 11, x'00ff'), (-5, x'0102', 'neg', 12, 13)");
       }},
      {"a tree of several levels", 512,
       [](Connection& c) {
         c.execute("CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, size INTEGER)");
         c.execute("CREATE INDEX items_name ON items(name)");
         c.execute("CREATE TABLE tags (itemId INTEGER NOT NULL, tag TEXT NOT NULL, PRIMARY KEY (itemId, tag))");
         c.execute(
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
             "INSERT INTO items (name, size) SELECT 'photo-' || i || '.jpg', i * 1000 FROM n");
         c.execute("INSERT INTO tags SELECT id, 'tag' || (id % 5) FROM items WHERE id % 3 = 0");
       }},
      {"overflow chains", 1024,
       [](Connection& c) {
         c.execute("CREATE TABLE docs (id INTEGER PRIMARY KEY, body TEXT, data BLOB) STRICT");
         auto insert = c.prepare("INSERT INTO docs (id, body, data) VALUES (?, ?, ?)");
         for (int i = 1; i <= 40; ++i) {
           insert.bindInteger(1, i);
           insert.bindText(2, text(std::size_t(i) * 197, char('a' + i % 26)));
           Blob blob(std::size_t(i % 7) * 1500, std::uint8_t(i));
           insert.bindBlob(3, blob);
           insert.execute();
           insert.reset();
         }
       }},
      {"columns added after rows", 4096,
       [](Connection& c) {
         c.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
         c.execute("INSERT INTO t (name) VALUES ('old 1'), ('old 2')");
         c.execute("ALTER TABLE t ADD COLUMN note TEXT");
         c.execute("INSERT INTO t (name, note) VALUES ('new', 'noted')");
       }},
      {"rows deleted onto the freelist", 1024,
       [](Connection& c) {
         c.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
         c.execute(
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
             "INSERT INTO t (name) SELECT 'row ' || i FROM n");
         c.execute("DELETE FROM t WHERE id BETWEEN 300 AND 1700");
       }},
      {"reserved bytes: 480 usable of 512", 512,
       [](Connection& c) {
         // Set before the first write; a payload is split between a leaf
         // and its overflow pages by the usable size, not the page size.
         int reserved = 32;
         sqlite3_file_control(c.handle(), nullptr, SQLITE_FCNTL_RESERVE_BYTES, &reserved);
         c.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT, data BLOB)");
         c.execute(
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
             "INSERT INTO t (body, data) SELECT printf('%.*c', i * 11 % 1400, 'r'), zeroblob(i % 9 * 60) FROM n");
         int held = -1;
         sqlite3_file_control(c.handle(), nullptr, SQLITE_FCNTL_RESERVE_BYTES, &held);
         EXPECT_EQ(held, 32);
       }},
      {"the largest pages", 65536,
       [](Connection& c) {
         c.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT)");
         c.execute(
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
             "INSERT INTO t (body) SELECT printf('%.*c', i * 7, 'z') FROM n");
       }},
  };
}

class DatabasePagesTest : public ::testing::Test {
 protected:
  // Makes a sound file of `layout`, closed (its log checkpointed).
  fs::path make(const Layout& layout) {
    const fs::path path = directory.path() / (std::to_string(made++) + ".sqlite");
    auto c = Connection::open(path.string());
    c->execute("PRAGMA page_size = " + std::to_string(layout.pageSize));
    c->execute("PRAGMA journal_mode = DELETE");
    layout.fill(*c);
    return path;
  }

  testing::TemporaryDirectory directory;
  int made = 0;
};

TEST_F(DatabasePagesTest, ASoundFileGivesExactlyWhatSQLiteReads) {
  for (const Layout& layout : layouts()) {
    SCOPED_TRACE(layout.name);
    const fs::path path = make(layout);
    auto c = Connection::open(path.string());
    const DatabasePages pages(path.string());
    EXPECT_EQ(pages.pageSize(), std::uint32_t(layout.pageSize));
    EXPECT_EQ(pages.pageCount(), *c->fetchOne<std::int64_t>("PRAGMA page_count"));

    std::vector<SchemaEntry> expected;
    c->forEachRow("SELECT type, name, tbl_name, rootpage, coalesce(sql, '') FROM sqlite_master", [&](RowReader& row) {
      auto [type, name, table, root, sql] = row.read<std::string, std::string, std::string, std::int64_t, std::string>();
      expected.push_back({type, name, table, std::uint32_t(root), sql});
    });
    EXPECT_EQ(pages.schema(), expected);

    for (bool withRoots : {true, false}) {
      SCOPED_TRACE(withRoots ? "roots known" : "roots not known");
      const auto shapes = shapesOf(*c, withRoots);
      const SalvagedRows salvaged = salvageRows(pages, shapes);
      for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Rows sqlite = sqliteRows(*c, shape);
        EXPECT_EQ(readerRows(salvaged.rows.at(shape.name), shape), sqlite);
        EXPECT_EQ(salvaged.unreadCells.at(shape.name), 0u);
        if (withRoots) {
          EXPECT_TRUE(pages.tableTree(shape.rootPage).whole);
        }
      }
      // Without roots, the leaves of one table alone are placed (by its
      // shape) only when no other table fits them alike.
      if (withRoots) {
        EXPECT_TRUE(salvaged.unplacedLeaves.empty());
      }
    }
  }
}

// For each page of a damaged kind: overwritten with noise, the rows read
// are every row SQLite read of the sound file, less those the page held.
TEST_F(DatabasePagesTest, ADamagedPageLosesOnlyTheRowsItHeld) {
  const Layout layout = layouts()[1];  // two tables, several levels, an index
  const fs::path path = make(layout);
  auto c = Connection::open(path.string());
  const std::string sound = bytesOf(path);
  const DatabasePages soundPages = DatabasePages::fromBytes(sound);
  const std::uint32_t pageSize = soundPages.pageSize();
  const auto shapes = shapesOf(*c, true);
  std::map<std::string, Rows> all;
  for (const auto& shape : shapes) all[shape.name] = sqliteRows(*c, shape);
  // Where each row lies, and what each page is.
  const SalvagedRows placed = salvageRows(soundPages, shapes);
  std::map<std::uint32_t, std::set<std::pair<std::string, std::int64_t>>> rowsOnPage;
  for (const auto& [table, rows] : placed.rows)
    for (const PageRow& row : rows) rowsOnPage[row.page].insert({table, row.rowid});

  const auto root = [&](const std::string& name) {
    return std::uint32_t(*c->fetchOne<std::int64_t>("SELECT rootpage FROM sqlite_master WHERE name = ?", name));
  };
  const auto treeOf = [&](const std::string& name) { return soundPages.tableTree(root(name)); };
  // A child of the root that is itself interior: the tree has three levels.
  const auto firstInterior = [&](const std::string& name) -> std::uint32_t {
    const auto tree = treeOf(name);
    const std::set<std::uint32_t> leaves(tree.leaves.begin(), tree.leaves.end());
    for (std::uint32_t page = 2; page <= soundPages.pageCount(); ++page) {
      if (page == root(name) || soundPages.kindOf(page) != PageKind::tableInterior) continue;
      const auto sub = soundPages.tableTree(page);
      if (!sub.leaves.empty() && leaves.count(sub.leaves[0])) return page;
    }
    return 0;
  };
  std::uint32_t indexPage = 0;
  for (std::uint32_t page = 2; page <= soundPages.pageCount() && !indexPage; ++page)
    if (soundPages.kindOf(page) == PageKind::indexLeaf) indexPage = page;
  ASSERT_EQ(soundPages.kindOf(root("items")), PageKind::tableInterior);
  ASSERT_NE(firstInterior("items"), 0u);
  ASSERT_NE(indexPage, 0u);
  struct Case {
    std::string name;
    std::uint32_t page;
  };
  const std::vector<Case> cases{
      {"the root of items", root("items")},
      {"an interior page of items", firstInterior("items")},
      {"the first leaf of items", treeOf("items").leaves.front()},
      {"a middle leaf of items", treeOf("items").leaves[treeOf("items").leaves.size() / 2]},
      {"the last leaf of items", treeOf("items").leaves.back()},
      {"the root of tags", root("tags")},
      {"a leaf of tags", treeOf("tags").leaves[1]},
      {"a page of an index", indexPage},
      {"the schema", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string bytes = sound;
    overwritePage(bytes, pageSize, k.page);
    const DatabasePages pages = DatabasePages::fromBytes(bytes, pageSize);
    // The roots as the schema says when it reads, none when it is lost.
    const auto schema = pages.schema();
    std::vector<TableShape> known = shapes;
    for (auto& shape : known) {
      shape.rootPage = 0;
      for (const auto& entry : schema)
        if (entry.name == shape.name) shape.rootPage = entry.rootPage;
    }
    const SalvagedRows salvaged = salvageRows(pages, known);
    for (const auto& shape : shapes) {
      SCOPED_TRACE(shape.name);
      Rows expected = all[shape.name];
      for (const auto& [table, rowid] : rowsOnPage[k.page])
        if (table == shape.name) expected.erase(rowid);
      EXPECT_EQ(readerRows(salvaged.rows.at(shape.name), shape), expected);
    }
  }
}

// A chain of overflow pages broken loses the row whose payload it held, and
// no other; the header's first bytes lost, the pages are read at the size
// its owner gives.
TEST_F(DatabasePagesTest, ABrokenOverflowChainOrALostHeaderLosesNoOtherRow) {
  const Layout layout = layouts()[2];
  const fs::path path = make(layout);
  auto c = Connection::open(path.string());
  const std::string sound = bytesOf(path);
  const auto shapes = shapesOf(*c, true);
  const Rows all = sqliteRows(*c, shapes[0]);
  const DatabasePages soundPages = DatabasePages::fromBytes(sound);
  // An overflow page: one no tree reaches and of no b-tree kind.
  std::set<std::uint32_t> treePages;
  const auto tree = soundPages.tableTree(shapes[0].rootPage);
  treePages.insert(tree.leaves.begin(), tree.leaves.end());
  treePages.insert(shapes[0].rootPage);
  treePages.insert(1);
  std::uint32_t overflow = 0;
  for (std::uint32_t page = soundPages.pageCount(); page >= 2 && !overflow; --page)
    if (!treePages.count(page) && soundPages.kindOf(page) == PageKind::other) overflow = page;
  ASSERT_NE(overflow, 0u);
  {
    std::string bytes = sound;
    overwritePage(bytes, soundPages.pageSize(), overflow);
    const auto salvaged = salvageRows(DatabasePages::fromBytes(bytes), shapes);
    const Rows read = readerRows(salvaged.rows.at("docs"), shapes[0]);
    EXPECT_EQ(read.size() + 1, all.size());
    EXPECT_EQ(salvaged.unreadCells.at("docs"), 1u);
    // The row SQLite may still read without a word is named.
    std::vector<std::int64_t> missing;
    for (const auto& [rowid, values] : all)
      if (!read.count(rowid)) missing.push_back(rowid);
    EXPECT_EQ(DatabasePages::fromBytes(bytes).unreadRowids(shapes[0].rootPage), missing);
    EXPECT_TRUE(soundPages.unreadRowids(shapes[0].rootPage).empty());
    for (const auto& [rowid, values] : read) EXPECT_EQ(values, all.at(rowid)) << rowid;
  }
  {
    std::string bytes = sound;
    bytes.replace(0, 100, std::string(100, '\0'));
    const DatabasePages pages = DatabasePages::fromBytes(bytes, soundPages.pageSize());
    EXPECT_EQ(pages.pageSize(), soundPages.pageSize());
    EXPECT_EQ(readerRows(salvageRows(pages, shapes).rows.at("docs"), shapes[0]), all);
  }
}

// Leaves no tree reaches are given only to a table that lacks leaves: the
// rows of a freed page (deleted before) never come back, neither while
// every tree is whole nor when the freed pages' table is damaged; a leaf
// that two damaged tables of one shape fit alike is given to neither.
TEST_F(DatabasePagesTest, NoDeletedRowComesBackAndNoLeafGoesToTheWrongTable) {
  const fs::path path = make({"two tables of one shape", 1024, [](Connection& c) {
                                c.execute("CREATE TABLE a (id INTEGER PRIMARY KEY, name TEXT)");
                                c.execute("CREATE TABLE b (id INTEGER PRIMARY KEY, name TEXT)");
                                c.execute("CREATE TABLE other (id INTEGER PRIMARY KEY, size INTEGER NOT NULL)");
                                for (const char* t : {"a", "b"})
                                  c.execute(std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                        "WHERE i < 600) INSERT INTO ") +
                                            t + " (name) SELECT '" + t + "' || i FROM n");
                                c.execute(
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                                    "INSERT INTO other (size) SELECT i FROM n");
                                c.execute("DELETE FROM a WHERE id > 300");
                              }});
  auto c = Connection::open(path.string());
  const std::string sound = bytesOf(path);
  const auto shapes = shapesOf(*c, true);
  ASSERT_EQ(shapes.size(), 3u);
  std::map<std::string, Rows> all;
  for (const auto& shape : shapes) all[shape.name] = sqliteRows(*c, shape);
  const DatabasePages soundPages = DatabasePages::fromBytes(sound);
  ASSERT_FALSE(soundPages.freePages().empty());

  // Sound: the freed leaves are left alone.
  auto salvaged = salvageRows(soundPages, shapes);
  for (const auto& shape : shapes) EXPECT_EQ(readerRows(salvaged.rows.at(shape.name), shape), all[shape.name]);

  // The roots of `a` and `other` damaged: `other`'s leaves go to it alone
  // (a NOT NULL integer, no text), `a`'s to `a` (the tree of `b`, of its
  // shape, is whole), and the freed leaves of `a` stay freed.
  std::string bytes = sound;
  overwritePage(bytes, soundPages.pageSize(), shapes[0].rootPage, 1);
  overwritePage(bytes, soundPages.pageSize(), shapes[2].rootPage, 2);
  const DatabasePages damaged = DatabasePages::fromBytes(bytes);
  salvaged = salvageRows(damaged, shapes);
  for (const auto& shape : shapes) EXPECT_EQ(readerRows(salvaged.rows.at(shape.name), shape), all[shape.name]);

  // Both trees of one shape damaged: their leaves are alike to both, and
  // neither takes a leaf of the other's.
  overwritePage(bytes, soundPages.pageSize(), shapes[1].rootPage, 3);
  salvaged = salvageRows(DatabasePages::fromBytes(bytes), shapes);
  EXPECT_FALSE(salvaged.unplacedLeaves.empty());
  for (const char* table : {"a", "b"})
    for (const PageRow& row : salvaged.rows.at(table)) EXPECT_EQ(*row.values[1].text(), table + std::to_string(row.rowid));
  EXPECT_EQ(readerRows(salvaged.rows.at("other"), shapes[2]), all["other"]);
}

// Hostile structures end and cost only what they hold: a tree whose page
// points back at itself, an overflow chain that loops, a record that claims
// more bytes than the file has.
TEST_F(DatabasePagesTest, LoopsAndHugeSizesEndAndLoseOnlyTheirRows) {
  const Layout layout = layouts()[2];  // overflow chains, a tree of two levels
  const fs::path path = make(layout);
  auto c = Connection::open(path.string());
  const std::string sound = bytesOf(path);
  const auto shapes = shapesOf(*c, true);
  const Rows all = sqliteRows(*c, shapes[0]);
  const DatabasePages soundPages = DatabasePages::fromBytes(sound);
  const std::uint32_t pageSize = soundPages.pageSize();
  const std::uint32_t root = shapes[0].rootPage;
  ASSERT_EQ(soundPages.kindOf(root), PageKind::tableInterior);
  const auto placed = salvageRows(soundPages, shapes).rows.at("docs");
  const auto chained = std::find_if(placed.begin(), placed.end(), [](const PageRow& r) { return r.overflowPages.size() >= 2; });
  ASSERT_NE(chained, placed.end());
  const auto leaf = soundPages.tableTree(root).leaves.front();
  const auto put32 = [](std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (24 - 8 * i));
  };
  struct Case {
    std::string name;
    std::function<void(std::string&)> damage;
    std::set<std::int64_t> lost;
  };
  const std::vector<Case> cases{
      {"the root's last child is the root", [&](std::string& b) { put32(b, std::size_t(root - 1) * pageSize + 8, root); }, {}},
      {"an overflow chain's last page points at its first",
       [&](std::string& b) { put32(b, std::size_t(chained->overflowPages.back() - 1) * pageSize, chained->overflowPages[0]); },
       {chained->rowid}},
      {"a record claims 2^62 bytes",
       [&](std::string& b) {
         // The first cell of a leaf: its payload size made a nine-byte
         // varint, over the size and rowid it had (each one or two bytes,
         // the rest of its payload left behind as noise).
         const std::size_t at = std::size_t(leaf - 1) * pageSize;
         const std::size_t cell = at + ((std::uint8_t(b[at + 8]) << 8) | std::uint8_t(b[at + 9]));
         b.replace(cell, 9, "\xc0\x80\x80\x80\x80\x80\x80\x80\x00", 9);
       },
       {placed.front().rowid}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string bytes = sound;
    k.damage(bytes);
    const DatabasePages pages = DatabasePages::fromBytes(bytes);
    const auto salvaged = salvageRows(pages, shapes);
    Rows expected = all;
    for (std::int64_t rowid : k.lost) expected.erase(rowid);
    const Rows read = readerRows(salvaged.rows.at("docs"), shapes[0]);
    // The cell of a huge record may still read as another rowid's; none of
    // the rows read is other than SQLite read it.
    for (const auto& [rowid, values] : expected) EXPECT_EQ(read.count(rowid), 1u) << rowid;
    for (const auto& [rowid, values] : read) {
      ASSERT_TRUE(all.count(rowid) && !k.lost.count(rowid)) << rowid;
      EXPECT_EQ(values, all.at(rowid)) << rowid;
    }
    EXPECT_EQ(salvaged.unreadCells.at("docs"), k.lost.size());
  }
}

// A file of a gigabyte (of zeros, taking no room on the disk) is read page
// by page in the memory of a few pages, every page of it looked at.
TEST_F(DatabasePagesTest, AHugeFileIsReadInTheMemoryOfAFewPages) {
  const fs::path path = directory.path() / "huge.sqlite";
  std::ofstream(path, std::ios::binary).put('\0');
  fs::resize_file(path, std::uintmax_t(1) << 30);
  const bool measured = testing::resetPeakResidentMemory();
  const std::int64_t before = testing::peakResidentMemory();
  {
    const DatabasePages pages(path.string());
    EXPECT_EQ(pages.pageCount(), (1u << 30) / 4096);
    TableShape shape{"t", {{"id", "INTEGER", false}, {"name", "TEXT", false}}, 0, false, 0};
    EXPECT_TRUE(salvageRows(pages, {shape}).rows.at("t").empty());
  }
  if (measured) EXPECT_LT(testing::peakResidentMemory() - before, 32 << 20);
}


// The entries of an index, as SQLite keeps them: every row's indexed values
// and rowid. Keys are also in the interior pages of a tree of several levels,
// and keys beyond a quarter of a page spill onto overflow chains.
using Entries = std::multiset<std::string>;

// An entry in words, each value told with its storage class.
std::string told(const std::vector<DatabaseValue>& values) {
  std::string text;
  for (const DatabaseValue& value : values) {
    if (value.isNull()) text += "NULL";
    else if (value.integer()) text += "i" + std::to_string(*value.integer());
    else if (value.real()) text += "r" + std::to_string(*value.real());
    else if (value.text()) text += "t'" + *value.text() + "'";
    else text += "b" + std::to_string(value.blob()->size());
    text += '|';
  }
  return text;
}

Entries sqliteEntries(Connection& c, const std::string& table, const std::string& columns) {
  Entries entries;
  const auto count = std::count(columns.begin(), columns.end(), ',') + 2;
  auto select = c.prepare("SELECT " + columns + ", rowid FROM " + table);
  while (select.step()) {
    std::vector<DatabaseValue> values;
    for (int i = 0; i < int(count); ++i) values.push_back(select.columnValue(i));
    entries.insert(told(values));
  }
  return entries;
}

Entries readerEntries(const std::vector<IndexEntry>& found) {
  Entries entries;
  for (const IndexEntry& entry : found) {
    auto values = entry.values;
    values.emplace_back(entry.rowid);
    entries.insert(told(values));
  }
  return entries;
}

TEST_F(DatabasePagesTest, AnIndexGivesEveryEntryOfEveryPageThatReads) {
  struct Case {
    std::string name;
    int pageSize;
    std::string table, index, columns;
    std::function<void(Connection&)> fill;
  };
  const std::vector<Case> cases{
      {"one page, two columns and NULLs", 4096, "files", "files_place", "folder, path",
       [](Connection& c) {
         c.execute("CREATE TABLE files (id INTEGER PRIMARY KEY, folder INTEGER, path TEXT, size INTEGER)");
         c.execute("CREATE INDEX files_place ON files(folder, path)");
         c.execute("INSERT INTO files (id, folder, path) VALUES (1, 1, 'a.jpg'), (2, 1, 'b/c.jpg'), (3, NULL, 'x'), "
                   "(7, 2, NULL), (9, 2, 'é.jpg')");
       }},
      {"a tree of several levels", 512, "files", "files_place", "folder, path",
       [](Connection& c) {
         c.execute("CREATE TABLE files (id INTEGER PRIMARY KEY, folder INTEGER, path TEXT)");
         c.execute("CREATE INDEX files_place ON files(folder, path)");
         c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                   "INSERT INTO files (folder, path) SELECT i % 4, 'Day ' || (i % 9) || '/IMG_' || i || '.CR3' FROM n");
       }},
      {"keys on overflow chains", 1024, "files", "files_path", "path",
       [](Connection& c) {
         c.execute("CREATE TABLE files (id INTEGER PRIMARY KEY, path TEXT)");
         c.execute("CREATE INDEX files_path ON files(path)");
         c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                   "INSERT INTO files (path) SELECT printf('%d/%.*c', i, (i % 5) * 400, 'p') FROM n");
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const fs::path path = make({k.name, k.pageSize, k.fill});
    Entries expected;
    {
      auto c = Connection::open(path.string());
      expected = sqliteEntries(*c, k.table, k.columns);
    }
    const std::string sound = bytesOf(path);
    const DatabasePages pages = DatabasePages::fromBytes(sound);
    const auto read = pages.indexEntries(k.index);
    EXPECT_TRUE(read.whole);
    EXPECT_EQ(readerEntries(read.entries), expected);
    EXPECT_FALSE(pages.indexEntries("no_such_index").whole);
    EXPECT_TRUE(pages.indexEntries("no_such_index").entries.empty());

    // Each page of the index overwritten in turn: every entry of the other
    // pages its tree still reaches, none made up.
    std::uint32_t root = 0;
    for (const auto& entry : pages.schema())
      if (entry.name == k.index) root = entry.rootPage;
    std::set<std::uint32_t> indexPages;
    for (const auto& entry : read.entries) indexPages.insert(entry.page);
    for (std::uint32_t page : indexPages) {
      SCOPED_TRACE("page " + std::to_string(page));
      std::string bytes = sound;
      overwritePage(bytes, std::uint32_t(k.pageSize), page, page);
      const DatabasePages damaged = DatabasePages::fromBytes(bytes, std::uint32_t(k.pageSize));
      const auto left = damaged.indexEntries(root);
      EXPECT_FALSE(left.whole);
      Entries kept;
      for (const auto& entry : read.entries)
        if (entry.page != page) kept.merge(readerEntries({entry}));
      const Entries found = readerEntries(left.entries);
      for (const auto& entry : found) EXPECT_TRUE(expected.count(entry));
      // Those below a lost interior page are out of its reach; the rest
      // are there.
      if (damaged.kindOf(page) == PageKind::other && pages.kindOf(page) == PageKind::indexLeaf) {
        EXPECT_EQ(found, kept);
      }
    }

    // Bytes of the index's cells changed at random: what reads is what
    // SQLite wrote or is left out, and nothing reads past the file.
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
      std::string bytes = sound;
      const std::uint32_t page = *std::next(indexPages.begin(), random() % indexPages.size());
      for (int i = 0; i < 8; ++i)
        bytes[std::size_t(page - 1) * k.pageSize + random() % k.pageSize] = char(random() & 0xff);
      const DatabasePages changed = DatabasePages::fromBytes(bytes, std::uint32_t(k.pageSize));
      for (std::uint32_t p = 1; p <= changed.pageCount(); ++p) changed.entriesOf(p);
      changed.indexEntries(root);
    }
  }
}

TEST_F(DatabasePagesTest, BytesThatAreNoDatabaseGiveNoRows) {
  const std::vector<std::string> cases{"", "Trip\n====\n7 photos\n", noise(4096 * 8, 5), std::string(4096 * 3, '\0')};
  TableShape shape{"t", {{"id", "INTEGER", false}, {"name", "TEXT", false}}, 0, false, 0};
  for (const std::string& bytes : cases) {
    const DatabasePages pages = DatabasePages::fromBytes(bytes);
    EXPECT_TRUE(pages.schema().empty());
    EXPECT_TRUE(salvageRows(pages, {shape}).rows.at("t").empty());
    for (std::uint32_t page = 1; page <= pages.pageCount(); ++page) EXPECT_TRUE(pages.entriesOf(page).empty());
  }
}

}  // namespace
}  // namespace pelora
