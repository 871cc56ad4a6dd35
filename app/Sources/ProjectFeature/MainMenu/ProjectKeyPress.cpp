#include "ProjectFeature/MainMenu/ProjectKeyPress.h"

namespace pelora {

KeyPressResult handleProjectKeyPress(const GlobalKeyPress& press, const ProjectStoreView& store) {
  if (press.phase != GlobalKeyPress::Phase::down || !press.isDelete()) return KeyPressResult::ignored;
  // Alt decides first, whatever else is held.
  if (press.modifiers.contains(EventModifiers::option))
    return projectMenuCommands::reject(store).performIfEnabled();
  // Ctrl+Delete belongs to the menu's "Remove from Project".
  if (press.modifiers.contains(EventModifiers::command)) return KeyPressResult::ignored;
  return projectMenuCommands::remove(store).performIfEnabled();
}

}  // namespace pelora
