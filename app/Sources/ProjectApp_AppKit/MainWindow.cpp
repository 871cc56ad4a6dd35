/*
 * Titles the main window and gives it a starting size.
 */
#include "ProjectApp_AppKit/MainWindow.h"

namespace pelora {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Pelora"));
  resize(1200, 800);
}

}  // namespace pelora
