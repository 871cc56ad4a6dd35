/*
 * Implements the photo commands as thin wrappers round an optional store: titles and enabled
 * states are computed from the state at the moment of asking, and `perform` passes one action to
 * `send`. Nothing is cached, so a menu has to ask again after a change. The factories in
 * `projectMenuCommands` pair each command with its title and shortcut. The delete key serves four
 * of them, told apart only by the modifiers.
 */
#include "ProjectFeature/MainMenu/ProjectCommands.h"

#include <algorithm>

#include "PhotoInfoFeature/SourceImages.h"

namespace pelora {

namespace {

// The number of source images of the shown photo; 0 without a window.
std::size_t sourceImageCount(const std::optional<ProjectStoreView>& store) {
  // Both file-related titles depend on this count. A count of 0 reads as plural, since they test
  // for exactly 1.
  return store ? PrimaryFeature::selectedSourceImageCount(*store->state().primary) : 0;
}

}  // namespace

bool ProjectCommand::hasSelection() const { return store && !store->state().workingSet.get().selectedIds.empty(); }

// Drops the action without a store, so `perform` is harmless even when the caller did not check
// `isEnabled`.
void ProjectCommand::send(ProjectFeature::Action action) const {
  if (store) store->send(std::move(action));
}

bool SelectNoneCommand::isEnabled() const { return hasSelection(); }
void SelectNoneCommand::perform() { send(ProjectFeature::selectNoneCommand{}); }

// False without a store, without a sidebar item, or when the item has no group id. Title and
// enabled state both rest on this, so they cannot disagree about the group.
bool RemoveCommand::showsGroup() const {
  if (!store) return false;
  const auto item = store->state().navConfig.get().sidebarItemId;
  return item && item->groupId().has_value();
}
QString RemoveCommand::title() const { return showsGroup() ? "Remove from Group" : "Remove"; }
// Needs both: outside a group the entry reads "Remove" and stays disabled, even with photos
// selected.
bool RemoveCommand::isEnabled() const { return hasSelection() && showsGroup(); }
void RemoveCommand::perform() { send(ProjectFeature::removeCommand{}); }

bool RejectCommand::isEnabled() const { return hasSelection(); }
void RejectCommand::perform() { send(ProjectFeature::rejectCommand{}); }

bool RemoveFromProjectCommand::isEnabled() const { return hasSelection(); }
void RemoveFromProjectCommand::perform() { send(ProjectFeature::removeFromProjectCommand{}); }

QString MoveToTrashCommand::title() const {
  return sourceImageCount(store) == 1 ? "Move File to Trash" : "Move Files to Trash";
}
bool MoveToTrashCommand::isEnabled() const {
  // `hasSelection` must come first: it is false without a store, and the short circuit then keeps
  // the dereference of `store` from running.
  return hasSelection() && PrimaryFeature::selectedSourceImagesAreFiles(*store->state().primary);
}
void MoveToTrashCommand::perform() { send(ProjectFeature::moveToTrashCommand{}); }

QString ReImportCommand::title() const {
  return sourceImageCount(store) == 1 ? "Update Metadata from File" : "Update Metadata from Files";
}
// A selection is enough here; unlike moving to the trash, this does not ask whether the source
// images are files.
bool ReImportCommand::isEnabled() const { return hasSelection(); }
void ReImportCommand::perform() { send(ProjectFeature::reImportCommand{}); }

void ToggleDebugHUDCommand::perform() { send(ProjectFeature::toggleDebugHUDCommand{}); }

namespace projectMenuCommands {

namespace {
// Keeps the key in one place. The modifiers must differ between callers: none removes, option
// rejects, command removes from the project, and command with shift moves to the trash.
AppShortcut deleteWith(EventModifiers modifiers) {
  return AppShortcut::character(KeyEquivalent{KeyEquivalent::deleteKey}, modifiers);
}
}  // namespace

SelectNoneCommand selectNone(std::optional<ProjectStoreView> store) {
  return SelectNoneCommand(std::move(store), "Select None",
                           AppShortcut::character(KeyEquivalent{U'a'}, EventModifiers::command | EventModifiers::shift));
}
// No title is passed, because `RemoveCommand` works out its own from the sidebar; `moveToTrash`
// omits it too, as its title follows the file count.
RemoveCommand remove(std::optional<ProjectStoreView> store) { return RemoveCommand(std::move(store), deleteWith({})); }
RejectCommand reject(std::optional<ProjectStoreView> store) {
  return RejectCommand(std::move(store), "Reject", deleteWith(EventModifiers::option));
}
RemoveFromProjectCommand removeFromProject(std::optional<ProjectStoreView> store) {
  return RemoveFromProjectCommand(std::move(store), "Remove from Project", deleteWith(EventModifiers::command));
}
MoveToTrashCommand moveToTrash(std::optional<ProjectStoreView> store) {
  return MoveToTrashCommand(std::move(store), deleteWith(EventModifiers::command | EventModifiers::shift));
}
ToggleDebugHUDCommand toggleDebugHUD(std::optional<ProjectStoreView> store) {
  return ToggleDebugHUDCommand(std::move(store), "Toggle Debug HUD",
                               AppShortcut::character(KeyEquivalent{U'h'}, EventModifiers::command | EventModifiers::option));
}

}  // namespace projectMenuCommands

// The button shares ownership of a command made by the same factory, so its title and shortcut are
// defined only there.
ToggleDebugHUDMainMenuButton::ToggleDebugHUDMainMenuButton(std::optional<ProjectStoreView> store, QObject* parent)
    : MenuCommandButton(std::make_shared<ToggleDebugHUDCommand>(projectMenuCommands::toggleDebugHUD(std::move(store))),
                        parent) {}

}  // namespace pelora
