// The one projects window of the process: a QMainWindow titled "Projects"
// hosting ProjectsView, its filter field and sort menu in the toolbar. Its
// content starts at 800 × 500 (also the minimum) on the dark editor
// background. Closing hides it; each showing sends `task` (whose effects end
// when the window hides), so a reopened window shows the same state, refreshed. Its frame is saved under
// "Projects" in the frame store and restored at the next launch; with no
// saved frame it is centred. It never goes full screen.
#pragma once

#include <QMainWindow>

#include "ProjectsFeatureViews/ProjectsView.h"
#include "WindowFrames/WindowFrames.h"

namespace pelora {

class ProjectsWindowController : public QMainWindow {
 public:
  ProjectsWindowController(ProjectsView::View view, WindowFrameStore frames, QWidget* parent = nullptr);

  ProjectsView* projectsView() const { return view_; }
  // Saves the frame now (also done on every move, resize and hide).
  void saveFrame() const;

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void changeEvent(QEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  ProjectsView::View store_;
  WindowFrameStore frames_;
  ProjectsView* view_ = nullptr;
  bool restored_ = false;
  // The effects of the `task` sent by the current showing.
  StoreTask appearance_;
};

}  // namespace pelora
