#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <cstring>

#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "Logging/Logger.h"
#include "ProjectApp_AppKit/MainWindow.h"
#include "SQLiteUndo/UndoEngine.h"
#include "SharedState/SharedReferences.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pelora"));
  QApplication::setOrganizationName(QStringLiteral("Pelora"));
  // Stores run their effects' results on the Qt event loop.
  pelora::installQtMainQueue();
  // Until a project window installs its own, undoable writes go to an engine
  // over the placeholder database that tracks no table.
  pelora::registerLiveValue<pelora::UndoEngine>(
      [] { return pelora::UndoEngine(pelora::dependency<pelora::DefaultDatabaseKey>(), {}); });
  // Shared values written to files hold back writes for a moment; write
  // them before the process ends.
  QObject::connect(&application, &QCoreApplication::aboutToQuit,
                   [] { pelora::dependency<pelora::SharedReferencesKey>()->flush(); });

  pelora::MainWindow window;
  window.show();

  // PELORA_QUIT_AFTER_MS lets scripts and tests start the application and
  // have it quit by itself once the event loop has run.
  if (const char* quitAfter = std::getenv("PELORA_QUIT_AFTER_MS")) {
    QTimer::singleShot(std::atoi(quitAfter), &application, &QApplication::quit);
  }
  int status = QApplication::exec();
  pelora::Logger("ProjectApp").info("Application terminated with status %d", status);
  return status;
}
