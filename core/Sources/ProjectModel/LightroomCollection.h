// What a project keeps of the Lightroom Classic catalogs it imported from:
// the collection tree (`lrcatCollections`), the catalog identity of imported
// photos (`lrcatItems`) and the membership of photos in collections
// (`lrcatCollectionItems`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/StoredValues.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

// What a collection is in its catalog; stored as the raw text.
enum class LightroomCollectionKind { quickCollection, collection, collectionSet };
PELORA_ENUM_TEXTS(LightroomCollectionKind, {quickCollection, "quickCollection"}, {collection, "collection"},
                  {collectionSet, "collectionSet"})

template <class Key>
struct LightroomCollectionRow {
  using Kind = LightroomCollectionKind;

  Key id{};
  std::int64_t projectId = 0;
  AbsoluteURL catalogUrl;
  // The collection's identifier inside the catalog.
  std::int64_t localId = 0;
  // The lrcatCollections row (not a catalog identifier) of the enclosing
  // set; absent at the top of the tree.
  std::optional<std::int64_t> parentId;
  std::string name;
  Kind kind = Kind::collection;

  using Draft = LightroomCollectionRow<DraftKey>;
  static constexpr std::string_view tableName = "lrcatCollections";
  static constexpr auto tableColumns() {
    using R = LightroomCollectionRow;
    return std::tuple{column("id", &R::id).primaryKey(), column("projectId", &R::projectId),
                      column("catalogUrl", &R::catalogUrl), column("localId", &R::localId),
                      column("parentId", &R::parentId),     column("name", &R::name),
                      column("kind", &R::kind)};
  }
  bool operator==(const LightroomCollectionRow&) const = default;
};
using LightroomCollection = LightroomCollectionRow<RowKey>;

// The catalog identity of an imported photo.
struct LightroomCatalogItem {
  AbsoluteURL catalogUrl;
  std::int64_t importItemId = 0;
  // The photo's identifier inside the catalog.
  std::int64_t localId = 0;

  static constexpr std::string_view tableName = "lrcatItems";
  static constexpr auto tableColumns() {
    using R = LightroomCatalogItem;
    return std::tuple{column("catalogUrl", &R::catalogUrl), column("importItemId", &R::importItemId),
                      column("localId", &R::localId)};
  }
  bool operator==(const LightroomCatalogItem&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hashColumns(hasher, *this);
  }
};

// A photo's membership in a collection.
struct LightroomCollectionItem {
  std::int64_t lightroomCollectionId = 0;
  std::int64_t importItemId = 0;

  static constexpr std::string_view tableName = "lrcatCollectionItems";
  static constexpr auto tableColumns() {
    using R = LightroomCollectionItem;
    return std::tuple{column("lightroomCollectionId", &R::lightroomCollectionId),
                      column("importItemId", &R::importItemId)};
  }
  bool operator==(const LightroomCollectionItem&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hashColumns(hasher, *this);
  }
};

}  // namespace pelora

template <>
struct std::hash<pelora::LightroomCatalogItem> {
  std::size_t operator()(const pelora::LightroomCatalogItem& value) const noexcept { return pelora::hashValue(value); }
};
template <>
struct std::hash<pelora::LightroomCollectionItem> {
  std::size_t operator()(const pelora::LightroomCollectionItem& value) const noexcept {
    return pelora::hashValue(value);
  }
};

PELORA_TEXT_ENUM_COLUMN(pelora::LightroomCollectionKind);
