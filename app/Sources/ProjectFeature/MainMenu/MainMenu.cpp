/*
 * Builds the project window's menus from commands bound to an optional store. `addMenus` derives
 * one change source from that store, then fills the bar from left to right, with the primary area,
 * the sidebar and the window state appending their blocks among the entries made here. The order
 * of the calls is the order of the entries on screen. Sub-features are reached through stores
 * scoped from the window's; without a project these stay empty and the entries are added all the
 * same. `addImportPhotos` and `addExportItems` work the same way on a File menu passed in by the
 * caller.
 */
#include "ProjectFeature/MainMenu/MainMenu.h"

#include <QMenuBar>

#include "AppCommand/MenuCommandButton.h"
#include "AppWindowFeature/AppWindowFeature.h"
#include "AppWindowFeature/AppWindowMainMenu.h"
#include "ExportFeature/ExportFeature.h"
#include "ExportFeatureViews/ExportCommands.h"
#include "FeatureStore/IndirectScope.h"
#include "ImportingFeature/ImportingFeature.h"
#include "ImportingFeatureViews/ImportCommands.h"
#include "MenuSupport/MenuSupport.h"
#include "ProjectFeature/MainMenu/ProjectCommands.h"
#include "ProjectFeature/Primary/PrimaryMenuItems.h"
#include "ProjectFeature/WindowPrimaryStore.h"
#include "SidebarFeature/SidebarFeature.h"
#include "SidebarFeatureViews/GroupMenus.h"
#include "SidebarFeatureViews/SidebarCommands.h"

namespace pelora {

namespace {

// Every notification pass of the window's store: the commands read shared
// values and fetches as well as the state, so a narrower projection could
// miss a change that alters a title or an enabled state.
StoreChanges changesOf(const std::optional<ProjectFeatureMainMenu::ProjectStoreView>& store) {
  // Without a store there is nothing to observe, so the entries get an empty change source.
  if (!store) return {};
  return [store = *store](std::function<void()> changed) {
    // The counter lives on the heap so that the projection, a non-mutable lambda, can raise it and
    // copies of that lambda share it. Each subscription starts its own at 0.
    auto pass = std::make_shared<std::uint64_t>(0);
    // Yields 1, 2, 3 and so on, so a comparison with the previous value never finds them equal,
    // even when the state itself did not change.
    return store.observe([pass](const ProjectFeature::State&) { return ++*pass; },
                         [changed](std::uint64_t) { changed(); });
  };
}

}  // namespace

void ProjectFeatureMainMenu::addMenus(QMenuBar* bar, KeyboardLayoutModel& keyboard) const {
  const StoreChanges changes = changesOf(store);
  // The primary area's entries are built where the area is complete.
  const PrimaryMenuItems primary{primaryStoreOf(store)};
  std::optional<AppWindowStore> window;
  if (store)
    window = scopeIndirect(*store, &ProjectFeature::State::appWindowFeature, &ProjectFeature::appWindowFeature::action);
  // Makes one builder per menu, with the change source and keyboard in common. It captures by
  // reference, so it must not outlive this call.
  auto items = [&](QMenu* menu) { return MenuCommandButtonBuilder(menu, changes, keyboard); };

  QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
  edit->addAction(EditMenu::Undo(edit));
  edit->addAction(EditMenu::Redo(edit));
  edit->addSeparator();
  // A braced list is evaluated left to right, so the actions are created and added in the order
  // written.
  for (QAction* item : {EditMenu::Cut(edit), EditMenu::Copy(edit), EditMenu::Paste(edit), EditMenu::Delete(edit),
                        EditMenu::SelectAll(edit)}) {
    edit->addAction(item);
  }
  auto editItems = items(edit);
  editItems.add(projectMenuCommands::selectNone(store)).separator();
  primary.appendAdjustments(editItems);

  std::optional<SidebarStoreView> sidebar;
  if (store) sidebar = scopeIndirect(*store, &ProjectFeature::State::sidebar, &ProjectFeature::sidebar::action);
  QMenu* view = bar->addMenu(QStringLiteral("View"));
  auto viewItems = items(view);
  viewItems.add(SelectSidebarAllCommand(sidebar))
      .add(SelectSidebarStarredCommand(sidebar))
      .add(SelectSidebarRejectedCommand(sidebar))
      .add(SelectSidebarGroupCommand(sidebar))
      .separator();
  primary.appendZoom(viewItems);
  // `addMenu` appends the submenu when it is called, so this has to stay between the zoom and
  // display entries to keep its place.
  auto imageSize = items(view->addMenu(QStringLiteral("Image Size")));
  primary.appendImageSize(imageSize);
  auto displayItems = items(view);
  primary.appendDisplay(displayItems);
  // This block acts on the window's own store and therefore follows `appWindowChanges` instead of
  // the project-wide change source.
  AppWindowMainMenu::UIStateButtons{window}.addTo(view, appWindowChanges(window), keyboard);
  view->addSeparator();
  view->addAction(ViewMenu::FullScreen(view));

  QMenu* photo = bar->addMenu(QStringLiteral("Photo"));
  auto modes = items(photo);
  primary.appendModes(modes);
  auto stars = items(photo->addMenu(QStringLiteral("Stars")));
  primary.appendStars(stars);
  primary.addLooks(photo->addMenu(QStringLiteral("Looks")), changes, keyboard);
  auto photoItems = items(photo);
  primary.appendRotations(photoItems);
  photoItems.separator()
      .add(ReImportCommand(store))
      .separator()
      .add(projectMenuCommands::remove(store))
      .add(projectMenuCommands::reject(store))
      .add(projectMenuCommands::removeFromProject(store))
      .separator()
      .add(projectMenuCommands::moveToTrash(store));

  QMenu* organize = bar->addMenu(QStringLiteral("Organize"));
  OptionalGroupsStore groups;
  if (store) {
    // Two steps: to the sidebar through the indirect scope, as for the View menu, then to its
    // groups by an ordinary one.
    groups = scopeIndirect(*store, &ProjectFeature::State::sidebar, &ProjectFeature::sidebar::action)
                 .scope(&SidebarFeature::State::groups, &SidebarFeature::groups::action);
  }
  addGroupWindowMenus(organize, groups, changes, keyboard);
  // The "Filter" submenu is created while the arguments are evaluated, so it precedes whatever
  // `addFilters` appends to `organize` itself.
  primary.addFilters(organize->addMenu(QStringLiteral("Filter")), organize, changes, keyboard);
}

void ProjectFeatureMainMenu::addImportPhotos(QMenu* file, KeyboardLayoutModel& keyboard) const {
  std::optional<ImportingStore> importing;
  if (store) importing = scopeIndirect(*store, &ProjectFeature::State::importing, &ProjectFeature::importing::action);
  MenuCommandButtonBuilder(file, changesOf(store), keyboard)
      .add(ImportCommand(importing))
      .add(ImportFromLastSourceCommand(importing))
      .add(ImportFilesCommand(importing))
      .add(ImportLooksCommand(importing));
}

void ProjectFeatureMainMenu::addExportItems(QMenu* file, KeyboardLayoutModel& keyboard) const {
  std::optional<ExportStore> exporting;
  if (store) exporting = scopeIndirect(*store, &ProjectFeature::State::export_, &ProjectFeature::export_::action);
  addFileMenuExportItems(file, exporting, changesOf(store), keyboard);
}

}  // namespace pelora
