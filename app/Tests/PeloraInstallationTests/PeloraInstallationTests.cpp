// The application as a package manager installs it: `cmake --install` of this
// build into a temporary root (DESTDIR), then the installed programs run
// from another working folder while a mount namespace hides the build
// folder, so that nothing can be found there.
#include <gtest/gtest.h>

#include <QImage>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ApplicationResources/ApplicationResources.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "EndToEndBasics.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "JourneyFixtures/JourneyFixtures.h"
#include "JourneySitting.h"
#include "JourneySupport.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectStorageClient/Client.h"
#include "SettingsModel/TransferConfiguration.h"
#include "TestSupport/TestSupport.h"
#include "WidgetDriver/DriverSteps.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = PELORA_BUILD_DIR;
const std::string kAppID = "co.sorvanel.Pelora";

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Child {
  pid_t pid = -1;
  int endStatus = -1;
  fs::path output;

  // Waits for the end; the exit status, or -1 for a signal.
  int wait() {
    int status = 0;
    if (pid <= 0) return endStatus;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Whether it has ended, without waiting; wait() then gives its status.
  bool ended() {
    if (pid <= 0) return true;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) return false;
    pid = -1;
    endStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }
  std::string text() const { return readFile(output); }
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// Starts `arguments` (no shell) in `folder` with `environment` added to this
// process's, standard output and error into `output`.
void start(Child& child, const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
           const fs::path& folder, const fs::path& output) {
  child.output = output;
  child.pid = ::fork();
  if (child.pid != 0) return;
  const int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, 1);
  ::dup2(file, 2);
  if (::chdir(folder.c_str()) != 0) ::_exit(126);
  for (const auto& entry : environment) ::putenv(::strdup(entry.c_str()));
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

int run(const std::vector<std::string>& arguments, const fs::path& output, const std::vector<std::string>& environment = {},
        const fs::path& folder = fs::current_path()) {
  Child child;
  start(child, arguments, environment, folder, output);
  return child.wait();
}

// The arguments that run `command` with the build folder replaced by an
// empty one, in a mount namespace of its own.
std::vector<std::string> withoutTheBuild(std::vector<std::string> command) {
  std::vector<std::string> wrapped{"unshare", "-rm", "sh", "-c",
                                   "mount -t tmpfs tmpfs \"$0\" && exec \"$@\"", kBuild.string()};
  wrapped.insert(wrapped.end(), command.begin(), command.end());
  return wrapped;
}

// The same, with the folder `folder` seen at `seenAt` as well.
std::vector<std::string> withoutTheBuild(std::vector<std::string> command, const fs::path& folder,
                                         const fs::path& seenAt) {
  std::vector<std::string> wrapped{
      "unshare", "-rm", "sh", "-c",
      "mount -t tmpfs tmpfs \"$0\" && mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"", kBuild.string(),
      folder.string(), seenAt.string()};
  wrapped.insert(wrapped.end(), command.begin(), command.end());
  return wrapped;
}

// Whether `path` is `folder` or lies below it, both taken as absolute and
// without "." or "..".
bool liesWithin(const fs::path& path, const fs::path& folder) {
  const fs::path a = fs::absolute(path).lexically_normal(), b = fs::absolute(folder).lexically_normal();
  auto it = a.begin();
  for (const auto& part : b) {
    if (part.empty()) continue;  // a trailing "/"
    if (it == a.end() || *it != part) return false;
    ++it;
  }
  return true;
}

// A folder of the machine's outside its temporary folders (whose files
// the application refuses to import) that a mount namespace may cover, or
// nothing. The mount hides what lies below it, so a folder holding
// `mustStaySeen` (the run's own folder: the installed copy, the driver, the
// home itself) is passed over, as is one inside it.
std::optional<fs::path> folderToSeeAHomeAt(const fs::path& mustStaySeen) {
  for (const char* candidate : {"/srv", "/mnt", "/media", "/opt"}) {
    std::error_code error;
    if (!fs::is_directory(candidate, error)) continue;
    if (liesWithin(mustStaySeen, candidate) || liesWithin(candidate, mustStaySeen)) continue;
    return fs::path(candidate);
  }
  return std::nullopt;
}

class Installation : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch());
    const int status = run({PELORA_CMAKE, "--install", kBuild.string(), "--prefix", "/usr"}, scratch() / "install.log",
                           {"DESTDIR=" + root().string()});
    ASSERT_EQ(status, 0) << readFile(scratch() / "install.log");
  }

  fs::path root() const { return temporary.path() / "root"; }
  fs::path usr() const { return root() / "usr"; }
  fs::path bin() const { return usr() / PELORA_INSTALL_BINDIR; }
  fs::path data() const { return usr() / PELORA_INSTALL_DATADIR; }
  fs::path scratch() const { return temporary.path() / "scratch"; }

  // A home of its own (data, configuration, state, cache and runtime
  // folders), so that no other instance is found; the application sees it
  // at `seenAt` (a mount of the run's own).
  std::vector<std::string> homeEnvironment(const fs::path& home, std::optional<fs::path> seenAt = {}) const {
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    const fs::path seen = seenAt.value_or(home);
    return {"HOME=" + seen.string(),
            "XDG_DATA_HOME=" + (seen / "data").string(),
            "XDG_CONFIG_HOME=" + (seen / "config").string(),
            "XDG_STATE_HOME=" + (seen / "state").string(),
            "XDG_CACHE_HOME=" + (seen / "cache").string(),
            "XDG_RUNTIME_DIR=" + (seen / "run").string(),
            "PATH=" + bin().string() + ":/usr/bin:/bin",
            "QT_QPA_PLATFORM=offscreen"};
  }

  // Whether this machine lets a test hide the build folder.
  bool canHideTheBuild() {
    const auto log = scratch() / "unshare.log";
    return run(withoutTheBuild({"sh", "-c", "test -z \"$(ls -A \"$0\")\"", kBuild.string()}), log) == 0;
  }

  pelora::testing::TemporaryDirectory temporary;
};

