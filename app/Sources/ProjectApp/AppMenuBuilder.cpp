/*
 * Builds a window's whole menu bar anew and puts it on that window. AppMenuBuilder::rebuild looks
 * up the open project of the window, has buildAppMainMenu add the menus from left to right, and
 * hands the finished bar to the installer. Application items send actions to the global store,
 * while project items act through the project's store view. Nothing here watches the project, so a
 * bar keeps the view it was built with until rebuild is called again. The recent documents and the
 * window list are refilled each time their menu is about to show.
 */
#include "ProjectApp/AppMenuBuilder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLayout>
#include <QMainWindow>
#include <QSysInfo>
#include <QUrlQuery>

#include "DistributionClient/DistributionEnvironment.h"
#include "DocumentArchitecture/DocumentController.h"
#include "DocumentArchitecture/RecentDocuments.h"
#include "ApplicationResources/ApplicationResources.h"
#include "ProjectApp/AppMainMenu.h"
#include "ProjectApp/ProjectDocumentFeature.h"
#include "FeatureStoreQt/WidgetBindings.h"

namespace pelora {

namespace {

const QString kProcessName = QStringLiteral("Pelora");

// An empty value counts as missing, so a blank entry gives the fallback and not a URL without a
// host or address.
std::string infoString(const char* key, const char* fallback) {
  auto value = ApplicationResources::application().infoString(key);
  return value && !value->empty() ? *value : fallback;
}

void addAppMenu(QMenuBar* bar, const AppStoreView& store) {
  QMenu* menu = bar->addMenu(QStringLiteral("Pelora"));
  menu->addAction(selectorButton(QStringLiteral("About ") + kProcessName, "openAbout:", menu));
  QAction* check = menu->addAction(QStringLiteral("Check for Updates…"));
  // The view is captured by copy, because the reference parameter ends with this call while the
  // menu item lives on.
  QObject::connect(check, &QAction::triggered, menu, [store] { store.send(AppFeature::checkForUpdatesButtonTapped{}); });
  menu->addSeparator();
  QAction* settings = menu->addAction(QStringLiteral("Settings…"));
  settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  // On macOS, Qt by default guesses an item's role from its text and may move it to the system's
  // application menu. NoRole keeps it in this menu.
  settings->setMenuRole(QAction::NoRole);
  QObject::connect(settings, &QAction::triggered, menu, [store] { store.send(AppFeature::openSettingsButtonTapped{}); });
  menu->addSeparator();
  menu->addAction(AppMenu::HideApp(kProcessName, menu));
  menu->addSeparator();
  menu->addAction(AppMenu::Quit(menu));
}

void fillOpenRecent(QMenu* menu, const std::function<void(const URL&)>& openRecent, RecentDocuments* recent) {
  // clear() also deletes the actions that this menu owns and no other widget shows, so repeated
  // refills do not pile up old entries.
  menu->clear();
  if (recent) {
    for (const URL& url : recent->urls()) {
      QAction* item = menu->addAction(menuEntryText(url.lastPathComponent()));
      item->setToolTip(QString::fromStdString(url.fileSystemPath()));
      // Both captures are copies: the URL in the list may be gone by the time of the click. An
      // empty openRecent makes the click do nothing.
      QObject::connect(item, &QAction::triggered, menu, [openRecent, url] {
        if (openRecent) openRecent(url);
      });
    }
  }
  // With no recent documents this separator comes first, and QMenu hides a leading separator by
  // default.
  menu->addSeparator();
  QAction* clear = menu->addAction(QStringLiteral("Clear Menu"));
  // The pointer is captured as it is, so a given RecentDocuments must outlive the menu. The
  // entries stay as they are until the next refill.
  QObject::connect(clear, &QAction::triggered, menu, [recent] {
    if (recent) recent->clear();
  });
}

void addFileMenu(QMenuBar* bar, const AppStoreView& store, QWidget* window,
                 const std::function<void(const URL&)>& openRecent, RecentDocuments* recent,
                 const ProjectFeatureMainMenu& project) {
  QMenu* menu = bar->addMenu(QStringLiteral("File"));
  menu->addAction(FileMenu::New(QStringLiteral("New Project"), menu));
  menu->addAction(FileMenu::Open(QStringLiteral("Open Project…"), menu));
  QMenu* recentMenu = menu->addMenu(QStringLiteral("Open Recent"));
  // Filled once now, so that the submenu has its entries before it is first shown, and again at
  // each showing, because the list can change without the bar being rebuilt.
  fillOpenRecent(recentMenu, openRecent, recent);
  QObject::connect(recentMenu, &QMenu::aboutToShow, recentMenu,
                   [recentMenu, openRecent, recent] { fillOpenRecent(recentMenu, openRecent, recent); });
  QAction* projects = selectorButton(QStringLiteral("Projects…"), "openProjects:", menu);
  projects->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  menu->addAction(projects);
  menu->addSeparator();
  menu->addAction(FileMenu::Close(QStringLiteral("Close"), window, menu));
  menu->addSeparator();
  project.addImportPhotos(menu);
  menu->addSeparator();
  project.addExportItems(menu);
  menu->addSeparator();
  QAction* transfer = menu->addAction(QStringLiteral("Transfer from Card…"));
  transfer->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
  QObject::connect(transfer, &QAction::triggered, menu, [store] { store.send(AppFeature::openTransferButtonTapped{}); });
}

// The open project shown in `window`: the project window root of its
// document, while that document's project is open.
std::optional<ProjectFeatureMainMenu::ProjectStoreView> projectStoreOf(QWidget* window) {
  auto* controller = DocumentController::shared();
  if (!window || !controller) return std::nullopt;
  // A window matches only through a window controller of a project document. Other kinds of
  // documents are skipped, and a window that no project claims ends at nullopt, which gives a bar
  // without a project.
  for (const auto& document : controller->documents()) {
    auto* project = dynamic_cast<ProjectDocument*>(document.get());
    if (!project) continue;
    for (auto* windowController : project->windowControllers()) {
      if (windowController->window() != window) continue;
      return project->store()
          .view()
          .scope(&ProjectStorageFeature::State::project, &ProjectStorageFeature::project::action)
          .scopePresented(&ConfiguredProject::State::editor, &ConfiguredProject::editor::action);
    }
  }
  return std::nullopt;
}

void fillWindowList(QMenu* menu, int fixedCount) {
  // actions() returns a copy of the list, so the indexes stay right while actions are removed from
  // the menu.
  const auto items = menu->actions();
  for (int i = fixedCount; i < items.size(); ++i) {
    menu->removeAction(items[i]);
    // removeAction only detaches the action. Without the deletion, each opening of the menu would
    // leave another set of unused actions owned by it.
    items[i]->deleteLater();
  }
  bool separated = false;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // The type must be exactly Qt::Window, which leaves out dialogs, tool windows and popups. A
    // window without a title would give a blank entry.
    if (!window->isVisible() || window->windowTitle().isEmpty() || window->windowType() != Qt::Window) continue;
    // Added just before the first listed window, so an empty list leaves no separator behind.
    if (!separated) {
      menu->addSeparator();
      separated = true;
    }
    // The window can be destroyed between the filling of the list and the click. The QPointer is
    // then null and the click does nothing.
    QPointer<QWidget> target(window);
    QAction* item = menu->addAction(menuEntryText(window->windowTitle()));
    QObject::connect(item, &QAction::triggered, menu, [target] {
      if (!target) return;
      target->showNormal();
      target->raise();
      target->activateWindow();
    });
  }
}

void addWindowMenu(QMenuBar* bar) {
  QMenu* menu = bar->addMenu(QStringLiteral("Window"));
  QAction* minimize = selectorButton(QStringLiteral("Minimize"), "performMiniaturize:", menu);
  minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  menu->addAction(minimize);
  menu->addAction(selectorButton(QStringLiteral("Zoom"), "performZoom:", menu));
  menu->addSeparator();
  menu->addAction(selectorButton(QStringLiteral("Bring All to Front"), "arrangeInFront:", menu));
  // Must be taken after the last fixed item. It is 4 here: Minimize, Zoom, the separator and Bring
  // All to Front. With two windows listed, actions 4 to 6 are a separator and two entries, and the
  // next opening removes just those.
  const int fixed = int(menu->actions().size());
  // Like the platform's windows menu, it lists the open windows.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, fixed] { fillWindowList(menu, fixed); });
}

void addHelpMenu(QMenuBar* bar) {
  QMenu* menu = bar->addMenu(QStringLiteral("Help"));
  QAction* docs = menu->addAction(QStringLiteral("Pelora Documentation"));
  QObject::connect(docs, &QAction::triggered, menu, [] { QDesktopServices::openUrl(documentationURL()); });
  QAction* feedback = menu->addAction(QStringLiteral("Send Feedback…"));
  QObject::connect(feedback, &QAction::triggered, menu, [] { QDesktopServices::openUrl(feedbackMailURL()); });
}

}  // namespace

