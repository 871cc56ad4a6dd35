#include "ProjectFeature/MainMenu/MainMenu.h"

#include <QMenuBar>
#include <QPointer>

#include <algorithm>

#include "AppCommand/MenuCommandButton.h"
#include "AppWindowFeature/AppWindowFeature.h"
#include "AppWindowFeature/AppWindowMainMenu.h"
#include "DetailEditorFeature/NumberRowShortcuts.h"
#include "ExportFeature/ExportFeature.h"
#include "ExportFeatureViews/ExportCommands.h"
#include "FeatureStore/IndirectScope.h"
#include "FiltersFeatureViews/FilterCommands.h"
#include "ImportingFeature/ImportingFeature.h"
#include "ImportingFeatureViews/ImportCommands.h"
#include "MenuSupport/MenuSupport.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "PhotoEditorFeatureViews/LookCommands.h"
#include "ProjectFeature/MainMenu/ProjectCommands.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFeature/Primary/PrimaryCommands.h"
#include "ProjectFeature/Primary/PrimaryMainMenu.h"
#include "SidebarFeature/SidebarFeature.h"
#include "SidebarFeatureViews/GroupMenus.h"
#include "SidebarFeatureViews/SidebarCommands.h"

namespace pelora {

namespace {

// Keeps an observation for as long as its owner lives.
class ObservationHolder : public QObject {
 public:
  ObservationHolder(QObject* owner, ObservationToken token) : QObject(owner), token_(std::move(token)) {}

