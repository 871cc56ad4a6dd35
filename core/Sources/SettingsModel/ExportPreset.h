// Export presets (`exportPresets`): a named recipe for writing exported
// files. Every field but the id and name is optional; an absent one leaves
// the setting to the default its users supply, never stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Coding/TaggedUUID.h"
#include "DatabaseTables/TableStatements.h"
#include "ExportSettingsModel/ExportFormat.h"
#include "ExportSettingsModel/ExportSettings.h"
#include "SettingsModel/PathRegistration.h"

namespace pelora {

struct ExportPresetTag;

template <class Key>
struct ExportPresetRow {
  using ID = TaggedUUID<ExportPresetTag>;
  using Record = ExportPresetRow<ID>;
  using Draft = ExportPresetRow<std::optional<ID>>;

  Key id{};
  std::string name;
  std::optional<ExportPathTemplate> relativePathTemplate;
  // The folder exported files go under; absent when the preset names none.
  std::optional<PathRegistration::ID> rootPathRegistrationId;
  std::optional<CollisionStrategy> collisionStrategy;
  std::optional<ExportFormat> formatSettings;

  static constexpr std::string_view tableName = "exportPresets";
  static constexpr auto tableColumns() {
    using R = ExportPresetRow;
    return std::tuple{column("id", &R::id).primaryKey(),
                      column("name", &R::name),
                      column("relativePathTemplate", &R::relativePathTemplate),
                      column("rootPathRegistrationId", &R::rootPathRegistrationId),
                      column("collisionStrategy", &R::collisionStrategy),
                      column("formatSettings", &R::formatSettings)};
  }
  bool operator==(const ExportPresetRow&) const = default;
};
using ExportPreset = ExportPresetRow<TaggedUUID<ExportPresetTag>>;

}  // namespace pelora
