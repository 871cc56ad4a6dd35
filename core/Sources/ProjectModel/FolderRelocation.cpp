/*
 * Plans and carries out the move of a project's import folders to a new root. A plan is built with
 * reads only, either by probing for files at the new place or for one folder whose new place is
 * already known; apply then writes it to the database. The finished plan also tells where a
 * remembered folder lies afterwards, from its lists of moved and staying roots. Nesting is decided
 * throughout by comparing root texts as prefixes, which tells a subfolder from a sibling only if
 * roots end with a separator: "/a/" is no prefix of "/ab/".
 */
#include "ProjectModel/FolderRelocation.h"

#include <algorithm>
#include <string>
#include <tuple>

#include <unistd.h>

#include "Database/Connection.h"
#include "ProjectModel/ImportFolder.h"

namespace pelora {

std::optional<RootURL> FolderRelocation::relocatedURL(std::string_view url) const {
  const std::string& from = folder.rawValue();
  if (!url.starts_with(from)) return std::nullopt;
  // Split-off items make every URL under the folder related, since they moved out of an enclosing
  // folder and leave no moved root to compare with.
  bool related = !movedItems.empty();
  // The most specific enclosing root, and whether it stays.
  std::size_t enclosingLength = 0;
  bool enclosingStays = false;
  for (const auto& moved : movedFolders) {
    const std::string& old = moved.oldRootUrl.rawValue();
    // The second test covers a URL above a moved root: if only /a/x/ moved, /a/ still counts as
    // related.
    if (url.starts_with(old) || std::string_view(old).starts_with(url)) related = true;
    if (url.starts_with(old) && old.size() >= enclosingLength) {
      enclosingLength = old.size();
      enclosingStays = false;
    }
  }
  if (!related) return std::nullopt;
  for (const auto& staying : stayingFolderUrls) {
    const std::string& text = staying.rawValue();
    // Needs a strictly longer root, so a moved root wins a tie. With /a/ moved and /a/x/ staying,
    // /a/x/y/ has no new place, but /a/z/ does.
    if (url.starts_with(text) && text.size() > enclosingLength) {
      enclosingLength = text.size();
      enclosingStays = true;
    }
  }
  if (enclosingStays) return std::nullopt;
  // Only the leading part is exchanged: with /a/ moved to /b/, /a/z/ becomes /b/z/.
  return RootURL::fromRawValue(newFolder.rawValue() + std::string(url.substr(from.size())));
}

}  // namespace pelora

