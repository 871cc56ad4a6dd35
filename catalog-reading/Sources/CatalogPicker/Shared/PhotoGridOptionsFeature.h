// The two view options of the picker photo grids, both user preferences
// shared by every picker: the number of columns ("Zoom In" one fewer, down
// to 2; "Zoom Out" one more, up to 10) and square cells.
#pragma once

#include <cstdint>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "SharedState/Shared.h"

namespace pelora {

struct PhotoGridOptionsFeature {
  struct State {
    Shared<std::int64_t> columns;
    Shared<bool> isSquare;

    // Reads both from the preferences (their defaults when never written).
    State();
    PELORA_RECORD(State, columns, isSquare)
  };

  struct squarePhotoGridChanged {
    bool isSquare = false;
    PELORA_UNLABELLED_CASE(squarePhotoGridChanged, "squarePhotoGridChanged", isSquare)
  };
  struct zoomInButtonTapped {
    PELORA_EMPTY_CASE(zoomInButtonTapped, "zoomInButtonTapped")
  };
  struct zoomOutButtonTapped {
    PELORA_EMPTY_CASE(zoomOutButtonTapped, "zoomOutButtonTapped")
  };
  using Action = std::variant<squarePhotoGridChanged, zoomInButtonTapped, zoomOutButtonTapped>;

  Effect<Action> reduce(State& state, const Action& action) const;

  // Whether the menu offers a step: zoom in from 3 columns, zoom out up to 9.
  static bool canZoomIn(std::int64_t columns) { return columns >= 3; }
  static bool canZoomOut(std::int64_t columns) { return columns <= 9; }
  // The columns the grids lay out with: the stored count held to 2...10.
  static std::int64_t laidOutColumns(std::int64_t columns);
};

}  // namespace pelora
