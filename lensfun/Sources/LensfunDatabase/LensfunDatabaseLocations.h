// Where a Lensfun database may lie and which one is used: the one the
// application downloaded and those the system's packages install (Debian's
// liblensfun-data-v1 in /usr/share/lensfun/version_1). As Lensfun's own
// loader does, the newest one wins: the date in its timestamp.txt, or for
// data without one (a download of the repository) its newest file's. A
// folder that does not load, or holds no lens, is passed over.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "LensfunDatabase/LensfunDatabase.h"

namespace pelora {

enum class LensfunDatabaseSource { downloaded, system };

struct LensfunDatabaseLocation {
  LensfunDatabaseSource source = LensfunDatabaseSource::downloaded;
  std::filesystem::path folder;
  bool operator==(const LensfunDatabaseLocation&) const = default;
};

// The system's data folders, in the order searched: lensfun/version_1 in
// each folder of `xdgDataDirs` (a colon-separated list; empty or absent
// means "/usr/local/share:/usr/share"), then /usr/share/lensfun/version_1;
// each once, relative entries ignored.
std::vector<std::filesystem::path> systemLensfunDatabaseFolders(const char* xdgDataDirs);

// The data's date in seconds since 1970: timestamp.txt's number when it
// holds one, else the modification time of the newest ".xml" file; nothing
// for a folder without any.
std::optional<std::int64_t> lensfunDatabaseTimestamp(const std::filesystem::path& folder);

struct ChosenLensfunDatabase {
  LensfunDatabase database;
  LensfunDatabaseLocation location;
  std::int64_t timestamp = 0;
};

// Loads the newest of `candidates` that loads and holds a lens; of two of
// one date, the earlier candidate. Nothing when none does; the error of a
// candidate that failed to load is then in `firstError`.
std::optional<ChosenLensfunDatabase> loadNewestLensfunDatabase(const std::vector<LensfunDatabaseLocation>& candidates,
                                                               std::exception_ptr* firstError = nullptr);

}  // namespace pelora
