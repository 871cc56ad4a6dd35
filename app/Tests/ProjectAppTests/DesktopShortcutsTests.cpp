// Every shortcut of the windows against the desktops' own bindings: GNOME
// and KDE Plasma take their global bindings before any window sees the
// keys, so a shortcut of ours on one of them never works there. Also the
// texts of the File menu and the photo context menu, which name the file
// manager, never a program of another system.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FeatureStore/Store.h"
#include "MenuSupport/MenuSupport.h"
#include "PhotoEditorFeature/BalanceKeyMap.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "PhotoInfoFeatureViews/PhotoInfoViews.h"
#include "ProjectApp/AppMenuBuilder.h"
#include "ProjectApp/AppMainMenu.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "SettingsFeatureViews/KeyboardSettingsView.h"
#include "SettingsModel/SettingsDatabase.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "DesktopShortcutsTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The default global bindings of the two desktops, in Qt's portable text
// (Meta is the Super key). Media keys (XF86…) are left out: no shortcut of
// ours could take them.
struct Desktop {
  const char* name;
  std::vector<const char*> bindings;
};

const std::vector<Desktop> kDesktops{
    {"GNOME",
     {
         // mutter: window and workspace keys (org.gnome.desktop.wm.keybindings, org.gnome.mutter.*)
         "Meta+Tab", "Shift+Meta+Tab", "Alt+Tab", "Shift+Alt+Tab", "Meta+`", "Alt+`", "Ctrl+Alt+Tab",
         "Shift+Ctrl+Alt+Tab", "Alt+F6", "Shift+Alt+F6", "Alt+Esc", "Shift+Alt+Esc", "Ctrl+Alt+Esc",
         "Shift+Ctrl+Alt+Esc", "Alt+F2", "Alt+Space", "Alt+F10", "Meta+Up", "Meta+Down", "Alt+F5", "Meta+H", "Alt+F4",
         "Alt+F7", "Alt+F8", "Meta+Home", "Meta+End", "Shift+Meta+Home", "Shift+Meta+End", "Meta+PgUp", "Meta+PgDown",
         "Meta+Alt+Left", "Meta+Alt+Right", "Ctrl+Alt+Left", "Ctrl+Alt+Right", "Ctrl+Alt+Up", "Ctrl+Alt+Down",
         "Shift+Meta+PgUp", "Shift+Meta+PgDown", "Shift+Meta+Alt+Left", "Shift+Meta+Alt+Right", "Shift+Ctrl+Alt+Left",
         "Shift+Ctrl+Alt+Right", "Shift+Ctrl+Alt+Up", "Shift+Ctrl+Alt+Down", "Shift+Meta+Left", "Shift+Meta+Right",
         "Shift+Meta+Up", "Shift+Meta+Down", "Meta+Space", "Shift+Meta+Space", "Meta+Left", "Meta+Right", "Meta+P",
         "Meta+Esc", "Ctrl+Alt+F1", "Ctrl+Alt+F2", "Ctrl+Alt+F3", "Ctrl+Alt+F4", "Ctrl+Alt+F5", "Ctrl+Alt+F6",
         "Ctrl+Alt+F7", "Ctrl+Alt+F8", "Ctrl+Alt+F9", "Ctrl+Alt+F10", "Ctrl+Alt+F11", "Ctrl+Alt+F12",
         // gnome-shell (org.gnome.shell.keybindings)
         "Meta+A", "Meta+S", "Meta+V", "Meta+M", "Meta+N", "Meta+F10", "Meta+Alt+PgUp", "Meta+Alt+PgDown", "Meta+1",
         "Meta+2", "Meta+3", "Meta+4", "Meta+5", "Meta+6", "Meta+7", "Meta+8", "Meta+9", "Print", "Shift+Print",
         "Alt+Print", "Ctrl+Shift+Alt+R",
         // gnome-settings-daemon media keys
         "Ctrl+Alt+Del", "Meta+L", "Meta+O", "Alt+Meta+8", "Alt+Meta+=", "Alt+Meta+-", "Alt+Meta+S",
         // what the common distributions add: the terminal, the home folder, the desktop
         "Ctrl+Alt+T", "Meta+E", "Meta+D",
     }},
    {"KDE Plasma",
     {
         // KWin
         "Alt+Tab", "Alt+Shift+Tab", "Alt+`", "Alt+~", "Alt+F3", "Alt+F4", "Ctrl+Alt+Esc", "Meta+D", "Meta+W",
         "Meta+G", "Ctrl+F7", "Ctrl+F8", "Ctrl+F9", "Ctrl+F10", "Ctrl+F1", "Ctrl+F2", "Ctrl+F3", "Ctrl+F4",
         "Meta+Ctrl+Left", "Meta+Ctrl+Right", "Meta+Ctrl+Up", "Meta+Ctrl+Down", "Meta+Ctrl+Shift+Left",
         "Meta+Ctrl+Shift+Right", "Meta+Left", "Meta+Right", "Meta+Up", "Meta+Down", "Meta+PgUp", "Meta+PgDown",
         "Meta+Shift+Left", "Meta+Shift+Right", "Meta+Alt+Left", "Meta+Alt+Right", "Meta+Alt+Up", "Meta+Alt+Down",
         "Meta+=", "Meta+-", "Meta+0", "Meta+Ctrl+I", "Meta+Ctrl+U", "Meta+Shift+F11", "Meta+Shift+F12",
         "Meta+Ctrl+A", "Alt+Shift+F12", "Meta+T",
         // plasmashell, KRunner, Klipper, KScreen, the keyboard layouts
         "Alt+F1", "Meta+Tab", "Meta+Shift+Tab", "Meta+Q", "Meta+1", "Meta+2", "Meta+3", "Meta+4", "Meta+5",
         "Meta+6", "Meta+7", "Meta+8", "Meta+9", "Alt+Space", "Alt+F2", "Meta+V", "Ctrl+Alt+R", "Meta+P", "Meta+.",
         "Meta+Alt+K",
         // the screen locker and the session
         "Meta+L", "Ctrl+Alt+L", "Ctrl+Alt+Del", "Ctrl+Alt+Shift+Del", "Ctrl+Alt+Shift+PgDown",
         "Ctrl+Alt+Shift+PgUp",
         // the applications Plasma binds: the system monitor, the terminal, the file manager, the screenshots
         "Ctrl+Esc", "Meta+Esc", "Ctrl+Alt+T", "Meta+E", "Print", "Shift+Print", "Meta+Print", "Meta+Shift+Print",
         "Meta+Shift+S", "Meta+Shift+R",
     }},
};

