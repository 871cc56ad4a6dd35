// Project templates (`projectTemplates`): where new projects are made (the
// registered projects folder and the template naming a new project's folder
// below it), whether the user is asked for a name each time, and the view
// defaults a new project starts with. Absent defaults stay absent; an absent
// filter set differs from an empty one, and an absent `defaultSortInvert`
// from false.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "CanvasColor/CanvasColor.h"
#include "Coding/Coding.h"
#include "Coding/TaggedUUID.h"
#include "Database/ValueColumns.h"
#include "DatabaseTables/TableStatements.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SettingsModel/PathRegistration.h"

namespace pelora {

// The token template naming a new project's folder below the projects
// folder. Any text is one here (a column holds the text itself); whether it
// is valid is decided where it is used.
struct ProjectPathTemplate {
  std::string rawValue;

  static ProjectPathTemplate defaultValue() { return {"{date} {name}"}; }
  PELORA_SINGLE_VALUE(ProjectPathTemplate, rawValue)
};

struct ProjectTemplateTag;

template <class Key>
struct ProjectTemplateRow {
  using ID = TaggedUUID<ProjectTemplateTag>;
  using Record = ProjectTemplateRow<ID>;
  using Draft = ProjectTemplateRow<std::optional<ID>>;

  Key id{};
  std::string name;
  std::optional<ProjectPathTemplate> relativePathTemplate;
  // The projects folder.
  PathRegistration::ID rootPathRegistrationId;
  bool askForNameEveryTime = false;
  std::optional<CanvasColor> defaultCanvasColor;
  std::optional<std::int64_t> defaultGridColumns;
  // A JSON array of the fields' texts, in any order.
  std::optional<std::set<FilterField>> defaultFilterFields;
  std::optional<WorkingSetSort> defaultSortOrder;
  std::optional<bool> defaultSortInvert;

  static constexpr std::string_view tableName = "projectTemplates";
  static constexpr auto tableColumns() {
    using R = ProjectTemplateRow;
    return std::tuple{column("id", &R::id).primaryKey(),
                      column("name", &R::name),
                      column("relativePathTemplate", &R::relativePathTemplate),
                      column("rootPathRegistrationId", &R::rootPathRegistrationId),
                      column("askForNameEveryTime", &R::askForNameEveryTime),
                      column("defaultCanvasColor", &R::defaultCanvasColor),
                      column("defaultGridColumns", &R::defaultGridColumns),
                      column("defaultFilterFields", &R::defaultFilterFields).json(),
                      column("defaultSortOrder", &R::defaultSortOrder),
                      column("defaultSortInvert", &R::defaultSortInvert)};
  }
  bool operator==(const ProjectTemplateRow&) const = default;
};
using ProjectTemplate = ProjectTemplateRow<TaggedUUID<ProjectTemplateTag>>;

}  // namespace pelora

PELORA_SINGLE_VALUE_COLUMN(pelora::ProjectPathTemplate);
