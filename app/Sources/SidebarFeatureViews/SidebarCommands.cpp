/*
 * Turns a menu or keyboard command into a sidebar action. Each subclass fixes its title and key in
 * its constructor, and its perform hands an item id to the shared select, which sends it to the
 * store. The group command works out its item at the time of the call, from the groups in the
 * store's state.
 */
#include "SidebarFeatureViews/SidebarCommands.h"

#include "AppCommand/DesktopModifiers.h"
#include "SidebarFeature/SidebarCommandTargets.h"

namespace pelora {

SelectSidebarCommand::SelectSidebarCommand(std::optional<SidebarStoreView> store, QString title, char32_t key)
    : store(std::move(store)),
      title_(std::move(title)),
      shortcut_(AppShortcut::character(KeyEquivalent{key}, controlKeyStandIn)) {}

void SelectSidebarCommand::select(const SidebarItemID& item) const {
  if (store) store->send(SidebarFeature::selectSidebarItemCommand{item});
}

SelectSidebarAllCommand::SelectSidebarAllCommand(std::optional<SidebarStoreView> store)
    : SelectSidebarCommand(std::move(store), QStringLiteral("All"), U'a') {}
void SelectSidebarAllCommand::perform() { select(SidebarItemID::allPhotos()); }

SelectSidebarStarredCommand::SelectSidebarStarredCommand(std::optional<SidebarStoreView> store)
    : SelectSidebarCommand(std::move(store), QStringLiteral("Starred"), U's') {}
void SelectSidebarStarredCommand::perform() { select(SidebarItemID{SidebarItemID::Starred{}}); }

SelectSidebarRejectedCommand::SelectSidebarRejectedCommand(std::optional<SidebarStoreView> store)
    : SelectSidebarCommand(std::move(store), QStringLiteral("Rejected"), U'd') {}
void SelectSidebarRejectedCommand::perform() { select(SidebarItemID{SidebarItemID::Rejected{}}); }

SelectSidebarGroupCommand::SelectSidebarGroupCommand(std::optional<SidebarStoreView> store)
    : SelectSidebarCommand(std::move(store), QStringLiteral("Group"), U'g') {}

std::optional<std::int64_t> SelectSidebarGroupCommand::targetGroupId() const {
  if (!store) return std::nullopt;
  // The namespace is needed: inside the class the member of the same name hides the free function
  // that picks the group.
  return pelora::targetGroupId(store->state().groups);
}

void SelectSidebarGroupCommand::perform() {
  // Looked up afresh, as the groups may have changed since isEnabled was asked.
  if (const auto id = targetGroupId()) select(SidebarItemID::group(*id));
}

}  // namespace pelora
