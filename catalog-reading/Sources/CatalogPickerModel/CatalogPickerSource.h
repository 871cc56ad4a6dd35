// One configured import source as the catalog picker and the empty state
// offer it: its identifier, its name and where it reads from. Lists of
// sources key their rows by `id`; equality and hashing take all three fields.
#pragma once

#include <cstddef>
#include <functional>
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
  // Combines `id`, then `name`, then `source`.
  std::size_t hashValue() const;
};

}  // namespace pelora

template <>
struct std::hash<pelora::CatalogPickerSource> {
  std::size_t operator()(const pelora::CatalogPickerSource& source) const noexcept { return source.hashValue(); }
};
