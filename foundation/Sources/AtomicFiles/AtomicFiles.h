// Replacing a file whole: readers see the old or the new bytes, never a part,
// and once the call returns the new bytes survive a crash or power loss.
#pragma once

#include <filesystem>
#include <string_view>

namespace pelora {

// Writes `contents` to a temporary file in the target's folder, syncs it,
// renames it over `path` and syncs the folder. The folder must exist: a
// missing one is an error, not made here, so that a write cannot bring back
// a folder someone removed. Throws FileError (with the target's path); on
// failure the old file stays and no temporary file is left behind.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace pelora
