// The folders a project imports from (`importFolders`): the folder's root,
// the bookmark that grants access to it, and whether it is watched.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "BookmarkedURL/BookmarkedURL.h"
#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/StoredValues.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"

namespace pelora {

// The watch state of a folder; absent: not watched. Stored as its raw text.
enum class FolderWatch { active, paused };
PELORA_ENUM_TEXTS(FolderWatch, {active, "active"}, {paused, "paused"})

// A project holds a root at most once. JSON: id, projectId, rootUrl, and
// bookmark and watch when present.
template <class Key>
struct ImportFolderRow {
  Key id{};
  std::int64_t projectId = 0;
  RootURL rootUrl;
  std::optional<BookmarkedURL> bookmark;
  std::optional<FolderWatch> watch;

  using Draft = ImportFolderRow<DraftKey>;
  static constexpr std::string_view tableName = "importFolders";
  static constexpr auto tableColumns() {
    using R = ImportFolderRow;
    return std::tuple{column("id", &R::id).primaryKey(), column("projectId", &R::projectId),
                      column("rootUrl", &R::rootUrl), column("bookmark", &R::bookmark).json(),
                      column("watch", &R::watch)};
  }
  static auto codingFields() { return codingFieldsFromColumns<ImportFolderRow>(); }
  friend bool operator==(const ImportFolderRow&, const ImportFolderRow&) = default;
};
using ImportFolder = ImportFolderRow<RowKey>;

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::FolderWatch);
