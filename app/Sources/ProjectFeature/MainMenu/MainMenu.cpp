#include "ProjectFeature/MainMenu/MainMenu.h"

#include <QMenuBar>

#include "AppCommand/MenuCommandButton.h"
#include "AppWindowFeature/AppWindowMainMenu.h"
#include "ImportingFeatureViews/ImportCommands.h"
#include "NSMenuSupport/NSMenuSupport.h"
#include "ProjectFeature/MainMenu/ProjectCommands.h"

namespace pelora {

namespace {

// Every notification pass of the window's store: the commands read shared
// values and fetches as well as the state, so a narrower projection could
// miss a change that alters a title or an enabled state.
StoreChanges changesOf(const std::optional<ProjectFeatureMainMenu::ProjectStoreView>& store) {
  if (!store) return {};
  return [store = *store](std::function<void()> changed) {
    auto pass = std::make_shared<std::uint64_t>(0);
    return store.observe([pass](const ProjectFeature::State&) { return ++*pass; },
                         [changed](std::uint64_t) { changed(); });
  };
}

}  // namespace

void ProjectFeatureMainMenu::addMenus(QMenuBar* bar, KeyboardLayoutModel& keyboard) const {
  const StoreChanges changes = changesOf(store);

  QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
  edit->addAction(EditMenu::Undo(edit));
  edit->addAction(EditMenu::Redo(edit));
  edit->addSeparator();
  for (QAction* item : {EditMenu::Cut(edit), EditMenu::Copy(edit), EditMenu::Paste(edit), EditMenu::Delete(edit),
                        EditMenu::SelectAll(edit)}) {
    edit->addAction(item);
  }
  MenuCommandButtonBuilder(edit, changes, keyboard).add(projectMenuCommands::selectNone(store));
  edit->addSeparator();

  QMenu* view = bar->addMenu(QStringLiteral("View"));
  std::optional<AppWindowStore> window;
  if (store) window = store->scope(&ProjectFeature::State::appWindowFeature, &ProjectFeature::appWindowFeature::action);
  AppWindowMainMenu::UIStateButtons{window}.addTo(view, appWindowChanges(window), keyboard);
  view->addSeparator();
  view->addAction(ViewMenu::FullScreen(view));

  MenuCommandButtonBuilder(bar->addMenu(QStringLiteral("Photo")), changes, keyboard)
      .add(ReImportCommand(store))
      .separator()
      .add(projectMenuCommands::remove(store))
      .add(projectMenuCommands::reject(store))
      .add(projectMenuCommands::removeFromProject(store))
      .separator()
      .add(projectMenuCommands::moveToTrash(store));
  bar->addMenu(QStringLiteral("Organize"));
}

void ProjectFeatureMainMenu::addImportPhotos(QMenu* file, KeyboardLayoutModel& keyboard) const {
  std::optional<ImportingStore> importing;
  if (store) importing = store->scope(&ProjectFeature::State::importing, &ProjectFeature::importing::action);
  MenuCommandButtonBuilder(file, changesOf(store), keyboard).add(ImportCommand(importing)).add(ImportFilesCommand(importing));
}

}  // namespace pelora
