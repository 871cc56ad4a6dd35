// The places photos can be picked from for import: a Lightroom Classic
// catalog with its root folders, a folder, or the system photo library;
// with the title and symbol every list of sources shows. JSON:
// {"lightroom": {"_0": mapping}}, {"folder": {"_0": "file:///..."}},
// {"photosLibrary": {}}; any other number of case keys fails with "Invalid
// number of keys found, expected one." (other keys are not counted).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "Coding/Coding.h"
#include "LightroomCatalog/LightroomCatalog.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"

namespace pelora {

// The kind of a source alone. JSON: the bare raw value.
enum class CatalogSourceKind { lightroom, folder, photosLibrary };
PELORA_ENUM_TEXTS(CatalogSourceKind, {lightroom, "lightroom"}, {folder, "folder"}, {photosLibrary, "photosLibrary"})

// "Lightroom Classic Catalog", "Folder", "Apple Photos".
std::string_view title(CatalogSourceKind kind);
// The symbol drawn for the kind: "l.square.fill", "folder.fill",
// "photo.on.rectangle.fill".
std::string_view symbol(CatalogSourceKind kind);

struct CatalogSource {
  // The same catalog with another root mapping is another source.
  struct Lightroom {
    LightroomCatalog::Mapping mapping;
    PELORA_UNLABELLED_CASE(Lightroom, "lightroom", mapping)
  };
  struct Folder {
    RootURL url;
    PELORA_UNLABELLED_CASE(Folder, "folder", url)
  };
  struct PhotosLibrary {
    PELORA_EMPTY_CASE(PhotosLibrary, "photosLibrary")
  };

  std::variant<Lightroom, Folder, PhotosLibrary> value;

  static CatalogSource lightroom(LightroomCatalog::Mapping mapping) { return {Lightroom{std::move(mapping)}}; }
  static CatalogSource folder(RootURL url) { return {Folder{std::move(url)}}; }
  static CatalogSource photosLibrary() { return {PhotosLibrary{}}; }

  CatalogSourceKind kind() const { return static_cast<CatalogSourceKind>(value.index()); }
  std::string_view symbol() const { return pelora::symbol(kind()); }
  // The catalog file's name without its extension, the folder's own name,
  // or "Apple Photos".
  std::string defaultName() const;

  PELORA_SINGLE_VALUE(CatalogSource, value)
  // The case's position, then the payload.
  std::size_t hashValue() const;
};

}  // namespace pelora

template <>
struct std::hash<pelora::CatalogSource> {
  std::size_t operator()(const pelora::CatalogSource& source) const noexcept { return source.hashValue(); }
};
