/*
 * Applies the menu's actions to the two shared options, each inside `withLock` so that reading and
 * writing the value is one step, and returns no effect.
 */
#include "CatalogPicker/Shared/PhotoGridOptionsFeature.h"

#include <algorithm>

#include "CatalogPicker/CatalogPickerPreferences.h"

namespace pelora {

PhotoGridOptionsFeature::State::State()
    : columns(catalogPickerPhotoGridColumns()), isSquare(catalogPickerSquarePhotoGrid()) {}

Effect<PhotoGridOptionsFeature::Action> PhotoGridOptionsFeature::reduce(State& state, const Action& action) const {
  if (const auto* changed = std::get_if<squarePhotoGridChanged>(&action)) {
    state.isSquare.withLock([&](bool& value) { value = changed->isSquare; });
  } else if (std::holds_alternative<zoomInButtonTapped>(action)) {
    // Each step checks only the bound it moves toward: 2 stays 2, but a stored 15 becomes 14.
    // `laidOutColumns` holds the value to both bounds for display.
    state.columns.withLock([](std::int64_t& columns) { columns = std::max<std::int64_t>(columns - 1, 2); });
  } else if (std::holds_alternative<zoomOutButtonTapped>(action)) {
    state.columns.withLock([](std::int64_t& columns) { columns = std::min<std::int64_t>(columns + 1, 10); });
  }
  return {};
}

std::int64_t PhotoGridOptionsFeature::laidOutColumns(std::int64_t columns) { return std::clamp<std::int64_t>(columns, 2, 10); }

}  // namespace pelora