// Everything the application needs, and nothing of the tests: no other
// program, no library, no header.
TEST_F(Installation, InstallsTheApplicationItsDesktopFilesAndNothingOfTheTests) {
  std::set<std::string> programs;
  for (const auto& entry : fs::directory_iterator(bin())) programs.insert(entry.path().filename().string());
  EXPECT_EQ(programs, (std::set<std::string>{"pelora", "pelora-thumbnailer"}));
  std::set<std::string> top;
  for (const auto& entry : fs::directory_iterator(usr())) top.insert(entry.path().filename().string());
  EXPECT_EQ(top, (std::set<std::string>{PELORA_INSTALL_BINDIR, PELORA_INSTALL_DATADIR}));
  for (const auto& entry : fs::recursive_directory_iterator(root())) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find("Tests"), std::string::npos) << entry.path();
    EXPECT_NE(entry.path().extension(), ".a") << entry.path();
  }

  for (const char* module : {"ProjectApp", "ProjectStorageFeature", "SidebarFeature", "EmptyStateFeatureViews",
                             "OnboardingFeatureViews", "ExifToolScript"}) {
    EXPECT_TRUE(fs::is_directory(data() / "pelora" / module)) << module;
  }
  EXPECT_TRUE(fs::is_regular_file(data() / "pelora" / "OnboardingFeatureViews" / "tree.png"));
  EXPECT_TRUE(fs::exists(data() / "pelora" / "ExifToolScript" / "exiftool"));
  EXPECT_TRUE(fs::exists(data() / "thumbnailers" / "pelora.thumbnailer"));

  const std::string entry = readFile(data() / "applications" / (kAppID + ".desktop"));
  EXPECT_NE(entry.find("\nExec=pelora %U\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=" + kAppID + "\n"), std::string::npos) << entry;
  // Qt's window class is the application's name, "Pelora".
  EXPECT_NE(entry.find("\nStartupWMClass=Pelora\n"), std::string::npos) << entry;
  // Its own documents only: no picture becomes Pelora's to open by default.
  EXPECT_NE(entry.find("\nMimeType=application/x-pelora-project;application/x-pelora-look;\n"), std::string::npos)
      << entry;
  // Folders (project packages among them) get an entry of their own, out of
  // the menus; and Nemo's and Dolphin's "Open in Pelora".
  const std::string folders = readFile(data() / "applications" / "x-pelora-open-folder.desktop");
  EXPECT_NE(folders.find("\nMimeType=inode/directory;\n"), std::string::npos) << folders;
  EXPECT_NE(folders.find("\nNoDisplay=true\n"), std::string::npos) << folders;
  EXPECT_NE(folders.find("\nExec=pelora %U\n"), std::string::npos) << folders;
  EXPECT_NE(readFile(data() / "nemo" / "actions" / "pelora-open-project.nemo_action").find("Extensions=peloraproject;"),
            std::string::npos);
  EXPECT_NE(readFile(data() / "kio" / "servicemenus" / "pelora-open-project.desktop").find("Name=Open in Pelora"),
            std::string::npos);
  for (const char* page : {"pelora.1.gz", "pelora-thumbnailer.1.gz"})
    EXPECT_TRUE(fs::is_regular_file(data() / "man" / "man1" / page)) << page;

  EXPECT_TRUE(fs::is_regular_file(data() / "icons" / "hicolor" / "scalable" / "apps" / (kAppID + ".svg")));
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string side = std::to_string(size);
    const fs::path file = data() / "icons" / "hicolor" / (side + "x" + side) / "apps" / (kAppID + ".png");
    const QImage icon(QString::fromStdString(file.string()));
    EXPECT_EQ(icon.size(), QSize(size, size)) << file;
    if (!icon.isNull()) {
      // Transparent round the tile, opaque in its middle.
      EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << file;
      EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << file;
    }
  }

  const std::string metainfo = readFile(data() / "metainfo" / (kAppID + ".metainfo.xml"));
  EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">" + kAppID + ".desktop</launchable>"), std::string::npos);
  EXPECT_NE(metainfo.find("<release version=\""), std::string::npos) << metainfo;
}

