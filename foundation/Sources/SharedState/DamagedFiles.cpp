/*
 * Reads a file whole, checks how deep its JSON nests and, when that is too deep, moves the file
 * aside and answers as if there were none.
 */
#include "SharedState/DamagedFiles.h"

#include "AtomicFiles/AtomicFiles.h"
#include "Coding/JSON.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Logging/Logger.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

const Logger& damagedFilesLogger() {
  static const Logger instance("DamagedFiles");
  return instance;
}

}  // namespace

void keepDamagedFileAside(const std::filesystem::path& path, const std::string& reason) {
  // A std::exception from the move ends in the log, so readOwnJSONFile still answers nothing.
  try {
    const std::string kept = setDamagedFileAside(path.string(), dependency<DateGenerator>()());
    damagedFilesLogger().error("The file %s is damaged (%s): it is kept as %s", path.c_str(),
                               reason.c_str(), kept.c_str());
  } catch (const std::exception& error) {
    damagedFilesLogger().error("The file %s is damaged (%s) and cannot be set aside: %s", path.c_str(),
                               reason.c_str(), error.what());
  }
}

std::optional<std::string> readOwnJSONFile(const std::filesystem::path& path, std::uint64_t maximumBytes) {
  std::optional<std::string> text = readUserFileIfPresent(path.string(), maximumBytes);
  if (!text) return std::nullopt;
  // Only JSONNestingError counts as damage: a read error is thrown before this block and reaches
  // the caller, with the file left in place.
  try {
    checkJSONNesting(*text);
  } catch (const JSONNestingError& error) {
    keepDamagedFileAside(path, error.description());
    return std::nullopt;
  }
  return text;
}

}  // namespace pelora
