/*
 * Puts the record of a set-aside database into sentences and passes such records from whoever
 * posts them to a single receiver. The sentences are joined from pieces, where a piece that may be
 * absent brings its own leading space or punctuation. The waiting records and the receiver are
 * guarded by one mutex, which is released before the receiver is called.
 */
#include "DamagedDatabaseFiles/SetAsideDatabases.h"

#include <filesystem>
#include <utility>

namespace pelora {

namespace {

std::string quoted(const std::string& text) { return "\u201c" + text + "\u201d"; }

std::string rows(std::int64_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

// What is lost, told after "the rest of it is lost": ": part of the photos
// and the groups", or nothing when no lost table is named.
std::string lostTail(const SetAsideDatabase::CarriedOver& carried) {
  return carried.lost.empty() ? std::string() : ": " + listedInWords(carried.lost);
}

}  // namespace

std::string listedInWords(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

std::string describeCarriedOver(const SetAsideDatabase::CarriedOver& carried) {
  if (carried.summary) return " " + *carried.summary;
  // Tested first, since with nothing read the comparisons of `carried` with `read` below would
  // hold for 0 and 0.
  if (carried.read == 0)
    return carried.complete ? " It held no rows." : " Nothing could be read from it" + lostTail(carried) + ".";
  if (carried.complete && carried.carried >= carried.read && carried.lost.empty())
    return " All that it held (" + rows(carried.read) + ") was carried over.";
  // Every row read was kept, but a table was not read to its end or something is named as lost.
  if (carried.carried >= carried.read)
    return " The " + rows(carried.read) + " that could still be read " + (carried.read == 1 ? "was" : "were") +
           " carried over; the rest of it is lost" + lostTail(carried) + ".";
  // Some rows were read but left out: 8 carried of 10 read gives "8 of the 10 rows read from it
  // were carried over".
  return " " + std::to_string(carried.carried) + " of the " + rows(carried.read) +
         " read from it were carried over; the rest of it is lost" + lostTail(carried) + ".";
}

std::string describeSetAsideDatabase(const SetAsideDatabase& database) {
  std::string text = quoted(std::filesystem::path(database.path).filename().string()) + ", which holds " +
                     database.contents + ", could not be opened: " + database.damage + ".";
  if (database.notMovedBecause) {
    text += " It could not be moved aside either" +
            (database.notMovedBecause->empty() ? std::string() : " (" + *database.notMovedBecause + ")") +
            ", so it stays as it is at " + quoted(database.path) +
            "; until Pelora quits a new one in a temporary folder takes its place";
  } else {
    text += " It was kept as " + quoted(database.keptAs) + ", and a new one took its place";
  }
  // Both branches above leave their sentence open, without a full stop, so that this clause can
  // join it.
  if (database.rebuiltFrom) text += ", made again from " + *database.rebuiltFrom;
  text += ".";
  if (database.carriedOver) text += describeCarriedOver(*database.carriedOver);
  if (database.notMovedBecause) text += " What changes meanwhile is not kept.";
  return text;
}

void SetAsideDatabases::post(SetAsideDatabase database) {
  std::shared_ptr<const std::function<void(std::vector<SetAsideDatabase>)>> deliver;
  {
    std::lock_guard lock(mutex_);
    if (!deliver_) {
      waiting_.push_back(std::move(database));
      return;
    }
    // The shared pointer keeps the receiver alive if deliverTo replaces it during the call.
    // Calling it after the lock is released lets it post again without a deadlock.
    deliver = deliver_;
  }
  (*deliver)({std::move(database)});
}

void SetAsideDatabases::deliverTo(std::function<void(std::vector<SetAsideDatabase>)> deliver) {
  auto shared = std::make_shared<const std::function<void(std::vector<SetAsideDatabase>)>>(std::move(deliver));
  std::vector<SetAsideDatabase> waiting;
  {
    std::lock_guard lock(mutex_);
    deliver_ = shared;
    // Emptied under the same lock that sets the receiver, so a record either waits and is handed
    // over here or goes straight to the receiver, never both.
    waiting = std::exchange(waiting_, {});
  }
  if (!waiting.empty()) (*shared)(std::move(waiting));
}

}  // namespace pelora
