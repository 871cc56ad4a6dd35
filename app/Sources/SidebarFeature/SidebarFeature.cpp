/*
 * Turns sidebar actions into navigation, drop highlights and requests to the parent. An action
 * goes through the section reducers first, then through reduceOwn, which either changes the state
 * and returns no effect, or answers with a delegate action for whoever holds the sidebar.
 * Navigation has two halves: a queued, undoable database write of the chosen item, and an
 * immediate switch of the shared NavSession to the grid. Imports and removals are not carried out
 * here; sectionRequest only translates the buttons and drops of the sections into Delegate
 * messages.
 */
#include "SidebarFeature/SidebarFeature.h"

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Database/JSONColumn.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "SQLiteUndo/Undoable.h"
#include "SidebarFeature/ReducerWrites.h"
#include "SidebarFeature/SectionFetches.h"

namespace pelora {

namespace {

using D = SidebarFeature::Delegate;

// Derived from the session instead of stored, so it follows later mode changes: the grid gives
// `selected`, every other mode gives `primary`.
SharedReader<WorkingSetScope> workingSetScope(const Shared<NavSession>& navSession) {
  return navSession.map([](const NavSession& session) {
    return session.mode() == ProjectMode::grid ? WorkingSetScope::selected : WorkingSetScope::primary;
  });
}

}  // namespace

// Inside the initializers `navSession` and `targetedDropAction` mean the parameters, not the
// fields. The sections take theirs first, and only afterwards are the parameters moved into the
// state's own fields. Groups, all photos, rejected and starred therefore share one targeted drop
// action with the sidebar itself.
SidebarFeature::State::State(std::int64_t projectId, Shared<NavSession> navSession, Shared<AppWindow> appWindow,
                             Shared<std::optional<TargetedDropAction>> targetedDropAction)
    : groups(projectId, targetedDropAction, workingSetScope(navSession)),
      folders(projectId),
      allPhotos(projectId, targetedDropAction),
      lastImport(projectId),
      lightroom(projectId),
      metadata(projectId),
      photosLibrary(projectId),
      rejected(projectId, targetedDropAction),
      starred(projectId, targetedDropAction),
      projectId(projectId),
      navSession(std::move(navSession)),
      appWindow(std::move(appWindow)),
      navConfig(sectionFetches::navConfig()),
      project(sectionFetches::currentProject()),
      targetedDropAction(std::move(targetedDropAction)) {}

// The case is chosen at compile time from the variant's alternative, and only the rating case
// reads its payload.
std::string navigationUndoName(const SidebarItemID& item) {
  using I = SidebarItemID;
  const std::string prefix = "Navigate to ";
  return std::visit(
      [&](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, I::Camera>) return prefix + "Camera";
        else if constexpr (std::is_same_v<C, I::CaptureDate>) return prefix + "Date";
        else if constexpr (std::is_same_v<C, I::FileType>) return prefix + "File Type";
        else if constexpr (std::is_same_v<C, I::Folder>) return prefix + "Folder";
        else if constexpr (std::is_same_v<C, I::Group>) return prefix + "Group";
        else if constexpr (std::is_same_v<C, I::Lens>) return prefix + "Lens";
        else if constexpr (std::is_same_v<C, I::LightroomCatalog>) return prefix + "Lightroom Classic Catalog";
        else if constexpr (std::is_same_v<C, I::LightroomCollection>) return prefix + "Lightroom Classic Collection";
        else if constexpr (std::is_same_v<C, I::PhotosCollection>) return prefix + "Album";
        else if constexpr (std::is_same_v<C, I::RatingItem>) {
          std::string stars;
          // One star per rating step: a rating of 3 runs the loop three times and gives "Navigate
          // to ★★★". A rating of 0 would add nothing and leave the bare prefix.
          for (int i = 0; i < static_cast<int>(c.rating); ++i) stars += "\u2605";
          return prefix + stars;
        } else if constexpr (std::is_same_v<C, I::AllPhotos>) return prefix + "All Photos";
        else if constexpr (std::is_same_v<C, I::Cameras>) return prefix + "Cameras";
        else if constexpr (std::is_same_v<C, I::CaptureDates>) return prefix + "Dates";
        else if constexpr (std::is_same_v<C, I::FileTypes>) return prefix + "File Types";
        else if constexpr (std::is_same_v<C, I::Folders>) return prefix + "Folders";
        else if constexpr (std::is_same_v<C, I::LastImport>) return prefix + "Last Added";
        else if constexpr (std::is_same_v<C, I::Lenses>) return prefix + "Lenses";
        else if constexpr (std::is_same_v<C, I::PhotosLibrary>) return prefix + "Photo Library";
        else if constexpr (std::is_same_v<C, I::Rejected>) return prefix + "Rejected";
        else {
          // Keeps the chain exhaustive: an alternative added to SidebarItemID without a branch
          // above lands here and stops the build, instead of being named "Starred".
          static_assert(std::is_same_v<C, I::Starred>);
          return prefix + "Starred";
        }
      },
      item.value);
}

