// The project window's key handler, called by the window-wide key monitor
// for every key press of the window: Delete (Backspace or Delete) with Alt
// rejects the selected photos, Delete without Ctrl or Alt removes them from
// the shown group, each only when its command is enabled. Every other press
// is left to the window.
#pragma once

#include "AppCommand/AppCommand.h"
#include "GlobalKeyPress/GlobalKeyPress.h"
#include "ProjectFeature/MainMenu/ProjectCommands.h"

namespace pelora {

KeyPressResult handleProjectKeyPress(const GlobalKeyPress& press, const ProjectStoreView& store);

}  // namespace pelora
