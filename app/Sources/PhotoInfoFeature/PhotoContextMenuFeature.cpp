/*
 * Carries out the actions of the photo context menu. The state observes the groups, the targeted
 * photos and their images, and reduce takes the current targets from it before choosing a branch
 * by the action's type. Ratings and rejection share writeRating, which queues an undoable update
 * and sends the toast from its completion callback; the cover image is written directly. The two
 * reveals look up the single target first and hand only the value they need to an effect, while
 * the remaining requests go to the parent as a delegate action.
 */
#include "PhotoInfoFeature/PhotoContextMenuFeature.h"

#include <exception>
#include <source_location>
#include <string>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectItem.h"
#include "ProjectModel/WorkingSet/JSONIdArray.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "SQLiteUndo/Undoable.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "ToastClient/ToastClient.h"

namespace pelora {

using Action = PhotoContextMenuFeature::Action;

namespace {

// Runs one synchronous database step of the reducer. A cancellation is
// dropped; any other error is reported where the step was asked for.
// Answers whether the step succeeded.
template <class Body>
bool guarded(Body&& body, std::source_location location = std::source_location::current()) {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (const CancellationError&) {
  } catch (...) {
    // The cancellation handler has to stand before the catch-all, which would otherwise take a
    // cancellation too and report it.
    reportIssue(describeError(std::current_exception()), location);
  }
  return false;
}

// The photos as one bound JSON array: a selection may hold more photos than
// a statement takes variables.
SQLFragment itemsIn(const std::set<std::int64_t>& ids) {
  // json_each gives one row per array element, so the ids 3 and 7 travel as one bound array and
  // match as two values. The ids come from a set, so they are ascending and free of duplicates.
  return SQLFragment("(SELECT value FROM json_each(") +
         SQLFragment::value(jsonIdArray(WorkingSetIds(ids.begin(), ids.end()))) + "))";
}

// Queues `assignment` on the targeted photos as one undo step named `name`;
// `event`'s toast follows once it is stored. One the database refuses for
// the moment (a full disk, another program's lock) waits and is written
// later instead of being lost.
void writeRating(const std::string& name, const SQLFragment& assignment, const std::set<std::int64_t>& ids,
                 ToastEvent::ProjectItemEvent event, std::source_location location = std::source_location::current()) {
  // Holds everything by value because it can run after the reducer has returned, when the write
  // has waited. The toast client is looked up now, not when the callback runs.
  const auto told = [ids, event = std::move(event), toasts = dependency<ToastClient>(),
                     location](std::exception_ptr error) {
    if (!error) {
      toasts.send(ToastEvent::projectItem(ids, event));
      return;
    }
    // Rethrowing inside guarded gives an error that arrives as a pointer the same treatment as a
    // thrown one: a cancellation is dropped, the rest is reported at the original location.
    guarded([&] { std::rethrow_exception(error); }, location);
  };
  // Covers only what is thrown while the write is being built and queued; the outcome of the write
  // itself reaches told.
  guarded(
      [&] {
        // The statement is complete, ids included, before it is queued. A write that waits
        // therefore still changes the photos targeted at the time of the action, even if the
        // selection has moved on.
        queueUndoableWrite(
            name,
            [statement = SQLFragment("UPDATE \"projectItems\" SET ") + assignment + " WHERE \"id\" IN " + itemsIn(ids)](
                Connection& c) { execute(c, statement); },
            told);
      },
      location);
}

// Reads the photo from the database at the time of the call. The result is empty both when no row
// matches and when the read fails; only the failure is reported, so callers can treat the two
// alike.
std::optional<ResolvedPhoto> resolvedPhoto(std::int64_t projectItemId) {
  std::optional<ResolvedPhoto> photo;
  guarded([&] {
    photo = dependency<DefaultDatabaseKey>().read([&](Connection& c) {
      const SQLQuery item =
          SQLQuery::from("projectItems").where(SQLFragment("\"projectItems\".\"id\" = ") + SQLFragment::value(projectItemId));
      return fetchOne<ResolvedPhoto>(c, ResolvedPhoto::query(item));
    });
  });
  return photo;
}

}  // namespace

PhotoContextMenuFeature::State::State(std::int64_t projectId, WorkingSetScope scope) {
  // The states made before a project is open (id 0) observe nothing: there
  // is no project database to read, and an observation would outlive them.
  if (projectId == 0) return;
  const Database database = dependency<DefaultDatabaseKey>();
  groups = SharedFetch<std::vector<ProjectGroup>>(
      std::vector<ProjectGroup>(),
      FetchRequest<std::vector<ProjectGroup>>([projectId](Connection& c) {
        return Select<ProjectGroup>::all().where("\"projectId\" = ?", projectId).orderBy("\"position\" ASC").fetchAll(c);
      }),
      database);
  // The ids and the images below must observe the same scope, since the menu combines them as one
  // set of targets.
  projectItemIds = SharedFetch<WorkingSetIds>(WorkingSetIds(), FetchRequest<WorkingSetIds>(WorkingSetIDs{.scope = scope}),
                                              database);
  sourceImages = SharedFetch<std::vector<SourceImage>>(
      std::vector<SourceImage>(), FetchRequest<std::vector<SourceImage>>(SourceImagesRequest::scope(scope)), database);
}

std::optional<std::int64_t> PhotoContextMenuFeature::State::singleProjectItemId() const {
  return projectItemIds.read([](const WorkingSetIds& ids) -> std::optional<std::int64_t> {
    // Also protects front(), which is undefined on an empty list.
    if (ids.size() != 1) return std::nullopt;
    return ids.front();
  });
}

Effect<Action> PhotoContextMenuFeature::reduce(State& state, const Action& action) const {
  // The group requests pass on this list in working-set order. The other requests and the rating
  // writes use the set, which is sorted by id and holds each id once.
  const WorkingSetIds ids = state.projectItemIds.get();
  const std::set<std::int64_t> idSet(ids.begin(), ids.end());

  // The branches are chosen at compile time for each alternative. The assertion in the last one
  // makes a newly added action without its own branch fail to compile instead of being taken for a
  // reveal.
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        // A request meant for the parent needs no work here.
        if constexpr (std::is_same_v<A, delegate>) {
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, groupButtonTapped>) {
          return Effect<Action>::send(delegate{{Delegate::didRequestAddToGroup{a.groupId, ids}}});
        } else if constexpr (std::is_same_v<A, newGroupButtonTapped>) {
          return Effect<Action>::send(delegate{{Delegate::didRequestAddToNewGroup{ids}}});
        } else if constexpr (std::is_same_v<A, moveFileToTrashButtonTapped>) {
          return Effect<Action>::send(delegate{{Delegate::didRequestMoveFileToTrash{idSet}}});
        } else if constexpr (std::is_same_v<A, reImportButtonTapped>) {
          return Effect<Action>::send(delegate{{Delegate::didRequestReImport{idSet}}});
        } else if constexpr (std::is_same_v<A, removeFromProjectButtonTapped>) {
          return Effect<Action>::send(delegate{{Delegate::didRequestRemoveFromProject{idSet}}});
        } else if constexpr (std::is_same_v<A, ratingButtonTapped>) {
          // A toast announces a change: only one that was stored.
          if (idSet.empty()) return Effect<Action>::none();
          // The undo step is named with the same star text that titles the menu's rating entries.
          writeRating(ratingStars(a.rating), ProjectItem::setRating(a.rating), idSet,
                      ToastEvent::ProjectItemEvent{{ToastEvent::ProjectItemEvent::SetRating{a.rating}}});
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, rejectButtonTapped>) {
          if (idSet.empty()) return Effect<Action>::none();
          // A rejection is stored in the rating column itself, so it replaces the stars the photo
          // had.
          const SQLFragment rejected = SQLFragment("\"rating\" = ") + SQLFragment::value(rawValue(XMPRating::rejected));
          writeRating("Reject", rejected, idSet,
                      ToastEvent::ProjectItemEvent{{ToastEvent::ProjectItemEvent::SetRejected{}}});
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, setSourceFile>) {
          SourceFileSelection::apply(a.selection, state.sourceImages.get());
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, setCoverImageButtonTapped>) {
          // Checks the target count again rather than relying on the menu, which offers this entry
          // for a single photo only. With none or several, nothing is written.
          const auto id = state.singleProjectItemId();
          if (!id) return Effect<Action>::none();
          // Not an undo step: the cover is a presentation choice.
          guarded([&] {
            dependency<DefaultDatabaseKey>().write([&](Connection& c) {
              c.execute("UPDATE \"projects\" SET \"coverItemId\" = ? WHERE \"id\" IN (1)", *id);
            });
          });
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, revealInFileManagerButtonTapped>) {
          const auto id = state.singleProjectItemId();
          if (!id) return Effect<Action>::none();
          // The lookup runs here, and the effect receives a copy of the URL, so it needs neither
          // the state nor the database. A photo that is not found or has no URL ends the action
          // silently.
          const auto photo = resolvedPhoto(*id);
          const auto url = photo ? photo->url() : std::nullopt;
          if (!url) return Effect<Action>::none();
          return Effect<Action>::run(
              [revealInFileManager = dependency<RevealInFileManagerKey>(), url = *url](Send<Action>) { revealInFileManager(url); });
        } else {
          static_assert(std::is_same_v<A, showInPhotosButtonTapped>);
          const auto id = state.singleProjectItemId();
          if (!id) return Effect<Action>::none();
          const auto photo = resolvedPhoto(*id);
          if (!photo || !photo->location) return Effect<Action>::none();
          // Only a location in the Photos library has the asset identifier needed here; any other
          // kind of location gives null and the action does nothing.
          const auto* asset = std::get_if<ImportItemPhotosAsset>(&*photo->location);
          if (!asset) return Effect<Action>::none();
          return Effect<Action>::run(
              [client = dependency<PhotosLibraryClient>(), identifier = asset->assetLocalIdentifier](Send<Action>) {
                client.showAssetInPhotosApp(identifier);
              });
        }
      },
      action);
}

PELORA_ACTION_DEFINITION(PhotoContextMenuFeature)
PELORA_STATE_DEFINITION(PhotoContextMenuFeature)

}  // namespace pelora
