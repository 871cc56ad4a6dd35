// Copying, pasting, applying and resetting adjustments on the targeted
// photos: each a synchronous read or one named undoable write of the
// window's database, followed by a toast when a photo changed. Errors other
// than cancellation are reported and leave everything as it was.
#pragma once

#include "ProjectFeature/Primary/PrimaryFeature.h"

namespace pelora::primaryAdjustments {

// Copies the primary photo's whole edit; none keeps an earlier copy.
void copyAdjustments(PrimaryFeature::State& state);
// Pastes the copied edit's `scopes` into the targeted photos' current edits.
void paste(const PrimaryFeature::State& state, const EditingScopes& scopes);
// Applies the photo before the primary one (working-set order, no wrap) to
// the primary photo alone.
void applyFromPrevious(const PrimaryFeature::State& state, const EditingScopes& scopes);
// Clears `scopes` of the targeted photos' current edits.
void reset(const PrimaryFeature::State& state, const EditingScopes& scopes);
// What the contextual reset clears: the crop in crop mode, else balance.
EditingScopes contextualResetScopes(ProjectMode mode);

}  // namespace pelora::primaryAdjustments