// One shortcut of ours and where it is offered.
struct Offered {
  QKeyCombination keys;
  std::string where;
};

std::string describe(QKeyCombination keys) { return QKeySequence(keys).toString().toStdString(); }

void collectMenu(const QList<QAction*>& actions, const std::string& path, std::vector<Offered>& into) {
  for (QAction* action : actions) {
    const std::string title = path + " › " + action->text().toStdString();
    for (const QKeySequence& sequence : action->shortcuts())
      for (int i = 0; i < sequence.count(); ++i) into.push_back({sequence[i], title});
    if (action->menu()) collectMenu(action->menu()->actions(), title, into);
  }
}

// The menu bar every window gets: the projects window's (no project) and a
// project window's in each number-row mode, whose number keys differ.
std::vector<Offered> menuShortcuts() {
  std::vector<Offered> offered;
  withDependencies(
      [](DependencyValues& v) { v.set<SettingsDatabaseKey>(openSettingsDatabase()); },
      [&] {
        Store<AppFeature> store{AppFeature::State()};
        Store<ProjectFeature> project{ProjectFeature::State()};
        QWidget window;
        AppMenus plain = buildAppMainMenu(store.view(), &window, {}, nullptr);
        collectMenu(plain.mainMenu->actions(), "projects window", offered);
        delete plain.mainMenu;
        for (NumberRowMode mode : {NumberRowMode::split, NumberRowMode::preferRatings, NumberRowMode::preferLooks}) {
          project.state().primary->numberRowMode.withLock([mode](NumberRowMode& m) { m = mode; });
          project.state().primary->photoEditorPanel->numberRowMode.withLock([mode](NumberRowMode& m) { m = mode; });
          AppMenus menus = buildAppMainMenu(store.view(), &window, {}, nullptr, project.view());
          collectMenu(menus.mainMenu->actions(), "project window", offered);
          delete menus.mainMenu;
        }
      });
  return offered;
}

// The number keys the keyboard pane lists, in each of its modes: "Ctrl 1 2
// 3" is Ctrl+1, Ctrl+2, Ctrl+3; "` (left of 1)" is the key `.
std::vector<Offered> keyboardPaneShortcuts() {
  std::vector<Offered> offered;
  Store<KeyboardSettingsFeature> store{KeyboardSettingsFeature::State{}};
  KeyboardSettingsView pane(store.view());
  for (NumberRowMode mode : {NumberRowMode::preferRatings, NumberRowMode::preferLooks, NumberRowMode::split}) {
    store.send(KeyboardSettingsFeature::numberRowModeChanged{mode});
    const QStringList cells = pane.tableCells();
    EXPECT_EQ(cells.size(), 4);
    for (QString cell : cells) {
      Qt::KeyboardModifiers modifiers;
      if (cell.startsWith(QStringLiteral("Ctrl "))) {
        modifiers = Qt::ControlModifier;
        cell = cell.mid(5);
      }
      cell = cell.section(QLatin1Char('('), 0, 0).replace(QChar(0x2212), QLatin1Char('-'));
      for (const QString& key : cell.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QKeySequence sequence = QKeySequence::fromString(key, QKeySequence::PortableText);
        EXPECT_EQ(sequence.count(), 1) << "keyboard pane cell key " << key.toStdString();
        if (sequence.count() == 1)
          offered.push_back({QKeyCombination(modifiers, sequence[0].key()), "keyboard pane › " + cell.toStdString()});
      }
    }
  }
  return offered;
}

