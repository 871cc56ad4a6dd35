/*
 * Hands out shared values stored under preference keys, each call building a new handle on the
 * same key with its default.
 */
#include "CatalogPicker/CatalogPickerPreferences.h"

#include <string>

namespace pelora {

Shared<std::int64_t> catalogPickerPhotoGridColumns() {
  return Shared<std::int64_t>(SharedKey::preference(std::string(catalogPickerPhotoGridColumnsKey)), 5);
}

Shared<bool> catalogPickerSquarePhotoGrid() {
  return Shared<bool>(SharedKey::preference(std::string(catalogPickerSquarePhotoGridKey)), false);
}

}  // namespace pelora
