// Where the freedesktop Trash keeps trashed items: the home Trash
// ($XDG_DATA_HOME/Trash) and, on other volumes, "$topdir/.Trash/$uid" or
// "$topdir/.Trash-$uid"; folders named ".Trashes" hold the trash of volumes
// written by other systems.
#pragma once

#include <ctime>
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

// Moves the item at the absolute `path` into the Trash of its file system
// and answers where it now lies ("<trash>/files/<name>"). The Trash is the
// home Trash when the item lies on its device; otherwise, on the item's
// volume, "$topdir/.Trash/$uid" when "$topdir/.Trash" is a real directory
// with the sticky bit, else "$topdir/.Trash-$uid" (each created 0700 when
// missing and used only when it is a directory of ours, not a link). The
// "info/<name>.trashinfo" file (Path percent-encoded, relative to $topdir in
// a volume's Trash; DeletionDate in local time) is created exclusively
// first, a clashing name taking " 2", " 3", ...; it is removed again when
// the rename into "files/" fails. Nothing is ever copied: an item whose
// Trash lies on another device stays where it is. Throws FileError.
std::string moveToTrash(const std::string& path, std::time_t deletionTime);

// Puts a trashed item back at `originalPath` and deletes its info file.
// Nothing is overwritten: an item at `originalPath`, or a trashed item that
// is gone, throws FileError and changes neither place.
void restoreFromTrash(const std::string& trashedPath, const std::string& originalPath);

}  // namespace pelora
