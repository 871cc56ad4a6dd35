// A Lightroom Classic catalog as the import side sees it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Coding/Coding.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"

namespace pelora {

struct LightroomCatalog {
  // A catalog file and, for each root folder the catalog records (by the
  // absolute path it records), the folder that stands for it on this
  // machine. Coded under "url" and "rootLocations".
  struct Mapping {
    AbsoluteURL url;
    std::map<std::string, RootURL> rootLocations;

    PELORA_RECORD(Mapping, url, rootLocations)
  };

  // One collection of the catalog as the reader reports it. `parentId` is
  // the catalog id of the enclosing collection set, absent at the top.
  struct Collection {
    enum class Kind { quickCollection, collection, collectionSet };

    std::int64_t id = 0;
    std::optional<std::int64_t> parentId;
    std::string name;
    Kind kind = Kind::collection;
    std::int64_t photoCount = 0;

    friend bool operator==(const Collection&, const Collection&) = default;
  };
};

}  // namespace pelora
