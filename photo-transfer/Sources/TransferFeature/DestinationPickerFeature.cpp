/*
 * Reveals a tapped destination's folder through an effect and derives the two label texts from its
 * root, leaving the state untouched.
 */
#include "TransferFeature/DestinationPickerFeature.h"

#include "Dependencies/Dependencies.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {

Effect<DestinationPickerFeature::Action> DestinationPickerFeature::reduce(State&, const Action& action) const {
  const auto& tapped = std::get<revealInFileManagerButtonTapped>(action);
  // Captures the URL by value, so the effect does not need `action` to outlive `reduce`.
  return Effect<Action>::run([url = tapped.root.url()](Send<Action>) { dependency<RevealInFileManagerKey>()(url); });
}

DestinationPickerFeature::LabelTexts DestinationPickerFeature::labelTexts(const RootURL& root) {
  return {root.url().lastPathComponent(), root.path()};
}

}  // namespace pelora
