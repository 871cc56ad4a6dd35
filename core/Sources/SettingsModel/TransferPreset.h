// Transfer presets (`transferPresets`) and their ordered destination folders
// (`transferPresetDestinations`). A preset's destinations go with it; a
// registration that a destination names cannot be deleted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Coding/TaggedUUID.h"
#include "DatabaseTables/TableStatements.h"
#include "SettingsModel/PathRegistration.h"
#include "TransferCore/FilePolicies.h"
#include "TransferTemplating/TransferPathTemplate.h"

namespace pelora {

struct TransferPresetTag;
struct TransferPresetDestinationTag;

template <class Key>
struct TransferPresetRow {
  using ID = TaggedUUID<TransferPresetTag>;
  using Record = TransferPresetRow<ID>;
  using Draft = TransferPresetRow<std::optional<ID>>;

  Key id{};
  std::string name;
  std::optional<TransferPathTemplate> relativePathTemplate;
  std::optional<CopiedFilePolicy> copiedFilePolicy;
  std::optional<ExistingFilePolicy> existingFilePolicy;

  static constexpr std::string_view tableName = "transferPresets";
  static constexpr auto tableColumns() {
    using R = TransferPresetRow;
    return std::tuple{column("id", &R::id).primaryKey(), column("name", &R::name),
                      column("relativePathTemplate", &R::relativePathTemplate),
                      column("copiedFilePolicy", &R::copiedFilePolicy),
                      column("existingFilePolicy", &R::existingFilePolicy)};
  }
  bool operator==(const TransferPresetRow&) const = default;
};
using TransferPreset = TransferPresetRow<TaggedUUID<TransferPresetTag>>;

// One destination folder of a preset; the list order is ascending
// `position`. A preset has one destination per position and per folder.
template <class Key>
struct TransferPresetDestinationRow {
  using ID = TaggedUUID<TransferPresetDestinationTag>;
  using Record = TransferPresetDestinationRow<ID>;
  using Draft = TransferPresetDestinationRow<std::optional<ID>>;

  Key id{};
  TransferPreset::ID transferPresetId;
  PathRegistration::ID pathRegistrationId;
  std::int64_t position = 0;

  static constexpr std::string_view tableName = "transferPresetDestinations";
  static constexpr auto tableColumns() {
    using R = TransferPresetDestinationRow;
    return std::tuple{column("id", &R::id).primaryKey(), column("transferPresetId", &R::transferPresetId),
                      column("pathRegistrationId", &R::pathRegistrationId), column("position", &R::position)};
  }
  bool operator==(const TransferPresetDestinationRow&) const = default;
};
using TransferPresetDestination = TransferPresetDestinationRow<TaggedUUID<TransferPresetDestinationTag>>;

}  // namespace pelora
