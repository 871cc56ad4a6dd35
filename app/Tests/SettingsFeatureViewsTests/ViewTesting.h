// The executable's application object, a store of the settings root that
// records the actions it receives, and grabs to look at.
#pragma once

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Database/DefaultDatabase.h"
#include "Dumping/Dump.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/SettingsFeature.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/ProjectTemplates.h"
#include "SettingsModel/SettingsDatabase.h"
#include "SettingsTestDatabase.h"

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

// The settings root, noting the case of every action it reduces.
struct RecordingSettings {
  using State = SettingsFeature::State;
  using Action = SettingsFeature::Action;
  std::shared_ptr<std::vector<std::string>> actions = std::make_shared<std::vector<std::string>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    actions->push_back(describeCase(action));
    return SettingsFeature{}.reduce(state, action);
  }
};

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

// A store of the settings root over that database.
inline std::unique_ptr<Store<RecordingSettings>> settingsStore(const RecordingSettings& recording) {
  return withDependencies(&settingsDependencies, [&] {
    return std::make_unique<Store<RecordingSettings>>(SettingsFeature::State{}, recording, &settingsDependencies);
  });
}

inline void grab(QWidget* widget, const std::string& name) {
  QCoreApplication::processEvents();  // pending layouts first
  const QString path = QDir::temp().filePath(QString::fromStdString(name) + ".png");
  widget->grab().save(path);
  std::printf("grab: %s\n", qPrintable(path));
}

}  // namespace pelora::testing
