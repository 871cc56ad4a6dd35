// The lower half of a photo's edit list: the photo's own formation row, and
// the graph rows, one per node of the photo's pre-look graph, the row of the
// look the photo uses, and one per node of its post-look graph. The rows are
// derived from the photo as the database has it; every change made here is
// one named undo step written to the photo's edit row (and, when a look is
// saved, to the project's looks), and the rows follow when the photo is read
// again. Only moving, duplicating and removing a node row change the rows
// before the database answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "DetailEditorFeature/EditList/ImageStackLayerFeature.h"
#include "DetailEditorFeature/EditList/RowLayerFeatures.h"
#include "DetailEditorFeature/Pickers/AddLayerFeature.h"
#include "EditingComponents/ResolvedLook.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "FeatureStore/Presentation.h"
#include "FeatureStore/Reducer.h"

namespace pelora {

struct ImageStackFeature {
  // The name proposed while the user names a new look.
  struct CreatingLookState {
    std::string name;
    PELORA_RECORD(CreatingLookState, name)
  };
  enum class LookSaveAlertAction { updateButtonTapped };

  struct State {
    std::int64_t projectId = 0;
    AddLayerFeature::State addLayer;
    std::optional<FormationLayerFeature::State> formationLayer;
    IdentifiedArray<ImageStackLayerFeature::State> graphLayers;
    std::optional<CreatingLookState> creatingLook;
    Presentation<AlertState<LookSaveAlertAction>> lookSaveAlert;
    SharedReader<std::optional<ResolvedPhoto>> editableItem;
    Shared<LayerStates> layerStates;

    // The photo's rows at once.
    State(std::int64_t projectId, SharedReader<std::optional<ResolvedPhoto>> editableItem);
    // Defined in the feature's source: left implicit, every unit that
    // copies or destroys the stack compiles its rows' copies again.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    // The formation row and the graph rows again from the photo, each row's
    // expansion from the layer states.
    void update();
    // Whether the stack holds edits of its own: an own formation, or a node
    // in either of the photo's graphs.
    bool hasStackEdits() const;

    PELORA_STATE(State, projectId, addLayer, formationLayer, graphLayers, creatingLook, lookSaveAlert, editableItem,
                 layerStates)
  };

  struct addLayer {
    AddLayerFeature::Action action;
    PELORA_UNLABELLED_CASE(addLayer, "addLayer", action)
  };
  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  struct formationLayer {
    FormationLayerFeature::Action action;
    PELORA_UNLABELLED_CASE(formationLayer, "formationLayer", action)
  };
  struct graphLayers {
    IdentifiedAction<EditLayer::ID, ImageStackLayerFeature::Action> action;
    PELORA_UNLABELLED_CASE(graphLayers, "graphLayers", action)
  };
  // The rows at the `source` offsets, in their order, moved in front of the
  // row at `destination` (to the end for the number of rows).
  struct move {
    std::vector<std::size_t> source;
    std::size_t destination = 0;
    PELORA_CASE(move, "move", source, destination)
  };
  struct saveAsLookConfirmed {
    std::string name;
    PELORA_UNLABELLED_CASE(saveAsLookConfirmed, "saveAsLookConfirmed", name)
  };
  struct lookSaveAlert {
    PresentationAction<LookSaveAlertAction> action;
    PELORA_CASE(lookSaveAlert, "lookSaveAlert", action)
  };
  struct saveLookButtonTapped {
    PELORA_EMPTY_CASE(saveLookButtonTapped, "saveLookButtonTapped")
  };
  struct saveAsLookButtonTapped {
    PELORA_EMPTY_CASE(saveAsLookButtonTapped, "saveAsLookButtonTapped")
  };
  struct resetButtonTapped {
    PELORA_EMPTY_CASE(resetButtonTapped, "resetButtonTapped")
  };
  struct _update {
    PELORA_EMPTY_CASE(_update, "_update")
  };
  struct Action : std::variant<addLayer, binding, formationLayer, graphLayers, move, saveAsLookConfirmed,
                               lookSaveAlert, saveLookButtonTapped, saveAsLookButtonTapped, resetButtonTapped,
                               _update> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;

  // "Update <look>?" / "Updating will modify <n other photos> in this
  // project", with "Save" and "Cancel".
  static AlertState<LookSaveAlertAction> updateLookAlert(const std::string& lookName, std::int64_t otherPhotoCount);
  // The photos whose current edit references the look, read at once on the
  // default database; 0 when the read fails.
  static std::int64_t countPhotosUsingLook(std::int64_t lookId);
  // The look the photo shows now, as a look of the project: the resolved
  // look's formation, and a graph of the photo's pre-look nodes, the look's
  // nodes and the post-look nodes (ids kept; a repeated id replaces the
  // node in place).
  static ResolvedLook savedLook(const ResolvedPhoto& photo);
};

PELORA_ENUM_TEXTS(ImageStackFeature::LookSaveAlertAction, {updateButtonTapped, "updateButtonTapped"})

}  // namespace pelora