namespace pelora {

namespace {

bool liesAtOrUnder(const RootURL& root, const RootURL& folder) {
  return root.rawValue().starts_with(folder.rawValue());
}

std::optional<RootURL> rebasedRoot(const RootURL& root, const RootURL& from, const RootURL& to) {
  if (!liesAtOrUnder(root, from)) return std::nullopt;
  // An exact match takes the new root as it is; otherwise the rest of the path is appended and has
  // to read as a root again.
  if (root == from) return to;
  return RootURL::fromRawValue(to.rawValue() + root.rawValue().substr(from.rawValue().size()));
}

// Text that does not form a URL counts as not readable, so it can never confirm a move.
bool isReadableAt(const IsFileReadableKey::Value& isFileReadable, const std::string& text) {
  auto url = URL::fromString(text);
  return url && isFileReadable(*url);
}

std::optional<BookmarkedURL> freshBookmark(const std::string& rootText) {
  auto url = URL::fromString(rootText);
  if (!url) return std::nullopt;
  try {
    return BookmarkedURL(*url);
  } catch (...) {
    // A folder that cannot be bookmarked moves without a fresh bookmark.
    return std::nullopt;
  }
}

// A registered folder whose stored text has already been read as a root.
struct FolderRow {
  std::int64_t id = 0;
  RootURL root;
};
// The relative URL may be NULL; such an item can't be probed or split off, but it still counts in
// its folder's file total.
struct ItemRow {
  std::int64_t id = 0;
  std::optional<std::string> relativeUrl;
};

}  // namespace


// Works in three passes that build on each other: folders with items are probed first, empty
// folders are then judged by what moved, and what remains under the folder is listed as staying.
FolderRelocation FolderRelocation::make(Connection& connection, std::int64_t projectId, const RootURL& folder,
                                        const RootURL& newFolder) {
  const auto isFileReadable = dependency<IsFileReadableKey>();
  FolderRelocation plan{projectId, folder, newFolder, {}, {}, 0, {}};

  std::vector<FolderRow> rows;
  for (const auto& [id, text] : connection.fetchAll<std::tuple<std::int64_t, std::string>>(
           R"(SELECT "id", "rootUrl" FROM "importFolders" WHERE "projectId" = ? ORDER BY "id")", projectId)) {
    // A stored root that does not read as one can be neither moved nor kept.
    if (auto root = RootURL::fromRawValue(text)) rows.push_back({id, *root});
  }

  std::vector<FolderRow> emptyFolders;
  for (const auto& row : rows) {
    std::vector<ItemRow> items;
    for (const auto& [id, relative] : connection.fetchAll<std::tuple<std::int64_t, std::optional<std::string>>>(
             R"(SELECT "id", "relativeUrl" FROM "importItems" WHERE "importFolderId" = ? ORDER BY "id")", row.id))
      items.push_back({id, relative});
    // An empty folder has no file to probe, so its case waits until all other moves are known.
    if (items.empty()) {
      emptyFolders.push_back(row);
      continue;
    }

    if (liesAtOrUnder(row.root, folder)) {
      const auto moved = rebasedRoot(row.root, folder, newFolder);
      // One readable file is enough for the whole folder to move; files missing at the new place
      // move along with it.
      const bool found = moved && std::ranges::any_of(items, [&](const ItemRow& item) {
                           return item.relativeUrl && isReadableAt(isFileReadable, moved->rawValue() + *item.relativeUrl);
                         });
      if (found)
        plan.movedFolders.push_back(
            {row.id, row.root, *moved, static_cast<std::int64_t>(items.size()), std::nullopt});
      else
        ++plan.unmatchedFolderCount;
    } else if (liesAtOrUnder(folder, row.root)) {
      // The relocated folder lies inside this one: its items below the
      // sub-path may split off into a folder of their own.
      const std::string subPath = folder.rawValue().substr(row.root.rawValue().size());
      // With this root at /a/ and the folder at /a/x/, subPath is "x/" and the item "x/1.raw"
      // becomes "1.raw" below the new folder. The equal case was taken by the first branch, so
      // subPath is never empty.
      std::vector<MovedItem> candidates;
      for (const auto& item : items) {
        if (!item.relativeUrl || !item.relativeUrl->starts_with(subPath)) continue;
        if (auto rest = RelativeURL::fromRawValue(std::string_view(*item.relativeUrl).substr(subPath.size())))
          candidates.push_back({item.id, *rest});
      }
      // With nothing below the sub-path this folder isn't affected, so it does not count as
      // unmatched.
      if (candidates.empty()) continue;
      // One hit moves all candidates, as with whole folders.
      const bool found = std::ranges::any_of(candidates, [&](const MovedItem& candidate) {
        return isReadableAt(isFileReadable, newFolder.rawValue() + candidate.relativeUrl.rawValue());
      });
      if (found)
        plan.movedItems.insert(plan.movedItems.end(), candidates.begin(), candidates.end());
      else
        ++plan.unmatchedFolderCount;
    }
  }

  // Empty folders move only on the way to a folder that moves.
  for (const auto& empty : emptyFolders) {
    if (!liesAtOrUnder(empty.root, folder)) continue;
    // If /a/x/ moves, an empty /a/ goes with it, but an empty /a/y/ leads to no moved folder and
    // stays.
    const bool leadsToMove = std::ranges::any_of(
        plan.movedFolders, [&](const MovedFolder& moved) { return liesAtOrUnder(moved.oldRootUrl, empty.root); });
    if (!leadsToMove) continue;
    if (auto moved = rebasedRoot(empty.root, folder, newFolder))
      plan.movedFolders.push_back({empty.id, empty.root, *moved, 0, std::nullopt});
  }

  // Has to run after the empty folders are settled. It collects unmatched folders and empty ones
  // left behind; roots that enclose the folder are not listed.
  for (const auto& row : rows) {
    if (!liesAtOrUnder(row.root, folder)) continue;
    const bool moves = std::ranges::any_of(plan.movedFolders,
                                           [&](const MovedFolder& moved) { return moved.folderId == row.id; });
    if (!moves) plan.stayingFolderUrls.push_back(row.root);
  }
  return plan;
}

FolderRelocation FolderRelocation::planFolder(Connection& connection, std::int64_t projectId, const RootURL& folder,
                                              const RootURL& newFolder, const std::optional<BookmarkedURL>& bookmark) {
  FolderRelocation plan{.projectId = projectId, .folder = folder, .newFolder = newFolder};
  auto id = connection.fetchOne<std::int64_t>(
      R"(SELECT "id" FROM "importFolders" WHERE "projectId" = ? AND "rootUrl" = ? LIMIT 1)", projectId,
      folder.rawValue());
  // The plan returned here has no moves, so isEmpty() holds and applying it changes nothing.
  if (!id) return plan;
  auto files = connection.fetchOne<std::int64_t>(R"(SELECT count(*) FROM "importItems" WHERE "importFolderId" = ?)", *id)
                   .value_or(0);
  for (const auto& root :
       connection.fetchAll<std::string>(R"(SELECT "rootUrl" FROM "importFolders" WHERE "projectId" = ?)", projectId)) {
    // Strictly under: the folder itself is excluded because it is the one that moves.
    if (root != folder.rawValue() && root.starts_with(folder.rawValue())) {
      if (auto staying = RootURL::fromRawValue(root)) plan.stayingFolderUrls.push_back(*staying);
    }
  }
  plan.movedFolders.push_back(MovedFolder{*id, folder, newFolder, files, bookmark});
  return plan;
}

// Needs the caller's write transaction, since a failure midway would otherwise leave some folders
// moved and others not.
std::map<std::int64_t, std::int64_t> FolderRelocation::apply(Connection& connection) const {
  std::map<std::int64_t, std::int64_t> holders;
  for (const auto& moved : movedFolders) {
    // A bookmark given by planFolder is kept; plans from make carry none, so one is created here
    // for the new root and may be missing.
    const auto bookmark = moved.bookmark ? moved.bookmark : freshBookmark(moved.newRootUrl.rawValue());
    if (auto holder = relocateImportFolder(connection, projectId, moved.oldRootUrl, moved.newRootUrl, bookmark))
      holders[moved.folderId] = *holder;
    else
      holders.erase(moved.folderId);
  }
  // Comes after the folder moves, so a folder that has just arrived at the new root can be found
  // and reused. The check avoids inserting a folder row when there are no items for it.
  if (!movedItems.empty()) {
    const auto target =
        findOrInsertImportFolder(connection, newFolder, projectId, freshBookmark(newFolder.rawValue()), std::nullopt);
    // Folder and relative URL change in one statement because the path only has meaning against
    // its folder's root.
    for (const auto& item : movedItems)
      connection.execute(R"(UPDATE "importItems" SET "importFolderId" = ?, "relativeUrl" = ? WHERE "id" = ?)", target,
                         item.relativeUrl.rawValue(), item.itemId);
  }
  return holders;
}

IsFileReadableKey::Value IsFileReadableKey::liveValue() {
  return [](const URL& url) {
    // The path of any other kind of URL would be tested against the local disk, so those answer
    // false at once.
    if (!url.isFileURL()) return false;
    return ::access(url.path().c_str(), R_OK) == 0;
  };
}

}  // namespace pelora
