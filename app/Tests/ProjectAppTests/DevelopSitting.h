// The first steps of a sitting in develop, shared by the develop tests that
// look into one photo's editor: a new project, the shoot added from its
// files, and one of its photos opened in develop from the grid, as a person
// does. Declarations only: DevelopSitting.cpp compiles the windows it finds
// its way through.
#pragma once

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Database/Database.h"

class QMainWindow;

namespace pelora {

class PhotoEditorDevelopView;
class ProjectDocument;

namespace endtoend {
class ModalDriver;
}

namespace journey {

// The first visible widget of type T below `root` (most of the views are
// no Q_OBJECTs, so they are told by their C++ type).
template <class T>
T* visibleChild(QWidget* root) {
  for (QWidget* child : root->findChildren<QWidget*>())
    if (auto* found = dynamic_cast<T*>(child); found && child->isVisible()) return found;
  return nullptr;
}

// Runs the application with live dependencies and `arguments` after the
// program's name, calls `sitting` once it has launched, and quits it when
// `sitting` returns, however it returns (a failed assertion among them).
// Answers the application's exit status.
int inLivePelora(const std::vector<std::string>& arguments, const std::function<void()>& sitting);

struct DevelopWindow {
  std::shared_ptr<ProjectDocument> document;
  QMainWindow* window = nullptr;
  std::filesystem::path projectFolder;
  // The project's database, opened beside the application's.
  std::optional<Database> project;
  std::int64_t photo = 0;
  PhotoEditorDevelopView* develop = nullptr;
};

// In the running application: a new project at 1400×900, the files of
// `shootRoot` added through "Add Images from Files…" (`modals` chooses the
// folder), and the photo of the file `photoName` clicked in the grid, the
// window active (`out.develop` stays null). Fails the test (fatally) where a
// step does not come; call through ASSERT_NO_FATAL_FAILURE.
void selectInGrid(endtoend::ModalDriver& modals, const std::filesystem::path& shootRoot, const std::string& photoName,
                  DevelopWindow& out);

// The same, and the photo opened in develop by Return.
void openInDevelop(endtoend::ModalDriver& modals, const std::filesystem::path& shootRoot, const std::string& photoName,
                   DevelopWindow& out);

}  // namespace journey
}  // namespace pelora
