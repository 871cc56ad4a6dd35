// A Lightroom Classic catalog as the import side sees it.
#pragma once

#include <map>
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
};

}  // namespace pelora
