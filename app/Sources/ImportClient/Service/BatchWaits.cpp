#include "ImportClient/Service/BatchWaits.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Database/Connection.h"
#include "Logging/Logger.h"
#include "ProjectStorage/ProjectLayout.h"
#include "URL/DiskRoom.h"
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

// The room a disk that was full has again when the batches that waited for
// it go on: room for many writes of the project's, and well below what the
// proxies written in the background leave (URL/DiskRoom.h), which their
// last photos' files may take a few MiB of.
constexpr std::int64_t kRoomToGoOn = kLeastRoomToLeave / 4;

// The folder holding the project's file (an open project's session attaches
// its "Project.sqlite" to a scratch database of its own); none for a
// database in memory, or one at the root.
std::optional<std::filesystem::path> projectFolder(const Database& database) {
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
  if (path.empty() || path == ":memory:" || folder.empty() || folder == folder.root_path()) return std::nullopt;
  return folder;
}

}  // namespace

bool isFullDiskReason(std::string_view reason) {
  return reason.size() > kFullDiskStart.size() + kFullDiskEnd.size() && reason.starts_with(kFullDiskStart) &&
         reason.ends_with(kFullDiskEnd);
}

BatchWaits::BatchWaits(AsyncStream<ImportEvent>::Continuation report, Database database, std::int64_t projectId)
    : report_(std::move(report)),
      database_(std::move(database)),
      projectId_(projectId),
      projectFolder_(projectFolder(database_)),
      fullDiskReason_(fullDiskReason(database_)) {}

std::string BatchWaits::fullDiskReason(const Database& database) {
  const auto reason = [](const std::string& disk) {
    return std::string(kFullDiskStart) + disk + std::string(kFullDiskEnd);
  };
  const auto folder = projectFolder(database);
  if (!folder) return reason("the project");
  return reason("“" + ProjectStorageError::projectName(URL::fileURL(folder->string(), true)) + "”");
}

void BatchWaits::refused(std::int64_t importBatchId, const std::string& reason) {
  const std::lock_guard lock(mutex_);
  tellRefused(importBatchId, reason);
}

void BatchWaits::tellRefused(std::int64_t importBatchId, const std::string& reason) {
  auto [entry, inserted] = told_.try_emplace(importBatchId, reason);
  if (!inserted && entry->second == reason) return;
  entry->second = reason;
  report_.yield(ImportEvent::refused(importBatchId, reason));
}

void BatchWaits::resumed(std::int64_t importBatchId) {
  const std::lock_guard lock(mutex_);
  const auto entry = told_.find(importBatchId);
  if (entry == told_.end()) return;
  // One that waits for room goes on with the others, once the disk has room
  // (`wrote`): its photos may have found the last few bytes.
  if (waitsForRoom_ && entry->second == fullDiskReason_) return;
  told_.erase(entry);
  report_.yield(ImportEvent::resumed(importBatchId));
}

void BatchWaits::ended(std::int64_t importBatchId) {
  const std::lock_guard lock(mutex_);
  told_.erase(importBatchId);
}

bool BatchWaits::waitsForRoom() const {
  const std::lock_guard lock(mutex_);
  return waitsForRoom_;
}

void BatchWaits::diskFull() {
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
  const std::lock_guard lock(mutex_);
  if (!std::exchange(waitsForRoom_, true))
    waitsLogger().notice("%s The import waits, and goes on by itself once there is room", fullDiskReason_.c_str());
  for (const auto id : running) tellRefused(id, fullDiskReason_);
}

void BatchWaits::wrote() {
  {
    const std::lock_guard lock(mutex_);
    if (!waitsForRoom_) return;
  }
  // A write that fit in the last few bytes is no room yet: the batches would
  // be told they go on, and at the next write that does not fit that they
  // wait, again and again.
  if (projectFolder_)
    if (const auto room = diskRoom(projectFolder_->string()); room && room->available < kRoomToGoOn) return;
  {
    const std::lock_guard lock(mutex_);
    if (!std::exchange(waitsForRoom_, false)) return;
    waitsLogger().notice("The disk holding the project takes the import's writes again");
    for (auto entry = told_.begin(); entry != told_.end();) {
      if (entry->second == fullDiskReason_) {
        report_.yield(ImportEvent::resumed(entry->first));
        entry = told_.erase(entry);
      } else {
        ++entry;
      }
    }
  }
  if (onRoom_) onRoom_();
}

}  // namespace pelora
