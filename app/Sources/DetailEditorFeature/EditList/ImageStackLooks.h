// Internal to the image stack: its look saving, apart from the rows.
#pragma once

#include "DetailEditorFeature/EditList/ImageStackFeature.h"

namespace pelora::image_stack {

using F = ImageStackFeature;

// Writes run as effects, each one undo step named `name`.
Effect<F::Action> write(std::string name, std::function<void(Connection&)> operation);

Effect<F::Action> saveLookButtonTapped(F::State& state);
Effect<F::Action> saveLook(const F::State& state);
void saveAsLookButtonTapped(F::State& state);
Effect<F::Action> saveAsLook(const F::State& state, const std::string& name);

}  // namespace pelora::image_stack
