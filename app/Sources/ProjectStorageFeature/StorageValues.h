// The values that travel between the steps of opening a project: the
// request, the inspected location with its database, the prepared database
// and what the preparation reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "Dumping/Dump.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectStorage/ProjectLayout.h"
#include "ProjectStorageClient/Client.h"

namespace pelora {

template <>
struct Dumper<ProjectDatabaseReference> {
  static void dump(std::string& out, const ProjectDatabaseReference& reference) { out += reference.description(); }
};

struct StorageRequest {
  ProjectLocation location;
  PELORA_RECORD(StorageRequest, location)
};

// A resolved location and the database inside its package.
struct InspectedStorage {
  ProjectDatabaseReference databaseReference;
  ProjectLocation location;
  PELORA_RECORD(InspectedStorage, databaseReference, location)
};

// A project whose database is open, migrated and ready.
struct PreparedStorage {
  ProjectDatabaseReference databaseReference;
  std::int64_t projectId = 0;
  UUID projectUUID;
  PELORA_RECORD(PreparedStorage, databaseReference, projectId, projectUUID)
};

struct StorageReadyPayload {
  PreparedStorage preparedStorage;
  std::optional<ProjectLocation> openedProject;
  NavConfig navConfig;
  ViewSettings viewSettings;
  PELORA_RECORD(StorageReadyPayload, preparedStorage, openedProject, navConfig, viewSettings)
};

// What the preparation reports: the fraction of the data migration done,
// then, last, the ready payload.
struct PreparationEvent {
  struct MigrationProgress {
    double fraction = 0;
  };
  struct Ready {
    StorageReadyPayload payload;
  };
  std::variant<MigrationProgress, Ready> value;
};

}  // namespace pelora
