// What can lie where a program expects one of its small files, put there by
// the user or another program: a FIFO nobody writes to (an open for reading
// waits for ever), a link to /dev/zero (never ends), a folder, and a regular
// file of 8 GiB (sparse, so it costs no disk). A reader of such a file must
// refuse each at once.
//
//   for (SpecialFile kind : specialFiles()) {
//     placeSpecialFile(folder / "preferences.json", kind);
//     ...
//   }
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pelora::testing {

enum class SpecialFile { fifo, linkToDevZero, folder, huge };

// All four, for a table of cases.
const std::vector<SpecialFile>& specialFiles();
std::string describe(SpecialFile kind);
// Puts `kind` at `path`, in place of whatever is there, making the folders
// above it. Throws std::runtime_error when it cannot.
void placeSpecialFile(const std::filesystem::path& path, SpecialFile kind);

}  // namespace pelora::testing
