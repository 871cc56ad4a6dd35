// A project window end to end: the application started through its start
// function in a temporary home with its live services, three projects made
// and closed, the last one given three photos and opened again, then driven
// by keys and its projects menu, renamed, and closed. Every wait is on a
// condition with a deadline.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <string>
#include <vector>

#include "AppWindowFeature/AppWindowController.h"
#include "AppWindowFeature/AppWindowView.h"
#include "DatabaseTables/TableStatements.h"
#include "EndToEndSupport.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/AppDocumentController.h"
#include "ProjectFeatureViews/ProjectView.h"
#include "ProjectFeatureViews/Sidebar/ProjectsSidebarView.h"
#include "ProjectFeatureViews/ToastViews.h"
#include "ProjectFeatureViews/WindowServicesViews.h"
#include "ProjectsFeatureViews/ProjectsWindowController.h"
#include "ProjectModel/ProjectItem.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;

fs::path packageOf(const fs::path& folder) { return folder / (folder.filename().string() + ".peloraproject"); }

// Three photos of absent files, as an import would have recorded them.
void addThreePhotos(const fs::path& package) {
  Database database = Database::openSingle((package / "Project.sqlite").string());
  database.write([](Connection& c) {
    c.execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
    const auto batch = c.lastInsertedRowID();
    c.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Absent/')");
    const auto folder = c.lastInsertedRowID();
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
                "VALUES (?, ?, ?, 'public.jpeg')",
                batch, folder, std::string(name));
      const auto file = c.lastInsertedRowID();
      auto item = insertReturning(c, ProjectItem::Draft{.projectId = 1});
      auto image = insertReturning(c, ProjectImage::Draft{.importItemId = file, .projectItemId = *item.id});
      c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", *image.id, *item.id);
    }
  });
}

std::vector<std::int64_t> photoIds(const Database& project) {
  return project.read([](Connection& c) { return c.fetchAll<std::int64_t>("SELECT id FROM projectItems ORDER BY id"); });
}
std::optional<std::int64_t> primaryPhoto(const Database& project) {
  return project.read(
      [](Connection& c) { return c.fetchOne<std::int64_t>("SELECT projectItemId FROM itemSelection WHERE isPrimary"); });
}
std::int64_t ratingOf(const Database& project, std::int64_t id) {
  return project.read(
      [&](Connection& c) { return c.fetchOne<std::int64_t>("SELECT rating FROM projectItems WHERE id = ?", id).value_or(-9); });
}

QStringList menuItems(QMenu* menu) {
  QStringList result;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      result << (action->text().isEmpty() ? QStringLiteral("---") : "[" + action->text() + "]");
    } else {
      result << action->text();
    }
  }
  return result;
}
QAction* menuItem(QMenu* menu, const QString& title) {
  for (QAction* action : menu->actions())
    if (action->text() == title && !action->isSeparator()) return action;
  return nullptr;
}
bool hasMenuAction(QMenuBar* bar, const QString& title) { return findMenuAction(bar, title) != nullptr; }

// The visible rename prompt other than `previous`. `previous` is watched,
// not compared by address: once it is deleted, the prompt asked again can be
// made at the address it had.
QDialog* renamePrompt(QWidget* window, QPointer<QDialog> previous = {}) {
  QDialog* found = nullptr;
  eventually([&] {
    for (auto* dialog : window->findChildren<QDialog*>("textFieldAlert"))
      if (dialog != previous.data() && dialog->isVisible()) found = dialog;
    return found != nullptr;
  });
  return found;
}

// Presses a key where the keyboard focus is in the window, as a person does.
void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers = {}) {
  QWidget* target = QApplication::focusWidget() && QApplication::focusWidget()->window() == window
                        ? QApplication::focusWidget()
                        : window;
  QTest::keyClick(target, Qt::Key(key), modifiers);
}

