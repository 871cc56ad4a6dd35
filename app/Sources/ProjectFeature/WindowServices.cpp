#include "ProjectFeature/WindowServices.h"

#include <algorithm>

#include "DatabaseTables/SQLFragment.h"
#include "ProjectModel/Tables/ImportItemUrlResolving.h"

namespace pelora {

std::optional<URL> TrashableFile::url() const { return importItemURL(rootUrl, location); }

std::vector<TrashableFile> TrashableFile::forProjectItems(Connection& connection,
                                                          const std::set<std::int64_t>& projectItemIds) {
  if (projectItemIds.empty()) return {};
  std::vector<DatabaseValue> ids(projectItemIds.begin(), projectItemIds.end());
  // The offline test sits in the join condition: a view row for a missing
  // file on an online volume must not join, or the file would read offline.
  SQLFragment statement =
      SQLFragment(
          "SELECT projectImages.projectItemId, importItems.id, importFolders.rootUrl, importItems.importFolderId, "
          "importItems.relativeUrl, importItems.assetLocalIdentifier, importItems.assetCloudIdentifier, "
          "importItems.contentType, unavailableImportItems.importItemId IS NOT NULL "
          "FROM projectImages "
          "JOIN importItems ON importItems.id = projectImages.importItemId "
          "LEFT JOIN importFolders ON importFolders.id = importItems.importFolderId "
          "LEFT JOIN unavailableImportItems ON unavailableImportItems.importItemId = importItems.id "
          "AND unavailableImportItems.isVolumeOffline "
          "WHERE ") +
      inList(SQLFragment("projectImages.projectItemId"), ids);
  return fetchAll<TrashableFile>(connection, statement);
}

}  // namespace pelora