// The chords the project window's key handler gives a meaning of its own:
// the balance keys step by a large amount with Shift and a small one with
// Alt, and Alt with either delete key rejects.
std::vector<Offered> keyHandlerShortcuts() {
  std::vector<Offered> offered;
  for (const BalanceKeyMap::Entry& entry : BalanceKeyMap::entries) {
    const Qt::Key key = Qt::Key(entry.fallbackLabel);
    offered.push_back({QKeyCombination(Qt::ShiftModifier, key), "balance key, large step"});
    offered.push_back({QKeyCombination(Qt::AltModifier, key), "balance key, small step"});
  }
  for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete})
    offered.push_back({QKeyCombination(Qt::AltModifier, key), "reject"});
  return offered;
}

std::vector<Offered> everyShortcut() {
  application();
  std::vector<Offered> all = menuShortcuts();
  for (auto more : {keyboardPaneShortcuts(), keyHandlerShortcuts()}) all.insert(all.end(), more.begin(), more.end());
  return all;
}

TEST(DesktopShortcuts, EveryDesktopBindingIsOneKeyWithItsModifiers) {
  for (const Desktop& desktop : kDesktops) {
    for (const char* binding : desktop.bindings) {
      const QKeySequence sequence = QKeySequence::fromString(QString::fromLatin1(binding), QKeySequence::PortableText);
      ASSERT_EQ(sequence.count(), 1) << desktop.name << ": " << binding;
      EXPECT_NE(sequence[0].key(), Qt::Key_unknown) << desktop.name << ": " << binding;
    }
  }
}

TEST(DesktopShortcuts, NoShortcutOfAnyWindowIsADesktopBinding) {
  const std::vector<Offered> offered = everyShortcut();
  // The collection reaches the items that once held Super, and those of
  // the pane and the key handler.
  std::set<int> seen;
  for (const Offered& o : offered) seen.insert(o.keys.toCombined());
  for (const char* expected : {"Ctrl+Alt+A", "Ctrl+Alt+S", "Ctrl+Alt+D", "Ctrl+Alt+G", "Ctrl+Alt+O", "Ctrl+Alt+Shift+I",
                               "Ctrl+Alt+F", "Ctrl+1", "Ctrl+Alt+I", "Alt+A", "Shift+Q"})
    EXPECT_TRUE(seen.contains(QKeySequence::fromString(expected)[0].toCombined())) << expected;

  for (const Desktop& desktop : kDesktops) {
    std::map<int, std::string> bindings;
    for (const char* binding : desktop.bindings)
      bindings.emplace(QKeySequence::fromString(QString::fromLatin1(binding))[0].toCombined(), binding);
    for (const Offered& o : offered) {
      const auto taken = bindings.find(o.keys.toCombined());
      EXPECT_TRUE(taken == bindings.end())
          << o.where << ": " << describe(o.keys) << " is " << desktop.name << "'s " << taken->second;
    }
  }
}

QStringList titles(const QMenu& menu) {
  QStringList out;
  for (const QAction* action : menu.actions()) out << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return out;
}

