#include "ProjectFeature/MainMenu/MainMenu.h"

#include <QMenuBar>

#include "AppCommand/MenuCommandButton.h"
#include "ProjectFeature/MainMenu/ProjectCommands.h"

namespace pelora {

namespace {

// What the commands of these menus read from the window.
struct CommandInputs {
  std::vector<std::int64_t> selection;
  std::optional<SidebarItemID> sidebarItem;
  std::vector<SourceImage> sourceImages;
  friend bool operator==(const CommandInputs&, const CommandInputs&) = default;
};

StoreChanges changesOf(const std::optional<ProjectFeatureMainMenu::ProjectStoreView>& store) {
  if (!store) return {};
  return [store = *store](std::function<void()> changed) {
    return store.observe(
        [](const ProjectFeature::State& s) {
          const auto& selected = s.workingSet.get().selectedIds;
          return CommandInputs{{selected.begin(), selected.end()},
                               s.navConfig.get().sidebarItemId,
                               s.primary.sourceImages.get()};
        },
        [changed](const CommandInputs&) { changed(); });
  };
}

}  // namespace

void ProjectFeatureMainMenu::addMenus(QMenuBar* bar) const {
  const StoreChanges changes = changesOf(store);
  MenuCommandButtonBuilder(bar->addMenu(QStringLiteral("Edit")), changes).add(projectMenuCommands::selectNone(store));
  bar->addMenu(QStringLiteral("View"));
  MenuCommandButtonBuilder(bar->addMenu(QStringLiteral("Photo")), changes)
      .add(ReImportCommand(store))
      .separator()
      .add(projectMenuCommands::remove(store))
      .add(projectMenuCommands::reject(store))
      .add(projectMenuCommands::removeFromProject(store))
      .separator()
      .add(projectMenuCommands::moveToTrash(store));
  bar->addMenu(QStringLiteral("Organize"));
}

}  // namespace pelora
