// The photos of a project (`projectItems`) and their images
// (`projectImages`), each joining a photo to one imported image source.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/TableStatements.h"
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
  static auto codingFields() { return codingFieldsFromColumns<ProjectItemRow>(); }
  friend bool operator==(const ProjectItemRow&, const ProjectItemRow&) = default;
};
using ProjectItem = ProjectItemRow<RowKey>;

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
  static auto codingFields() { return codingFieldsFromColumns<ProjectImageRow>(); }
  friend bool operator==(const ProjectImageRow&, const ProjectImageRow&) = default;
};
using ProjectImage = ProjectImageRow<RowKey>;

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::ProjectImageRole);
