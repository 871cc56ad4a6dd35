// Copying, pasting, applying and resetting adjustments on the targeted
// photos, and rating and rotating them: each a synchronous read or one named
// undoable write of the window's database, followed (but for a rotation) by
// a toast when a photo changed. Errors other than cancellation are reported
// and leave everything as it was.
#pragma once

#include <optional>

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

// Sets (or, with the toggle setting, toggles) the targeted photos' rating,
// then selects the next unselected photo; one undo step named for the stars.
void setRating(const PrimaryFeature::State& state, std::optional<Rating> rating);
// Turns the targeted photos' crop a quarter, clockwise or not; one undo step.
void rotate(const PrimaryFeature::State& state, bool isClockwise);

}  // namespace pelora::primaryAdjustments
