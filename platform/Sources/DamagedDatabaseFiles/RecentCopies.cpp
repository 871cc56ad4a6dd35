/*
 * Takes a dated copy of a database beside its file and thins out the older ones. The file names
 * are the only record of which copies exist and when they were taken, so the stamp keepRecentCopy
 * writes must stay readable by recentCopyDate. One run clears leftovers, weighs the interval and
 * the free room, copies into a partial file, checks it, renames it and then removes the oldest.
 */
#include "DamagedDatabaseFiles/RecentCopies.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <thread>

#include "AtomicFiles/AtomicFiles.h"
#include "Database/DatabaseError.h"
#include "URL/FileError.h"

namespace pelora {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInfix = ".copy-";
constexpr std::string_view kPartial = ".partial";

std::string folderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

// The names in the folder of `path` that start with its name and `infix`.
std::vector<std::string> namesWith(const std::string& path, std::string_view tail) {
  std::vector<std::string> names;
  const std::string prefix = fs::path(path).filename().string() + std::string(kInfix);
  // A folder that cannot be listed ends the loop without throwing, so it looks like one with no
  // copies.
  std::error_code error;
  for (fs::directory_iterator it(folderOf(path), error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const bool partial = name.ends_with(kPartial);
    // `tail` only picks the group: empty leaves the partial names out, anything else takes nothing
    // but them.
    if (tail.empty() ? partial : !partial) continue;
    names.push_back(it->path().string());
  }
  std::sort(names.begin(), names.end());  // the stamps sort by date
  return names;
}

void removeQuietly(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  fs::remove(path + "-journal", ignored);
}

}  // namespace

std::vector<std::string> recentCopiesOf(const std::string& path) {
  std::vector<std::string> copies;
  for (auto& name : namesWith(path, {}))
    if (recentCopyDate(name)) copies.push_back(std::move(name));
  return copies;
}

std::optional<std::string> latestRecentCopy(const std::string& path) {
  auto copies = recentCopiesOf(path);
  if (copies.empty()) return std::nullopt;
  return copies.back();
}

std::optional<Date> recentCopyDate(const std::string& copy) {
  const std::string name = fs::path(copy).filename().string();
  // The last infix counts, so a database whose own name contains ".copy-" still gives the right
  // stamp.
  const auto at = name.rfind(kInfix);
  if (at == std::string::npos) return std::nullopt;
  const std::string stamp = name.substr(at + kInfix.size());
  std::tm parts{};
  // A stamp such as 20240131-120000 has 15 characters with the dash at index 8. The length also
  // refuses a name that still ends in ".partial".
  if (stamp.size() != 15 || stamp[8] != '-') return std::nullopt;
  const char* end = ::strptime(stamp.c_str(), "%Y%m%d-%H%M%S", &parts);
  if (end == nullptr || *end != '\0') return std::nullopt;
  // timegm reads the parts as UTC; mktime would shift them by the local zone.
  return Date::fromSecondsSince1970(double(::timegm(&parts)));
}

RecentCopyOutcome keepRecentCopy(Connection& source, const std::string& schema, const std::string& path, Date now,
                                 const std::function<bool()>& stop, const RecentCopyPolicy& policy) {
  for (const auto& partial : namesWith(path, kPartial)) removeQuietly(partial);
  if (auto latest = latestRecentCopy(path)) {
    const auto taken = recentCopyDate(*latest);
    // The distance counts in both directions, so a stamp slightly ahead of a clock set back also
    // holds off a copy. With 3600 seconds, 3599 is not due and 3600 is.
    if (taken && std::abs(now.secondsSince1970() - taken->secondsSince1970()) < double(policy.interval.count()))
      return RecentCopyOutcome::notDue;
  }
  std::error_code error;
  const auto size = fs::file_size(path, error);
  const auto room = fs::space(folderOf(path), error);
  // A file size that cannot be read comes back as the largest uintmax_t, so it ends here as noRoom
  // too.
  if (error || double(size) > policy.shareOfFreeRoom * double(room.available)) return RecentCopyOutcome::noRoom;

  const std::string copy = path + std::string(kInfix) + utcFileStamp(now);
  const std::string partial = copy + std::string(kPartial);
  removeQuietly(partial);
  RecentCopyOutcome outcome = RecentCopyOutcome::taken;
  try {
    auto destination = Connection::open(partial);
    sqlite3_backup* backup = sqlite3_backup_init(destination->handle(), "main", source.handle(), schema.c_str());
    // SQLite leaves the error of a failed init on the destination connection, not on the source.
    if (!backup) throw DatabaseError(sqlite3_extended_errcode(destination->handle()), sqlite3_errmsg(destination->handle()));
    int rc = SQLITE_OK;
    while (true) {
      if (stop && stop()) {
        outcome = RecentCopyOutcome::stopped;
        break;
      }
      rc = sqlite3_backup_step(backup, policy.pagesPerStep);
      if (rc == SQLITE_DONE) break;
      if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        // Busy and locked pass, so the same step is tried again, with `stop` asked before each
        // try.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      if (rc != SQLITE_OK) break;
    }
    // Finishing also abandons a backup stopped halfway, and it has to come before the destination
    // is read below.
    sqlite3_backup_finish(backup);
    if (outcome == RecentCopyOutcome::taken && rc != SQLITE_DONE)
      throw DatabaseError(rc, sqlite3_errstr(rc));
    if (outcome == RecentCopyOutcome::taken &&
        destination->fetchOne<std::string>("PRAGMA quick_check").value_or("") != "ok")
      outcome = RecentCopyOutcome::unsound;
  } catch (...) {
    removeQuietly(partial);
    throw;
  }
  if (outcome != RecentCopyOutcome::taken) {
    removeQuietly(partial);
    return outcome;
  }
  moveItemWithoutReplacing(partial, copy);
  auto copies = recentCopiesOf(path);
  // At least one copy stays even when `kept` is 0 or less. With 5 copies and `kept` 3, indexes 0
  // and 1 go.
  for (std::size_t i = 0; i + std::size_t(std::max(policy.kept, 1)) < copies.size(); ++i) removeQuietly(copies[i]);
  return outcome;
}

}  // namespace pelora
