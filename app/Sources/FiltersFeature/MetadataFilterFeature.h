// The five facet chips of the filter bar together: one chip feature per
// facet, each action reaching only the chip it names. Which chips are on the
// bar is the project's stored settings, read by each chip.
#pragma once

#include <cstdint>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FiltersFeature/FilterChipFeature.h"

namespace pelora {

struct MetadataFilterFeature {
  using CameraChip = FilterChipFeature<CameraFilter>;
  using CaptureDateChip = FilterChipFeature<CaptureDateFilter>;
  using FileTypeChip = FilterChipFeature<FileTypeFilter>;
  using GroupChip = FilterChipFeature<GroupFilter>;
  using LensChip = FilterChipFeature<LensFilter>;

  struct State {
    CameraChip::State camera;
    CaptureDateChip::State captureDate;
    FileTypeChip::State fileType;
    GroupChip::State group;
    LensChip::State lens;

    // Made, copied and destroyed in MetadataFilterFeature.cpp: each chip's
    // state is a template instance whose members the including unit would
    // otherwise compile five times over.
    State();
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    // Every chip of `projectId` following the same two fetches.
    State(std::int64_t projectId, const SharedFetch<NavConfig>& navConfig,
          const SharedFetch<FilterValues>& projectValues);

    // Some facet is on the bar.
    bool isAnyChipShown() const;

    bool operator==(const State&) const = default;
  };

  struct camera {
    CameraChip::Action action;
    bool operator==(const camera&) const = default;
  };
  struct captureDate {
    CaptureDateChip::Action action;
    bool operator==(const captureDate&) const = default;
  };
  struct fileType {
    FileTypeChip::Action action;
    bool operator==(const fileType&) const = default;
  };
  struct group {
    GroupChip::Action action;
    bool operator==(const group&) const = default;
  };
  struct lens {
    LensChip::Action action;
    bool operator==(const lens&) const = default;
  };
  struct Action : std::variant<camera, captureDate, fileType, group, lens> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
