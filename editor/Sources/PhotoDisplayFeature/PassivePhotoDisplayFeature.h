// One photo as a still picture (no zoom, pan or thumbnail): it follows a
// read-only shared photo and, whenever the photo or its edit changes,
// rebuilds the render request and hands the static image view a display
// image whose generator renders it. The crop can be switched off. A photo
// that goes offline, loses its file or cannot be requested keeps its last
// picture; an audition is read only when the request is rebuilt.
#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "AuditionModel/Audition.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "PhotoDisplayFeature/PassiveRenderService.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "SharedState/Shared.h"
#include "StaticImageView/PassiveDisplayImage.h"

namespace pelora {

struct PassivePhotoDisplayFeature {
  struct State {
    // Captures the dependencies in force now and shows the photo's current
    // value at once: a state made for a renderable photo has its picture.
    State(SharedReader<std::optional<ResolvedPhoto>> editableItem, bool isCropEnabled);

    bool isCropEnabled() const { return isCropEnabled_; }
    // Every write, of the same value too, rebuilds the picture.
    void setCropEnabled(bool isCropEnabled);

    SharedReader<std::optional<ResolvedPhoto>> editableItem;
    std::shared_ptr<PassiveRenderService> renderService;
    // None until the first renderable photo.
    std::optional<PassiveDisplayImage<PassivePhotoGenerator>> displayImage;
    Shared<std::optional<Audition>> audition;

    // Rebuilds the request and the display image for `photo`.
    void update(const std::optional<ResolvedPhoto>& photo);

    PELORA_FIELDS(State, isCropEnabled_, editableItem, audition)
    friend bool operator==(const State& a, const State& b);

   private:
    bool isCropEnabled_ = true;
  };

  struct editableItemChanged {
    std::optional<ResolvedPhoto> item;
    PELORA_CASE(editableItemChanged, "editableItemChanged", item)
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct Action : std::variant<editableItemChanged, task> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
