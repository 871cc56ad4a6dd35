// What the photographer's sittings share: their homes, the menus and keys a
// person uses, the project's stored truth read back, and the second sitting
// run in a new process of the test program. The sittings' sources include
// the views each looks into; this header declares only, so that neither
// compiles the other's windows. JourneySitting.cpp defines them, save the
// second sitting's run, which PhotographerJourneyTests.cpp defines.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Database/Database.h"
#include "Dependencies/Dependencies.h"

class QAbstractButton;
class QAction;
class QMainWindow;
class QMenuBar;
class QMessageBox;
class QWidget;

namespace pelora::journey {

// The child process of the second sitting finds its home here.
inline constexpr const char* kSecondSittingHome = "PELORA_JOURNEY_SECOND_SITTING_HOME";

std::filesystem::path packageOf(const std::filesystem::path& folder);

// A photographer's home, in the test run's folder. The application refuses
// to import from the temporary folders (their files may vanish); a sitting's
// home is set up with its machine's temporary folder inside it
// (`temporaryFolderOf`), so its other folders import as a real home's do.
class PhotographerHome {
 public:
  PhotographerHome();
  ~PhotographerHome();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The folder that stands for the machine's temporary folder in a sitting
// at `home`: the import refuses what lies there.
std::filesystem::path temporaryFolderOf(const std::filesystem::path& home);

// A home like a new installation's: nothing recorded yet, so the launch owes
// the first-run flow; the lens data comes from `lensRepository`.
void setNewInstallationHome(const std::filesystem::path& home, const std::string& lensRepository);
// A home that went through its first run. Cards and cameras the machine
// sees do not open the transfer window over the sitting: a camera another
// process plugs in would take the keys.
void setSittingHome(const std::filesystem::path& home);

// Triggers the menu item once it is enabled, as a person would wait for it.
bool chooseMenuItem(QMenuBar* bar, const QString& title);

void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers = {});

// The visible button of `root`'s widgets named `name`.
QAbstractButton* visibleButton(QWidget* root, const char* name);
bool clickWhenEnabled(QWidget* root, const char* name,
                      std::chrono::milliseconds limit = std::chrono::seconds(10));

// The visible message box whose text is `text`.
QMessageBox* messageBox(const QString& text, std::chrono::milliseconds limit = std::chrono::seconds(20));

std::optional<std::int64_t> primaryPhoto(const Database& project);
std::int64_t ratingOf(const Database& project, std::int64_t id);
std::set<std::int64_t> selectedPhotos(const Database& project);
using Groups = std::map<std::string, std::set<std::int64_t>>;
Groups groupsOf(const Database& project);
std::set<std::int64_t> shownPhotos(const Database& project);
std::string storedText(const Database& project, const std::string& sql);
// The files below `folder`, relative to it, in name order.
std::vector<std::string> filesIn(const std::filesystem::path& folder);
// The item at the end of `titles` through the bar's menus, opening each
// menu on the way as a person does.
QAction* menuPath(QMenuBar* bar, const QStringList& titles);
// The Edit menu's undo item, as it names the step it would undo when the
// menu opens.
QString undoTitle(QMenuBar* bar);
// The Edit menu's item whose title starts with `prefix`, once the menu
// has opened.
QAction* editMenuItem(QMenuBar* bar, const QString& prefix);
// Presses the key of a menu item's shortcut, as a person does.
void pressShortcut(QWidget* window, QAction* action);

// Exports the selection with the "Web" preset, chosen in the File menu, by
// the export item's shortcut. A prompt shown before (the group's) takes the
// window's activation with it, so the window is activated again first.
void exportSelectionWithWebPreset(QMainWindow* window);

// As in the application's own process: code on threads that carry no
// dependency scope reads the live values.
struct LiveByDefault {
  DependencyContext previous = defaultDependencyContext();
  LiveByDefault();
  ~LiveByDefault();
};

std::string nameOf(const std::map<std::string, std::int64_t>& photos, std::int64_t id);

// The develop editor's edit row of a photo's primary image, as stored.
struct StoredEdit {
  std::optional<double> exposure;
  std::string look;  // the look's name; empty without one
  std::string cropRatio;
  std::optional<double> cropRotation;
  bool operator==(const StoredEdit&) const = default;
};
void PrintTo(const StoredEdit& e, std::ostream* out);
StoredEdit storedEdit(const Database& project, std::int64_t photo);

struct ProjectTruth {
  std::int64_t photos = 0, images = 0;
  std::map<std::string, std::int64_t> ratings;  // by original file name of the primary image
  std::set<std::string> rejected;
  std::map<std::string, std::set<std::string>> groups;  // group name: file names
  std::map<std::string, StoredEdit> edits;  // file name: its photo's edit, where one holds a value
  std::string integrity;
  bool operator==(const ProjectTruth&) const = default;
};
void PrintTo(const ProjectTruth& t, std::ostream* out);

std::string fileName(const std::string& relativeURL);
std::map<std::string, std::int64_t> photosByName(const Database& project);
ProjectTruth projectTruth(const Database& project);

// The second sitting, in its own process: the project named on the command
// line opens, and what it stores and shows is what the first sitting left.
void reopenAndCompare(const std::filesystem::path& home, const std::filesystem::path& projectFolder);

// Runs the second sitting of the current test in a new process of the
// application, which opens `projectFolder` and compares what it finds with
// what the first sitting left.
void expectReopenedAsLeft(const std::filesystem::path& home, const std::filesystem::path& projectFolder,
                          const ProjectTruth& truth, const std::set<std::int64_t>& shown);

// Runs the current test again in a new process of the application, with
// `home` in kSecondSittingHome and `projectFolder` in PELORA_JOURNEY_PROJECT;
// the test fails unless that run passes.
void expectSecondSittingPasses(const std::filesystem::path& home, const std::filesystem::path& projectFolder);

}  // namespace pelora::journey
