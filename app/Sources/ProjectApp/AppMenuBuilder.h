// The menu bars. There is no global menu bar here: each top-level window of
// the application gets its own, built over the global store and the store
// of the project that window shows (none for the auxiliary windows), and
// built again when that project's root comes or goes. Menus in order:
// Pelora, File, Edit, View, Photo, Organize, Window, Help.
#pragma once

#include <QMenuBar>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "FeatureStore/Store.h"
#include "MenuSupport/MenuSupport.h"
#include "ProjectApp/AppFeature.h"

namespace pelora {

class RecentDocuments;

// One build of a menu bar: the bar and its Window and Help menus.
struct AppMenus {
  QMenuBar* mainMenu = nullptr;
  QMenu* windowsMenu = nullptr;
  QMenu* helpMenu = nullptr;
};

using AppStoreView = StoreView<AppFeature::State, AppFeature::Action>;

// The documentation site ("https://<host>/docs/") and the feedback mail
// (mailto:<address>?subject=Pelora Feedback&body=…, the body ending with the
// release tag line and the system's name).
QUrl documentationURL();
QUrl feedbackMailURL();

// The menu bar for `window` (may be none) over `store`, without a project:
// the project's items are there, disabled. `openRecent` opens a recent
// document and `recent` lists them. The bar over a window's open project is
// built by the overload in ProjectApp/AppMainMenu.h.
AppMenus buildAppMainMenu(const AppStoreView& store, QWidget* window, std::function<void(const URL&)> openRecent,
                          RecentDocuments* recent);

class AppMenuBuilder {
 public:
  using Installer = std::function<void(QWidget* window, const AppMenus& menus)>;
  // `menusDidChange` installs each new bar (by default on the window itself).
  AppMenuBuilder(AppStoreView store, Installer menusDidChange = {});
  AppMenuBuilder(const AppMenuBuilder&) = delete;
  AppMenuBuilder& operator=(const AppMenuBuilder&) = delete;

  // Gives `window` its menu bar now and whenever `rebuild` is asked for it.
  void attach(QWidget* window);
  void rebuild(QWidget* window);
  // How many bars were built (each build makes a whole new bar).
  int buildCount() const { return builds_; }

  // Sets the bar on a window: a main window's own bar, else the top of its layout.
  static void install(QWidget* window, const AppMenus& menus);

 private:
  AppStoreView store_;
  Installer menusDidChange_;
  MenuBarMenus menus_;
  int builds_ = 0;
};

}  // namespace pelora
