/*
 * Takes photos out of a project, either by deleting their rows alone or by moving their files to
 * the Trash as well, and moves those files again on undo and redo. A removal starts with a request
 * function that reads the ids and the rejected count; the alerts ask for confirmation, and the
 * rows then go in one undoable step. For the Trash the files move first and the rows go second, so
 * a failed database step can still be answered by putting the files back. No state is kept here
 * apart from the logger: clients come through dependency, and Trash results and file locations
 * leave as actions through the send callback.
 */
#include "ProjectFeature/RemovalFlows.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "ImportClient/ImportClient.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "LocalizedText/CountedNoun.h"
#include "Logging/Logger.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/ProjectItemConditions.h"
#include "ProjectModel/ImportFolder.h"
#include "ProjectModel/ImportFolderRemoval.h"
#include "SQLiteUndo/UndoLog.h"
#include "SQLiteUndo/Undoable.h"
#include "ToastClient/ToastClient.h"
#include "TrashClient/TrashPlan.h"
#include "URL/FileError.h"

namespace pelora::projectFlows {

namespace {

const Logger& logger() {
  static const Logger instance("ProjectFeature");
  return instance;
}

std::vector<DatabaseValue> idValues(const std::set<std::int64_t>& ids) {
  return std::vector<DatabaseValue>(ids.begin(), ids.end());
}

// Only the confirm button carries an action; Cancel carries none, so choosing it starts nothing.
ProjectFeature::Alert confirmation(std::string title, std::string message, std::string confirm,
                                   ProjectFeature::AlertAction action) {
  using Button = ButtonState<ProjectFeature::AlertAction>;
  return ProjectFeature::Alert{std::move(title), std::move(message),
                               {Button{std::move(confirm), ButtonRole::none, action},
                                Button{"Cancel", ButtonRole::cancel, std::nullopt}}};
}

// The ids and ratings of the photos `condition` picks, as a request.
// The newest step whose undo inserts import items that belong to the rows of
// `folder` that have none now. Photos removed as a selection take their import
// items with them but leave their folder; when the emptied folder goes later
// (no step of its own), that step's undo would insert items pointing at rows
// that are gone.
std::optional<std::string> stepNeedingFolderRows(Connection& connection, std::int64_t projectId,
                                                 const RootURL& folder) {
  // The undo log's table may not exist in this database, and the query below would then throw
  // instead of finding nothing.
  if (!connection.fetchOne<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'undolog'"))
    return std::nullopt;
  const std::string root = folder.rawValue();
  std::optional<std::pair<std::int64_t, std::string>> newest;
  // Each id is searched as text between two tabs, so folder 1 is not found inside 12. The tab
  // appended to the logged sql lets the match succeed when the folder id is its last value.
  for (const auto& [id, rootUrl] : connection.fetchAll<std::tuple<std::int64_t, std::string>>(
           R"(SELECT "id", "rootUrl" FROM "importFolders" WHERE "projectId" = ?)", projectId)) {
    // Besides the folder's own row, rows whose root URL extends its text are looked at, so nested
    // import folders count too.
    if (rootUrl != root && !(rootUrl.size() > root.size() && rootUrl.starts_with(root))) continue;
    // A logged re-insert lists its columns as TAB column TAB value.
    auto step = connection.fetchOne<std::tuple<std::int64_t, std::string>>(
        "SELECT seq, barrierID FROM undolog WHERE tableName = 'importItems' AND substr(sql, 1, 1) = 'I' "
        "AND instr(sql || char(9), char(9) || 'importFolderId' || char(9) || ? || char(9)) > 0 "
        "ORDER BY seq DESC LIMIT 1",
        std::to_string(id));
    // The highest seq over all matching folders wins: with 40 for one and 52 for another, the step
    // of 52 is returned. Undo runs from the newest step back, so that one is the first to need the
    // folder rows.
    if (step && (!newest || std::get<0>(*step) > newest->first)) newest = {std::get<0>(*step), std::get<1>(*step)};
  }
  if (!newest) return std::nullopt;
  return newest->second;
}

// The condition is placed directly after WHERE, so it must be a complete boolean expression over
// projectItems.
RemovalRequest readRemovalRequest(Connection& connection, const SQLFragment& condition) {
  RemovalRequest request;
  auto rows = fetchAll<std::tuple<std::int64_t, std::int64_t>>(
      connection, SQLFragment("SELECT \"projectItems\".\"id\", \"projectItems\".\"rating\" FROM \"projectItems\" WHERE ") +
                      condition);
  for (const auto& [id, rating] : rows) {
    request.ids.insert(id);
    // Rejection is a value of the rating, not a flag of its own, which is why the rating is read
    // along with the id.
    if (rating == rawValue(XMPRating::rejected)) ++request.rejectedCount;
  }
  return request;
}

// Empty both when no photo matches and when the read fails; the caller cannot tell them apart, but
// a failure has been reported by then.
std::optional<RemovalRequest> requestRemoval(const Database& database, const SQLFragment& condition) {
  try {
    auto request = database.read([&](Connection& c) { return readRemovalRequest(c, condition); });
    if (request.ids.empty()) return std::nullopt;
    return request;
  } catch (...) {
    reportFailure(std::current_exception(), "Reading the photos to remove failed");
    return std::nullopt;
  }
}

// Puts each item back, all at once, and waits for all of them.
void restoreConcurrently(const std::vector<TrashedItem>& items, const char* logFormat) {
  std::vector<Task<>> restores;
  restores.reserve(items.size());
  for (const auto& item : items) {
    // Each task holds its own copy of the item but only the pointer to the format, which must
    // therefore stay valid until the wait below ends. Exceptions are caught inside the task, so
    // one file that fails does not keep the others from being restored.
    restores.emplace_back([item, logFormat] {
      logger().debug(logFormat, item.sourceURL.fileSystemPath().c_str());
      try {
        dependency<TrashClient>().restoreFromTrash(item);
      } catch (...) {
        reportFailure(std::current_exception(), "Restoring " + item.sourceURL.fileSystemPath() + " from the Trash failed");
      }
    });
  }
  for (const auto& restore : restores) restore.wait();
}

}  // namespace

// Needs a non-null pointer, as rethrowing a null one is undefined; callers pass
// std::current_exception() from inside a catch block. Cancellation is caught first and dropped,
// because a cancelled task is not an issue to report.
void reportFailure(const std::exception_ptr& error, std::string_view what) {
  try {
    std::rethrow_exception(error);
  } catch (const CancellationError&) {
  } catch (const std::exception& e) {
    reportIssue(std::string(what) + ": " + e.what());
  } catch (...) {
    reportIssue(std::string(what) + ": unknown error");
  }
}

// Counts those of the given photos that meet the photo library condition. The parentheses around
// it keep an OR inside from reaching past the id list. A failed read is not caught here and goes
// to the caller.
std::int64_t applePhotosCount(const Database& database, const std::set<std::int64_t>& ids) {
  return database.read([&](Connection& c) {
    return fetchOne<std::int64_t>(c, SQLFragment("SELECT count(*) FROM \"projectItems\" WHERE ") +
                                         inList(SQLFragment::column("projectItems", "id"), idValues(ids)) + " AND (" +
                                         projectItemSQL::photosLibraryCondition() + ")")
        .value_or(0);
  });
}

// Of 5 photos, 0 from the library give none, 2 give some and 5 give all. The checks use less-than,
// so a library count above the photo count also gives all.
ApplePhotosShare applePhotosShare(std::int64_t photoCount, std::int64_t applePhotosCount) {
  if (applePhotosCount < 1) return ApplePhotosShare::none;
  if (photoCount - applePhotosCount < 1) return ApplePhotosShare::all;
  return ApplePhotosShare::some;
}

ProjectFeature::Alert removeFromProjectAlert(std::int64_t photoCount, std::int64_t rejectedCount,
                                             ApplePhotosShare share) {
  const bool one = photoCount == 1;
  std::string title = one ? "Remove Photo from Project?" : "Remove Photos from Project?";
  std::string message = "This removes " + countedNoun(photoCount, "photo") + " from the project";
  // Without rejected photos the message is one sentence, such as "This removes 1 photo from the
  // project, and keeps it in the photo library." With some, their count in parentheses closes that
  // sentence and what remains gets a sentence of its own, so each share is worded twice.
  if (rejectedCount < 1) {
    std::string keeps;
    switch (share) {
      case ApplePhotosShare::none:
        keeps = std::string("keeps the underlying ") + (one ? "file" : "files") + " on disk";
        break;
      case ApplePhotosShare::all:
        keeps = std::string("keeps ") + (one ? "it" : "them") + " in the photo library";
        break;
      case ApplePhotosShare::some:
        keeps = "keeps the originals on disk and in the photo library";
        break;
    }
    message += ", and " + keeps + ".";
  } else {
    std::string remains;
    switch (share) {
      case ApplePhotosShare::none:
        remains = "The underlying files remain on disk.";
        break;
      case ApplePhotosShare::all:
        remains = std::string(one ? "It remains" : "They remain") + " in the photo library.";
        break;
      case ApplePhotosShare::some:
        remains = "The originals remain on disk and in the photo library.";
        break;
    }
    message += " (" + countedNoun(rejectedCount, "rejected photo") + "). " + remains;
  }
  return confirmation(std::move(title), std::move(message), "Remove from Project",
                      ProjectFeature::AlertAction::confirmRemoveFromProjectButtonTapped);
}

// A value means there are photos to confirm. Empty means there is nothing to ask: either the read
// failed, or the folder had no photos and its removal was already attempted here.
std::optional<RemovalRequest> requestFolderRemoval(const Database& database, std::int64_t projectId,
                                                   const RootURL& folder) {
  RemovalRequest request;
  try {
    request = database.read([&](Connection& c) { return readRemovalRequest(c, projectItemSQL::folderCondition(folder)); });
  } catch (...) {
    // Without knowing the folder's photos nothing may be removed: an empty
    // list would take the folder's rows away from photos that still exist.
    reportFailure(std::current_exception(), "Reading the photos of a folder to remove failed");
    return std::nullopt;
  }
  if (request.ids.empty()) {
    try {
      database.write([&](Connection& c) {
        // The lookup and the removal share one write, so the step found still fits the rows when
        // they are removed.
        auto step = stepNeedingFolderRows(c, projectId, folder);
        // No logged step refers to the folder's rows, so they can go without being captured for
        // undo.
        if (!step) {
          removeImportFolder(c, projectId, folder);
          return;
        }
        // The rows go into that step: its undo brings them back before its
        // photos, and its redo removes them again.
        currentBarrierID.withValue(*step, [&] {
          withCapturedTables(c, {std::string(ImportFolder::tableName)},
                             [&] { removeImportFolder(c, projectId, folder); });
        });
      });
    } catch (...) {
      reportFailure(std::current_exception(), "Removing an empty folder failed");
    }
    return std::nullopt;
  }
  // Set only for a folder's request; it tells the later removal to take the folder's rows along
  // with the photos.
  request.folder = folder;
  return request;
}

// This request and the one for a photos collection carry no folder, so confirming them leaves the
// import folders' rows in place.
std::optional<RemovalRequest> requestLightroomCollectionRemoval(const Database& database, std::int64_t collectionId) {
  return requestRemoval(database, projectItemSQL::lightroomCollectionCondition(collectionId));
}

std::optional<RemovalRequest> requestPhotosCollectionRemoval(const Database& database,
                                                             const PhotosCollectionLocalIdentifier& collection) {
  return requestRemoval(database, projectItemSQL::photosCollectionCondition(collection));
}

// Must run inside a write, as it issues several statements that belong together. The steps build
// on each other: photos go before the folder that held them, and selection and navigation are
// settled on what is left.
void removeItemsFromProject(Connection& connection, const std::set<std::int64_t>& ids,
                            const std::optional<RootURL>& folder, std::int64_t projectId,
                            std::optional<std::int64_t> select) {
  // Clears the primary mark in the whole table, not just for the photos being removed, before a
  // new selection may be set below.
  connection.execute("UPDATE \"itemSelection\" SET \"isPrimary\" = 0 WHERE \"isPrimary\"");
  execute(connection, SQLFragment("DELETE FROM \"projectItems\" WHERE ") +
                          inList(SQLFragment::column("projectItems", "id"), idValues(ids)));
  if (folder) {
    // Folder rows are no part of the undo history, but the import items this
    // step deletes refer to them: the step keeps the rows it deletes, so its
    // undo brings them back before the items and its redo deletes them again.
    withCapturedTables(connection, {std::string(ImportFolder::tableName)},
                       [&] { removeImportFolder(connection, projectId, *folder); });
  }
  // The photos in ids are gone by now, so select must name one that stays.
  if (select) WorkingSet::setSelection(connection, {*select}, *select);
  // Comes last because whether the current sidebar item is empty depends on the deletions above.
  NavConfig::fallBackFromEmptySidebarItem(connection, projectId);
}

// All row changes sit in one write inside one undoable call, so a single undo covers photos,
// folder and selection. The toast follows only after that has succeeded and is skipped when ids is
// empty; a failure is reported and returned as false.
bool performRemoveFromProject(const Database& database, const std::set<std::int64_t>& ids,
                              const std::optional<RootURL>& folder, std::int64_t projectId,
                              std::optional<std::int64_t> select) {
  try {
    undoable(undoStepNames::removeFromProject, [&] {
      database.write([&](Connection& c) { removeItemsFromProject(c, ids, folder, projectId, select); });
    });
  } catch (...) {
    reportFailure(std::current_exception(), "Removing photos from the project failed");
    return false;
  }
  if (!ids.empty()) {
    dependency<ToastClient>().send(
        ToastEvent::projectItem(ids, {ToastEvent::ProjectItemEvent::RemoveFromProject{}}));
  }
  return true;
}

// Counts distinct import items, not file rows: three rows with import items 7, 7 and 9 give 2.
std::int64_t trashableFileCount(const Database& database, const std::set<std::int64_t>& ids) {
  auto files = database.read([&](Connection& c) { return TrashableFile::forProjectItems(c, ids); });
  std::set<std::int64_t> importItems;
  for (const auto& file : files) importItems.insert(file.importItemId);
  return static_cast<std::int64_t>(importItems.size());
}

ProjectFeature::Alert moveToTrashAlert(std::int64_t photoCount, std::int64_t fileCount) {
  std::string title = photoCount == 1 ? "Move File to Trash?" : "Move " + std::to_string(photoCount) + " Files to Trash?";
  std::string message = "This removes " + countedNoun(photoCount, "photo") + " from the project, and ";
  if (fileCount == 1) {
    message +=
        "moves the underlying file to the Trash.\n\nThe file will be missing from any other projects that reference it.";
  } else {
    message += "moves all " + std::to_string(fileCount) +
               " of their files to the Trash.\n\nThe files will be missing from any other projects that reference "
               "them.";
  }
  return confirmation(std::move(title), std::move(message), "Move to Trash",
                      ProjectFeature::AlertAction::confirmMoveToTrashButtonTapped);
}

// The failure text takes the title's place and the body stays empty; OK carries no action.
ProjectFeature::Alert trashFailureAlert(const std::string& message) {
  return {message, {}, {{"OK", ButtonRole::cancel, std::nullopt}}};
}

// Names only the first file that failed, in the order requested. A file missing from the outcomes
// counts as failed just like one still on disk: if A went, B is still on disk and C has no
// outcome, the text is about B.
std::optional<std::string> trashFailureMessage(const std::vector<URL>& requested, const TrashResult& result) {
  for (const auto& url : requested) {
    auto found = result.outcomes.find(url);
    if (found != result.outcomes.end() && !std::holds_alternative<TrashOutcome::StillOnDisk>(found->second.value))
      continue;
    std::string cause = result.error ? describeError(result.error) : "no trash can take it";
    // The system's own words for the cause, where the error carries them.
    try {
      // An exception_ptr can be looked into only by rethrowing it. A FileError with a posixError
      // adds the system's text, so 13 appends "(Permission denied)"; for other types the cause
      // stays as it is.
      if (result.error) std::rethrow_exception(result.error);
    } catch (const FileError& error) {
      if (error.posixError != 0) cause += " (" + std::string(std::strerror(error.posixError)) + ")";
    } catch (...) {
    }
    return "\u201c" + url.lastPathComponent() + "\u201d could not be moved to the Trash: " + cause;
  }
  return std::nullopt;
}

// The ids and files move into the closure because the effect runs after this function has
// returned. The inner callback may hold send by reference, as moveToTrash uses it only until it
// returns.
Effect<Action> performMoveToTrash(std::set<std::int64_t> ids, std::vector<TrashableFile> files) {
  return Effect<Action>::run([ids = std::move(ids), files = std::move(files)](Send<Action> send) {
    moveToTrash(ids, files, [&](Action action) { send(std::move(action)); });
  });
}

// The plan turns the outcome of the move into photos whose rows may go and files that must come
// out of the Trash again. Those files are restored first, then the rows are deleted, and one
// result action closes the run.
void moveToTrash(const std::set<std::int64_t>& ids, const std::vector<TrashableFile>& files, const SendAction& send) {
  std::vector<TrashableFile::TrashItem> items;
  items.reserve(files.size());
  for (const auto& file : files) items.push_back(file.trashItem());
  TrashPlan<TrashableFile::TrashItem> plan(std::unordered_set<std::int64_t>(ids.begin(), ids.end()), items);
  // Kept outside the callback, since its text would otherwise be lost when the callback throws.
  std::optional<std::string> failureMessage;
  auto resolution = plan.execute([&](const std::vector<URL>& urls) {
    try {
      TrashResult moved = dependency<TrashClient>().moveToTrash(urls);
      failureMessage = trashFailureMessage(urls, moved);
      return moved;
    } catch (...) {
      failureMessage = "The files could not be moved to the Trash: " + describeError(std::current_exception());
      // Passed on after noting the text, because there is no TrashResult to return and the plan
      // has to learn of the failure.
      throw;
    }
  });

  restoreConcurrently(resolution.itemsToRestore, "performMoveToTrash: restoring %s");

  std::set<std::int64_t> parents(resolution.removeParentIds.begin(), resolution.removeParentIds.end());
  std::map<std::int64_t, TrashedItem> locations(resolution.locationsByChild.begin(),
                                                resolution.locationsByChild.end());
  // Comes back empty when the rows could not be deleted, which puts every id among the failed ones
  // below.
  std::set<std::int64_t> trashed = removeImportItems(parents, locations, send);

  ProjectFeature::MoveToTrashResult result;
  result.trashed = trashed;
  // Each requested photo ends up in exactly one set: of 1, 2 and 3 with 1 and 3 trashed, 2 is
  // failed.
  for (auto id : ids)
    if (!trashed.count(id)) result.failed.insert(id);
  if (!result.failed.empty()) result.failureMessage = failureMessage;
  send(ProjectFeature::moveToTrashResult{std::move(result)});
}

// All or nothing: returns every parent once the rows are deleted, or an empty set after trying to
// put the files back. Parents are project item ids, while locations are keyed by import item id.
std::set<std::int64_t> removeImportItems(const std::set<std::int64_t>& parents,
                                         const std::map<std::int64_t, TrashedItem>& locations,
                                         const SendAction& send) {
  if (parents.empty()) return {};
  // Sent before the rows are deleted, so the locations are on their way before there is an undo
  // step that would need them.
  if (!locations.empty()) send(ProjectFeature::trashedItemsRecorded{locations});
  const std::string name = locations.size() == 1 ? undoStepNames::moveFileToTrash : undoStepNames::moveFilesToTrash;
  try {
    // Fetched inside the try, so a failure to get the database also leads to the files being
    // restored.
    Database database = dependency<DefaultDatabaseKey>();
    undoable(name, [&] {
      database.write([&](Connection& c) {
        auto photos = inList(SQLFragment::column("itemSelection", "projectItemId"), idValues(parents));
        // Clears the primary mark only where it sits on a photo being removed; a primary photo
        // that stays keeps it.
        execute(c, SQLFragment("UPDATE \"itemSelection\" SET \"isPrimary\" = 0 WHERE \"isPrimary\" AND ") + photos);
        // The import items are reached through projectImages, so a photo with several images loses
        // the import items of all of them.
        execute(c, SQLFragment("DELETE FROM \"importItems\" WHERE \"id\" IN (SELECT \"importItemId\" FROM "
                               "\"projectImages\" WHERE ") +
                       inList(SQLFragment::column("projectImages", "projectItemId"), idValues(parents)) + ")");
      });
    });
    return parents;
  } catch (const std::exception& error) {
    logger().error("Deleting %ld trashed ImportItems failed, restoring: %s", static_cast<long>(parents.size()),
                   error.what());
  } catch (...) {
    logger().error("Deleting %ld trashed ImportItems failed, restoring: %s", static_cast<long>(parents.size()),
                   "unknown error");
  }
  // Several import items can name one file: each file comes back once.
  std::vector<TrashedItem> distinct;
  // If import items 4 and 9 hold equal records, one is kept; a second restore would look for a
  // file that has already left the Trash. The search needs only equality, at a cost that grows
  // with the square of the number of files.
  for (const auto& [id, item] : locations)
    if (std::find(distinct.begin(), distinct.end(), item) == distinct.end()) distinct.push_back(item);
  // One file after another here, and a failed restore is reported without stopping the rest.
  for (const auto& item : distinct) {
    logger().debug("removeImportItems: after error restoring %s", item.sourceURL.fileSystemPath().c_str());
    try {
      dependency<TrashClient>().restoreFromTrash(item);
    } catch (...) {
      reportFailure(std::current_exception(), "Restoring " + item.sourceURL.fileSystemPath() + " from the Trash failed");
    }
  }
  return {};
}

// Empty when there is nothing to move, so the caller gets no effect to run. Otherwise isRedo picks
// the direction: true moves the files to the Trash again, false brings them back.
std::optional<Effect<Action>> performUndoMoveToTrash(std::map<std::int64_t, TrashedItem> items, bool isRedo) {
  logger().debug("performUndoMoveToTrash: %ld items", static_cast<long>(items.size()));
  if (items.empty()) return std::nullopt;
  return Effect<Action>::run([items = std::move(items), isRedo](Send<Action> send) {
    undoMoveToTrash(items, isRedo, [&](Action action) { send(std::move(action)); });
  });
}

void undoMoveToTrash(const std::map<std::int64_t, TrashedItem>& items, bool isRedo, const SendAction& send) {
  if (items.empty()) return;
  // One group per file: the import items recorded for it.
  std::vector<URL> order;
  // Items 3 and 8 for file a and 5 for file b become two groups, a with 3 and 8, b with 5, so each
  // file moves once. The separate order list keeps a before b, since an unordered_map has no fixed
  // order of its own.
  std::unordered_map<URL, std::vector<std::pair<std::int64_t, TrashedItem>>> groups;
  for (const auto& [id, item] : items) {
    auto [group, inserted] = groups.try_emplace(item.sourceURL);
    if (inserted) order.push_back(item.sourceURL);
    group->second.emplace_back(id, item);
  }

  if (isRedo) {
    TrashResult result;
    try {
      // The new result replaces the recorded locations, as a file may lie elsewhere in the Trash
      // than after the first move.
      result = dependency<TrashClient>().moveToTrash(order);
    } catch (...) {
      reportFailure(std::current_exception(), "Moving files to the Trash again failed");
      // Nothing is sent after a failure, so the earlier records stay as they were.
      return;
    }
    std::map<std::int64_t, TrashedItem> recorded;
    for (const auto& [url, outcome] : result.outcomes) {
      const TrashedItem* item = outcome.trashedItem();
      auto group = groups.find(url);
      // A file without a trashed item did not get a new location, and its import items are left
      // out of the update.
      if (!item || group == groups.end()) continue;
      // Every import item of the file gets the same new location, or a later undo would use an
      // outdated one for some of them.
      for (const auto& [id, old] : group->second) recorded.insert_or_assign(id, *item);
    }
    send(ProjectFeature::trashedItemsRecorded{std::move(recorded)});
    return;
  }

  // An undo: every file back at once. A file whose place is taken again
  // cannot come back; its records go, so that a redo leaves alone whatever
  // lies there now.
  struct Restore {
    // The ids stay next to their task so that a false result can be traced back to all import
    // items of that file.
    std::vector<std::int64_t> ids;
    Task<bool> task;  // false: the file's place is taken
  };
  std::vector<Restore> restores;
  for (const auto& url : order) {
    const auto& pairs = groups.at(url);
    // The first record stands for the whole group, and the task takes its own copy of it.
    TrashedItem item = pairs.front().second;
    std::vector<std::int64_t> ids;
    for (const auto& [id, old] : pairs) ids.push_back(id);
    restores.push_back({std::move(ids), Task<bool>([item] {
                          logger().debug("performUndoMoveToTrash: %s", item.sourceURL.fileSystemPath().c_str());
                          try {
                            dependency<TrashClient>().restoreFromTrash(item);
                            return true;
                          } catch (...) {
                            reportFailure(std::current_exception(), "Restoring " + item.sourceURL.fileSystemPath() +
                                                                        " from the Trash failed");
                            // Only a place taken again makes the record
                            // dangerous; a file that could not come back
                            // for another reason keeps its record.
                            std::error_code ignored;
                            // True keeps the record, false drops it. The overload with an
                            // error_code does not throw on a file system error, so a failed check
                            // cannot escape from the task.
                            return !std::filesystem::exists(item.sourceURL.fileSystemPath(), ignored);
                          }
                        })});
  }
  std::set<std::int64_t> forgotten;
  // Asking for the value waits for the task, so the loop ends only when all restores have. If the
  // place of a file with items 3 and 8 is taken, both ids are forgotten.
  for (const auto& restore : restores)
    if (!restore.task.value()) forgotten.insert(restore.ids.begin(), restore.ids.end());
  if (!forgotten.empty()) send(ProjectFeature::trashedItemsForgotten{std::move(forgotten)});
  // Runs after every restore has finished, so that a refresh finds the files already back in
  // place.
  dependency<ImportsObserverClient>().refresh();
}

}  // namespace pelora::projectFlows
