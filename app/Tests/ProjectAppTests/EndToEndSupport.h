// What the end-to-end runs share: a watchdog, a driver of modal dialogs,
// waiting on conditions with deadlines, a temporary home (EndToEndBasics.h),
// and the project documents and windows as the tests look at them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "DocumentArchitecture/DocumentController.h"
#include "EndToEndBasics.h"
#include "MenuSupport/MenuSupport.h"
#include "ProjectApp/Application.h"
#include "ProjectApp/ProjectDocument.h"
#include "ProjectApp/ProjectDocumentFeature.h"
#include "ProjectStorageClient/Service.h"

namespace pelora::endtoend {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The live application run in this process (in the home set before):
// `launched` once it has launched, and the quit when it returns, whatever
// happened in it; answers the application's status.
inline int runLiveApplication(const std::function<void(AppDelegate&)>& launched) {
  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  return withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(1, argv, [&](AppDelegate& appDelegate) {
      struct QuitAtEnd {
        ~QuitAtEnd() { QApplication::quit(); }
      } quitAtEnd;
      launched(appDelegate);
    });
  });
}

inline bool scratchIsEmpty() {
  const fs::path scratch = HostScratch::directoryURL().fileSystemPath();
  std::error_code error;
  return !fs::exists(scratch, error) || fs::is_empty(scratch, error);
}

// What the scratch folder holds, each file with its size, for the message
// of a test that found it not empty: which session's host stayed behind.
inline std::string scratchListing() {
  const fs::path scratch = HostScratch::directoryURL().fileSystemPath();
  std::string listing = scratch.string() + ":";
  std::error_code error;
  for (fs::directory_iterator it(scratch, error), end; !error && it != end; it.increment(error)) {
    std::error_code sizeError;
    const auto size = fs::file_size(it->path(), sizeError);
    listing += " " + it->path().filename().string() + " (" + (sizeError ? std::string("?") : std::to_string(size)) + ")";
  }
  if (error) listing += " (" + error.message() + ")";
  return listing;
}

inline std::shared_ptr<ProjectDocument> onlyDocument(DocumentController& controller) {
  if (controller.documents().size() != 1) return nullptr;
  return std::dynamic_pointer_cast<ProjectDocument>(controller.documents().front());
}

inline bool hasVisibleWindow(const ProjectDocument& document) {
  const auto controllers = document.windowControllers();
  return !controllers.empty() && controllers.front()->window() && controllers.front()->window()->isVisible();
}

// The File menu's "Close" on the document's window: it acts on the active
// window.
inline bool closeWindow(const ProjectDocument& document) {
  QWidget* window = document.windowControllers().front()->window();
  // Asked again while waiting: a window shown meanwhile (the projects
  // window, a sheet just closed) can take the activation back.
  if (!eventually(
          [&] {
            if (QApplication::activeWindow() == window) return true;
            window->activateWindow();
            return false;
          },
          5s))
    return false;
  return sendApplicationAction("performClose:");
}

}  // namespace pelora::endtoend
