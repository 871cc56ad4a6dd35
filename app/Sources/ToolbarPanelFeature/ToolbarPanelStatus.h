// What the toolbar's status panel shows: counts about the project, the
// running exports and imports, and where the shown photo sits in the
// selection and the working set. Plain values with member-wise equality; the
// toolbar feature builds them from its state each time they are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/UUID.h"

namespace pelora {

struct ProjectInfo {
  std::int64_t totalCount = 0;  // every photo of the project, filtered or not
  std::int64_t pendingMigrationCount = 0;
  std::int64_t volumeOfflineItemCount = 0;
  std::int64_t fileMissingItemCount = 0;
  PELORA_RECORD(ProjectInfo, totalCount, pendingMigrationCount, volumeOfflineItemCount, fileMissingItemCount)
};

// The exports the status panel shows, in the owner's order.
struct ExportingInfo {
  struct Session {
    UUID id;
    double progress = 0;  // fraction done
    std::int64_t totalCount = 0;
    PELORA_RECORD(Session, id, progress, totalCount)
  };
  std::vector<Session> sessions;

  // The mean of the sessions' progress; 0 without sessions.
  double overallProgress() const;
  // The sessions' image counts added up.
  std::int64_t overallCount() const;
  PELORA_RECORD(ExportingInfo, sessions)
};

// The imports the status panel shows, one session per import batch.
struct ImportingInfo {
  struct Session {
    std::int64_t id = 0;
    double progress = 0;  // fraction done
    std::int64_t totalCount = 0;
    // Why the import waits: the system refused, for the moment, what adding
    // it needs, or the disk holding the project is full; it goes on by
    // itself (once there is room), or when tried again.
    std::optional<std::string> waitingReason;
    // Whether that reason is the full disk, which the photographer ends by
    // making room.
    bool waitsForRoom = false;
    PELORA_RECORD(Session, id, progress, totalCount, waitingReason, waitsForRoom)
  };
  std::vector<Session> sessions;

  double overallProgress() const;
  std::int64_t overallCount() const;
  // Whether there are sessions and every one waits.
  bool isWaiting() const;
  PELORA_RECORD(ImportingInfo, sessions)
};

// Indexes are zero-based and smaller than their counts; views show them
// one-based.
struct SelectionInfo {
  // Any mode but the grid: one photo is shown, so its position matters.
  bool isPrimary = false;
  // The primary photo's position in the selection; none when there is no
  // primary or it is not selected.
  std::optional<std::int64_t> selectionIndex;
  std::int64_t selectedCount = 0;
  // The primary photo's position in the working set; none when there is no
  // primary or it is not in the working set.
  std::optional<std::int64_t> totalIndex;
  std::int64_t totalCount = 0;
  PELORA_RECORD(SelectionInfo, isPrimary, selectionIndex, selectedCount, totalIndex, totalCount)
};

// Edits the window accepted that the database refused for the moment and
// that wait to be written: what waits and why, in the photographer's words
// ("“★★★★★” waits to be saved: the disk holding this project is full. …").
// They are written by themselves once there is room, or once the other
// program lets go of the database.
struct EditsInfo {
  std::optional<std::string> waiting;
  bool waitsForRoom = false;
  PELORA_RECORD(EditsInfo, waiting, waitsForRoom)
};

struct ToolbarPanelStatus {
  ProjectInfo project;
  ExportingInfo exporting;
  ImportingInfo importing;
  SelectionInfo selection;
  EditsInfo edits;
  PELORA_RECORD(ToolbarPanelStatus, project, exporting, importing, selection, edits)
};

}  // namespace pelora
