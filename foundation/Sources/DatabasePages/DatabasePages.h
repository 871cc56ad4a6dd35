// Reading a SQLite database file page by page, as its file format lays it
// out, without SQLite: the header, the b-tree pages, the cells of the table
// leaves with their records and overflow chains, the freelist. SQLite reads
// a table through its b-tree, and a damaged interior or root page hides
// every leaf beneath it; here every page is read for itself, so a damaged
// page costs only the rows it holds. Leaves that no sound tree reaches any
// more are given to the table whose columns their records fit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Database/DatabaseValue.h"

namespace pelora {

// One row of a rowid table as a leaf page holds it: its rowid, and its
// record's values in the order of the table's columns (a row written before
// columns were added to the table holds fewer values).
struct PageRow {
  std::uint32_t page = 0;
  std::int64_t rowid = 0;
  std::vector<DatabaseValue> values;
  // The pages of its overflow chain, in order: where the rest of a record
  // too large for its leaf lies.
  std::vector<std::uint32_t> overflowPages;
};

// One entry of an index as a page of its b-tree holds it: the indexed
// columns' values in the index's order, then the rowid of the row they
// index (an index of a rowid table). Interior pages of an index hold
// entries too (the keys that part their children).
struct IndexEntry {
  std::uint32_t page = 0;
  std::vector<DatabaseValue> values;
  std::int64_t rowid = 0;
};

// A page as its first byte and header say: a b-tree page of a table or an
// index, leaf or interior, whose header and cell pointers lie within it;
// `other` for anything else (an overflow or freelist page, noise).
enum class PageKind { tableLeaf, tableInterior, indexLeaf, indexInterior, other };

// One row of the file's sqlite_schema.
struct SchemaEntry {
  std::string type;  // "table", "index", "view", "trigger"
  std::string name;
  std::string tableName;
  std::uint32_t rootPage = 0;  // 0 for a view or trigger
  std::string sql;             // empty when it cannot be read
  bool operator==(const SchemaEntry&) const = default;
};

class DatabasePages {
 public:
  // Reads the file at `path`, each page as it is looked at (a page the disk
  // cannot give is no page, and is not asked for again). The page size is the one its header
  // names; when the header names none SQLite writes (its first bytes
  // damaged), `fallbackPageSize`. Text is taken as UTF-8. Throws
  // std::system_error when the file cannot be read. A reader of a file (and
  // its copies, which share the pages it read) is for one thread at a time.
  explicit DatabasePages(const std::string& path, std::uint32_t fallbackPageSize = 4096);
  // The same of the file's bytes.
  static DatabasePages fromBytes(std::string bytes, std::uint32_t fallbackPageSize = 4096);

  std::uint32_t pageSize() const { return pageSize_; }
  // The pages the file holds (a last part page left out).
  std::uint32_t pageCount() const { return pageCount_; }

  PageKind kindOf(std::uint32_t page) const;

  // The table leaves the b-tree whose root is `root` reaches through sound
  // interior pages, in key order; `whole` false when a page of it (the root
  // itself included) is no sound page of a table b-tree, or a child pointer
  // leads out of the file or back into the tree.
  struct Tree {
    std::vector<std::uint32_t> leaves;
    bool whole = true;
  };
  Tree tableTree(std::uint32_t root) const;

  // The rows of a table leaf page; none for another page. A cell whose
  // record does not read whole (its sizes disagree, its overflow chain is
  // broken or leaves the file) is left out and counted in `unreadCells`.
  std::vector<PageRow> rowsOf(std::uint32_t page, std::size_t* unreadCells = nullptr) const;

  // The entries of an index page (leaf or interior); none for another page.
  // A cell whose record does not read whole, or whose last value is no
  // integer (no rowid), is left out and counted in `unreadCells`.
  std::vector<IndexEntry> entriesOf(std::uint32_t page, std::size_t* unreadCells = nullptr) const;

  // The entries of every page the index b-tree whose root is `root`
  // reaches through sound interior pages, in no particular order; `whole`
  // false when a page of it is no sound index page, a child pointer leads
  // out of the file or back into the tree, or a cell did not read.
  struct Entries {
    std::vector<IndexEntry> entries;
    bool whole = true;
  };
  Entries indexEntries(std::uint32_t root) const;
  // The same of the index `name` of the schema; none, not whole, when the
  // schema names no such index.
  Entries indexEntries(const std::string& name) const;

