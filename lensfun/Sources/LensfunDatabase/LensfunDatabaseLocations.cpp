/*
 * Lists the folders where Lensfun data may lie, dates them and loads the newest one that proves
 * usable. loadNewestLensfunDatabase asks lensfunDatabaseTimestamp for the date of each candidate,
 * sorts by it and tries the folders in turn until one loads with at least one lens. A folder that
 * fails is logged and passed over, so a broken newer one does not hide a good older one.
 */
#include "LensfunDatabase/LensfunDatabaseLocations.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>

#include "Logging/Logger.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace fs = std::filesystem;

namespace {

const Logger& locationsLogger() {
  static const Logger instance("LensfunDatabase", "Lensfun");
  return instance;
}

std::optional<std::int64_t> stampedSeconds(const fs::path& folder) {
  // One number: what else lies there (a FIFO, a device, a folder, a large
  // file) is refused at once and stamps nothing.
  std::string text;
  try {
    text = readUserFile((folder / "timestamp.txt").string(), 4096);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::nullopt;
  const auto end = text.find_last_not_of(" \t\r\n") + 1;
  std::int64_t seconds = 0;
  const auto [past, error] = std::from_chars(text.data() + begin, text.data() + end, seconds);
  // from_chars stops at the first character that is not part of the number, so comparing past with
  // the end refuses trailing text: "12 34" stops after 12 and gives nothing.
  if (error != std::errc() || past != text.data() + end || seconds < 0) return std::nullopt;
  return seconds;
}

std::int64_t secondsSince1970(fs::file_time_type time) {
  const auto system = fs::file_time_type::clock::to_sys(time);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

}  // namespace

std::vector<fs::path> systemLensfunDatabaseFolders(const char* xdgDataDirs) {
  std::string_view list = xdgDataDirs && *xdgDataDirs ? xdgDataDirs : "/usr/local/share:/usr/share";
  std::vector<fs::path> folders;
  auto add = [&](const fs::path& data) {
    if (!data.is_absolute()) return;
    const fs::path folder = (data / "lensfun" / "version_1").lexically_normal();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  };
  while (!list.empty()) {
    const auto colon = list.find(':');
    // Without a further colon, substr takes the whole rest. An empty entry, as in "/a::/b", is not
    // absolute, so add drops it.
    add(fs::path(std::string(list.substr(0, colon))));
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  add("/usr/share");
  return folders;
}

std::optional<std::int64_t> lensfunDatabaseTimestamp(const fs::path& folder) {
  std::error_code error;
  std::optional<fs::file_time_type> newest;
  // A folder that is missing or cannot be opened sets error, which ends the loop at once, so the
  // folder gets no date.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() != ".xml") continue;
    std::error_code timeError;
    const auto time = it->last_write_time(timeError);
    if (!timeError && (!newest || time > *newest)) newest = time;
  }
  // Comes before the stamp is read: a timestamp.txt without any ".xml" file beside it must not
  // date a folder.
  if (!newest) return std::nullopt;
  if (auto stamped = stampedSeconds(folder)) return stamped;
  return secondsSince1970(*newest);
}

std::optional<ChosenLensfunDatabase> loadNewestLensfunDatabase(const std::vector<LensfunDatabaseLocation>& candidates,
                                                               std::exception_ptr* firstError) {
  struct Dated {
    // Points into candidates, which outlives this list.
    const LensfunDatabaseLocation* location;
    std::int64_t timestamp;
  };
  std::vector<Dated> dated;
  for (const auto& candidate : candidates) {
    if (auto timestamp = lensfunDatabaseTimestamp(candidate.folder)) dated.push_back({&candidate, *timestamp});
  }
  // Stable, because candidates of one date must keep the caller's order.
  std::stable_sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) { return a.timestamp > b.timestamp; });
  for (const auto& [location, timestamp] : dated) {
    try {
      auto database = LensfunDatabase::load(location->folder);
      if (database.lenses.empty()) {
        locationsLogger().info("No lens in the Lensfun data at %s", location->folder.c_str());
        continue;
      }
      // Logged before the return below moves the database away.
      locationsLogger().info("Using the Lensfun data at %s (%s)", location->folder.c_str(),
                             database.description().c_str());
      return ChosenLensfunDatabase{std::move(database), *location, timestamp};
    } catch (const std::exception& error) {
      locationsLogger().error("The Lensfun data at %s did not load: %s", location->folder.c_str(), error.what());
      // Keeps the first failure, which is the newest failing folder's, and leaves an exception the
      // caller already stored there. It stays set even if a later candidate loads.
      if (firstError && !*firstError) *firstError = std::current_exception();
    }
  }
  return std::nullopt;
}

}  // namespace pelora
