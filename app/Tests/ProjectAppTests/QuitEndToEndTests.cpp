// Quitting the application right after an edit: started through its start
// function in a temporary home with its live services, a preset renamed in
// the settings window and the application quit at once, the way Ctrl+Q
// does, before the rename's debounce has run.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "MenuSupport/MenuSupport.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/WindowControllers.h"
#include "ProjectsFeatureViews/ProjectsWindowController.h"
#include "SettingsFeature/SettingsFeature.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SettingsModel/SettingsDatabase.h"
#include "TestSupport/TestSupport.h"
#include "EndToEndSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;

TEST(PeloraQuit, ARenameTypedJustBeforeTheQuitIsKept) {
  Watchdog watchdog(120s);
  testing::TemporaryDirectory temporary;
  const fs::path home = temporary.path();
  setHome(home);
  std::optional<ExportPreset::ID> presetId;
  bool stillWaitingAtTheQuit = false;

  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  const int status = withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(1, argv, [&](AppDelegate& appDelegate) {
      struct QuitAtEnd {
        ~QuitAtEnd() { QApplication::quit(); }
      } quitAtEnd;
      ModalDriver modals;
      ASSERT_TRUE(eventually([] { return appStore().state().defaultProjectConfiguration.value().has_value(); }));
      ASSERT_TRUE(eventually([&] { return appDelegate.windows && appDelegate.windows->projects()->isVisible(); }));
      const Database settings = dependency<SettingsDatabaseKey>();
      const ExportPreset preset = settings.write([](Connection& c) { return createExportPreset(c, "Web"); });
      presetId = preset.id;

      ASSERT_TRUE(sendApplicationAction("openSettings:"));
      using Path = StackAction<ExportPresetListPath::State, ExportPresetListPath::Action>;
      const auto push = withDependencies([&](DependencyValues& v) { v.set<DefaultDatabaseKey>(settings); }, [&] {
        return Path::pushing(ExportPresetListPath::State(ExportPresetRowFeature::State(preset, false)));
      });
      const StackElementID id = std::get<Path::push>(push.value).id;
      auto row = [&](ExportPresetRowFeature::Action action) {
        appStore().send(AppFeature::settings{SettingsFeature::exports{
            ExportPresetListFeature::path{Path::elementAction(id, ExportPresetListPath::preset{std::move(action)})}}});
      };
      appStore().send(AppFeature::settings{SettingsFeature::exports{ExportPresetListFeature::path{push}}});
      row(ExportPresetRowFeature::onAppear{});
      row(ExportPresetRowFeature::settings{ExportPresetFeature::nameChanged{"Web Quick"}});
      // The new preset's name as made (the defaults may hold a "Web" already).
      stillWaitingAtTheQuit =
          settings.read([&](Connection& c) { return findByKey<ExportPreset>(c, preset.id)->name; }) == preset.name;
      // "Quit": the application's own action, at once.
      ASSERT_TRUE(sendApplicationAction("terminate:"));
    });
  });
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(presetId);
  EXPECT_TRUE(stillWaitingAtTheQuit);
  std::optional<fs::path> file;
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.path().filename() == "Settings.sqlite") file = entry.path();
  ASSERT_TRUE(file) << "no settings database under " << home;
  Database stored = Database::openSingle(file->string());
  EXPECT_EQ(stored.read([&](Connection& c) { return findByKey<ExportPreset>(c, *presetId)->name; }), "Web Quick");
}

}  // namespace
}  // namespace pelora
