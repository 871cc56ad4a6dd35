// The test snapshots of the layer editors' shared values, compiled once
// (LayerEditorsFeatureDump.cpp) instead of in every unit that
// writes one. A write or view of a shared value instantiates its snapshot,
// and with it the value's whole structural dump and diff: for the photo and
// its components (every tool's settings, the inputs, the formations, the
// looks) that cost each unit holding the layer editors, their tests and
// their hosts' tests twenty seconds and most of a gigabyte (with the
// dumps of EditValueDumps.h, most of it is compiled there). A unit that
// includes this header links these; one that does not compiles its own.
#pragma once

#include <memory>
#include <optional>

#include "BalanceModel/BalanceValues.h"
#include "DetailEditorFeature/EditList/CommittedEdits.h"
#include "EditingComponents/EditComponents.h"
#include "EditingComponents/LookComponent.h"
#include "InteractionTracking/InteractionTracker.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "SharedState/Shared.h"

namespace pelora {
struct AnyGraphNode;
}  // namespace pelora

// The photo, the tracker and the looks' working copies.
#define PELORA_LAYER_EDITORS_PHOTO_VALUES(X)                                                        \
  X(std::optional<ResolvedPhoto>) X(InteractionTracker) X(ReferencedLookComponent) \
  X(std::optional<ReferencedLookComponent>) X(DefaultLookComponent) X(std::optional<DefaultLookComponent>)
// The photo's components, as the layer editors hold and view them.
#define PELORA_LAYER_EDITORS_COMPONENT_VALUES(X)                                                       \
  X(CommittedEdits) X(InputComponent) X(std::optional<InputComponent>) X(std::optional<BalanceValues>) \
  X(FormationComponent) X(std::optional<FormationComponent>) X(std::optional<IntermediateComponent>)   \
  X(std::optional<AnyGraphNode>)

namespace pelora::detail {

#define PELORA_LAYER_EDITORS_SNAPSHOT(...) \
  extern template std::unique_ptr<SharedSnapshot> makeSharedSnapshot<__VA_ARGS__>(void*);
PELORA_LAYER_EDITORS_PHOTO_VALUES(PELORA_LAYER_EDITORS_SNAPSHOT)
PELORA_LAYER_EDITORS_COMPONENT_VALUES(PELORA_LAYER_EDITORS_SNAPSHOT)
#undef PELORA_LAYER_EDITORS_SNAPSHOT

}  // namespace pelora::detail
