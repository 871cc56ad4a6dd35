// The photos of a project (`projectItems`) and their images
// (`projectImages`), each joining a photo to one imported image source.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/Browsing/ProjectItemConditions.h"
#include "ProjectModel/Browsing/Ratings.h"

namespace pelora {

// An image's role within its photo; stored as the case name.
enum class ProjectImageRole { raw, sooc };
PELORA_ENUM_TEXTS(ProjectImageRole, {raw, "raw"}, {sooc, "sooc"})

// JSON: id, projectId, primaryImageId (left out when absent), rating.
template <class Key>
struct ProjectItemRow {
  Key id{};
  std::int64_t projectId = 0;
  // The projectImages row that represents the photo.
  std::optional<std::int64_t> primaryImageId;
  XMPRating rating = XMPRating::zero;

  using Draft = ProjectItemRow<DraftKey>;
  static constexpr std::string_view tableName = "projectItems";
  static constexpr auto tableColumns() {
    using R = ProjectItemRow;
    return std::tuple{column("id", &R::id).primaryKey(), column("projectId", &R::projectId),
                      column("primaryImageId", &R::primaryImageId), column("rating", &R::rating).defaulted()};
  }
  template <class Record = ProjectItemRow>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const ProjectItemRow&) const = default;

  // Conditions and rating assignments of the browsing model (see
  // ProjectItemConditions.h).
  static SQLFragment isNotRejected() { return projectItemSQL::isNotRejected(); }
  static SQLFragment setRating(std::optional<Rating> rating) { return projectItemSQL::setRating(rating); }
  static SQLFragment setRejected() { return projectItemSQL::setRejected(); }
  static SQLFragment toggleRejectedInScope(WorkingSetScope scope) {
    return projectItemSQL::toggleRejectedInScope(scope);
  }
  static SQLFragment toggleRating(std::optional<Rating> rating) { return projectItemSQL::toggleRating(rating); }
  static SQLFragment toggleRatingInScope(std::optional<Rating> rating, WorkingSetScope scope) {
    return projectItemSQL::toggleRatingInScope(rating, scope);
  }
  static SQLFragment folderCondition(const RootURL& folder) { return projectItemSQL::folderCondition(folder); }
  static SQLFragment anyFolderCondition() { return projectItemSQL::anyFolderCondition(); }
  static SQLFragment lastImportCondition(std::int64_t projectId) {
    return projectItemSQL::lastImportCondition(projectId);
  }
  static SQLFragment lightroomCatalogCondition(const AbsoluteURL& catalog) {
    return projectItemSQL::lightroomCatalogCondition(catalog);
  }
  static SQLFragment lightroomCollectionCondition(std::int64_t collectionId) {
    return projectItemSQL::lightroomCollectionCondition(collectionId);
  }
  static SQLFragment photosCollectionCondition(const PhotosCollectionLocalIdentifier& collection) {
    return projectItemSQL::photosCollectionCondition(collection);
  }
  static SQLFragment photosLibraryCondition() { return projectItemSQL::photosLibraryCondition(); }
};
using ProjectItem = ProjectItemRow<RowKey>;

// SELECT DISTINCT "projectItemId" of the images `imageIds`: the photos they
// belong to, each once.
SQLFragment projectItemIdsForImageIds(const std::vector<std::int64_t>& imageIds);

// JSON: id, importItemId, projectItemId, role (left out when absent).
template <class Key>
struct ProjectImageRow {
  Key id{};
  std::int64_t importItemId = 0;
  std::int64_t projectItemId = 0;
  std::optional<ProjectImageRole> role;

  using Draft = ProjectImageRow<DraftKey>;
  static constexpr std::string_view tableName = "projectImages";
  static constexpr auto tableColumns() {
    using R = ProjectImageRow;
    return std::tuple{column("id", &R::id).primaryKey(), column("importItemId", &R::importItemId),
                      column("projectItemId", &R::projectItemId), column("role", &R::role)};
  }
  template <class Record = ProjectImageRow>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const ProjectImageRow&) const = default;

  static SQLFragment projectItemIds(const std::vector<std::int64_t>& imageIds) {
    return projectItemIdsForImageIds(imageIds);
  }
};
using ProjectImage = ProjectImageRow<RowKey>;

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::ProjectImageRole);
