// Where the freedesktop Trash keeps trashed items: the home Trash
// ($XDG_DATA_HOME/Trash) and, on other volumes, "$topdir/.Trash/$uid" or
// "$topdir/.Trash-$uid"; folders named ".Trashes" hold the trash of volumes
// written by other systems.
#pragma once

#include <string>
#include <string_view>

namespace pelora {

// The home Trash folder ($XDG_DATA_HOME/Trash), read at each call.
std::string homeTrashDirectory();

// Whether a name is one a Trash folder carries on a volume: ".Trash",
// ".Trashes" or ".Trash-" followed by a user id. Exact, case-sensitive.
bool isTrashFolderName(std::string_view name);

// Whether a file-system path lies in a Trash: one of its components is a
// Trash folder name, or it lies at or below the home Trash. Lexical, apart
// from the home Trash, which is compared as written and with its links
// resolved.
bool isInTrash(std::string_view path);

}  // namespace pelora
