/*
 * Joins the five facet chips into one state and one reducer. The constructor gives each chip the
 * same two fetches, and reduce passes an action to the chip whose case carries it. A chip doesn't
 * touch its siblings' state; they learn of its writes through the observed settings.
 */
#include "FiltersFeature/MetadataFilterFeature.h"

#include "FeatureStore/Reducer.h"

namespace pelora {

// The fetches are taken by const reference and copied into each chip; moving one into the first
// chip would leave the others with a moved-from fetch.
MetadataFilterFeature::State::State(std::int64_t projectId, const SharedFetch<NavConfig>& navConfig,
                                    const SharedFetch<FilterValues>& projectValues)
    : camera(projectId, navConfig, projectValues),
      captureDate(projectId, navConfig, projectValues),
      fileType(projectId, navConfig, projectValues),
      group(projectId, navConfig, projectValues),
      lens(projectId, navConfig, projectValues) {}

// Asks whether a selection is present, not whether it filters: a chip with an empty selection
// still counts, so resetting the filters doesn't change the answer.
bool MetadataFilterFeature::State::isAnyChipShown() const {
  return camera.isEnabled() || captureDate.isEnabled() || fileType.isEnabled() || group.isEnabled() ||
         lens.isEnabled();
}

Effect<MetadataFilterFeature::Action> MetadataFilterFeature::reduce(State& state, const Action& action) const {
  using F = MetadataFilterFeature;
  // A further facet needs its own scope here as well as a case in Action, or no reducer in this
  // list would handle its actions.
  static const auto body = combine(scope<F>(&State::camera, &camera::action, CameraChip{}),
                                   scope<F>(&State::captureDate, &captureDate::action, CaptureDateChip{}),
                                   scope<F>(&State::fileType, &fileType::action, FileTypeChip{}),
                                   scope<F>(&State::group, &group::action, GroupChip{}),
                                   scope<F>(&State::lens, &lens::action, LensChip{}));
  return body.reduce(state, action);
}

// Leaves each chip at project 0 with default settings and no values, without a request behind its
// fetches.
MetadataFilterFeature::State::State() = default;
MetadataFilterFeature::State::State(const State&) = default;
MetadataFilterFeature::State::State(State&&) noexcept = default;
MetadataFilterFeature::State& MetadataFilterFeature::State::operator=(const State&) = default;
MetadataFilterFeature::State& MetadataFilterFeature::State::operator=(State&&) noexcept = default;
MetadataFilterFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(MetadataFilterFeature)

}  // namespace pelora
