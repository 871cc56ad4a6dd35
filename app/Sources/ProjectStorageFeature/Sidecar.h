// Keeping a project package's two derived files current while its window is
// open: the sidecar "Project.json" (UUID, photo count, creation date) and
// the cover "Project.jpg" (one photo rendered with its edits, shorter side
// at most 2048 pixels). Two observed requests give their content; each new
// distinct value (at most one per half second, the latest winning) is
// written into the package where the project now lies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Clocks/Clock.h"
#include "Coding/Date.h"
#include "Coding/UUID.h"
#include "Concurrency/AsyncStream.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SharedState/Shared.h"

namespace pelora {

struct ProjectSidecarRequest {
  struct Info {
    UUID uuid;
    std::int64_t imageCount = 0;
    Date createdAt;
    // Replaces "Project.json" of the package. Throws the write's error.
    void write(const ProjectPackage& package) const;
    bool operator==(const Info&) const = default;
  };
  using Value = std::optional<Info>;
  // One row always (an aggregate): the project's uuid, its photo count and
  // its creation date; a database without project row fails to decode.
  Value fetch(Connection& connection) const;
  bool operator==(const ProjectSidecarRequest&) const = default;
};

struct ProjectCoverRequest {
  struct Info {
    ResolvedPhoto resolvedPhoto;
    // Renders the photo and replaces "Project.jpg" of the package. Writes
    // nothing for a photo that cannot be rendered (no render configuration,
    // no current pipeline option or a side of 0 pixels, no render); reports
    // "failed to create CGImage for project cover" when the bitmap or the
    // JPEG cannot be made. Throws render and write errors. Uses the
    // `photoRenderingClient` dependency.
    void write(const ProjectPackage& package) const;
    bool operator==(const Info&) const = default;
  };
  using Value = std::optional<Info>;
  // The chosen cover while it is still in the project (whatever its rating),
  // else the best automatic choice: highest rating first, rejected never,
  // dated before undated by earliest capture, then the lowest id. Items
  // without a primary image or import item are never chosen automatically.
  static const char* const coverItemSQL;
  Value fetch(Connection& connection) const;
  bool operator==(const ProjectCoverRequest&) const = default;
};

// The values of `fetch` observed on `database`: each non-empty value, again
// after every commit that touched what it read; failed fetches give nothing.
template <class Value>
AsyncStream<Value> observedValues(const Database& database, std::function<std::optional<Value>(Connection&)> fetch);

// What the upkeep writes: at most one value per `interval` on `clock` (the
// first at once, then the latest of each interval), equal neighbours dropped.
template <class Value>
AsyncStream<Value> upkeepValues(AsyncStream<Value> values, std::shared_ptr<Clock> clock,
                                Clock::Duration interval = std::chrono::milliseconds(500));

// Writes each sidecar and cover value into the package of the location held
// by `openedProject` at that moment (nothing while it holds none), the two
// concurrently, each one value at a time, and calls `didWrite` after every
// write that ended without an error. A package that is gone
// (`fileNoSuchFile`) is skipped silently; a write its disk had no room for
// is made again, with the latest value, once the disk has room (a pause
// after the refusal on the registry's clock, 5 s growing to 30 s while it
// stays full; Clocks/RefusalRetry.h, URL/DiskRoom.h); other errors are
// reported and the loop goes on. Ends when both streams end (the running
// task's cancellation ends them).
void runProjectMetadataUpkeep(AsyncStream<ProjectSidecarRequest::Info> sidecars,
                              AsyncStream<ProjectCoverRequest::Info> covers,
                              const Shared<std::optional<ProjectLocation>>& openedProject,
                              const std::function<void()>& didWrite);

// The upkeep of the project whose database is `database`: its sidecar and
// cover requests observed there, their upkeep values on `clock`, written by
// runProjectMetadataUpkeep. Ends as runProjectMetadataUpkeep does.
void runObservedProjectMetadataUpkeep(const Database& database, std::shared_ptr<Clock> clock,
                                      const Shared<std::optional<ProjectLocation>>& openedProject,
                                      const std::function<void()>& didWrite);

}  // namespace pelora

#include "ProjectStorageFeature/SidecarStreams.h"
