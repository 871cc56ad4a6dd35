// The application started in a home whose own files (the preferences, the
// recent documents, the windows to restore, the window frames, the user's
// folders, the display profile chosen in settings) are each a FIFO, a link
// to /dev/zero, a folder or a file of gigabytes: it starts, shows its
// window, opens a project and quits all the same. Each start runs in a
// process of its own (a process holds one application object): the test
// runs itself again for every case.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DisplayColorChoice/DisplayColorChoice.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/WindowControllers.h"
#include "ProjectApp/WindowHandOver.h"
#include "ProjectsFeatureViews/ProjectsWindowController.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "EndToEndSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;

constexpr const char* kSittingVariable = "PELORA_SPECIAL_FILES_SITTING";

enum class Sitting {
  // Every file of the application's own is a special file, the preferences
  // among them: the first run's window shows.
  everyFile,
  // The preferences are sound and choose a display profile that is the
  // special file; the other files are special too: the projects window
  // shows, and a new project's window opens.
  chosenProfile,
};

fs::path profilePath(const fs::path& home) { return home / "Profiles" / "Display.icc"; }

// What a person at the machine does: wait for the window, in `chosenProfile`
// open a new project, then quit.
void sit(Sitting sitting) {
  Watchdog watchdog(90s);
  const fs::path home = std::getenv("HOME");
  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  bool driven = false;
  const int status = withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(1, argv, [&](AppDelegate& appDelegate) {
      struct QuitAtEnd {
        ~QuitAtEnd() { QApplication::quit(); }
      } quitAtEnd;
      ModalDriver modals;
      ASSERT_TRUE(eventually([] { return hasShownWindow(); }, 30s)) << "no window at launch";
      if (sitting == Sitting::chosenProfile) {
        ASSERT_TRUE(eventually([] { return appStore().state().defaultProjectConfiguration.value().has_value(); }));
        ASSERT_TRUE(eventually([&] { return appDelegate.windows && appDelegate.windows->projects()->isVisible(); }));
        ASSERT_TRUE(sendApplicationAction("newDocument:"));
        auto* controller = DocumentController::shared();
        ASSERT_NE(controller, nullptr);
        auto document = onlyDocument(*controller);
        ASSERT_TRUE(document);
        ASSERT_TRUE(eventually([&] { return document->store().state().preparedStorage.has_value(); }, 30s));
        ASSERT_TRUE(eventually([&] { return hasVisibleWindow(*document); }, 30s));
        // A few more turns of the event loop: the window's views are shown,
        // the display profile asked for.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        document.reset();
      }
      driven = true;
      // "Quit": the application's own action.
      ASSERT_TRUE(sendApplicationAction("terminate:"));
    });
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(driven);
}

// The home of one case: the files the application reads at launch put in
// place as `kind`.
void prepareHome(const fs::path& home, Sitting sitting, testing::SpecialFile kind) {
  setHome(home);
  for (const fs::path& file : {home / "state" / "Pelora" / "recent-documents.json",
                               home / "state" / "Pelora" / "restorable-windows.json",
                               home / "state" / "Pelora" / "window-frames", home / "config" / "user-dirs.dirs"})
    testing::placeSpecialFile(file, kind);
  const fs::path preferences = home / "config" / "Pelora" / "preferences.json";
  if (sitting == Sitting::everyFile) {
    testing::placeSpecialFile(preferences, kind);
  } else {
    testing::placeSpecialFile(profilePath(home), kind);
    std::ofstream(preferences) << R"({"onboardingPending": false, ")" << kDisplayColorProfilePreferenceKey << R"(": ")"
                               << profilePath(home).string() << R"("})";
  }
}

// Runs this test again in a process of its own, in `home` (`which` says
// what lies there).
void runSitting(const fs::path& home, Sitting sitting, const std::string& which) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command = std::string(kSittingVariable) + "=" + std::to_string(int(sitting)) + " HOME='" +
                              home.string() + "' '" + self +
                              "' --gtest_filter=PeloraSpecialFiles.TheApplicationStartsAndQuitsWhateverLiesInPlaceOfItsFiles 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << which << "\n" << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << which << "\n" << output;
}

TEST(PeloraSpecialFiles, TheApplicationStartsAndQuitsWhateverLiesInPlaceOfItsFiles) {
  if (const char* sitting = std::getenv(kSittingVariable)) {
    sit(Sitting(std::atoi(sitting)));
    return;
  }
  for (Sitting sitting : {Sitting::everyFile, Sitting::chosenProfile}) {
    for (testing::SpecialFile kind : testing::specialFiles()) {
      testing::TemporaryDirectory temporary;
      prepareHome(temporary.path(), sitting, kind);
      runSitting(temporary.path(), sitting,
                 std::string(sitting == Sitting::everyFile ? "every file" : "the chosen profile") + " as " +
                     describe(kind));
    }
  }
}

std::string contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The files kept aside beside `file`.
std::vector<fs::path> keptAside(const fs::path& file) {
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged-")) kept.push_back(entry.path());
  return kept;
}

// The application's own files nested a hundred thousand levels deep (200
// KB each): it starts, shows its window and quits all the same. Each file
// is kept aside as it was, and what the run wrote in its place is small.
TEST(PeloraSpecialFiles, TheApplicationStartsAndQuitsWithItsFilesNestedTooDeeply) {
  if (std::getenv(kSittingVariable)) GTEST_SKIP() << "the sitting of another test";
  testing::TemporaryDirectory temporary;
  const fs::path home = temporary.path();
  setHome(home);
  // A value of the right name, arrays a hundred thousand levels deep in it.
  const std::string nested = R"({"numberRowMode":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  const fs::path preferences = home / "config" / "Pelora" / "preferences.json";
  const fs::path files[] = {preferences, home / "state" / "Pelora" / "recent-documents.json",
                            home / "state" / "Pelora" / "restorable-windows.json",
                            home / "state" / "Pelora" / "window-frames"};
  for (const fs::path& file : files) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << nested;
  }
  runSitting(home, Sitting::everyFile, "the files nested too deeply");

  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const auto aside = keptAside(file);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(contents(aside[0]), nested);
    if (fs::exists(file)) {
      EXPECT_LT(fs::file_size(file), 4096u);
    }
  }
  // The first run's own preferences, in a file of their own.
  EXPECT_NE(contents(preferences).find("\"onboardingPending\""), std::string::npos) << contents(preferences);
}

}  // namespace
}  // namespace pelora
