// The user preferences every picker photo grid shares: a zoom or cell-shape
// change made in one picker applies to the others and outlives the program.
#pragma once

#include <cstdint>
#include <string_view>

#include "SharedState/Shared.h"

namespace pelora {

// Columns of the picker photo grids; 5 until the user zooms.
inline constexpr std::string_view catalogPickerPhotoGridColumnsKey = "catalogPickerPhotoGridColumns";
// True for square cells, false for cells that follow the photos' aspect.
inline constexpr std::string_view catalogPickerSquarePhotoGridKey = "catalogPickerSquarePhotoGrid";

Shared<std::int64_t> catalogPickerPhotoGridColumns();
Shared<bool> catalogPickerSquarePhotoGrid();

}  // namespace pelora
