#include "SidebarFeatureViews/LightroomMenus.h"

#include <algorithm>

namespace pelora {

namespace {
LightroomMenuItem entry(std::string title, LightroomFeature::Action action) {
  LightroomMenuItem item;
  item.title = std::move(title);
  item.action = std::move(action);
  return item;
}
}  // namespace

std::vector<LightroomMenuItem> lightroomCatalogRowMenu(const LightroomFeature::State& state,
                                                       const AbsoluteURL& catalog) {
  const auto& sources = state.sources.get();
  auto add = entry("Add Images from Catalog\u2026", LightroomFeature::importFromCatalogButtonTapped{catalog});
  add.enabled = std::find(sources.begin(), sources.end(), catalog) != sources.end();
  return {std::move(add)};
}

std::vector<LightroomMenuItem> lightroomCollectionRowMenu(const LightroomFeature::State&, std::int64_t collectionId) {
  using L = LightroomFeature;
  auto remove = entry("Remove from Project", L::removeFromProjectButtonTapped{collectionId});
  remove.role = MenuItemRole::destructive;
  return {entry("Add All from Collection", L::importAllFromCollectionButtonTapped{collectionId}),
          LightroomMenuItem::separator(), std::move(remove)};
}

}  // namespace pelora
