// SQL over `projectItems` that the browsing model builds: the conditions
// that pick the photos of a source (a folder, the last import, a Lightroom
// catalog or collection, a Photos album, the Photos library) and the new
// values of `rating` that the rating commands assign. Reached as static
// members of ProjectItem.
#pragma once

#include <cstdint>
#include <optional>

#include "DatabaseTables/SQLFragment.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora::projectItemSQL {

// projectItems.rating <> -1.
SQLFragment isNotRejected();

// `"rating" = <value>` assignments for UPDATE projectItems SET ...: the
// stored value of a rating (0 when absent); -1; the toggles. A scope-wide
// toggle computes one value for every updated row: -1 (or the rating) when
// some photo of the scope is not rejected (or has another rating), else 0.
SQLFragment setRating(std::optional<Rating> rating);
SQLFragment setRejected();
SQLFragment toggleRejectedInScope(WorkingSetScope scope);
SQLFragment toggleRating(std::optional<Rating> rating);
SQLFragment toggleRatingInScope(std::optional<Rating> rating, WorkingSetScope scope);

// The photos whose primary image's file lies in the folder or below it
// (`rootUrl || relativeUrl` begins with the folder's text, which ends in "/").
SQLFragment folderCondition(const RootURL& folder);
// Every photo imported from files.
SQLFragment anyFolderCondition();
// The photos of the project's newest import batch that is not a watched
// folder's.
SQLFragment lastImportCondition(std::int64_t projectId);
SQLFragment lightroomCatalogCondition(const AbsoluteURL& catalog);
SQLFragment lightroomCollectionCondition(std::int64_t collectionId);
// The photos listed under the album or folder in the mirror's membership.
SQLFragment photosCollectionCondition(const PhotosCollectionLocalIdentifier& collection);
// Every photo whose primary image came from the photo library.
SQLFragment photosLibraryCondition();

}  // namespace pelora::projectItemSQL
