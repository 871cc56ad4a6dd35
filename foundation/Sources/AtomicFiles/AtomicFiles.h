// Replacing a file whole: readers see the old or the new bytes, never a part,
// and once the call returns the new bytes survive a crash or power loss. And
// moving one out of the way without losing it or what lies where it goes.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "Coding/Date.h"

namespace pelora {

// Writes `contents` to a temporary file in the target's folder, syncs it,
// renames it over `path` and syncs the folder. The folder must exist: a
// missing one is an error, not made here, so that a write cannot bring back
// a folder someone removed. Throws FileError (with the target's path); on
// failure the old file stays and no temporary file is left behind.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

// Renames the item at `from` to `to` on one file system (rename(2) with
// RENAME_NOREPLACE). Nothing is overwritten and nothing is copied: an item
// at `to`, another device, or a missing source throws FileError and leaves
// both places as they were.
void moveItemWithoutReplacing(const std::string& from, const std::string& to);

// "yyyyMMdd-HHmmss" of `date` in UTC: the stamp in the names of files kept
// aside or kept as copies, which sort as their dates do.
std::string utcFileStamp(Date date);

// A file the application cannot use (a damaged database, a settings file it
// could not have written) is set aside byte for byte rather than lost or
// replaced. Renames the file at `path` and each of `path + suffix` for the
// `companionSuffixes` that exist (a database's "-wal", "-shm", ...) to their
// names with ".damaged-<UTC yyyyMMdd-HHmmss of now>" appended, all with the
// same suffix ("-2", "-3", ... after it when one of those names is taken),
// never replacing or deleting anything. Answers the name the main file was
// kept under. `cause` names why in place of "damaged" (".unwritable-...",
// for a sound file this process may not write): a name that calls a sound
// file damaged would send its owner looking for damage that is not there.
// Throws FileError.
std::string setDamagedFileAside(const std::string& path, Date now,
                                std::span<const char* const> companionSuffixes = {},
                                std::string_view cause = "damaged");

}  // namespace pelora
