// What the photographer is told of a database the application set aside:
// the file it was, the name it is kept under, what was wrong with it and
// what of it the fresh one holds; and the board on which every setting aside
// of this run is posted for whoever tells them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/Coding.h"

namespace pelora {

struct SetAsideDatabase {
  // What the kept file still yielded, copied row by row into the fresh one.
  struct CarriedOver {
    // The rows read from it, and those of them the fresh database holds (a
    // row whose key another row took, or whose referenced row is lost, is
    // left out).
    std::int64_t read = 0;
    std::int64_t carried = 0;
    // Whether every table was read to its end, by SQLite or from the
    // file's pages (every page of its tree and every row whole).
    bool complete = false;
    // What could not be carried over, in words, of the tables its owner
    // names: "part of the photos" (a table not read to its end), "some of
    // the edits" (rows read but left out), "the groups" (nothing of it read).
    std::vector<std::string> lost;
    // What was kept and what is lost in the owner's words, when it tells:
    // told instead of the rows.
    std::optional<std::string> summary;
    PELORA_RECORD(CarriedOver, read, carried, complete, lost, summary)
  };

  // Where the file was, and where the fresh one is now.
  std::string path;
  // The full name the damaged file is kept under.
  std::string keptAs;
  // What was wrong with it, in SQLite's words or ours.
  std::string damage;
  // What it holds, for a sentence: "the settings".
  std::string contents;
  // Where the fresh one is made again from, when it is ("the projects
  // folders"); nothing is carried over then.
  std::optional<std::string> rebuiltFrom;
  // None when nothing was read from the kept file: it was no file, or
  // nothing of it is carried over.
  std::optional<CarriedOver> carriedOver;
  // Why the file could not be moved aside, when it could not (empty when
  // `damage` says it already): it stays as it is (`keptAs` is `path`), and a
  // fresh one in a temporary folder stands in for it until the application
  // ends.
  std::optional<std::string> notMovedBecause;
  // Whether the file was not found damaged but may not be used by this
  // process (read, written, or moved in its folder): it may be sound.
  bool refused = false;

  PELORA_RECORD(SetAsideDatabase, path, keptAs, damage, contents, rebuiltFrom, carriedOver, notMovedBecause, refused)
};

// Items listed in a sentence: "a", "a and b", "a, b and c".
std::string listedInWords(const std::vector<std::string>& items);

// The sentences that tell what the fresh database holds of the kept one,
// with a space before them: the owner's summary when it has one, else
// " All that it held (12 rows) was carried over.",
// " The 7 rows that could still be read were carried over; the rest of it
// is lost: part of the photos and the groups."
std::string describeCarriedOver(const SetAsideDatabase::CarriedOver& carried);

// The sentences that tell of one setting aside: which file, why, the name it
// is kept under, and what the fresh one holds of it.
std::string describeSetAsideDatabase(const SetAsideDatabase& database);

// The settings aside of this run. Posting may come from any thread; what is
// posted before anyone reads the board waits on it.
class SetAsideDatabases {
 public:
  void post(SetAsideDatabase database);

  // From now on, `deliver` receives what is posted: at once what waits, and
  // each later one on the thread that posts it. Replaces an earlier one.
  void deliverTo(std::function<void(std::vector<SetAsideDatabase>)> deliver);

 private:
  std::mutex mutex_;
  std::vector<SetAsideDatabase> waiting_;
  std::shared_ptr<const std::function<void(std::vector<SetAsideDatabase>)>> deliver_;
};

// The board of the process (of the test, in tests).
struct SetAsideDatabasesKey {
  using Value = std::shared_ptr<SetAsideDatabases>;
  static constexpr std::string_view dependencyName = "SetAsideDatabases";
  static Value liveValue() { return std::make_shared<SetAsideDatabases>(); }
  static Value testValue() { return std::make_shared<SetAsideDatabases>(); }
};

}  // namespace pelora