namespace {

// Stores `item` as the project's sidebar item unless it is stored already
// (nothing stored counts as All Photos), then shows the grid. A failed write
// is reported and the grid is shown all the same.
void navigate(SidebarFeature::State& state, const SidebarItemID& item) {
  // Compared with the settings held in the state, so choosing the current item again queues no
  // write and records no undo step. With nothing stored, choosing All Photos is skipped in the
  // same way.
  if (item != state.navConfig.get().effectiveSidebarItemId()) {
    // Queued: the key or click returns at once; the working set follows the
    // stored item.
    queueUndoableWrite(
        navigationUndoName(item),
        [json = encodeColumnJSON(item)](Connection& connection) {
          // The JSON was encoded into the capture before queueing, because `item` is only a
          // reference and may be gone by the time this runs.
          connection.execute(R"(UPDATE "projects" SET "sidebarItemId" = ? WHERE "id" = 1)", json);
        },
        [](std::exception_ptr error) {
          // The callback also runs with a null pointer, which means there is nothing to report.
          if (error) reportIssue(describeError(error));
        });
  }
  // Outside the condition on purpose of the flow: picking the item that is already stored still
  // leads from another mode back to the grid.
  state.navSession.withLock([](NavSession& session) { session.setMode(ProjectMode::grid); });
}

// Wraps a message as an action to be sent. When that action comes back through reduceOwn it
// matches none of the branches there, so it ends without sending another.
Effect<SidebarFeature::Action> delegate(D message) {
  return Effect<SidebarFeature::Action>::send(SidebarFeature::delegate{std::move(message)});
}

// The delegate request a section's action stands for, if any.
std::optional<D> sectionRequest(const SidebarFeature::Action& action) {
  if (const auto* groups = std::get_if<SidebarFeature::groups>(&action)) {
    using G = GroupsFeature;
    // Only a finished drop of files becomes a request. A hover over the row, or a destination of
    // another kind, matches no inner test and falls through to the final nullopt.
    if (const auto* row = std::get_if<G::groupDropDestination>(&groups->action)) {
      if (const auto* urls = std::get_if<G::RowDropDestination::urls>(&row->destination.value))
        if (const auto* drop = std::get_if<URLsDropAction::Drop>(&urls->action.value))
          return D{D::didDropURLs{drop->values, URLDropAction::importToGroup(urls->groupId)}};
    } else if (const auto* target = std::get_if<G::newGroupDropDestination>(&groups->action)) {
      // Same filter as for a group row, but there is no group id yet, so the target is
      // importToNewGroup.
      if (const auto* urls = std::get_if<G::NewGroupDropDestination::urls>(&target->destination.value))
        if (const auto* drop = std::get_if<URLsDropAction::Drop>(&urls->action.value))
          return D{D::didDropURLs{drop->values, URLDropAction::importToNewGroup()}};
    }
  } else if (const auto* folders = std::get_if<SidebarFeature::folders>(&action)) {
    using Fo = FoldersFeature;
    if (const auto* m = std::get_if<Fo::importFromFolderButtonTapped>(&folders->action))
      return D{D::didRequestImportFromFolder{m->folder}};
    if (const auto* m = std::get_if<Fo::removeFromProjectButtonTapped>(&folders->action))
      return D{D::didRequestRemoveFromProject{m->folder}};
    // Tested with holds_alternative because this action has no payload to pass on, unlike the two
    // folder actions above, whose folder is copied into the request.
    if (std::holds_alternative<Fo::importFilesButtonTapped>(folders->action)) return D{D::didRequestImportFiles{}};
  } else if (const auto* lightroom = std::get_if<SidebarFeature::lightroom>(&action)) {
    using L = LightroomFeature;
    if (const auto* m = std::get_if<L::importAllFromCollectionButtonTapped>(&lightroom->action))
      return D{D::didRequestImportAllFromLightroomCollection{m->collectionId}};
    if (const auto* m = std::get_if<L::importFromCatalogButtonTapped>(&lightroom->action))
      return D{D::didRequestImportFromLightroomCatalog{m->catalog}};
    if (const auto* m = std::get_if<L::removeFromProjectButtonTapped>(&lightroom->action))
      return D{D::didRequestRemoveLightroomCollectionFromProject{m->collectionId}};
  } else if (const auto* photos = std::get_if<SidebarFeature::photosLibrary>(&action)) {
    using P = PhotosLibraryFeature;
    if (const auto* m = std::get_if<P::importAllFromPhotosCollectionButtonTapped>(&photos->action))
      return D{D::didRequestImportAllFromPhotosCollection{m->collection}};
    if (const auto* m = std::get_if<P::removeFromProjectButtonTapped>(&photos->action))
      return D{D::didRequestRemovePhotosCollectionFromProject{m->collection}};
    if (std::holds_alternative<P::importFromPhotosLibraryButtonTapped>(photos->action))
      return D{D::didRequestImportFromPhotosLibrary{}};
  }
  // Also the answer for sections that have no branch here: all photos, last import, metadata,
  // rejected and starred.
  return std::nullopt;
}

// Handles the sidebar's own actions first and asks sectionRequest last. Each branch returns, so
// one action yields at most one delegate message.
Effect<SidebarFeature::Action> reduceOwn(SidebarFeature::State& state, const SidebarFeature::Action& action) {
  if (const auto* selection = std::get_if<SidebarFeature::listSelectionChanged>(&action)) {
    navigate(state, selection->item);
    return Effect<SidebarFeature::Action>::none();
  }
  if (const auto* command = std::get_if<SidebarFeature::selectSidebarItemCommand>(&action)) {
    navigate(state, command->item);
    // The difference from a selection in the list: the command also moves the window's focus to
    // the sidebar.
    state.appWindow.withLock([](AppWindow& window) { window.focus = AppWindowFocus::sidebar; });
    return Effect<SidebarFeature::Action>::none();
  }
  if (const auto* drop = std::get_if<SidebarFeature::dropDestination>(&action)) {
    // Cannot miss while `urls` is the only alternative of DropDestination; a second one would make
    // this std::get throw.
    const auto& urls = std::get<SidebarFeature::DropDestination::urls>(drop->destination.value);
    if (const auto* hover = std::get_if<URLsDropAction::IsTargeted>(&urls.action.value)) {
      // Hovering touches only the shared targeted drop action, with the whole project as the
      // target, and sends nothing to the parent.
      updateTargetedDropAction(state.targetedDropAction, hover->value,
                               TargetedDropAction::urls(URLDropAction::importToProject()));
      return Effect<SidebarFeature::Action>::none();
    }
    // Whatever is not IsTargeted is taken to be a Drop. A third kind of URLsDropAction would need
    // its own branch before this line, or std::get throws.
    return delegate({D::didDropURLs{std::get<URLsDropAction::Drop>(urls.action.value).values,
                                    URLDropAction::importToProject()}});
  }
  if (std::holds_alternative<SidebarFeature::importButtonTapped>(action)) return delegate({D::didRequestImport{}});
  if (std::holds_alternative<SidebarFeature::manageSourcesButtonTapped>(action))
    return delegate({D::didRequestManageImportSources{}});
  if (auto request = sectionRequest(action)) return delegate(std::move(*request));
  return Effect<SidebarFeature::Action>::none();
}

}  // namespace

