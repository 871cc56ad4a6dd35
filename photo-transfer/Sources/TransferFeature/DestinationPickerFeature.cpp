#include "TransferFeature/DestinationPickerFeature.h"

#include "Dependencies/Dependencies.h"
#include "ShowInFinder/ShowInFinder.h"

namespace pelora {

Effect<DestinationPickerFeature::Action> DestinationPickerFeature::reduce(State&, const Action& action) const {
  const auto& tapped = std::get<showInFinderButtonTapped>(action);
  return Effect<Action>::run([url = tapped.root.url()](Send<Action>) { dependency<ShowInFinderKey>()(url); });
}

DestinationPickerFeature::LabelTexts DestinationPickerFeature::labelTexts(const RootURL& root) {
  return {root.url().lastPathComponent(), root.path()};
}

}  // namespace pelora
