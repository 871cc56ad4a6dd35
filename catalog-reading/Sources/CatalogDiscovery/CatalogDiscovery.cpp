/*
 * Finds photo libraries on disk: the Photos library, Lightroom catalogs in order of preference,
 * and the folders richest in raw files. Catalogs found by the walk are sorted newest first, merged
 * behind the preferred and recent paths, then checked for existence until the limit is reached.
 * Raw folders come from the counts of the same walk, cut by a threshold and ranked by size.
 */
#include "CatalogDiscovery/CatalogDiscovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

// Follows symbolic links, so a dangling link counts as absent, as does any path for which stat
// fails.
bool exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

// Every occurrence of `from` replaced by `to`, left to right, never
// rescanning what was written.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (true) {
    // `from` must not be empty: the search advances by its length and would otherwise stay in
    // place forever.
    const std::size_t found = text.find(from, at);
    if (found == std::string_view::npos) break;
    out.append(text.substr(at, found - at));
    out.append(to);
    at = found + from.size();
  }
  out.append(text.substr(at));
  return out;
}

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Stops a negative limit before the cast, which would turn -1 into the largest size_t and so into
// no limit at all.
std::size_t clampedLimit(int limit, const char* operation) {
  if (limit < 0) {
    reportIssue(std::string("CatalogDiscovery.") + operation + " was given a negative limit; nothing is returned.");
    return 0;
  }
  return static_cast<std::size_t>(limit);
}

}  // namespace

std::vector<std::string> recentCatalogPaths(std::string_view text) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while ((start = text.find('"', start)) != std::string_view::npos) {
    // One attempt of the pattern at this quote: a character other than a
    // quote or a backslash, or a backslash and any character but a line
    // break, repeated up to the closing quote. An attempt that fails moves
    // on by one character, as a regular expression search does.
    std::size_t at = start + 1;
    std::optional<std::size_t> end;
    while (at < text.size()) {
      const char c = text[at];
      if (c == '"') {
        end = at;
        break;
      }
      if (c == '\\') {
        if (at + 1 >= text.size() || isLineBreak(text[at + 1])) break;
        at += 2;
        continue;
      }
      ++at;
    }
    if (!end) {
      // The next search may start at a quote the failed attempt had already passed over, even an
      // escaped one.
      ++start;
      continue;
    }
    const std::string_view inside = text.substr(start + 1, *end - start - 1);
    // Undoes the escaping: C:\\Photos in the text becomes C:\Photos, and \" becomes a plain quote.
    paths.push_back(replacingAll(replacingAll(inside, "\\\"", "\""), "\\\\", "\\"));
    // Resumes after the closing quote, which would otherwise open a false string running to the
    // next path.
    start = *end + 1;
  }
  return paths;
}

// For "Trip-v13-3.lrcat" the extension goes first, then the group 3 is passed over at its hyphen,
// and 13 is preceded by "-v", so the result is true. "Trip-2.lrcat" passes over 2, finds no digit
// before the hyphen and gives false.
bool isVersionedCatalogPath(std::string_view path) {
  const std::string name = URL::fileURL(path).deletingPathExtension().lastPathComponent();
  // -v\d+(-\d+)*$ read from the end: groups of digits separated by hyphens,
  // the first group preceded by "-v".
  std::size_t end = name.size();
  while (true) {
    std::size_t begin = end;
    while (begin > 0 && isDigit(name[begin - 1])) --begin;
    if (begin == end || begin == 0) return false;
    if (begin >= 2 && name[begin - 1] == 'v' && name[begin - 2] == '-') return true;
    if (name[begin - 1] != '-') return false;
    // Drops the group and its hyphen, so the end shrinks on every pass and the loop must finish.
    end = begin - 1;
  }
}

std::vector<std::string> catalogCandidatePaths(const std::optional<std::string>& libraryToLoad,
                                               const std::optional<std::string>& recentLibraries,
                                               const std::vector<std::string>& found) {
  std::vector<std::string> candidates;
  std::unordered_set<std::string> seen;
  auto add = [&](const std::string& path) {
    // The first mention of a path fixes its place; later ones are dropped. Paths are compared as
    // exact text, so two spellings of one file both stay.
    if (seen.insert(path).second) candidates.push_back(path);
  };
  // Added without the version check, so a versioned catalog can still come first when it is the
  // one set to load.
  if (libraryToLoad) add(*libraryToLoad);
  if (recentLibraries)
    for (const auto& path : recentCatalogPaths(*recentLibraries))
      if (!isVersionedCatalogPath(path)) add(path);
  for (const auto& path : found)
    if (!isVersionedCatalogPath(path)) add(path);
  return candidates;
}

std::string CatalogDiscovery::photosLibraryPath() const {
  if (photosLibraryFolder) return *photosLibraryFolder;
  return URL::fileURL(homeDirectory, true).appending("Pictures/Photos Library").fileSystemPath();
}

std::optional<URL> CatalogDiscovery::photosLibrary() const {
  const std::string path = photosLibraryPath();
  if (!exists(path)) return std::nullopt;
  return URL::fileURL(path);
}

std::vector<URL> CatalogDiscovery::lightroomCatalogs(int limit) const {
  const std::size_t count = clampedLimit(limit, "lightroomCatalogs");
  std::vector<URL> catalogs;
  // Zero has to leave here: the loop below compares the size with the count only after adding a
  // catalog, so it would never match 0.
  if (count == 0) return catalogs;

  std::vector<CatalogDiscoveryWalk::Catalog> walked = walk().catalogs;
  // Equal modification times fall back to the path, which keeps the order the same from run to
  // run.
  std::stable_sort(walked.begin(), walked.end(), [](const auto& a, const auto& b) {
    return a.modified != b.modified ? a.modified > b.modified : a.path < b.path;
  });
  std::vector<std::string> found;
  found.reserve(walked.size());
  for (auto& catalog : walked) found.push_back(std::move(catalog.path));

  for (const auto& path : catalogCandidatePaths(libraryToLoad, recentLibraries, found)) {
    // Preferred and recent paths may name files that are gone; skipping them here keeps them from
    // using up the limit.
    if (!exists(path)) continue;
    catalogs.push_back(URL::fileURL(path));
    if (catalogs.size() == count) break;
  }
  return catalogs;
}

std::vector<RawFolder> CatalogDiscovery::rawFolders(int minimumCount, double minimumShare, int limit) const {
  const std::size_t count = clampedLimit(limit, "rawFolders");
  const auto& counts = walk().rawCounts;
  int largest = 0;
  for (const auto& [key, n] : counts) largest = std::max(largest, n);
  // The share is relative to the fullest folder: with 90 files there and a share of 0.25, 22.5
  // rounds up to 23. A minimum count of 10 then gives a threshold of 23, while a minimum of 40
  // would win over it.
  const double share = std::ceil(minimumShare * static_cast<double>(largest));
  const double threshold = std::max(static_cast<double>(minimumCount), share);

  std::vector<std::pair<std::string, int>> kept;
  for (const auto& [key, n] : counts)
    if (static_cast<double>(n) >= threshold) kept.emplace_back(key, n);
  // The map is in path order, so a stable sort leaves equal counts by path.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  // Cut only after sorting, so the folders with the highest counts are the ones kept.
  if (kept.size() > count) kept.resize(count);

  std::vector<RawFolder> folders;
  folders.reserve(kept.size());
  for (const auto& [key, n] : kept) folders.push_back(RawFolder{URL::fileURL(key, true), n});
  return folders;
}

}  // namespace pelora