Effect<SidebarFeature::Action> SidebarFeature::reduce(State& state, const Action& action) const {
  // Built once, on the first call, and used for every sidebar state after that, so the reducers
  // listed here must keep nothing that belongs to a single window. reduceOwn stands last and
  // therefore sees the state as the sections left it.
  static const auto body = combine(
      scope<SidebarFeature>(&State::groups, &groups::action, GroupsFeature{}),
      scope<SidebarFeature>(&State::folders, &folders::action, FoldersFeature{}),
      scope<SidebarFeature>(&State::allPhotos, &allPhotos::action, AllPhotosFeature{}),
      scope<SidebarFeature>(&State::lastImport, &lastImport::action, LastImportFeature{}),
      scope<SidebarFeature>(&State::lightroom, &lightroom::action, LightroomFeature{}),
      scope<SidebarFeature>(&State::metadata, &metadata::action, MetadataFeature{}),
      scope<SidebarFeature>(&State::photosLibrary, &photosLibrary::action, PhotosLibraryFeature{}),
      scope<SidebarFeature>(&State::rejected, &rejected::action, RejectedFeature{}),
      scope<SidebarFeature>(&State::starred, &starred::action, StarredFeature{}), reducer<SidebarFeature>(&reduceOwn));
  return body.reduce(state, action);
}

SidebarFeature::State::State() = default;
SidebarFeature::State::State(const State&) = default;
// With noexcept promised here, a member whose move did throw would end the program instead of
// passing the exception on.
SidebarFeature::State::State(State&&) noexcept = default;
SidebarFeature::State& SidebarFeature::State::operator=(const State&) = default;
SidebarFeature::State& SidebarFeature::State::operator=(State&&) noexcept = default;
SidebarFeature::State::~State() = default;

// Placed in this unit because the section types are complete here; the boxed definition is the
// counterpart of PELORA_BOXED_FEATURE in SidebarFeatureFwd.h.
PELORA_ACTION_DEFINITION(SidebarFeature)
PELORA_STATE_DEFINITION(SidebarFeature)
PELORA_BOXED_FEATURE_DEFINITION(SidebarFeature)

}  // namespace pelora
