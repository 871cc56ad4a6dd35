/*
 * Builds the folder list afresh on each call, from two fixed folders and the environment.
 */
#include "ImportingFeature/TemporaryDirectories/TemporaryDirectories.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace pelora {

TemporaryDirectoriesKey::Value TemporaryDirectoriesKey::liveValue() {
  Value folders = {URL::fileURL("/tmp", true), URL::fileURL("/var/tmp", true)};
  // An unset, empty or relative TMPDIR is passed over; TMPDIR=/var/tmp matches a folder already
  // listed and adds nothing.
  if (const char* variable = std::getenv("TMPDIR"); variable && variable[0] == '/') {
    URL folder = URL::fileURL(variable, true).standardized();
    const auto same = [&](const URL& known) { return known.pathComponents() == folder.pathComponents(); };
    if (std::none_of(folders.begin(), folders.end(), same)) folders.push_back(std::move(folder));
  }
  return folders;
}

}  // namespace pelora