QUrl documentationURL() {
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  url.setHost(QString::fromStdString(infoString("DocumentationHost", "pelora.app")));
  url.setPath(QStringLiteral("/docs/"));
  return url;
}

QUrl feedbackMailURL() {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(QString::fromStdString(infoString("FeedbackAddress", "feedback@pelora.app")));
  // The body starts with three line breaks, which leave room to write above the signature: a dash,
  // the release line and the system's name.
  QString body = QStringLiteral("\n\n\n") + QChar(0x2014) + QStringLiteral("\nPelora ") +
                 QString::fromStdString(DistributionEnvironment::current().tag().description()) + QStringLiteral("\n") +
                 QSysInfo::prettyProductName();
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Pelora Feedback"));
  query.addQueryItem(QStringLiteral("body"), body);
  url.setQuery(query);
  return url;
}

AppMenus buildAppMainMenu(const AppStoreView& store, QWidget* window, std::function<void(const URL&)> openRecent,
                          RecentDocuments* recent, std::optional<ProjectFeatureMainMenu::ProjectStoreView> projectStore) {
  // The bar has no parent yet. Whoever receives the AppMenus must give it one or delete it.
  auto* bar = new QMenuBar;
  addAppMenu(bar, store);
  const ProjectFeatureMainMenu project{std::move(projectStore)};
  addFileMenu(bar, store, window, openRecent, recent, project);
  project.addMenus(bar);
  addWindowMenu(bar);
  addHelpMenu(bar);
  // The Window and Help menus are looked up in the finished bar, so this comes after all menus
  // were added.
  return {bar, MenuBarMenus::windowsMenu(bar), MenuBarMenus::helpMenu(bar)};
}

