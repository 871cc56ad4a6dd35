// Services of a project window that its root's flows use: the files behind
// photos that may go to the Trash.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "BaseModel/ContentType.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/StoredValues.h"
#include "ProjectModel/Tables/ImportItemLocation.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsDatabase.h"
#include "URL/URL.h"

namespace pelora {

class Connection;

// One image file of a photo: the photo, its import item, where the file lies
// and whether its volume is offline. Read by position from the columns of
// `forProjectItems`; never stored.
struct TrashableFile {
  std::int64_t projectItemId = 0;
  std::int64_t importItemId = 0;
  std::optional<RootURL> rootUrl;
  std::optional<ImportItemLocation> location;
  ContentType contentType;
  bool isVolumeOffline = false;

  // The file below the import folder root; none for a photo-library asset,
  // without a root or without a location.
  std::optional<URL> url() const;

  // The file as an item of a Trash plan: its parent is the photo, its child
  // the import item. A file on an offline volume may not go, so its photo is
  // kept whole.
  struct TrashItem {
    std::int64_t parentId = 0;
    std::int64_t childId = 0;
    std::optional<URL> url;
    bool isDisposable = false;
  };
  TrashItem trashItem() const { return {projectItemId, importItemId, url(), !isVolumeOffline}; }

  // The rows of these photos' images, one per image (an image whose import
  // item is gone gives none), in the order the database returns them; a
  // caller counting files counts distinct import items. Only offline-volume
  // rows of the unavailable-items view join, so a missing file on an online
  // volume reads as not offline. Throws the database's errors, and the
  // missing-column error when a required column is NULL.
  static std::vector<TrashableFile> forProjectItems(Connection& connection,
                                                    const std::set<std::int64_t>& projectItemIds);

  static constexpr auto tableColumns() {
    using R = TrashableFile;
    return std::tuple{column("projectItemId", &R::projectItemId), column("importItemId", &R::importItemId),
                      column("rootUrl", &R::rootUrl), enumerationGroup("location", &R::location),
                      column("contentType", &R::contentType), column("isVolumeOffline", &R::isVolumeOffline)};
  }
  bool operator==(const TrashableFile&) const = default;
};

}  // namespace pelora
