// Deleting "parents" that own "children" with files on disk (photos and
// their files): a parent is removed only when every one of its files has
// gone to the Trash, and a file shared by several parents keeps all of them
// together. The plan picks the files to move; after the move it says which
// parents go, which moved files must come back because their parent stays,
// and where each removed child's file now lies.
#pragma once

#include <algorithm>
#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "TrashClient/TrashClient.h"
#include "URL/URL.h"

namespace pelora {

// An item a plan works on: the parent it belongs to, itself, its file
// (absent when it cannot be located) and whether the file may go now.
template <class T>
concept TrashableItem = requires(const T& item) {
  { item.parentId };
  { item.childId };
  { item.url } -> std::convertible_to<std::optional<URL>>;
  { item.isDisposable } -> std::convertible_to<bool>;
};

namespace detail {
// Path texts in canonical order: equivalent spellings equal, else by the
// code points of their normalised forms.
bool trashPathLess(const URL& a, const URL& b);
void logMoveToTrashFailure(const std::exception_ptr& error);
}  // namespace detail

template <TrashableItem Item>
struct TrashPlan {
  using ParentID = std::remove_cvref_t<decltype(std::declval<Item>().parentId)>;
  using ChildID = std::remove_cvref_t<decltype(std::declval<Item>().childId)>;

  struct ParentFiles {
    std::vector<ChildID> childIds;  // in item order
    std::unordered_set<URL> urls;
    // No item at all, or an item without a file or whose file may not go.
    bool isUndisposable = false;
    bool operator==(const ParentFiles&) const = default;
  };

  struct Resolution {
    std::unordered_set<ParentID> keptParentIds;
    std::unordered_set<ParentID> removeParentIds;
    std::vector<TrashedItem> itemsToRestore;  // by source path
    std::unordered_map<ChildID, TrashedItem> locationsByChild;
    bool operator==(const Resolution&) const = default;
  };

  std::unordered_set<ParentID> parentIds;
  std::unordered_set<ParentID> keptParentIds;
  std::vector<URL> urlsToTrash;  // by path
  std::unordered_map<ParentID, ParentFiles> filesByParent;
  std::unordered_map<URL, std::vector<ChildID>> childIdsByURL;

  TrashPlan(std::unordered_set<ParentID> requested, const std::vector<Item>& items) : parentIds(std::move(requested)) {
    for (const auto& item : items) {
      auto& files = filesByParent[item.parentId];
      files.childIds.push_back(item.childId);
      std::optional<URL> url = item.url;
      if (url) files.urls.insert(*url);
      if (!url || !item.isDisposable) files.isUndisposable = true;
    }
    for (const auto& parent : parentIds) {
      if (!filesByParent.count(parent)) filesByParent.emplace(parent, ParentFiles{{}, {}, true});
    }
    std::unordered_set<ParentID> seeds;
    for (const auto& [parent, files] : filesByParent)
      if (files.isUndisposable) seeds.insert(parent);
    keptParentIds = expandKeptParents(filesByParent, seeds, {}).first;

    for (const auto& item : items) {
      std::optional<URL> url = item.url;
      if (!url || keptParentIds.count(item.parentId)) continue;
      childIdsByURL[*url].push_back(item.childId);
    }
    for (const auto& [url, children] : childIdsByURL) urlsToTrash.push_back(url);
    std::stable_sort(urlsToTrash.begin(), urlsToTrash.end(), detail::trashPathLess);
  }

  // The smallest set of parents holding every seed and every parent that
  // shares a file, directly or through other kept parents, with a kept
  // parent or a starting file; and the files of them all.
  static std::pair<std::unordered_set<ParentID>, std::unordered_set<URL>> expandKeptParents(
      const std::unordered_map<ParentID, ParentFiles>& filesByParent, const std::unordered_set<ParentID>& seeds,
      std::unordered_set<URL> keptFiles) {
    std::unordered_set<ParentID> kept;
    for (bool added = true; added;) {
      added = false;
      for (const auto& [parent, files] : filesByParent) {
        if (kept.count(parent)) continue;
        bool shares = std::any_of(files.urls.begin(), files.urls.end(),
                                  [&](const URL& url) { return keptFiles.count(url) > 0; });
        if (!seeds.count(parent) && !shares) continue;
        kept.insert(parent);
        keptFiles.insert(files.urls.begin(), files.urls.end());
        added = true;
      }
    }
    return {std::move(kept), std::move(keptFiles)};
  }

  Resolution resolve(const TrashResult& result) const {
    std::unordered_set<URL> failed;
    for (const auto& [url, children] : childIdsByURL) {
      auto found = result.outcomes.find(url);
      if (found == result.outcomes.end() || std::holds_alternative<TrashOutcome::StillOnDisk>(found->second.value)) {
        failed.insert(url);
      }
    }
    auto [kept, keptFiles] = expandKeptParents(filesByParent, keptParentIds, std::move(failed));
    Resolution resolution;
    resolution.keptParentIds = kept;
    for (const auto& parent : parentIds)
      if (!kept.count(parent)) resolution.removeParentIds.insert(parent);
    for (const auto& [url, children] : childIdsByURL) {
      auto found = result.outcomes.find(url);
      if (found == result.outcomes.end()) continue;
      const TrashedItem* item = found->second.trashedItem();
      if (!item) continue;
      if (keptFiles.count(url)) {
        resolution.itemsToRestore.push_back(*item);
      } else {
        for (const auto& child : children) resolution.locationsByChild.insert_or_assign(child, *item);
      }
    }
    std::stable_sort(resolution.itemsToRestore.begin(), resolution.itemsToRestore.end(),
                     [](const TrashedItem& a, const TrashedItem& b) { return detail::trashPathLess(a.sourceURL, b.sourceURL); });
    return resolution;
  }

  // Moves `urlsToTrash` (also when empty) and resolves the result. A move
  // that throws is logged and removes nothing.
  Resolution execute(const std::function<TrashResult(const std::vector<URL>&)>& moveToTrash) const {
    try {
      return resolve(moveToTrash(urlsToTrash));
    } catch (...) {
      detail::logMoveToTrashFailure(std::current_exception());
      Resolution resolution;
      resolution.keptParentIds = parentIds;
      return resolution;
    }
  }
};

}  // namespace pelora
