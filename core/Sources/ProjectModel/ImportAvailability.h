// Which imported items cannot be reached right now, and why: their folder's
// volume is not connected (`offlineImportFolders`), or their file is gone
// (`missingImportItems`). The view `unavailableImportItems` merges both into
// at most one row per item, an offline folder taking precedence. The objects
// belong to the project file (every connection sees them) but hold no project
// data: each opening drops and recreates them empty, and the imports
// observer fills them while the project is open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Coding/Coding.h"
#include "DatabaseTables/TableStatements.h"

namespace pelora {

class Connection;

// Inside a write: drops the view and the tables (and two tables of older
// builds), then creates them empty in `schema`. Throws the first error.
void createImportAvailabilityTables(Connection& connection, std::string_view schema = "main");

struct OfflineImportFolder {
  std::int64_t importFolderId = 0;
  std::string volumeName;  // the name of the volume that holds the folder

  static constexpr std::string_view tableName = "offlineImportFolders";
  static constexpr auto tableColumns() {
    return std::tuple{column("importFolderId", &OfflineImportFolder::importFolderId),
                      column("volumeName", &OfflineImportFolder::volumeName)};
  }
  template <class Record = OfflineImportFolder>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const OfflineImportFolder&) const = default;
};

struct MissingImportItem {
  std::int64_t importItemId = 0;

  static constexpr std::string_view tableName = "missingImportItems";
  static constexpr auto tableColumns() {
    return std::tuple{column("importItemId", &MissingImportItem::importItemId)};
  }
  template <class Record = MissingImportItem>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const MissingImportItem&) const = default;
};

// A row of the view: read only.
struct UnavailableImportItem {
  std::int64_t importItemId = 0;
  bool isVolumeOffline = false;  // else the file is missing
  std::optional<std::string> volumeName;  // of an offline folder

  static constexpr std::string_view tableName = "unavailableImportItems";
  static constexpr auto tableColumns() {
    return std::tuple{column("importItemId", &UnavailableImportItem::importItemId),
                      column("isVolumeOffline", &UnavailableImportItem::isVolumeOffline),
                      column("volumeName", &UnavailableImportItem::volumeName)};
  }
  bool operator==(const UnavailableImportItem&) const = default;
};

// The counts of the project window's status panel; observed, it re-runs when
// `importItems` or either table changes. Observers start from 0 and 0.
struct UnavailableImportItemCounts {
  struct Value {
    std::int64_t volumeOffline = 0;
    std::int64_t fileMissing = 0;
    PELORA_RECORD(Value, volumeOffline, fileMissing)
  };

  Value fetch(Connection& connection) const;

  bool operator==(const UnavailableImportItemCounts&) const = default;
};

}  // namespace pelora

template <>
struct std::hash<pelora::UnavailableImportItemCounts> {
  std::size_t operator()(const pelora::UnavailableImportItemCounts&) const noexcept { return 0; }
};
