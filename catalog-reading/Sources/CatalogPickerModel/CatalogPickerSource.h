// One configured import source as the catalog picker and the empty state
// offer it: its identifier, its name and where it reads from.
#pragma once

#include <string>

#include "CatalogPickerModel/CatalogSource.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"

namespace pelora {

struct CatalogPickerSource {
  UUID id;
  std::string name;
  CatalogSource source;
  PELORA_RECORD(CatalogPickerSource, id, name, source)
};

}  // namespace pelora
