// Whether the application's watching of folders is limited: once the
// user's inotify watches ran out (fs.inotify.max_user_watches), the folders
// that could not be watched are rescanned periodically instead of being
// followed as they change. Stays true for the rest of the process.
#pragma once

#include <string_view>

namespace pelora {

bool isLiveWatchingLimited();

// What the settings show while it is: "Live watching is limited: …".
std::string_view liveWatchingLimitedText();

}  // namespace pelora
