// What the window is told of the batches of an engine run that wait for the
// moment, and why: the system refused what adding them needed (a helper
// program, a thread), or the disk holding the project has no room for the
// engine's writes. A waiting batch is told `refused` with its reason once,
// and `resumed` once it goes on (ImportClient.h). Shared by the queues of a
// run; safe from any thread.
//
// A full disk holds up every batch of the project at once: the write that
// one batch was refused, the next of any other would be too. While it lasts,
// each batch that waits, is being added or is being processed is told the
// reason ("The disk holding “Trip” is full."), and the first write the disk
// takes again (photos written, outcomes stored) once it has room for more
// than a few writes (4 MiB free) tells them `resumed` and lets go at once
// the batches held for room. The events are told in the order of the
// changes they tell.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Concurrency/AsyncStream.h"
#include "Database/Database.h"
#include "ImportClient/ImportClient.h"

namespace pelora {

class BatchWaits {
 public:
  // The running batches of `projectId` are read from `database`; the reason
  // of a full disk names the project whose database it is.
  BatchWaits(AsyncStream<ImportEvent>::Continuation report, Database database, std::int64_t projectId);

  // The batch waits for `reason`: told, unless it was told that reason since
  // it last went on.
  void refused(std::int64_t importBatchId, const std::string& reason);
  // The batch goes on (photos of it were written): told when it was told
  // `refused`, unless for a full disk that has no room yet (`wrote`).
  void resumed(std::int64_t importBatchId);
  // The batch's adding ended (its `finished` says so): forgotten untold.
  void ended(std::int64_t importBatchId);

  // A write of the engine was refused for want of room: every running batch
  // of the project (waiting, being added or processed) waits with
  // `fullDiskReason`. Logged once until the disk takes a write again.
  void diskFull();
  // A write of the engine that needed room went through: once the disk
  // holding the project has 4 MiB free (or cannot be looked
  // at), the batches told they wait for room go on, and `onRoom` is called.
  // Nothing when the disk refused no write since the last that went
  // through, nor while it has less room.
  void wrote();
  bool waitsForRoom() const;
  // Called (outside any lock) each time the disk takes a write again after
  // refusing one; set once, before the run starts.
  void onRoom(std::function<void()> callback) { onRoom_ = std::move(callback); }

  // "The disk holding “<project>” is full.", the project named by the
  // package (or folder) of its "Project.sqlite", attached or main; without
  // a file, "The disk holding the project is full."
  const std::string& fullDiskReason() const { return fullDiskReason_; }
  static std::string fullDiskReason(const Database& database);

 private:
  // Tells `refused` unless the batch was told `reason` last; with the lock.
  void tellRefused(std::int64_t importBatchId, const std::string& reason);

  AsyncStream<ImportEvent>::Continuation report_;
  Database database_;
  std::int64_t projectId_;
  std::optional<std::filesystem::path> projectFolder_;
  std::string fullDiskReason_;
  std::function<void()> onRoom_;
  // The lock is held while an event is told, so that the events come in the
  // order of the changes they tell.
  mutable std::mutex mutex_;
  bool waitsForRoom_ = false;
  std::map<std::int64_t, std::string> told_;  // by batch: the reason it was told it waits for
};

}  // namespace pelora
