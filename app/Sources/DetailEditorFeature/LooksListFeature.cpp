/*
 * Turns the looks column's actions into database writes and small state changes. `reduce` combines
 * the binding reducer with `reduceLooksListOwn`, which picks a branch by the action's type. A
 * branch that changes looks calls `write`, which opens the transaction and hands its connection to
 * an operation of `looksListOperations` or to `ProjectLook`. No branch edits `looksList`; they
 * read it as a snapshot for ids and order, and the fetch brings the new rows. Failures end inside
 * `write`, so a branch carries on after one.
 */
#include "DetailEditorFeature/LooksListFeature.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <source_location>
#include <type_traits>

#include "ApplicationDirectories/ApplicationDirectoryAccessors.h"
#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "DetailEditorFeature/LooksListOperations.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/ProjectLook.h"
#include "SQLiteUndo/Undoable.h"

namespace pelora {

namespace ops = looksListOperations;
using LooksListF = LooksListFeature;

Shared<bool> sharedIsLooksListExpanded() {
  const std::filesystem::path folder = applicationDataDirectory().fileSystemPath();
  return Shared<bool>(SharedKey::file(folder / "isLooksListExpanded.json"), true);
}

LooksListF::State::State() = default;
LooksListF::State::State(const State&) = default;
LooksListF::State::State(State&&) noexcept = default;
LooksListF::State& LooksListF::State::operator=(const State&) = default;
LooksListF::State& LooksListF::State::operator=(State&&) noexcept = default;
LooksListF::State::~State() = default;

// The database dependency is looked up here, once, while the state is built, so an override has to
// be in place before construction. `exportingLook` and `alert` are not listed and start empty.
LooksListF::State::State(std::int64_t projectId, SharedReader<std::optional<ResolvedPhoto>> editableItem)
    : projectId(projectId),
      looksList(LooksList::Value::empty, FetchRequest<LooksList::Value>(LooksList{projectId}),
                dependency<DefaultDatabaseKey>()),
      editableItem(std::move(editableItem)),
      isLooksListExpanded(sharedIsLooksListExpanded()),
      numberRowMode(SharedReaderKey::numberRowMode()) {}

namespace {

using Body = std::function<void(Connection&)>;

// One write transaction of the default database, as the undo step `undoName`
// or, without a name, as a plain write. A cancellation is dropped, any other
// failure reported; answers whether it went through.
bool write(const std::optional<std::string>& undoName, const Body& body,
           std::source_location location = std::source_location::current()) {
  try {
    // `body` is captured by reference, and the callers' lambdas hold references to their own
    // locals and to the state, so the write has to finish before this function returns.
    if (undoName)
      undoable(*undoName, [&] { dependency<DefaultDatabaseKey>().write(body); });
    else
      dependency<DefaultDatabaseKey>().write(body);
    return true;
  } catch (const CancellationError&) {
  } catch (...) {
    // `current_exception` is set only while the handler runs, so the text is built here.
    // `location` defaults at the call, so the report points at the caller of `write`, not at this
    // line.
    reportIssue("A change of the looks failed: " + describeError(std::current_exception()), location);
  }
  // Reached after a cancellation as well as after a reported failure. The callers here ignore the
  // answer, which is why `expand` follows a failed write too.
  return false;
}

void expand(LooksListF::State& state) {
  state.isLooksListExpanded.withLock([](bool& expanded) { expanded = true; });
}

// Reads just the id under the reader instead of copying the whole photo. None means that no photo
// is open, and callers then skip applying a look.
std::optional<std::int64_t> openEditId(const LooksListF::State& state) {
  return state.editableItem.read([](const std::optional<ResolvedPhoto>& photo) -> std::optional<std::int64_t> {
    if (!photo) return std::nullopt;
    return photo->projectEditId;
  });
}

// Without an open photo the look is still created, just not applied. Insert and application share
// one transaction, so one undo step covers both.
void createLook(LooksListF::State& state) {
  const std::int64_t projectId = state.projectId;
  const auto editId = openEditId(state);
  write("Create Look", [&](Connection& c) { ops::createLook(c, projectId, editId); });
  expand(state);
}

// The presence of a shortcut picks the undo name: slot two gives "Set Look Shortcut", nullopt
// gives "Unset Look Shortcut". Both cases run the same statement.
void setShortcut(std::int64_t lookId, std::optional<LookShortcut> shortcut) {
  write(shortcut ? "Set Look Shortcut" : "Unset Look Shortcut",
        [&](Connection& c) { ProjectLook::setShortcut(c, lookId, shortcut); });
}

// Needs `result.error` to be set, since it is dereferenced without a check; the `lookExportResult`
// branch tests it first. A URL that is no file URL is named by its whole text, as it has no file
// path to show.
void showExportFailure(LooksListF::State& state, const LookExportResult& result) {
  const std::string path = result.file.isFileURL() ? result.file.fileSystemPath() : result.file.absoluteString();
  reportIssue("The look could not be exported to " + path + ": " + *result.error);
  state.alert = AlertState<LooksListF::AlertAction>{
      "The look could not be exported",
      "\u201C" + path + "\u201D could not be written: " + *result.error, {}};
}

Effect<LooksListF::Action> reduceLooksListOwn(LooksListF::State& state, const LooksListF::Action& action) {
  // The chain is resolved at compile time for each alternative; `binding` and `alert` match no
  // branch and do nothing here. A `return` inside the lambda leaves only the lambda, so the
  // function still answers with no effect.
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, LooksListF::lookRowTapped>) {
          if (const auto editId = openEditId(state))
            write("Set Look", [&](Connection& c) { ops::applyLook(c, *editId, a.lookId); });
        } else if constexpr (std::is_same_v<A, LooksListF::looksListExpandedChanged>) {
          state.isLooksListExpanded.withLock([&](bool& expanded) { expanded = a.isExpanded; });
        } else if constexpr (std::is_same_v<A, LooksListF::importLookDocumentFromDrop>) {
          const auto items = state.looksList.get().items;
          std::optional<std::size_t> index;
          // Clamped while still signed, because a negative value cast to size_t would become huge.
          // With 4 items, -1 becomes 0 and 9 becomes 4, the place after the last. Without a
          // position the index stays empty and the look is not placed.
          if (a.position) index = std::size_t(std::clamp<std::int64_t>(*a.position, 0, std::int64_t(items.size())));
          write(std::nullopt, [&](Connection& c) {
            ops::insertDroppedLook(c, state.projectId, a.document, index, a.shortcut, items);
          });
        } else if constexpr (std::is_same_v<A, LooksListF::setShortcutFromDrop> || std::is_same_v<A, LooksListF::setShortcutButtonTapped>) {
          setShortcut(a.lookId, a.shortcut);
        } else if constexpr (std::is_same_v<A, LooksListF::unsetShortcutButtonTapped>) {
          setShortcut(a.lookId, std::nullopt);
        } else if constexpr (std::is_same_v<A, LooksListF::setPositionFromDrop>) {
          write("Reorder Looks", [&](Connection& c) {
            const auto items = state.looksList.get().items;
            ops::moveLook(c, a.lookId, std::size_t(std::clamp<std::int64_t>(a.position, 0, std::int64_t(items.size()))),
                          items);
          });
          expand(state);
        } else if constexpr (std::is_same_v<A, LooksListF::move>) {
          const auto items = state.looksList.get().items;
          if (a.source.empty()) return;
          // The set is ordered, so this is the smallest index, not the first one picked: {4, 2}
          // moves item 2.
          const std::int64_t first = *a.source.begin();
          // A source outside the list names no look, so the move is dropped, while a destination
          // outside it is clamped to the nearest end.
          if (first < 0 || first >= std::int64_t(items.size())) return;
          const std::int64_t lookId = items[std::size_t(first)].lookId;
          const auto destination = std::size_t(std::clamp<std::int64_t>(a.destination, 0, std::int64_t(items.size())));
          write("Reorder Looks", [&](Connection& c) { ops::moveLook(c, lookId, destination, items); });
          expand(state);
        } else if constexpr (std::is_same_v<A, LooksListF::onSubmitRename>) {
          write("Rename Look", [&](Connection& c) { ops::renameLook(c, a.lookId, a.name); });
        } else if constexpr (std::is_same_v<A, LooksListF::duplicateButtonTapped>) {
          // `createLook` does its own write and unfolding, so nothing below may run for a missing
          // id, which is dereferenced there.
          if (!a.lookId) {
            createLook(state);
            return;
          }
          // The whole value is taken, not just `items`, because the copy is placed by the order
          // that includes the looks with shortcuts.
          const auto list = state.looksList.get();
          write("Duplicate Look", [&](Connection& c) { ops::duplicateLook(c, state.projectId, *a.lookId, list); });
          expand(state);
        } else if constexpr (std::is_same_v<A, LooksListF::removeButtonTapped>) {
          write("Delete Look", [&](Connection& c) { ops::deleteLook(c, a.lookId); });
        } else if constexpr (std::is_same_v<A, LooksListF::exportLookButtonTapped>) {
          // Searches the looks with shortcuts too, so either kind can be exported. `found` points
          // into `all`, so the document is copied while `all` is alive. An unknown id leaves
          // `exportingLook` as it was.
          const auto all = state.looksList.get().allItems();
          if (const LookListItem* found = item(all, a.lookId)) state.exportingLook = found->document;
        } else if constexpr (std::is_same_v<A, LooksListF::lookExportIsPresented>) {
          // Only the closing counts; an export starts by `exportLookButtonTapped` filling
          // `exportingLook`. Emptying it is what the view observes as the end.
          if (!a.isPresented) state.exportingLook.reset();
        } else if constexpr (std::is_same_v<A, LooksListF::lookExportResult>) {
          // Success is silent; a file the user chose and did not get is told.
          if (a.result.error) showExportFailure(state, a.result);
        } else if constexpr (std::is_same_v<A, LooksListF::newLookButtonTapped>) {
          createLook(state);
        }
      },
      static_cast<const LooksListF::Action::variant&>(action));
  return Effect<LooksListF::Action>::none();
}

}  // namespace

Effect<LooksListF::Action> LooksListFeature::reduce(State& state, const Action& action) const {
  // Built on the first call and shared by all later ones, so the combined reducers must keep
  // nothing of one column; what varies belongs in `state`.
  static const auto body = combine(bindingReducer<LooksListF>(&binding::action),
                                   reducer<LooksListF>(&reduceLooksListOwn).ifLet(&State::alert, &alert::action));
  return body.reduce(state, action);
}

PELORA_ACTION_VALUE_DEFINITION(LooksListFeature)

}  // namespace pelora
