// The primary area's name and its nested types, declared only: enough for
// the project window to hold its state and actions in boxes
// (FeatureStore/Indirect.h) without compiling the grid, the editors and the
// lightbox behind them. PrimaryFeature.h defines them.
#pragma once

#include <chrono>
#include <vector>

#include "FeatureStore/BoxedValue.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct SourceImage;

struct PrimaryFeature {
  // The identities of the area's cancellable effects.
  enum class CancelID { primarySelectionDebounce, prefetchNext };

  struct ProjectItemCount;
  struct Destination;
  struct State;

  struct Delegate;
  struct binding;
  struct delegate;
  struct auditionHoldCommand;
  struct auditionToggleCommand;
  struct applyBalanceFromPreviousPhotoCommand;
  struct applySelectedAdjustmentsFromPreviousPhotoCommand;
  struct copyAdjustmentsCommand;
  struct pasteBalanceCommand;
  struct pasteCommand;
  struct pasteSelectedAdjustmentsCommand;
  struct resetAllEditsCommand;
  struct resetContextualEditsCommand;
  struct selectAdjustmentsCommand;
  struct cropModeCommand;
  struct cropOrientationCommand;
  struct escapeKeyCommand;
  struct returnKeyCommand;
  struct spacebarCommand;
  struct setRatingCommand;
  struct setSourceFile;
  struct toggleGridModeCommand;
  struct zoomInCommand;
  struct zoomOutCommand;
  struct zoomToContentNativeCommand;
  struct zoomToFillCommand;
  struct zoomToFitCommand;
  struct canvasColorPicker;
  struct emptyState;
  struct destination;
  struct exports;
  struct lightboxEditors;
  struct modeChanged;
  struct prefetchNext;
  struct primarySelectionChanged;
  struct primarySelectionChangedDebounce;
  struct selectionMoveStored;
  struct manyPhoto;
  struct photoEditors;
  struct photoEditorPanel;
  struct task;
  struct Action;

  // How long a burst of primary changes in the grid must pause before the
  // displays follow, and how long after a change the next photo is read.
  static constexpr std::chrono::milliseconds selectionDebounce{500};
  static constexpr std::chrono::milliseconds prefetchDelay{200};

  Effect<Action> reduce(State& state, const Action& action) const;

  // The images of the selected photos (empty until loaded), for units that
  // see the area through this header alone.
  static std::vector<SourceImage> selectedSourceImages(const State& state);
  // Read in place, for what asks at every notification of the window's
  // store (the menus): how many there are, and whether there is one and
  // every one is a file.
  static std::size_t selectedSourceImageCount(const State& state);
  static bool selectedSourceImagesAreFiles(const State& state);

  // Right or Left has just queued its selection move: while the editors or
  // the lightbox show a photo, they show the photo the move gives at once
  // (from the working set with the moves not stored yet, stepped as the
  // write steps it), not after the writer and the working set's
  // observation. Until every queued move is stored (`selectionMoveStored`),
  // the observed primary does not take the displays back to an earlier
  // photo; the last stored move's primary is then followed.
  static Effect<Action> showSelectionMoveAhead(State& state, bool forward);
};

// The window's box compares, dumps and diffs it through calls.
PELORA_BOXED_FEATURE(PrimaryFeature)

}  // namespace pelora
