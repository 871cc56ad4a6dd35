// The sidebar's name and its nested types, declared only: enough for the
// project window to hold its state and actions in boxes
// (FeatureStore/Indirect.h) without compiling its sections.
// SidebarFeature.h defines them.
#pragma once

#include "FeatureStore/BoxedValue.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct SidebarFeature {
  struct State;

  struct DropDestination;

  struct Delegate;
  struct listSelectionChanged;
  struct selectSidebarItemCommand;
  struct dropDestination;
  struct importButtonTapped;
  struct manageSourcesButtonTapped;
  struct groups;
  struct folders;
  struct allPhotos;
  struct lastImport;
  struct lightroom;
  struct metadata;
  struct photosLibrary;
  struct rejected;
  struct starred;
  struct delegate;
  struct Action;

  // Each section first, then the sidebar's own step: the navigation write,
  // the drop announcement and the delegate requests.
  Effect<Action> reduce(State& state, const Action& action) const;
};

// Its parents' boxes compare, dump and diff it through calls.
PELORA_BOXED_FEATURE(SidebarFeature)

}  // namespace pelora
