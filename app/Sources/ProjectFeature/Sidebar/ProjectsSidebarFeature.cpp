#include "ProjectFeature/Sidebar/ProjectsSidebarFeature.h"

#include <cstdint>
#include <exception>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/TableStatements.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "URL/URLCoding.h"

namespace pelora {

namespace {

using F = ProjectsSidebarFeature;
using Action = F::Action;
using State = F::State;

// The code point starting at `i` of UTF-8 `text`, and its length; a byte that
// starts no valid sequence reads as itself.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  const std::size_t length = byte < 0x80 ? 1 : byte >> 5 == 0x6 ? 2 : byte >> 4 == 0xE ? 3 : byte >> 3 == 0x1E ? 4 : 1;
  if (length == 1 || i + length > text.size()) return {byte, 1};
  char32_t value = byte & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) value = value << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return {value, length};
}

// Unicode's White_Space property: spaces, tabs, line and paragraph breaks.
bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text without white space and line breaks at either end: a name typed
// with a stray no-break space is the same name.
std::string trimmedName(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto [c, length] = codePointAt(text, start);
    if (!isWhiteSpace(c)) break;
    start += length;
  }
  std::size_t end = start;
  for (std::size_t i = start; i < text.size();) {
    auto [c, length] = codePointAt(text, i);
    i += length;
    if (!isWhiteSpace(c)) end = i;
  }
  return std::string(text.substr(start, end - start));
}

template <class D>
Effect<Action> sendDelegate(D request) {
  return Effect<Action>::send(F::delegate{{std::move(request)}});
}

// Whether the catalog has been installed: until start-up opens it, the
// catalog dependency is a database without tables, where a window simply
// has no recent projects.
bool hasCatalogTable(Connection& connection) {
  return connection
      .fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'catalogProjects'")
      .value_or(0) > 0;
}

}  // namespace

std::vector<CatalogProject> ProjectsSidebarFeature::fetchRecentProjects(Connection& connection,
                                                                       const std::optional<UUID>& projectUUID) {
  if (!hasCatalogTable(connection)) return {};
  auto select = Select<CatalogProject>::all();
  // `<>` leaves out the rows without a uuid too; without a project row of
  // its own the window leaves nothing out.
  select = projectUUID ? select.where("\"projectUUID\" <> ?", *projectUUID) : select.where("1");
  return select.where("\"lastOpenedAt\" IS NOT NULL")
      .orderBy("\"lastOpenedAt\" DESC")
      .limit(recentProjectsLimit)
      .fetchAll(connection);
}

ProjectsSidebarFeature::State::State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject)
    : projectId(projectId), openedProject(std::move(openedProject)) {
  project.load([projectId](Connection& connection) {
    return Select<Project>::all().where("\"id\" = ?", projectId).fetchOne(connection);
  });
  std::optional<UUID> uuid;
  if (auto row = project.get()) uuid = row->uuid;
  recentProjects = SharedFetch<std::vector<CatalogProject>>(
      {}, [uuid](Connection& connection) { return fetchRecentProjects(connection, uuid); },
      dependency<CatalogDatabaseKey>());
}

Effect<Action> ProjectsSidebarFeature::reduce(State& state, const Action& action) const {
  static const auto body =
      combine(bindingReducer<ProjectsSidebarFeature>(&binding::action),
              reducer<ProjectsSidebarFeature>(&ProjectsSidebarFeature::reduceCore));
  return body.reduce(state, action);
}

Effect<Action> ProjectsSidebarFeature::reduceCore(State& state, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, recentProjectButtonTapped>) {
          // The list may have changed since the menu was drawn.
          for (const auto& row : state.recentProjects.get())
            if (row.id == a.id) return sendDelegate(Delegate::didRequestOpenProject{row.currentPackageUrl.url()});
        } else if constexpr (std::is_same_v<A, renameProjectButtonTapped>) {
          if (auto location = state.openedProject.get()) state.renaming = RenamingState{location->displayName(), {}};
        } else if constexpr (std::is_same_v<A, renameConfirmationButtonTapped>) {
          state.renaming.reset();
          const std::string name = trimmedName(a.text);
          if (name.empty()) return {};
          const auto location = state.openedProject.get();
          if (location && location->displayName() == name) return {};
          if (!isValidProjectName(name)) {
            // Asked again once this prompt has closed, with the text as
            // typed and why it cannot be a project's name.
            RenamingState again{a.text, ProjectStorageError::invalidProjectName(name).errorDescription()};
            return Effect<Action>::run([again](Send<Action> send) { send(renameRefused{again}); });
          }
          return sendDelegate(Delegate::didRequestRenameProject{name});
        } else if constexpr (std::is_same_v<A, renameRefused>) {
          state.renaming = a.renaming;
        } else if constexpr (std::is_same_v<A, newProjectButtonTapped>) {
          return sendDelegate(Delegate::didRequestNewProject{});
        } else if constexpr (std::is_same_v<A, recentProjectsButtonTapped>) {
          return sendDelegate(Delegate::didRequestOpenProjectsWindow{});
        } else if constexpr (std::is_same_v<A, saveProjectButtonTapped>) {
          if (!state.openedProject.get()) return sendDelegate(Delegate::didRequestSaveProject{});
        } else if constexpr (std::is_same_v<A, revealInFileManagerButtonTapped>) {
          const auto location = state.openedProject.get();
          if (!location) return {};
          // The package, also of a project folder: the folder holds exports
          // too, the package is the project.
          return Effect<Action>::run(
              [url = location->package().fileURL()](Send<Action>) { dependency<RevealInFileManagerKey>()(url); });
        }
        return {};
      },
      action);
}

ProjectsSidebarFeature::State::State() = default;
ProjectsSidebarFeature::State::State(const State&) = default;
ProjectsSidebarFeature::State::State(State&&) noexcept = default;
ProjectsSidebarFeature::State& ProjectsSidebarFeature::State::operator=(const State&) = default;
ProjectsSidebarFeature::State& ProjectsSidebarFeature::State::operator=(State&&) noexcept = default;
ProjectsSidebarFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(ProjectsSidebarFeature)
PELORA_STATE_DEFINITION(ProjectsSidebarFeature)

}  // namespace pelora
