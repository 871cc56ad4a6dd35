#include "ImportClient/Service/BatchWaits.h"

#include <filesystem>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Database/Connection.h"
#include "Logging/Logger.h"
#include "ProjectStorage/ProjectLayout.h"
#include "URL/URL.h"

namespace pelora {

namespace {

const Logger& waitsLogger() {
  static const Logger instance("Importing");
  return instance;
}

// "The disk holding “Trip” is full.", "The disk holding the project is full."
constexpr std::string_view kFullDiskStart = "The disk holding ";
constexpr std::string_view kFullDiskEnd = " is full.";

}  // namespace

bool isFullDiskReason(std::string_view reason) {
  return reason.size() > kFullDiskStart.size() + kFullDiskEnd.size() && reason.starts_with(kFullDiskStart) &&
         reason.ends_with(kFullDiskEnd);
}

BatchWaits::BatchWaits(AsyncStream<ImportEvent>::Continuation report, Database database, std::int64_t projectId)
    : report_(std::move(report)),
      database_(std::move(database)),
      projectId_(projectId),
      fullDiskReason_(fullDiskReason(database_)) {}

std::string BatchWaits::fullDiskReason(const Database& database) {
  // The project's file: an open project's session attaches its
  // "Project.sqlite" to a scratch database of its own.
  std::string path = database.path();
  try {
    database.read([&](Connection& c) {
      for (const auto& [sequence, schema, file] :
           c.fetchAll<std::tuple<std::int64_t, std::string, std::string>>("PRAGMA database_list"))
        if (std::filesystem::path(file).filename() == "Project.sqlite") path = file;
    });
  } catch (...) {
    // The main file names it then.
  }
  const auto folder = std::filesystem::path(path).parent_path();
  const auto reason = [](const std::string& disk) {
    return std::string(kFullDiskStart) + disk + std::string(kFullDiskEnd);
  };
  if (path.empty() || path == ":memory:" || folder.empty() || folder == folder.root_path())
    return reason("the project");
  return reason("“" + ProjectStorageError::projectName(URL::fileURL(folder.string(), true)) + "”");
}

void BatchWaits::refused(std::int64_t importBatchId, const std::string& reason) {
  {
    const std::lock_guard lock(mutex_);
    auto [entry, inserted] = told_.try_emplace(importBatchId, reason);
    if (!inserted && entry->second == reason) return;
    entry->second = reason;
  }
  report_.yield(ImportEvent::refused(importBatchId, reason));
}

void BatchWaits::resumed(std::int64_t importBatchId) {
  {
    const std::lock_guard lock(mutex_);
    if (told_.erase(importBatchId) == 0) return;
  }
  report_.yield(ImportEvent::resumed(importBatchId));
}

void BatchWaits::ended(std::int64_t importBatchId) {
  const std::lock_guard lock(mutex_);
  told_.erase(importBatchId);
}

void BatchWaits::diskFull() {
  if (!waitsForRoom_.exchange(true))
    waitsLogger().notice("%s The import waits, and goes on by itself once there is room", fullDiskReason_.c_str());
  std::vector<std::int64_t> running;
  try {
    running = database_.read([&](Connection& c) {
      return c.fetchAll<std::int64_t>(
          R"(SELECT "id" FROM "imports" WHERE "projectId" = ? AND )"
          R"("status" IN ('notStarted', 'inProgress', 'importing', 'processing') ORDER BY "id")",
          projectId_);
    });
  } catch (...) {
    // Told with the next refusal.
  }
  for (const auto id : running) refused(id, fullDiskReason_);
}

void BatchWaits::wrote() {
  if (!waitsForRoom_.load() || !waitsForRoom_.exchange(false)) return;
  waitsLogger().notice("The disk holding the project takes the import's writes again");
  std::vector<std::int64_t> waiting;
  {
    const std::lock_guard lock(mutex_);
    for (auto entry = told_.begin(); entry != told_.end();) {
      if (entry->second == fullDiskReason_) {
        waiting.push_back(entry->first);
        entry = told_.erase(entry);
      } else {
        ++entry;
      }
    }
  }
  for (const auto id : waiting) report_.yield(ImportEvent::resumed(id));
  if (onRoom_) onRoom_();
}

}  // namespace pelora