AppMenus buildAppMainMenu(const AppStoreView& store, QWidget* window, std::function<void(const URL&)> openRecent,
                          RecentDocuments* recent) {
  return buildAppMainMenu(store, window, std::move(openRecent), recent, std::nullopt);
}

// An empty installer is replaced by install, so menusDidChange_ can be called without a check;
// calling an empty std::function throws.
AppMenuBuilder::AppMenuBuilder(AppStoreView store, Installer menusDidChange)
    : store_(std::move(store)), menusDidChange_(menusDidChange ? std::move(menusDidChange) : Installer(&install)) {}

// The window is not remembered: the caller must ask for rebuild when the window's project comes or
// goes.
void AppMenuBuilder::attach(QWidget* window) { rebuild(window); }

void AppMenuBuilder::rebuild(QWidget* window) {
  if (!window) return;
  auto* controller = DocumentController::shared();
  RecentDocuments* recent = controller ? &controller->recentDocuments() : nullptr;
  // The controller is looked up at the click and not captured, so the item does nothing if there
  // is none by then.
  auto openRecent = [](const URL& url) {
    if (auto* shared = DocumentController::shared()) shared->openRecentDocument(url);
  };
  AppMenus menus = buildAppMainMenu(store_, window, openRecent, recent, projectStoreOf(window));
  menus_.installViewMenuFullScreen(menus.mainMenu);
  // Counted before the installer runs, so an installer that reads buildCount() already sees this
  // build: 1 for the first. A null window is not counted.
  ++builds_;
  menusDidChange_(window, menus);
}

void AppMenuBuilder::install(QWidget* window, const AppMenus& menus) {
  if (auto* main = qobject_cast<QMainWindow*>(window)) {
    main->setMenuBar(menus.mainMenu);  // deletes the previous bar
    return;
  }
  if (QLayout* layout = window->layout()) {
    QWidget* previous = layout->menuBar();
    menus.mainMenu->setParent(window);
    layout->setMenuBar(menus.mainMenu);
    // QLayout does not delete the bar it held before. The deletion waits for the event loop, so a
    // rebuild started from an item of the old bar does not destroy that bar while its signal is
    // still being delivered.
    if (previous) previous->deleteLater();
    return;
  }
  menus.mainMenu->setParent(window);
}

}  // namespace pelora
