// Picks photos to import from one configured source. A folder or Lightroom
// Classic source shows its own picker in a sheet; the photo library shows the
// system's photo picker. Every pick ends in exactly one delegate message,
// `didImport` with a selection and the source's id, or `didCancel`, sent only
// once the sheet or picker has gone: a child's `didAdd` closes its sheet and
// parks the selection until the view reports `destinationDismissed`.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "CatalogPicker/Folder/FolderPickerFeature.h"
#include "CatalogPicker/Lightroom/LightroomPickerFeature.h"
#include "CatalogPickerModel/CatalogPickerSource.h"
#include "CatalogPickerModel/CatalogSelection.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "ImageSource/PhotosAssetIdentifiers.h"

namespace pelora {

struct CatalogPickerFeature {
  // The child picker shown in a sheet.
  struct Destination {
    using State = std::variant<LightroomPickerFeature::State, FolderPickerFeature::State>;
    struct lightroom {
      LightroomPickerFeature::Action action;
      PELORA_UNLABELLED_CASE(lightroom, "lightroom", action)
    };
    struct folder {
      FolderPickerFeature::Action action;
      PELORA_UNLABELLED_CASE(folder, "folder", action)
    };
    // A class, copied, compared and dumped in CatalogPickerFeature.cpp: as
    // an alias, every unit holding a picker's action compiled those of both
    // child pickers' whole action trees.
    struct Action : std::variant<lightroom, folder> {
      PELORA_ACTION(Action)
    };
    Effect<Action> reduce(State& state, const Action& action) const;
  };

  struct State {
    UUID sourceId;
    Presentation<Destination::State> destination;
    // What a child returned, kept until its sheet has finished closing.
    std::optional<CatalogSelection> pendingImport;
    bool isPhotosLibraryPresented = false;
    // The system picker's selection, in the order it gives.
    std::vector<PhotosAssetLocalIdentifier> photosSelection;

    // A folder or catalog opens its child picker at once; the photo library
    // opens the system picker.
    explicit State(const CatalogPickerSource& source);
    // Copied, moved and destroyed in CatalogPickerFeature.cpp: the sheet's
    // state holds either child picker's whole state, which every unit that
    // copies the picker's (its parents' reducers, views and tests) would
    // otherwise compile.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    PELORA_RECORD(State, sourceId, destination, pendingImport, isPhotosLibraryPresented, photosSelection)
  };

  struct Delegate {
    struct didImport {
      CatalogSelection selection;
      UUID from;
      PELORA_CASE(didImport, "didImport", selection, from)
    };
    struct didCancel {
      PELORA_EMPTY_CASE(didCancel, "didCancel")
    };
    std::variant<didImport, didCancel> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  struct delegate {
    Delegate message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  struct destination {
    PresentationAction<Destination::Action> action;
    PELORA_UNLABELLED_CASE(destination, "destination", action)
  };
  // True when the system photo picker is shown, false when it closes.
  struct photosLibraryPresentationChanged {
    bool isPresented = false;
    PELORA_UNLABELLED_CASE(photosLibraryPresentationChanged, "photosLibraryPresentationChanged", isPresented)
  };
  struct photosSelectionChanged {
    std::vector<PhotosAssetLocalIdentifier> selection;
    PELORA_UNLABELLED_CASE(photosSelectionChanged, "photosSelectionChanged", selection)
  };
  // A child picker's sheet has finished closing.
  struct destinationDismissed {
    PELORA_EMPTY_CASE(destinationDismissed, "destinationDismissed")
  };
  // A class too, compiled in CatalogPickerFeature.cpp: the empty state, the
  // import dialog and their views and tests hold one and copy it.
  struct Action : std::variant<delegate, destination, photosLibraryPresentationChanged, photosSelectionChanged,
                               destinationDismissed> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