TEST_F(Installation, TheDesktopFilesPassTheirValidatorsAndTheMimeDatabaseTypesBothDocuments) {
  const auto log = scratch() / "validate.log";
  if (!fs::exists("/usr/bin/desktop-file-validate") || !fs::exists("/usr/bin/appstreamcli") ||
      !fs::exists("/usr/bin/update-mime-database")) {
    GTEST_SKIP() << "desktop-file-validate, appstreamcli or update-mime-database is not installed "
                    "(desktop-file-utils, appstream, shared-mime-info)";
  }
  EXPECT_EQ(run({"desktop-file-validate", (data() / "applications" / (kAppID + ".desktop")).string(),
                 (data() / "applications" / "x-pelora-open-folder.desktop").string()},
                log),
            0)
      << readFile(log);
  // Hints are allowed; anything at warning level or above is not.
  EXPECT_EQ(readFile(log).find("error"), std::string::npos) << readFile(log);
  EXPECT_EQ(readFile(log).find("warning"), std::string::npos) << readFile(log);
  EXPECT_EQ(run({"appstreamcli", "validate", "--no-net", (data() / "metainfo" / (kAppID + ".metainfo.xml")).string()},
                log),
            0)
      << readFile(log);

  ASSERT_EQ(run({"update-mime-database", (data() / "mime").string()}, log), 0) << readFile(log);
  const std::string globs = readFile(data() / "mime" / "globs2");
  EXPECT_NE(globs.find("application/x-pelora-project:*.peloraproject"), std::string::npos) << globs;
  EXPECT_NE(globs.find("application/x-pelora-look:*.peloralook"), std::string::npos) << globs;
}

// Started from another folder with the build out of sight, the installed
// executable finds every module's resources beside itself, and the
// application starts and quits cleanly with its databases.
TEST_F(Installation, TheInstalledApplicationFindsEveryResourceWithoutTheBuild) {
  if (!canHideTheBuild()) {
    GTEST_SKIP() << "this machine lets no test mount over the build folder (unshare -rm failed): "
                 << readFile(scratch() / "unshare.log");
  }
  const fs::path elsewhere = temporary.path() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::copy_file(PELORA_RESOURCE_PROBE, bin() / "resource-probe");
  const auto probeLog = scratch() / "probe.log";
  const int probed = run(withoutTheBuild({(bin() / "resource-probe").string(), "ProjectApp", "ProjectStorageFeature",
                                          "SidebarFeature", "EmptyStateFeatureViews", "OnboardingFeatureViews",
                                          "ExifToolScript"}),
                         probeLog, {}, elsewhere);
  EXPECT_EQ(probed, 0) << readFile(probeLog);
  std::istringstream lines(readFile(probeLog));
  int found = 0;
  for (std::string line; std::getline(lines, line); ++found) {
    EXPECT_NE(line.find(": " + (data() / "pelora").string() + "/"), std::string::npos) << line;
  }
  EXPECT_EQ(found, 6);
  fs::remove(bin() / "resource-probe");

  const fs::path home = temporary.path() / "home";
  auto environment = homeEnvironment(home);
  environment.push_back("PELORA_QUIT_AFTER_MS=1500");
  const auto log = scratch() / "pelora.log";
  const int status = run(withoutTheBuild({"pelora"}), log, environment, elsewhere);
  const std::string output = readFile(log);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("unable to find the resources"), std::string::npos) << output;
  const fs::path support = home / "data" / "Pelora";
  EXPECT_NE(output.find("open \"" + (support / "Settings.sqlite").string() + "\""), std::string::npos) << output;
  EXPECT_NE(output.find("open \"" + (support / "Catalog.sqlite").string() + "\""), std::string::npos) << output;
  EXPECT_NE(output.find("Application terminated with status 0"), std::string::npos) << output;
}

