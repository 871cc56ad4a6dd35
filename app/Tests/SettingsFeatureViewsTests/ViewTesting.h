// The executable's application object, the panes' dependencies, and grabs
// to look at. A pane's test includes only this and its pane's view, so it
// parses that pane's feature alone; the settings root's store is in
// SettingsStoreTesting.h.
#pragma once

#include <QApplication>
#include <QDir>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Database/DefaultDatabase.h"
#include "Dumping/Dump.h"
#include "FeatureStore/Store.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/ProjectTemplates.h"
#include "SettingsModel/SettingsDatabase.h"
#include "SettingsTestDatabase.h"
#include "TestSupport/TestSupport.h"

namespace pelora::testing {

inline QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "SettingsFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The panes' default and settings database: one migrated settings database
// in memory. The new projects pane, shown first, makes its default template
// there (in no real folder), on the test machine, and sees its folder as
// not followed.
inline void settingsDependencies(DependencyValues& values) {
  static const Database database = [] {
    Database d = Database::inMemory(settingsDatabaseConfiguration());
    settingsDatabaseMigrator().migrate(d);
    return d;
  }();
  values.set<DefaultDatabaseKey>(database);
  values.set<SettingsDatabaseKey>(database);
  TestMachine{}.install(values);
  values.set<ProjectTemplateClient>(ProjectTemplateClient{.createDirectory = [](const URL&) {},
                                                          .fileExists = [](const URL&) { return false; }});
  PathBindingsObserverClient paths;
  paths.pathBindingStates = [](const PathBinding::ID&) {
    auto [stream, continuation] = AsyncStream<PathBindingState>::makeStream();
    continuation.finish();
    return stream;
  };
  values.set<PathBindingsObserverClient>(paths);
}

// One notch of the wheel over the middle of `target` (`delta` -120 down, 120
// up), as the window system sends it: only then does Qt give the wheel's
// focus and hand an ignored wheel on to the parents. Whether a widget kept
// (accepted) it.
inline bool wheelNotch(QWidget* target, int delta = -120) {
  const QPointF at = QPointF(target->rect().center());
  QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&event);
  QApplication::sendEvent(target, &event);
  return event.isAccepted();
}

// Writes the widget's picture only where $PELORA_TEST_GRABS names a folder.
inline void grab(QWidget* widget, const std::string& name) {
  QCoreApplication::processEvents();  // pending layouts first
  const auto folder = testGrabsDirectory();
  if (!folder) return;
  const QString path = QString::fromStdString((*folder / (name + ".png")).string());
  widget->grab().save(path);
  std::printf("grab: %s\n", qPrintable(path));
}

}  // namespace pelora::testing