TEST(ProjectWindowEndToEnd, OpenedDrivenByKeysAndItsMenuRenamedAndClosed) {
  Watchdog watchdog(150s);
  testing::TemporaryDirectory temporary;
  const fs::path home = temporary.path();
  setHome(home);
  bool driven = false;

  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  const int status = withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(1, argv, [&](AppDelegate& appDelegate) {
      struct QuitAtEnd {
        ~QuitAtEnd() { QApplication::quit(); }
      } quitAtEnd;
      ModalDriver modals;
      modals.expect([](QWidget* modal) { return modal->objectName() == "textFieldAlert"; });
      auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared());
      ASSERT_NE(controller, nullptr);
      ASSERT_TRUE(eventually([] { return appStore().state().defaultProjectConfiguration.value().has_value(); }));
      // The launch shows the projects window unless a project is open by
      // then: the projects are made from it, as a person makes them, and it
      // stays while each project's window closes (the last window closed
      // would end the application).
      ASSERT_TRUE(eventually([&] { return appDelegate.windows && appDelegate.windows->projects()->isVisible(); }));

      // Three projects, each made and closed; the last gets three photos.
      std::vector<fs::path> folders;
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(sendApplicationAction("newDocument:"));
        auto document = onlyDocument(*controller);
        ASSERT_TRUE(document && document->fileURL());
        folders.push_back(document->fileURL()->fileSystemPath());
        ASSERT_TRUE(eventually([&] { return document->store().state().preparedStorage.has_value(); }));
        // Closed once the window has written the project's details beside
        // its database, as the catalog learns its identity from them.
        ASSERT_TRUE(eventually([&] { return fs::exists(packageOf(folders.back()) / "Project.json"); }));
        ASSERT_TRUE(closeWindow(*document));
        ASSERT_TRUE(eventually([&] { return controller->documents().empty(); }));
      }
      ASSERT_TRUE(eventually(scratchIsEmpty)) << scratchListing();
      addThreePhotos(packageOf(folders[2]));

      // 1. "Open Project…" opens the last one.
      modals.choose(folders[2]);
      ASSERT_TRUE(sendApplicationAction("openDocument:"));
      ASSERT_TRUE(eventually([&] { return controller->documents().size() == 1; }));
      auto document = onlyDocument(*controller);
      ASSERT_NE(document, nullptr);
      ASSERT_TRUE(eventually([&] { return document->store().state().preparedStorage.has_value(); }));
      auto* windowController = dynamic_cast<AppWindowController*>(document->windowControllers().front());
      ASSERT_NE(windowController, nullptr);
      auto* window = qobject_cast<QMainWindow*>(windowController->window());
      ASSERT_NE(window, nullptr);
      ASSERT_TRUE(eventually([&] { return window->isVisible() && window->findChild<ProjectView*>(); }));
      EXPECT_GE(window->minimumWidth(), 1200);
      EXPECT_GE(window->minimumHeight(), 600);
      auto* projectView = window->findChild<ProjectView*>();
      AppWindowRootView* root = projectView->frame()->root();
      ASSERT_TRUE(eventually([&] { return root->toolbar() != nullptr; }, 5s));
      EXPECT_NE(root->toolbar()->panel(), nullptr);
      EXPECT_NE(root->toolbar()->shareButton(), nullptr);
      EXPECT_TRUE(root->panes().content->isVisible());
      EXPECT_TRUE(root->panes().inspector->isVisible());

      // Not a Q_OBJECT: found by its object name.
      auto* sidebar = static_cast<ProjectSidebarView*>(window->findChild<QWidget*>("ProjectSidebarView"));
      ASSERT_NE(sidebar, nullptr);
      EXPECT_TRUE(sidebar->help()->isVisible());
      EXPECT_EQ(sidebar->projectsMenu()->projectName(), QString::fromStdString(folders[2].filename().string()));
      const QStringList expectedMenu{"Show in File Manager",
                                     "Rename\u2026",
                                     "[Recent Projects]",
                                     QString::fromStdString(folders[1].filename().string()),
                                     QString::fromStdString(folders[0].filename().string()),
                                     "All Projects",
                                     "---",
                                     "New Project"};
      EXPECT_TRUE(eventually([&] { return menuItems(sidebar->projectsMenu()->projectsMenu()) == expectedMenu; }))
          << menuItems(sidebar->projectsMenu()->projectsMenu()).join(" | ").toStdString();
      QStringList titles;
      for (QAction* menu : window->menuBar()->actions()) titles << menu->text();
      EXPECT_EQ(titles, (QStringList{"Pelora", "File", "Edit", "View", "Photo", "Organize", "Window", "Help"}));
      if (const char* out = std::getenv("PELORA_GRAB_DIR")) window->grab().save(QString(out) + "/project-window.png");

      // 2. Keys, with the sidebar focused.
      const Database project = Database::openSingle((packageOf(folders[2]) / "Project.sqlite").string());
      const auto photos = photoIds(project);
      ASSERT_EQ(photos.size(), 3u);
      window->activateWindow();
      ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 5s));
      press(window, Qt::Key_Right);
      EXPECT_TRUE(eventually([&] { return primaryPhoto(project) == photos[0]; }, 5s)) << primaryPhoto(project).value_or(-1);
      press(window, Qt::Key_Right);
      EXPECT_TRUE(eventually([&] { return primaryPhoto(project) == photos[1]; }, 5s)) << primaryPhoto(project).value_or(-1);

      // The window follows the selection once its fetch delivers it; the
      // rating key acts on what the window shows.
      QAction* twoStars = findMenuAction(window->menuBar(), QString(2, QChar(0x2605)));
      ASSERT_NE(twoStars, nullptr);
      EXPECT_TRUE(eventually([&] { return twoStars->isEnabled(); }, 5s));
      press(window, Qt::Key_2);
      EXPECT_TRUE(eventually([&] { return ratingOf(project, photos[1]) == 2; }, 5s)) << ratingOf(project, photos[1]);
      ToastsView* toasts = projectView->toasts();
      auto toastShowing = [&](const std::function<bool(const ToastContent&)>& matches) {
        for (auto* row : toasts->rows())
          if (matches(row->content()->content())) return true;
        return false;
      };
      EXPECT_TRUE(eventually([&] {
        return toastShowing([](const ToastContent& c) { return c.rating == std::optional<std::optional<Rating>>(Rating::two); });
      }, 5s));
      EXPECT_TRUE(eventually([&] { return toasts->rows().empty(); }, 5s));

      press(window, Qt::Key_Z, Qt::ControlModifier);
      EXPECT_TRUE(eventually([&] { return ratingOf(project, photos[1]) == 0; }, 5s)) << ratingOf(project, photos[1]);
      EXPECT_TRUE(eventually([&] {
        return toastShowing([](const ToastContent& c) {
          return c.symbol == std::optional<std::string>("arrow.uturn.backward") && !c.text.empty();
        });
      }, 5s));

      // Develop from the grid, with the grid focused: Right shows the next
      // photo at once, without a click. With the focus moved elsewhere, a
      // click on the photo brings it back to the stage, and Left shows the
      // previous photo.
      AppWindowStageView* stage = projectView->frame()->stage();
      auto hasFocus = [](QWidget* pane) {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == pane || pane->isAncestorOf(focus));
      };
      auto stageHasFocus = [&] { return hasFocus(stage); };
      root->panes().content->setFocus();
      ASSERT_TRUE(eventually([&] { return hasFocus(root->panes().content); }, 5s));
      press(window, Qt::Key_Return);
      ASSERT_TRUE(eventually([&] { return !isViewTransparent(stage); }, 5s));
      press(window, Qt::Key_Right);
      EXPECT_TRUE(eventually([&] { return primaryPhoto(project) == photos[2]; }, 5s)) << primaryPhoto(project).value_or(-1);
      root->panes().content->setFocus();
      ASSERT_TRUE(eventually([&] { return !stageHasFocus(); }, 5s));
      const QPoint middle = stage->rect().center();
      QWidget* photo = stage->childAt(middle);
      ASSERT_NE(photo, nullptr);
      QTest::mouseClick(photo, Qt::LeftButton, {}, photo->mapFrom(stage, middle));
      EXPECT_TRUE(eventually(stageHasFocus, 5s));
      press(window, Qt::Key_Left);
      EXPECT_TRUE(eventually([&] { return primaryPhoto(project) == photos[1]; }, 5s)) << primaryPhoto(project).value_or(-1);
      // The window stays in develop: a change of mode would close the
      // lightbox below, whenever its task hears of it.

      // The Organizer hides; the window keeps its width.
      const int width = window->width();
      press(window, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
      EXPECT_TRUE(eventually([&] { return !root->sidebarPane()->isVisible(); }, 5s));
      EXPECT_EQ(window->width(), width);
      EXPECT_TRUE(hasMenuAction(window->menuBar(), "Show Organizer"));

      // The lightbox covers a screen, and its key in the lightbox hides it.
      press(window, Qt::Key_L);
      EXPECT_TRUE(eventually([&] { return windowController->lightboxWindow()->isVisible(); }, 5s));
      QWidget* lightbox = windowController->lightboxWindow();
      lightbox->activateWindow();
      eventually([&] { return QApplication::activeWindow() == lightbox; }, 2s);
      press(lightbox, Qt::Key_L);
      EXPECT_TRUE(eventually([&] { return !windowController->lightboxWindow()->isVisible(); }, 5s));
      EXPECT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 5s));

      // The Organizer comes back, as the projects menu lives in it.
      press(window, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
      EXPECT_TRUE(eventually([&] { return root->sidebarPane()->isVisible(); }, 5s));

      // 3. "Rename…": typing in the prompt rates nothing; a refused name
      // is asked again with why; a good one moves the package.
      menuItem(sidebar->projectsMenu()->projectsMenu(), "Rename\u2026")->trigger();
      QDialog* prompt = renamePrompt(window);
      ASSERT_NE(prompt, nullptr);
      auto* field = prompt->findChild<QLineEdit*>("textField");
      field->selectAll();
      QTest::keyClick(field, Qt::Key_2);
      EXPECT_EQ(field->text(), "2");
      QCoreApplication::processEvents();
      EXPECT_EQ(ratingOf(project, photos[1]), 0);
      field->setText("x/y");
      prompt->findChild<QPushButton*>("confirmButton")->click();
      QDialog* again = renamePrompt(window, prompt);
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(again->findChild<QLabel*>("message")->text(), "\u201Cx/y\u201D can\u2019t be used as a project name.");
      again->findChild<QLineEdit*>("textField")->setText("Trip B");
      again->findChild<QPushButton*>("confirmButton")->click();
      const fs::path renamed = folders[2].parent_path() / "Trip B";
      EXPECT_TRUE(eventually([&] { return fs::exists(renamed / "Trip B.peloraproject" / "Project.sqlite"); }));
      EXPECT_FALSE(fs::exists(folders[2]));
      EXPECT_TRUE(eventually([&] { return sidebar->projectsMenu()->projectName() == QString("Trip B"); }));

      // 4. Ctrl+W closes the window and its storage; the projects window
      // lists the new name.
      window->activateWindow();
      ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 5s));
      press(window, Qt::Key_W, Qt::ControlModifier);
      EXPECT_TRUE(eventually([&] { return controller->documents().empty(); }));
      document.reset();
      EXPECT_TRUE(eventually(scratchIsEmpty)) << scratchListing();
      EXPECT_TRUE(eventually([&] {
        for (const auto& row : appStore().state().projects.rows)
          if (row.metadata.displayName == "Trip B") return true;
        return false;
      }));
      EXPECT_TRUE(modals.unexpected.empty()) << ::testing::PrintToString(modals.unexpected);
      driven = true;
    });
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(driven);
}

}  // namespace
}  // namespace pelora
