/*
 * Builds the context menus of Lightroom catalog and collection rows as lists of entries, each
 * pairing a title with the action to send. Whether images can be added depends on the state having
 * an import source for the catalog, which a collection row first has to look up.
 */
#include "SidebarFeatureViews/LightroomMenus.h"

namespace pelora {

namespace {
LightroomMenuItem lightroomMenuEntry(std::string title, LightroomFeature::Action action) {
  LightroomMenuItem item;
  item.title = std::move(title);
  item.action = std::move(action);
  return item;
}
}  // namespace

std::vector<LightroomMenuItem> lightroomCatalogRowMenu(const LightroomFeature::State& state,
                                                       const AbsoluteURL& catalog) {
  auto add =
      lightroomMenuEntry("Add Images from Catalog\u2026", LightroomFeature::importFromCatalogButtonTapped{catalog});
  add.enabled = state.hasImportSource(catalog);
  return {std::move(add)};
}

std::vector<LightroomMenuItem> lightroomCollectionRowMenu(const LightroomFeature::State& state,
                                                          std::int64_t collectionId) {
  using L = LightroomFeature;
  // A collection not (or not yet) in the trees reads as a plain collection
  // and cannot be added from, having no known catalog.
  const auto found = state.collection(collectionId);
  const bool isSet = found && found->kind == LightroomCatalogTree::Kind::collectionSet;
  // Only the title depends on the kind; the action is the same for a set and a plain collection.
  auto add = lightroomMenuEntry(isSet ? "Add All from Collection Set" : "Add All from Collection",
                                L::importAllFromCollectionButtonTapped{collectionId});
  // The test of found comes first because the catalog is read through it.
  add.enabled = found && state.hasImportSource(found->catalog);
  auto remove = lightroomMenuEntry("Remove from Project", L::removeFromProjectButtonTapped{collectionId});
  remove.role = MenuItemRole::destructive;
  return {std::move(add), LightroomMenuItem::separator(), std::move(remove)};
}

}  // namespace pelora
