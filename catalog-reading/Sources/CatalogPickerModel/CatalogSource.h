// An import source as the catalog picker and the discovery of the machine
// see it: a Lightroom Classic catalog with its root folders, a folder, or
// the system photo library.
#pragma once

#include <variant>

#include "LightroomCatalog/LightroomCatalog.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

struct CatalogSource {
  struct Lightroom {
    LightroomCatalog::Mapping mapping;
    friend bool operator==(const Lightroom&, const Lightroom&) = default;
  };
  struct Folder {
    RootURL url;
    friend bool operator==(const Folder&, const Folder&) = default;
  };
  struct PhotosLibrary {
    friend bool operator==(const PhotosLibrary&, const PhotosLibrary&) = default;
  };

  std::variant<Lightroom, Folder, PhotosLibrary> value;

  static CatalogSource lightroom(LightroomCatalog::Mapping mapping) { return {Lightroom{std::move(mapping)}}; }
  static CatalogSource folder(RootURL url) { return {Folder{std::move(url)}}; }
  static CatalogSource photosLibrary() { return {PhotosLibrary{}}; }

  friend bool operator==(const CatalogSource&, const CatalogSource&) = default;
};

}  // namespace pelora