  // The rowids of the cells of the leaves the tree of `root` reaches whose
  // records do not read whole (a broken overflow chain above all), in key
  // order. SQLite reads such a row without a word where only the bytes of
  // its chain changed, and gives what they hold now.
  std::vector<std::int64_t> unreadRowids(std::uint32_t root) const;

  // The pages the freelist names, as far as its trunk pages read: they hold
  // rows deleted before, never rows of the file.
  std::set<std::uint32_t> freePages() const;

  // The entries of sqlite_schema: those of the leaves its tree (from page
  // 1) reaches, and, when that tree is not whole, those of any other leaf
  // whose every row has the shape of one.
  std::vector<SchemaEntry> schema() const;

 private:
  DatabasePages() = default;
  void layOut(const unsigned char* header, std::size_t available, std::uint32_t fallbackPageSize);
  const unsigned char* page(std::uint32_t number) const;
  std::uint32_t headerOffset(std::uint32_t number) const { return number == 1 ? 100 : 0; }
  // The cell pointers of a b-tree page of `kind`; empty when they do not
  // lie within it.
  std::vector<std::uint32_t> cellOffsets(std::uint32_t number, PageKind kind) const;
  bool readPayload(std::uint32_t number, std::uint32_t cell, std::uint64_t& size, std::int64_t& rowid,
                   std::string& payload, std::vector<std::uint32_t>& chain) const;
  // The payload of `size` bytes that starts at `at` on page `number`, and
  // the rest of it on its overflow chain when more than `maxLocal` bytes.
  bool readSpilled(std::uint32_t number, const unsigned char* at, std::uint64_t size, std::uint64_t maxLocal,
                   std::string& payload, std::vector<std::uint32_t>& chain) const;

  // The bytes given, or the file open and the pages last read of it (which
  // makes one reader no object for two threads at once). A page's bytes
  // stay while fewer than `kCachedPages` others are read after it: no
  // reading holds one longer, and a file of gigabytes takes no more memory
  // than a few pages.
  std::shared_ptr<const std::string> bytes_;
  const unsigned char* data_ = nullptr;
  std::shared_ptr<const int> file_;
  struct Cache;
  std::shared_ptr<Cache> cache_;
  std::size_t size_ = 0;
  std::uint32_t pageSize_ = 4096;
  std::uint32_t usableSize_ = 4096;
  std::uint32_t pageCount_ = 0;
};

// Decodes a record (its header of serial types, then its values); false
// when its header and body do not hold together.
bool decodeRecord(const std::string& payload, std::vector<DatabaseValue>& values);

// A table as its owner declared it, for the rows of its leaves to be found
// and told apart from other tables' rows.
struct TableShape {
  struct Column {
    std::string name;
    std::string declaredType;  // as declared: "INTEGER", "TEXT", "DATE", ""
    bool notNull = false;
  };
  std::string name;
  std::vector<Column> columns;
  // The column that is its INTEGER PRIMARY KEY (the rowid, stored as NULL),
  // or -1.
  int rowidColumn = -1;
  // A STRICT table, whose columns hold their declared type alone.
  bool strict = false;
  // Its b-tree's root page, 0 when not known.
  std::uint32_t rootPage = 0;
};

// The rows the file's pages hold for each of `tables`.
struct SalvagedRows {
  // By table name, each table's rows in rowid order; the rowid also stands
  // in its INTEGER PRIMARY KEY column.
  std::map<std::string, std::vector<PageRow>> rows;
  // Leaves of rows reached by no tree that fit no table, or more than one
  // alike: their rows are not given.
  std::vector<std::uint32_t> unplacedLeaves;
  // By table name, the cells of its leaves whose records did not read (a
  // page damaged in part, an overflow chain broken): rows lost.
  std::map<std::string, std::size_t> unreadCells;
};

// Every row of `tables` that the file's pages hold: the rows of the leaves
// each table's tree reaches, then those of the leaves no tree reaches (not
// on the freelist, nor of any tree sqlite_schema names). Such a leaf is
// given to a table whose tree is not whole (or whose root is not known: a
// table whose tree is whole lacks no leaf, and a leaf beside it holds rows
// deleted before) and whose columns every one of its rows fits: the column
// count at most the table's, no NULL in a NOT NULL column, the INTEGER
// PRIMARY KEY stored as NULL, a value of a class the column's type stores
// (a number in a TEXT column never is; a STRICT column holds its type
// alone), and no rowid the table already holds. Of those, the one it fits
// best: the fewest values of another class than the column's and missing
// columns. A leaf that two tables fit alike is not given.
SalvagedRows salvageRows(const DatabasePages& pages, const std::vector<TableShape>& tables);

}  // namespace pelora
