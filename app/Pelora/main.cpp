#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <oneapi/tbb/global_control.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "Logging/Logger.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"
#include "ProjectApp_AppKit/MainWindow.h"
#include "SQLiteUndo/UndoEngine.h"
#include "Concurrency/Task.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/PreferenceKeys.h"
#include "SettingsModel/ProjectConfigurationsObserverClient.h"
#include "SettingsModel/SettingsDatabase.h"
#include "SharedState/SharedReferences.h"

namespace {

int runApplication(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pelora"));
  QApplication::setOrganizationName(QStringLiteral("Pelora"));
  // Stores run their effects' results on the Qt event loop.
  pelora::installQtMainQueue();
  // Photos decode through LibRaw, the system RAW stand-in and the file readers.
  pelora::registerNativeDomainLiveValues();
  // One render service, with its caches, serves every window.
  pelora::registerPhotoRenderingClientLiveValue();
  // Until a project window installs its own, undoable writes go to an engine
  // over the placeholder database that tracks no table.
  pelora::registerLiveValue<pelora::UndoEngine>(
      [] { return pelora::UndoEngine(pelora::dependency<pelora::DefaultDatabaseKey>(), {}); });
  // Shared values written to files hold back writes for a moment; write
  // them before the process ends.
  QObject::connect(&application, &QCoreApplication::aboutToQuit,
                   [] { pelora::dependency<pelora::SharedReferencesKey>()->flush(); });

  // PELORA_QUIT_AFTER_MS lets scripts and tests start the application and
  // have it quit by itself once the event loop has run, even from the
  // message of a failed start.
  if (const char* quitAfter = std::getenv("PELORA_QUIT_AFTER_MS")) {
    QTimer::singleShot(std::atoi(quitAfter), &application, &QApplication::quit);
  }

  // Whether this installation has been used before decides, once per
  // preference store, how the number row and repeated assignments behave.
  const bool settingsExisted = pelora::settingsDatabaseExists();
  pelora::setNumberRowModeOnce(settingsExisted);
  pelora::setToggleOnRepeatOnce(settingsExisted);

  // The settings database is opened and migrated once, before any window
  // can read it; the application does not start without it.
  try {
    pelora::Database settings = pelora::openSettingsDatabase();
    pelora::registerLiveValue<pelora::SettingsDatabaseKey>([settings] { return settings; });
    pelora::createSettingsDefaults(settings);
  } catch (const std::exception& error) {
    pelora::Logger("ProjectApp").error("Cannot open the settings database: %s", error.what());
    // Shown from the main event loop, which its closing (or the quit timer)
    // ends; then the application ends too.
    QMessageBox message(
        QMessageBox::Critical, QStringLiteral("Pelora can't start"),
        QStringLiteral("The settings database couldn't be opened: %1").arg(QString::fromUtf8(error.what())));
    QObject::connect(&message, &QMessageBox::finished, &application, &QApplication::quit);
    message.show();
    QApplication::exec();
    return EXIT_FAILURE;
  }

  // This machine's bound folders and project configurations stay live for
  // the application's life; both stop when it quits.
  pelora::Task<void> pathBindings([] { pelora::dependency<pelora::PathBindingsObserverClient>().run(); });
  pelora::Task<void> configurations(
      [] { pelora::dependency<pelora::ProjectConfigurationsObserverClient>().run(); });
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [pathBindings, configurations] {
    pathBindings.cancel();
    configurations.cancel();
  });

  pelora::MainWindow window;
  window.show();

  const int status = QApplication::exec();
  // The configurations observer stops on the main queue, which only runs
  // while events are processed.
  while (!configurations.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  pathBindings.wait();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Held from the start so that oneTBB's worker threads can be joined once
  // the application is gone, instead of racing with the runtime's teardown.
  oneapi::tbb::task_scheduler_handle workers{oneapi::tbb::attach{}};
  const int status = runApplication(argc, argv);
  pelora::Logger logger("ProjectApp");
  if (!oneapi::tbb::finalize(workers, std::nothrow)) logger.error("Worker threads were still in use at exit");
  logger.info("Application terminated with status %d", status);
  return status;
}
