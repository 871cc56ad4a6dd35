// The shell of a project window: the window itself (content at least
// 1200 × 600, dark, titled, closable, resizable), its root view, its first
// placement on the screen, and full screen.
#pragma once

#include <QMainWindow>

#include "DocumentArchitecture/Document.h"

namespace pelora {

class AppWindowController : public WindowController {
 public:
  AppWindowController();

  QMainWindow* mainWindow() const { return static_cast<QMainWindow*>(window()); }
  // Hosts `view` as the window's content.
  void setRootView(QWidget* view);
  // 80% of the screen's width (at least 1200) and 90% of its height (at
  // least 800), centred.
  void placeInitialFrame();

 protected:
  virtual void windowDidEnterFullScreen() {}
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace pelora
