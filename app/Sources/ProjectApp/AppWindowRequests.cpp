// The application's root over a project window's requests: what it does for
// each, and the box that carries them in its actions. A unit of its own, the
// only one of the root's that includes the project window's feature tree.
#include <type_traits>
#include <variant>

#include "Dependencies/Dependencies.h"
#include "ProjectApp/AppClient.h"
#include "ProjectApp/AppFeature.h"
#include "ProjectApp/ProjectWindowRequest.h"

namespace pelora {

AppFeature::projectDelegate::projectDelegate(const projectDelegate&) = default;
// A std::variant's move constructor is noexcept only if that of each alternative is, so a throwing
// move here would make moving any Action potentially throwing.
AppFeature::projectDelegate::projectDelegate(projectDelegate&&) noexcept = default;
AppFeature::projectDelegate& AppFeature::projectDelegate::operator=(const projectDelegate&) = default;
AppFeature::projectDelegate& AppFeature::projectDelegate::operator=(projectDelegate&&) noexcept = default;
AppFeature::projectDelegate::~projectDelegate() = default;

// Equality rests on the message alone. peloraDiff uses the same test, so two equal delegates give
// no difference lines.
bool operator==(const AppFeature::projectDelegate& a, const AppFeature::projectDelegate& b) {
  return a.message == b.message;
}

void AppFeature::projectDelegate::peloraDump(std::string& out, const projectDelegate& value) {
  out += "message: ";
  dumpInto(out, value.message);
}

void AppFeature::projectDelegate::peloraDiff(DiffLines& lines, const std::string& path,
                                             const projectDelegate& expected, const projectDelegate& actual) {
  // The differences are listed under the path extended by "message", which shows where in the
  // action they lie.
  if (!(expected.message == actual.message))
    diffInto(lines, detail::joinPath(path, "message"), expected.message, actual.message);
}

// Picks the answer by the request's type, at compile time for each alternative. The application's
// state is not at hand here, so each branch only returns an effect: one made by settingsRequests,
// one that calls the application client, or one that sends an action back to the root.
Effect<AppFeature::Action> AppFeature::reduceWindowRequest(const ProjectWindowRequest& request) {
  using D = ProjectFeature::Delegate;
  return std::visit(
      [](const auto& m) -> Effect<Action> {
        using M = std::decay_t<decltype(m)>;
        // decay_t has removed the const and the reference from the visited type, without which
        // none of these comparisons would match.
        if constexpr (std::is_same_v<M, D::didRequestEditExportPreset>) {
          return settingsRequests::editExportPreset(m.presetId);
        } else if constexpr (std::is_same_v<M, D::didRequestEditImportSource>) {
          return settingsRequests::editImportSource(m.sourceId);
        } else if constexpr (std::is_same_v<M, D::didRequestOpenProject>) {
          // The URL is copied into the effect, which may run after the request is gone. The client
          // is looked up when the effect runs, and no action is sent back.
          return Effect<Action>::run([url = m.url](Send<Action>) { dependency<AppClient>().openDocuments({url}); });
        } else if constexpr (std::is_same_v<M, D::didRequestNewExportPreset>) {
          return settingsRequests::newExportPreset();
        } else if constexpr (std::is_same_v<M, D::didRequestNewProject>) {
          return Effect<Action>::run([](Send<Action>) { dependency<AppClient>().openUntitledDocument(); });
        } else if constexpr (std::is_same_v<M, D::didRequestOpenExportSettings>) {
          return settingsRequests::exportSettings();
        } else if constexpr (std::is_same_v<M, D::didRequestOpenKeyboardSettings>) {
          return settingsRequests::keyboardSettings();
        } else if constexpr (std::is_same_v<M, D::didRequestOpenProjectsWindow>) {
          return Effect<Action>::run([](Send<Action>) { dependency<AppClient>().openProjectsWindow(); });
        } else if constexpr (std::is_same_v<M, D::didRequestOpenTransferWindow>) {
          // Exactly as the menu item: through the store's own action.
          return Effect<Action>::send(AppFeature::openTransferButtonTapped{});
        } else {
          // Keeps the last branch from catching more than the save request: a new alternative
          // without a branch of its own stops the build here, where it would otherwise save the
          // project.
          static_assert(std::is_same_v<M, D::didRequestSaveProject>);
          // Nothing of the request is passed on, so the client decides which project is the
          // current one.
          return Effect<Action>::run([](Send<Action>) { dependency<AppClient>().saveCurrentProject(); });
        }
      },
      request.value);
}

}  // namespace pelora
