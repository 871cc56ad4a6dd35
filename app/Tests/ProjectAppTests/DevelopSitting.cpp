/*
 * Drives the running application through its own menus, mouse and keys until one photo is selected
 * in the grid or open in develop. One function runs the application around a callback; the other
 * two are called inside that callback, and openInDevelop begins with selectInGrid. Both fill the
 * caller's DevelopWindow step by step, so after a failed step it holds what was reached until
 * then. Progress is polled with eventually, which keeps the event loop turning between checks.
 */
#include "DevelopSitting.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <set>

#include "EndToEndSupport.h"
#include "JourneySitting.h"
#include "PhotoEditorFeatureViews/PhotoEditorViewTypes.h"
#include "PhotoGridFeatureViews/Internal/CustomCollectionView.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/AppDocumentController.h"
#include "ProjectFeatureViews/ProjectView.h"

namespace pelora::journey {

using namespace std::chrono_literals;
using namespace endtoend;

int inLivePelora(const std::vector<std::string>& arguments, const std::function<void()>& sitting) {
  std::vector<std::string> words{"Pelora"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers lead into the strings of `words`, so `words` must not change from here on. The
  // closing null is not counted: with no arguments argc is 1 and argv holds two entries.
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(static_cast<int>(words.size()), argv.data(), [&](AppDelegate&) {
      // A fatal assertion merely returns from `sitting`, so the quit sits in a destructor, which
      // runs on that path too.
      struct QuitAtEnd {
        ~QuitAtEnd() { QApplication::quit(); }
      } quitAtEnd;
      sitting();
    });
  });
}

void selectInGrid(ModalDriver& modals, const std::filesystem::path& shootRoot, const std::string& photoName,
                  DevelopWindow& out) {
  auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared());
  ASSERT_NE(controller, nullptr);
  ASSERT_TRUE(eventually([] { return appStore().state().defaultProjectConfiguration.value().has_value(); }));
  ASSERT_TRUE(sendApplicationAction("newDocument:"));
  out.document = onlyDocument(*controller);
  ASSERT_TRUE(out.document && out.document->fileURL());
  out.projectFolder = out.document->fileURL()->fileSystemPath();
  ASSERT_TRUE(eventually([&] { return out.document->store().state().preparedStorage.has_value(); }));
  QMainWindow* window = out.window = qobject_cast<QMainWindow*>(out.document->windowControllers().front()->window());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(eventually([&] { return window->isVisible() && window->findChild<ProjectView*>(); }));
  window->resize(1400, 900);
  out.project = Database::openSingle((packageOf(out.projectFolder) / "Project.sqlite").string());
  const Database& project = *out.project;
  // Set before the menu item opens the panel: ModalDriver dismisses a file dialog it has no folder
  // for, and uses each choice once.
  modals.choose(shootRoot);
  ASSERT_TRUE(chooseMenuItem(window->menuBar(), "Add Images from Files\u2026"));
  // A failed import ends the wait too, so the lookup of the photo below reports it without sitting
  // out the 60 seconds.
  ASSERT_TRUE(eventually(
      [&] { return count(project, "SELECT count(*) FROM imports WHERE status IN ('completed', 'failed')") == 1; },
      60s));
  const auto photos = photosByName(project);
  ASSERT_TRUE(photos.contains(photoName)) << ::testing::PrintToString(photos);
  const std::int64_t photo = out.photo = photos.at(photoName);

  window->activateWindow();
  ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 5s));
  CustomCollectionView* grid = nullptr;
  ASSERT_TRUE(eventually(
      [&] {
        for (auto* area : window->findChildren<QAbstractScrollArea*>())
          if (auto* view = dynamic_cast<CustomCollectionView*>(area); view && view->isVisible()) grid = view;
        return grid && grid->frame(photo);
      },
      10s));
  const auto frame = grid->frame(photo);
  // The frame is measured in the scrolled content, the click in the viewport: a middle at 900 with
  // the visible top at 600 is clicked at 300.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    QPoint(int(frame->midX()), int(frame->midY() - grid->visibleTop())));
  ASSERT_TRUE(eventually([&] { return selectedPhotos(project) == std::set<std::int64_t>{photo}; }, 5s));
}

void openInDevelop(ModalDriver& modals, const std::filesystem::path& shootRoot, const std::string& photoName,
                   DevelopWindow& out) {
  // A fatal failure in selectInGrid returns only from there; without this check Return would be
  // pressed on a window that may be null.
  ASSERT_NO_FATAL_FAILURE(selectInGrid(modals, shootRoot, photoName, out));
  press(out.window, Qt::Key_Return);
  ASSERT_TRUE(eventually(
      [&] {
        out.develop = visibleChild<PhotoEditorDevelopView>(out.window);
        return out.develop && !out.develop->isLoading() && out.develop->editorView();
      },
      20s));
}

}  // namespace pelora::journey