 private:
  ObservationToken token_;
};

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

// The "Looks" submenu: the number row's looks (only with a window, since
// the looks are the project's), then the base look and the steps. All nine
// look items are built; those the number-row mode gives no key (six to nine
// in split mode) have no shortcut and are hidden whenever the menu shows.
void addLookItems(QMenu* menu, const std::optional<PrimaryStoreView>& primary, const StoreChanges& changes,
                  KeyboardLayoutModel& keyboard) {
  std::optional<PhotoEditorPanelStoreView> panel;
  if (primary)
    panel = scopeIndirect(*primary, &PrimaryFeature::State::photoEditorPanel, &PrimaryFeature::photoEditorPanel::action);
  MenuCommandButtonBuilder items(menu, changes, keyboard);
  if (panel) {
    for (int number = 1; number <= 9; ++number) items.add(SetLookCommand(panel, static_cast<LookShortcut>(number)));
    const std::vector<MenuCommandButton*> looks = items.buttons();
    auto showAvailable = [looks, panel] {
      const auto available = availableLookShortcuts(panel->state().numberRowMode.get());
      for (MenuCommandButton* look : looks) {
        const auto& command = static_cast<const SetLookCommand&>(look->command());
        look->setVisible(std::find(available.begin(), available.end(), command.lookShortcut) != available.end());
      }
    };
    showAvailable();
    QObject::connect(menu, &QMenu::aboutToShow, menu, showAvailable);
    // A hidden item's key never fires: a look that the mode now gives a key
    // shows at once, not only once the menu was opened.
    if (changes) {
      new ObservationHolder(menu, changes([guard = QPointer<QMenu>(menu), showAvailable] {
        if (guard) showAvailable();
      }));
    }
  }
  items.separator().add(SetBaseLookCommand(panel)).add(SetPreviousLookCommand(panel)).add(SetNextLookCommand(panel));
}

}  // namespace

void ProjectFeatureMainMenu::addMenus(QMenuBar* bar, KeyboardLayoutModel& keyboard) const {
  namespace p = primaryMenuCommands;
  const StoreChanges changes = changesOf(store);
  std::optional<PrimaryStoreView> primary;
  std::optional<AppWindowStore> window;
  if (store) {
    primary = scopeIndirect(*store, &ProjectFeature::State::primary, &ProjectFeature::primary::action);
    window = scopeIndirect(*store, &ProjectFeature::State::appWindowFeature, &ProjectFeature::appWindowFeature::action);
  }
  auto items = [&](QMenu* menu) { return MenuCommandButtonBuilder(menu, changes, keyboard); };

  QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
  edit->addAction(EditMenu::Undo(edit));
  edit->addAction(EditMenu::Redo(edit));
  edit->addSeparator();
  for (QAction* item : {EditMenu::Cut(edit), EditMenu::Copy(edit), EditMenu::Paste(edit), EditMenu::Delete(edit),
                        EditMenu::SelectAll(edit)}) {
    edit->addAction(item);
  }
  auto editItems = items(edit);
  editItems.add(projectMenuCommands::selectNone(store)).separator();
  PrimaryMainMenu::ApplyAdjustmentsButtons{primary}.appendTo(editItems);

  std::optional<SidebarStoreView> sidebar;
  if (store) sidebar = scopeIndirect(*store, &ProjectFeature::State::sidebar, &ProjectFeature::sidebar::action);
  QMenu* view = bar->addMenu(QStringLiteral("View"));
  items(view)
      .add(SelectSidebarAllCommand(sidebar))
      .add(SelectSidebarStarredCommand(sidebar))
      .add(SelectSidebarRejectedCommand(sidebar))
      .add(SelectSidebarGroupCommand(sidebar))
      .separator()
      .add(p::zoomIn(primary)).add(p::zoomOut(primary));
  items(view->addMenu(QStringLiteral("Image Size")))
      .add(p::zoomToContentNative(primary))
      .add(p::zoomToFit(primary))
      .add(p::zoomToFill(primary));
  const auto picker = canvasColorPickerStore(primary);
  items(view)
      .separator()
      .add(p::audition(primary))
      .separator()
      .add(p::previousBackgroundColor(picker))
      .add(p::nextBackgroundColor(picker))
      .add(p::toggleGridMode(primary))
      .separator();
  AppWindowMainMenu::UIStateButtons{window}.addTo(view, appWindowChanges(window), keyboard);
  view->addSeparator();
  view->addAction(ViewMenu::FullScreen(view));

  QMenu* photo = bar->addMenu(QStringLiteral("Photo"));
  items(photo).add(p::escape(primary)).add(p::returnKey(primary)).add(p::cropMode(primary)).add(p::space(primary)).separator();
  auto stars = items(photo->addMenu(QStringLiteral("Stars")));
  for (Rating rating : {Rating::one, Rating::two, Rating::three, Rating::four, Rating::five}) {
    stars.add(SetRatingCommand(primary, rating));
  }
  stars.separator().add(SetRatingCommand(primary, std::nullopt));
  addLookItems(photo->addMenu(QStringLiteral("Looks")), primary, changes, keyboard);
  items(photo)
      .separator()
      .add(RotateCropOrientation(primary, true))
      .add(RotateCropOrientation(primary, false))
      .separator()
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
    groups = scopeIndirect(*store, &ProjectFeature::State::sidebar, &ProjectFeature::sidebar::action)
                 .scope(&SidebarFeature::State::groups, &SidebarFeature::groups::action);
  }
  addGroupWindowMenus(organize, groups, changes, keyboard);
  std::optional<FiltersStoreView> filters;
  if (primary) {
    filters = scopeIndirect(*primary, &PrimaryFeature::State::manyPhoto, &PrimaryFeature::manyPhoto::action)
                  .scope(&ManyFeature::State::filters, &ManyFeature::filters::action);
  }
  auto filterItems = items(organize->addMenu(QStringLiteral("Filter")));
  filterItems.add(ResetFiltersCommand(filters)).separator();
  for (Rating rating : kAllRatings) filterItems.add(FilterByRatingCommand(filters, rating));
  filterItems.add(FilterByRatingCommand(filters, std::nullopt));
  items(organize).add(ToggleFiltersVisibleCommand(filters));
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
