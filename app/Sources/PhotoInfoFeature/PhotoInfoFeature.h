// The information read-out of one photo: its metadata, its image files, the
// one it is shown from, and its rating. Rating and the choice of file are
// each one undoable write of the project database, made in the reducer; the
// observed fetches bring the result back.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "PhotoInfoFeature/MetadataDetail.h"
#include "PhotoInfoFeature/SourceImages.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "SharedFetch/SharedFetch.h"

namespace pelora {

struct PhotoInfoFeature {
  struct State {
    std::optional<std::int64_t> projectItemId;
    // The metadata, pipeline document and rating of the photo; all loading
    // until the first fetch.
    SharedFetch<MetadataDetail> metadataDetail{MetadataDetail::loading};
    // The photo's image files, by image id; empty until the first fetch.
    SharedFetch<std::vector<SourceImage>> sourceImages{std::vector<SourceImage>()};

    State() = default;
    // Observes the detail and the images of `projectItemId` on the default
    // database.
    explicit State(std::int64_t projectItemId);

    // The name of the file the photo is shown from, when known.
    std::optional<std::string> primaryFileName() const;

    PELORA_STATE(State, projectItemId, metadataDetail, sourceImages)
  };

  struct ratingButtonTapped {
    std::optional<Rating> rating;  // none: no stars
    PELORA_UNLABELLED_CASE(ratingButtonTapped, "ratingButtonTapped", rating)
  };
  struct setSourceFile {
    SourceFileSelection selection;
    PELORA_UNLABELLED_CASE(setSourceFile, "setSourceFile", selection)
  };
  struct Action : std::variant<ratingButtonTapped, setSourceFile> {
    PELORA_ACTION(Action)
  };

  // Writes at once, never changes the state, returns no effect and sends no
  // toast; without a photo a rating does nothing.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
