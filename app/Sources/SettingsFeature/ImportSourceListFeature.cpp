#include "SettingsFeature/ImportSourceListFeature.h"

namespace pelora {

Effect<ImportSourceListPath::Action> ImportSourceListPath::reduce(State& state, const Action& action) const {
  static const auto body = oneOf<ImportSourceListPath>(enumCase(&folder::action, FolderSourceFeature{}),
                                                       enumCase(&lightroomCatalog::action,
                                                                LightroomCatalogSourceFeature{}));
  return body.reduce(state, action);
}

Effect<ImportSourceListFeature::Action> ImportSourceListFeature::reduce(State& state, const Action& action) const {
  static const auto body = forEachStackElement(
      reducer<ImportSourceListFeature>([](State& s, const Action& a) -> Effect<Action> {
        // A deep link closes the open editor; opening the named source's
        // editor belongs to the pane's list.
        if (std::holds_alternative<editSourceDeepLinkRequested>(a)) s.path.removeAll();
        return Effect<Action>::none();
      }),
      &State::path, &path::action, ImportSourceListPath{});
  return body.reduce(state, action);
}

}  // namespace pelora