// The desktop entry's Exec line, expanded as a file manager expands it (the
// file URL for %U) for a project whose folder has a space and a quote in its
// name, reaches the running instance as its command line would: one request
// with one URL, and one document.
TEST_F(Installation, TheDesktopEntryOpensAProjectInTheRunningInstance) {
  if (!canHideTheBuild()) {
    GTEST_SKIP() << "this machine lets no test mount over the build folder (unshare -rm failed): "
                 << readFile(scratch() / "unshare.log");
  }
  const fs::path home = temporary.path() / "home";
  auto environment = homeEnvironment(home);
  const fs::path projects = home / "Pictures";
  const std::string name = "Shoot \"Dunes\" 1";
  fs::create_directories(projects);
  auto client = pelora::ProjectStorageClient::liveValue();
  const auto folder = pelora::RootURL::fromFileSystemPath((projects / name).string());
  client.createProjectFolder(pelora::CreateProjectFolderRequest(pelora::ProjectFolder{folder}));
  const fs::path package = projects / name / (name + ".peloraproject");
  ASSERT_TRUE(fs::is_regular_file(package / "Project.sqlite"));
  const pelora::ProjectPackage packageRoot{pelora::RootURL::fromFileSystemPath(package.string())};
  client.withDirectProjectDatabase(pelora::ProjectDatabaseReference(packageRoot), [](const pelora::Database& database) {
    pelora::prepareProjectDatabase(database);
    database.write([](pelora::Connection& c) { c.execute("INSERT INTO projects (id, name) VALUES (1, 'Dunes')"); });
  });

  // The Exec line's words, %U standing for the URL.
  std::string exec;
  std::istringstream entry(readFile(data() / "applications" / (kAppID + ".desktop")));
  for (std::string line; std::getline(entry, line);) {
    if (line.starts_with("Exec=")) exec = line.substr(5);
  }
  std::vector<std::string> words;
  std::istringstream split(exec);
  for (std::string word; split >> word;) words.push_back(word);
  ASSERT_EQ(words, (std::vector<std::string>{"pelora", "%U"})) << exec;
  const std::string url = QUrl::fromLocalFile(QString::fromStdString(package.string())).toEncoded().toStdString();
  EXPECT_NE(url.find("%20%22Dunes%22%201"), std::string::npos) << url;
  words[1] = url;

  // The running instance, then the file manager's start.
  Child running;
  auto runningEnvironment = environment;
  runningEnvironment.push_back("PELORA_QUIT_AFTER_MS=8000");
  start(running, withoutTheBuild({"pelora"}), runningEnvironment, home, scratch() / "running.log");
  const fs::path socket = home / "run" / "pelora.sock";
  for (int i = 0; i < 200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(fs::exists(socket)) << running.text();
  const auto later = scratch() / "later.log";
  EXPECT_EQ(run(withoutTheBuild(words), later, environment, home), 0) << readFile(later);
  // The later start handed over and opened nothing itself.
  EXPECT_EQ(readFile(later).find("Settings.sqlite"), std::string::npos) << readFile(later);

  EXPECT_EQ(running.wait(), 0) << running.text();
  const std::string output = running.text();
  const auto once = [&](const std::string& text) {
    const auto first = output.find(text);
    return first != std::string::npos && output.find(text, first + 1) == std::string::npos;
  };
  EXPECT_TRUE(once("application(_:open:) 1 url(s)")) << output;
  EXPECT_TRUE(once("openDocumentsForApplication: 1 url(s)")) << output;
  // The document of the package, and its window: one of each.
  EXPECT_TRUE(once("dispatchOpenStorage co.sorvanel.pelora.project-package at: \"" + package.string() + "\""))
      << output;
  EXPECT_TRUE(once("makeWindowControllers")) << output;
}


// `pelora --help` and `pelora --version` answer on the terminal and end,
// with no display to open a window on; the manual pages render.
TEST_F(Installation, TheCommandLineAnswersHelpAndVersionWithoutADisplayAndTheManualPagesRender) {
  if (!canHideTheBuild()) {
    GTEST_SKIP() << "this machine lets no test mount over the build folder (unshare -rm failed): "
                 << readFile(scratch() / "unshare.log");
  }
  const fs::path home = temporary.path() / "home";
  auto environment = homeEnvironment(home);
  // No display of any kind, and no toolkit platform chosen.
  std::erase(environment, std::string("QT_QPA_PLATFORM=offscreen"));
  const std::vector<std::string> noDisplay{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
  const auto command = [&](std::vector<std::string> words) {
    std::vector<std::string> all = noDisplay;
    all.insert(all.end(), words.begin(), words.end());
    return withoutTheBuild(all);
  };
  const auto log = scratch() / "options.log";
  EXPECT_EQ(run(command({"pelora", "--version"}), log, environment, home), 0) << readFile(log);
  EXPECT_TRUE(readFile(log).starts_with("Pelora ")) << readFile(log);
  EXPECT_EQ(readFile(log).find('\n'), readFile(log).size() - 1) << readFile(log);
  EXPECT_EQ(run(command({"pelora", "--help"}), log, environment, home), 0) << readFile(log);
  EXPECT_TRUE(readFile(log).starts_with("Usage: pelora [OPTION]... [FILE]...\n")) << readFile(log);
  EXPECT_NE(readFile(log).find("--version"), std::string::npos) << readFile(log);
  // Nothing was opened: no settings, no socket of a running instance.
  EXPECT_FALSE(fs::exists(home / "data" / "Pelora"));
  EXPECT_FALSE(fs::exists(home / "run" / "pelora.sock"));

  if (!fs::exists("/usr/bin/man")) GTEST_SKIP() << "man is not installed (man-db)";
  for (const char* page : {"pelora.1.gz", "pelora-thumbnailer.1.gz"}) {
    const auto rendered = scratch() / "man.log";
    EXPECT_EQ(run({"man", "-l", (data() / "man" / "man1" / page).string()}, rendered, {"MANPAGER=cat", "MANWIDTH=80"}),
              0)
        << readFile(rendered);
    EXPECT_NE(readFile(rendered).find("SYNOPSIS"), std::string::npos) << page << readFile(rendered);
    EXPECT_EQ(readFile(rendered).find("warning"), std::string::npos) << page << readFile(rendered);
  }
}

// The desktop as a file manager uses it (GLib's gio, a private session
// bus, the installed MIME and desktop databases, a file manager of its own
// for folders): a look file opened goes to the running Pelora's open
// project, Pelora offered for a folder opens the project there, the folders
// keep their file manager as default, and a JPEG is none of Pelora's.
TEST_F(Installation, TheDesktopOpensLooksAndProjectFoldersInPeloraAndNotEveryPicture) {
  if (!canHideTheBuild()) {
    GTEST_SKIP() << "this machine lets no test mount over the build folder (unshare -rm failed): "
                 << readFile(scratch() / "unshare.log");
  }
  for (const char* tool : {"/usr/bin/gio", "/usr/bin/dbus-run-session", "/usr/bin/update-desktop-database",
                           "/usr/bin/update-mime-database"}) {
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed (libglib2.0-bin, dbus, desktop-file-utils, shared-mime-info)";
  }
  const auto log = scratch() / "desktop.log";
  // The desktop's own part: the standard MIME types and a file manager that
  // claims folders and notes what it is asked to open.
  const fs::path desktop = temporary.path() / "desktop";
  fs::create_directories(desktop / "mime" / "packages");
  fs::create_directories(desktop / "applications");
  fs::create_directories(desktop / "bin");
  fs::copy_file("/usr/share/mime/packages/freedesktop.org.xml", desktop / "mime" / "packages" / "freedesktop.org.xml");
  const fs::path opened = temporary.path() / "file-manager-opened.txt";
  {
    std::ofstream manager(desktop / "bin" / "nautilus");
    manager << "#!/bin/sh\necho \"$@\" >> '" << opened.string() << "'\n";
  }
  fs::permissions(desktop / "bin" / "nautilus", fs::perms::owner_all);
  std::ofstream(desktop / "applications" / "org.gnome.Nautilus.desktop")
      << "[Desktop Entry]\nType=Application\nName=Files\nExec=nautilus %U\nMimeType=inode/directory;\n";
  for (const fs::path& folder : {desktop / "applications", data() / "applications"})
    ASSERT_EQ(run({"update-desktop-database", folder.string()}, log), 0) << readFile(log);
  for (const fs::path& folder : {desktop / "mime", data() / "mime"})
    ASSERT_EQ(run({"update-mime-database", folder.string()}, log), 0) << readFile(log);

  const fs::path home = temporary.path() / "home";
  auto environment = homeEnvironment(home);
  std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("PATH="); });
  environment.push_back("PATH=" + bin().string() + ":" + (desktop / "bin").string() + ":/usr/bin:/bin");
  environment.push_back("XDG_DATA_DIRS=" + desktop.string() + ":" + data().string());
  environment.push_back("XDG_CONFIG_DIRS=" + (home / "config-dirs").string());
  const auto gio = [&](std::vector<std::string> words) {
    std::vector<std::string> all{"dbus-run-session", "--", "gio"};
    all.insert(all.end(), words.begin(), words.end());
    return withoutTheBuild(all);
  };

  // What the desktop says of each type.
  EXPECT_EQ(run(gio({"mime", "inode/directory"}), log, environment, home), 0) << readFile(log);
  EXPECT_NE(readFile(log).find("Default application for \u201cinode/directory\u201d: org.gnome.Nautilus.desktop"),
            std::string::npos)
      << readFile(log);
  EXPECT_NE(readFile(log).find("x-pelora-open-folder.desktop"), std::string::npos) << readFile(log);
  run(gio({"mime", "image/jpeg"}), log, environment, home);
  EXPECT_EQ(readFile(log).find("Pelora"), std::string::npos) << readFile(log);
  EXPECT_EQ(run(gio({"mime", "application/x-pelora-look"}), log, environment, home), 0) << readFile(log);
  EXPECT_NE(readFile(log).find(": " + kAppID + ".desktop"), std::string::npos) << readFile(log);

  // A project, and Pelora running with it open.
  const fs::path projects = home / "Pictures";
  fs::create_directories(projects);
  auto client = pelora::ProjectStorageClient::liveValue();
  const auto folder = pelora::RootURL::fromFileSystemPath((projects / "Dunes").string());
  client.createProjectFolder(pelora::CreateProjectFolderRequest(pelora::ProjectFolder{folder}));
  const fs::path package = projects / "Dunes" / "Dunes.peloraproject";
  const pelora::ProjectPackage packageRoot{pelora::RootURL::fromFileSystemPath(package.string())};
  client.withDirectProjectDatabase(pelora::ProjectDatabaseReference(packageRoot), [](const pelora::Database& database) {
    pelora::prepareProjectDatabase(database);
    // Last opened by this very build, so that it opens without a question.
    const auto& info = pelora::ApplicationResources::application().info;
    database.write([&](pelora::Connection& c) {
      c.execute("INSERT INTO projects (id, name) VALUES (1, 'Dunes')");
      c.execute("INSERT INTO projectDatabaseHistory (channel, version, lastOpenedAt) VALUES (?, ?, datetime('now'))",
                info.at("DistributionChannel"), info.at("ShortVersion"));
    });
  });
  // A look as a user exports one: a bundled look under a name of its own.
  auto look = nlohmann::json::parse(readFile(data() / "pelora" / "ProjectStorageFeature" / "Resources" / "Avila.peloralook"));
  look["name"] = "Opened From The Desktop";
  look["id"] = "0F6D9E47-2C1B-4E7A-9D43-8A1F2B3C4D5E";
  const fs::path lookFile = home / "Opened From The Desktop.peloralook";
  std::ofstream(lookFile) << look.dump(2);
  const fs::path jpeg = home / "Beach.jpg";
  pelora::testing::writeJPEG(jpeg, {.width = 64, .height = 48});

  Child running;
  auto runningEnvironment = environment;
  runningEnvironment.push_back("PELORA_QUIT_AFTER_MS=12000");
  start(running, withoutTheBuild({"pelora", package.string()}), runningEnvironment, home, scratch() / "running.log");
  const fs::path socket = home / "run" / "pelora.sock";
  for (int i = 0; i < 400 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(fs::exists(socket)) << running.text();

  EXPECT_EQ(run(gio({"open", lookFile.string()}), log, environment, home), 0) << readFile(log);
  EXPECT_EQ(run(gio({"launch", (data() / "applications" / "x-pelora-open-folder.desktop").string(),
                     (projects / "Dunes").string()}),
                log, environment, home),
            0)
      << readFile(log);
  // No viewer for pictures here: the desktop finds nothing to open a JPEG with.
  run(gio({"open", jpeg.string()}), log, environment, home);

  EXPECT_EQ(running.wait(), 0) << running.text();
  const std::string output = running.text();
  // Two hand-overs reached the running instance besides its own start: the
  // look, then the folder (its project already open, brought forward); the
  // JPEG none.
  std::size_t handOvers = 0;
  for (auto at = output.find("application(_:open:) 1 url(s)"); at != std::string::npos;
       at = output.find("application(_:open:) 1 url(s)", at + 1))
    ++handOvers;
  EXPECT_EQ(handOvers, 3u) << output;  // its own project at the start too
  EXPECT_EQ(output.find("Beach.jpg"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(opened)) << readFile(opened);
  const auto database = pelora::Database::openSingle((package / "Project.sqlite").string());
  const auto names = database.read(
      [](pelora::Connection& c) { return c.fetchAll<std::string>("SELECT name FROM projectLooks WHERE name IS NOT NULL"); });
  EXPECT_EQ(std::count(names.begin(), names.end(), "Opened From The Desktop"), 1) << output;
}

// The photographer's whole journey in the installed copy, started from
// another folder with the build out of sight, driven through its windows by
// the widget driver (copied out of the build beside the run): the first
// run, a shoot imported, one photo developed by its exposure key and
// exported with the "Web" preset, then a card's folder transferred with a
// preset to a destination, copied and verified. The home is seen at a
// folder outside the temporary ones (the import refuses those); between
// steps the test reads what the application stored before it lets the
// driver go on.
TEST_F(Installation, TheInstalledApplicationRunsTheWholeJourney) {
  using namespace std::chrono_literals;
  if (!canHideTheBuild()) {
    GTEST_SKIP() << "this machine lets no test mount over the build folder (unshare -rm failed): "
                 << readFile(scratch() / "unshare.log");
  }
  const auto seenAt = folderToSeeAHomeAt(temporary.path());
  if (!seenAt)
    GTEST_SKIP() << "no folder outside the temporary ones (/srv, /mnt, /media, /opt), nor holding this run's "
                 << temporary.path() << ", to see the home at";
  const fs::path home = temporary.path() / "home";
  const auto seen = [&](const fs::path& path) { return *seenAt / path.lexically_relative(home); };
  pelora::journey::RefusingServer lensServer;
  fs::create_directories(home / "config" / "Pelora");
  std::ofstream(home / "config" / "Pelora" / "preferences.json")
      << nlohmann::json{{"lensfunRepositoryURL", lensServer.address() + "/lensfun"},
                        {"openTransferWhenCameraCardDetected", false}}
             .dump();
  pelora::endtoend::recordRecentUpdateCheck(home);
  const auto fixtures = pelora::testing::sharedFixturesDirectory();
  const auto shoot = pelora::testing::writeShootFolder(home / "Shoots" / "Harbour", fixtures);
  const auto card = pelora::testing::writeCameraCard(home / "Card" / "EOS_DIGITAL", fixtures);
  const fs::path transfers = home / "Transfers";
  fs::create_directories(transfers);
  const fs::path plugins = scratch() / "driver-plugins";
  fs::create_directories(plugins / "generic");
  fs::copy_file(PELORA_WIDGET_DRIVER, plugins / "generic" / fs::path(PELORA_WIDGET_DRIVER).filename());

  const fs::path steps = scratch() / "journey-steps.txt";
  // The first run: the lens data's download refused, no sources, a new project.
  std::vector<std::string> journeySteps = pelora::journey::refusedLensDownloadSteps();
  journeySteps.insert(journeySteps.end(),
             {"click skipButton", "show createProjectButton", "click createProjectButton", "show ProjectView",
              // The shoot's folder, imported.
              "menu Add Images from Files\u2026", "choose " + seen(shoot.root).string(), "await imported",
              // The first photo chosen and opened in develop, its exposure up by its key.
              "key Right", "await chosen", "key Return", "show PhotoEditorDevelopView", "absent LoadingView",
              "key Q", "await developed",
              // Exported with the "Web" preset.
              "menu Web", "menu Export Selected with \u201cWeb\u201d", "await exported",
              // The card's folder transferred with the preset the test adds,
              // into no project.
              "await preset", "menu Transfer from Card\u2026", "window Transfer", "menu Card Transfer",
              "menu Choose Folder\u2026", "choose " + seen(card.volume).string(), "window Transfer",
              "menu Nothing \u2013 Transfer Only", "button Start Transfer", "await transferred", "quit"});
  pelora::journey::writeDriverSteps(steps, journeySteps);
  auto environment = homeEnvironment(home, *seenAt);
  for (auto& entry : pelora::journey::driverEnvironment(plugins, steps)) environment.push_back(entry);
  const fs::path elsewhere = temporary.path() / "elsewhere";
  fs::create_directories(elsewhere);
  Child application;
  start(application, withoutTheBuild({"pelora"}, home, *seenAt), environment, elsewhere, scratch() / "journey.log");
  const auto describe = [&] {
    std::string text = "driver:";
    for (const auto& line : pelora::journey::driverLog(steps)) text += "\n  " + line;
    const std::string output = application.text();
    return text + "\napplication log (end):\n" + output.substr(output.size() > 6000 ? output.size() - 6000 : 0);
  };
  // Waits for `condition` while the application runs, then lets the driver
  // go on past `await <name>`. A project still being made (its tables not
  // there yet) holds nothing yet.
  const auto whenTrue = [&](const std::string& name, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    const auto holds = [&] {
      try {
        return condition();
      } catch (const std::exception&) {
        return false;
      }
    };
    while (!holds()) {
      if (application.ended() || std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(50ms);
    }
    pelora::journey::releaseDriver(steps, name);
    return true;
  };

  std::optional<pelora::Database> project;
  fs::path projectFolder;
  ASSERT_TRUE(whenTrue("imported", [&] {
    if (!project) {
      const auto databases = pelora::journey::projectDatabases(home);
      if (databases.size() != 1) return false;
      projectFolder = databases[0].parent_path().parent_path();
      project = pelora::Database::openSingle(databases[0].string());
    }
    return pelora::endtoend::count(*project, "SELECT count(*) FROM imports WHERE status = 'completed'") == 1;
  })) << "no import finished: " << describe();
  const auto photos = pelora::journey::photosByName(*project);
  EXPECT_EQ(photos.size(), 5u) << ::testing::PrintToString(photos);

  std::int64_t photo = -1;
  ASSERT_TRUE(whenTrue("chosen", [&] {
    photo = pelora::journey::primaryPhoto(*project).value_or(-1);
    return photo >= 0;
  })) << "no photo chosen: " << describe();
  ASSERT_TRUE(whenTrue("developed", [&] {
    return pelora::journey::storedEdit(*project, photo).exposure.value_or(0) > 0;
  })) << "the exposure key stored nothing: " << describe();

  const fs::path exports = projectFolder / "Exports";
  const std::string name = pelora::journey::nameOf(photos, photo);
  const fs::path exported = exports / "Web" / (fs::path(name).stem().string() + "-001.jpg");
  ASSERT_TRUE(whenTrue("exported", [&] {
    return pelora::journey::filesIn(exports) == std::vector<std::string>{fs::relative(exported, exports).string()} &&
           pelora::journey::leftoverFiles({projectFolder}).empty();
  })) << ::testing::PrintToString(pelora::journey::filesIn(exports)) << " " << describe();
  // A whole JPEG of the photo's size (under the preset's long edge).
  const QImage decoded(QString::fromStdString(exported.string()));
  EXPECT_FALSE(decoded.isNull()) << exported;
  if (fs::exists("/usr/bin/exiftool")) {
    EXPECT_EQ(pelora::journey::exiftoolTag(exported, "ImageSize"),
              pelora::journey::exiftoolTag(shoot.root / name, "ImageSize"));
  }

  // A transfer preset with one destination, as the settings' pane stores
  // it (the application reads its presets as the transfer window opens).
  {
    pelora::journey::LiveByDefault liveByDefault;
    const auto settings = pelora::Database::openSingle((home / "data" / "Pelora" / "Settings.sqlite").string());
    settings.write([&](pelora::Connection& c) {
      const pelora::TransferPathTemplate flat{"{original}"};
      const auto preset = pelora::createTransferPreset(c, "Card Transfer", flat,
                                                       pelora::CopiedFilePolicy::verifyDestination,
                                                       pelora::ExistingFilePolicy::verifyBySize);
      pelora::saveTransferPresetSettings(c, preset.id, {pelora::RootURL::fromFileSystemPath(seen(transfers).string())},
                                         flat, pelora::CopiedFilePolicy::verifyDestination,
                                         pelora::ExistingFilePolicy::verifyBySize);
    });
  }
  pelora::journey::releaseDriver(steps, "preset");
  // Each of the card's photos, byte for byte, and nothing half-written.
  std::vector<std::string> cardPhotos;
  for (const auto& file : card.files) {
    if (file.starts_with("DCIM/")) cardPhotos.push_back(fs::path(file).filename().string());
  }
  ASSERT_EQ(cardPhotos.size(), 4u) << ::testing::PrintToString(card.files);
  std::sort(cardPhotos.begin(), cardPhotos.end());
  ASSERT_TRUE(whenTrue("transferred", [&] {
    if (pelora::journey::filesIn(transfers) != cardPhotos || !pelora::journey::leftoverFiles({transfers}).empty())
      return false;
    return std::all_of(cardPhotos.begin(), cardPhotos.end(), [&](const std::string& name) {
      return readFile(transfers / name) == readFile(card.dcim / name);
    });
  })) << ::testing::PrintToString(pelora::journey::filesIn(transfers)) << " " << describe();

  EXPECT_EQ(application.wait(), 0) << describe();
  EXPECT_TRUE(pelora::journey::driverFinished(pelora::journey::driverLog(steps))) << describe();
  EXPECT_EQ(application.text().find("unable to find the resources"), std::string::npos) << describe();
  EXPECT_EQ(pelora::journey::integrity(*project), "ok");
  EXPECT_EQ(pelora::journey::leftoverFiles({home}), std::vector<std::string>{});
  // The ledger records the run as completed: every file copied and checked.
  const fs::path ledger = home / "data" / "Pelora" / "Transfer.sqlite";
  ASSERT_TRUE(fs::exists(ledger));
  EXPECT_EQ(pelora::endtoend::count(pelora::Database::openSingle(ledger.string()),
                                    "SELECT count(*) FROM transferRuns WHERE status = 'completed'"),
            1);
}

}  // namespace
