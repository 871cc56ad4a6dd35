#include "DamagedDatabaseFiles/SetAsideDatabases.h"

#include <filesystem>
#include <utility>

namespace pelora {

namespace {

std::string quoted(const std::string& text) { return "\u201c" + text + "\u201d"; }

std::string rows(std::int64_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

}  // namespace

std::string describeCarriedOver(const SetAsideDatabase::CarriedOver& carried) {
  if (carried.read == 0) return carried.complete ? " It held no rows." : " Nothing could be read from it.";
  if (carried.complete && carried.carried == carried.read)
    return " All that it held (" + rows(carried.read) + ") was carried over.";
  if (carried.carried == carried.read)
    return " The " + rows(carried.read) + " that could still be read " + (carried.read == 1 ? "was" : "were") +
           " carried over; the rest of it is lost.";
  return " " + std::to_string(carried.carried) + " of the " + rows(carried.read) +
         " read from it were carried over; the rest of it is lost.";
}

std::string describeSetAsideDatabase(const SetAsideDatabase& database) {
  std::string text = quoted(std::filesystem::path(database.path).filename().string()) + ", which holds " +
                     database.contents + ", could not be opened: " + database.damage + ". It was kept as " +
                     quoted(database.keptAs) + ", and a new one took its place";
  if (database.rebuiltFrom) text += ", made again from " + *database.rebuiltFrom;
  text += ".";
  if (database.carriedOver) text += describeCarriedOver(*database.carriedOver);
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
    waiting = std::exchange(waiting_, {});
  }
  if (!waiting.empty()) (*shared)(std::move(waiting));
}

}  // namespace pelora