void grabIfAsked(QWidget& widget, const char* name) {
  if (const char* folder = std::getenv("PELORA_GRAB_DIR"))
    widget.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

// Super belongs to the desktop on both: the shortcuts that held it hold
// Ctrl+Alt instead, and none is taken twice by that.
TEST(DesktopShortcuts, NoShortcutHoldsSuperAndNoneIsTakenTwiceInAMenuBar) {
  application();
  for (const Offered& o : menuShortcuts())
    EXPECT_FALSE(o.keys.keyboardModifiers().testFlag(Qt::MetaModifier)) << o.where << ": " << describe(o.keys);
  withDependencies(
      [](DependencyValues& v) { v.set<SettingsDatabaseKey>(openSettingsDatabase()); },
      [] {
        Store<AppFeature> store{AppFeature::State()};
        Store<ProjectFeature> project{ProjectFeature::State()};
        QWidget window;
        AppMenus menus = buildAppMainMenu(store.view(), &window, {}, nullptr, project.view());
        std::vector<Offered> offered;
        collectMenu(menus.mainMenu->actions(), "project window", offered);
        std::map<int, std::string> owners;
        for (const Offered& o : offered) {
          const auto [at, isNew] = owners.emplace(o.keys.toCombined(), o.where);
          EXPECT_TRUE(isNew) << describe(o.keys) << ": " << o.where << " and " << at->second;
        }
        if (QMenu* view = MenuBarMenus::menu(menus.mainMenu, "View")) grabIfAsked(*view, "view-menu");
        delete menus.mainMenu;
      });
}

// The photo context menu of one photo with its file, over a reducer that
// takes no action.
struct IgnoringMenu {
  using State = PhotoContextMenuFeature::State;
  using Action = PhotoContextMenuFeature::Action;
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

IgnoringMenu::State photoMenuState(WorkingSetIds ids) {
  IgnoringMenu::State state;
  state.projectItemIds = SharedFetch<WorkingSetIds>(std::move(ids));
  state.sourceImages = SharedFetch<std::vector<SourceImage>>(
      std::vector<SourceImage>{{7, 11, ProjectImageRole::raw, false, "IMG_1.CR3", SourceImage::Location::file}});
  return state;
}

// The File menu and the photo context menu, as a project window offers them
// offscreen: the renamed items are there, and nothing names the Finder.
TEST(DesktopTexts, TheFileMenuAndThePhotoContextMenuNameTheFileManager) {
  application();
  withDependencies(
      [](DependencyValues& v) { v.set<SettingsDatabaseKey>(openSettingsDatabase()); },
      [] {
        Store<AppFeature> store{AppFeature::State()};
        Store<ProjectFeature> project{ProjectFeature::State()};
        QWidget window;
        AppMenus menus = buildAppMainMenu(store.view(), &window, {}, nullptr, project.view());
        QMenu* file = MenuBarMenus::menu(menus.mainMenu, "File");
        ASSERT_NE(file, nullptr);
        const QStringList items = titles(*file);
        EXPECT_TRUE(items.contains(QStringLiteral("Add Images from Files\u2026"))) << items.join('|').toStdString();
        EXPECT_FALSE(items.join('|').contains(QStringLiteral("Finder"))) << items.join('|').toStdString();
        grabIfAsked(*file, "file-menu");
        delete menus.mainMenu;
      });

  Store<IgnoringMenu> store(photoMenuState({7}), IgnoringMenu{});
  PhotoContextMenuView menu(store.view());
  const QStringList items = titles(menu);
  ASSERT_FALSE(items.isEmpty());
  EXPECT_EQ(items.front(), QStringLiteral("Show in File Manager"));
  EXPECT_FALSE(items.join('|').contains(QStringLiteral("Finder"))) << items.join('|').toStdString();
  grabIfAsked(menu, "photo-context-menu");
}

void collectActions(const QList<QAction*>& actions, std::vector<QAction*>& into) {
  for (QAction* action : actions) {
    into.push_back(action);
    if (action->menu()) collectActions(action->menu()->actions(), into);
  }
}

// Every key sequence of a project window's menu bar belongs to one item
// only, in each number-row mode: Ctrl+Alt plays Control beside Ctrl playing
// Command, so Ctrl+Alt+O and Ctrl+O are two shortcuts.
TEST(AppMenus, NoShortcutOfAProjectWindowsMenuBarIsTakenTwice) {
  application();
  withDependencies(
      [](DependencyValues& v) { v.set<SettingsDatabaseKey>(openSettingsDatabase()); },
      [] {
        Store<AppFeature> store{AppFeature::State()};
        Store<ProjectFeature> project{ProjectFeature::State()};
        for (NumberRowMode mode : {NumberRowMode::split, NumberRowMode::preferRatings, NumberRowMode::preferLooks}) {
          project.state().primary->numberRowMode.withLock([mode](NumberRowMode& m) { m = mode; });
          project.state().primary->photoEditorPanel->numberRowMode.withLock([mode](NumberRowMode& m) { m = mode; });
          QWidget window;
          AppMenus menus = buildAppMainMenu(store.view(), &window, {}, nullptr, project.view());
          std::vector<QAction*> all;
          collectActions(menus.mainMenu->actions(), all);
          std::map<QKeySequence, QString> seen;
          for (QAction* item : all) {
            if (item->shortcut().isEmpty()) continue;
            const auto [at, isNew] = seen.emplace(item->shortcut(), item->text());
            EXPECT_TRUE(isNew) << item->shortcut().toString().toStdString() << ": " << item->text().toStdString()
                               << " and " << at->second.toStdString();
          }
          EXPECT_TRUE(seen.contains(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O)));
          EXPECT_TRUE(seen.contains(QKeySequence(Qt::CTRL | Qt::Key_O)));
          EXPECT_TRUE(seen.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)));
          delete menus.mainMenu;
        }
      });
}

}  // namespace
}  // namespace pelora
