/*
 * Checks how documents are opened, remembered and closed, from the URL that names one to the
 * window that shows it. NoteDocument and NoteController are small subclasses that let the base
 * classes run: the controller finds the type of a URL, makes a document, has it read and show its
 * window, and notes the URL in the recent list. Recent lists and window frames are kept in files
 * under a temporary folder, and some tests open a second object on the same file to see what was
 * really written. Tests that make widgets call application() first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DocumentArchitecture/Document.h"
#include "DocumentArchitecture/DocumentController.h"
#include "DocumentArchitecture/RecentDocuments.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// The first call constructs the QApplication and later calls return the same one, as Qt allows one
// per process. QApplication keeps references to argc and argv instead of copying them, so both are
// static and live as long as it does.
QApplication& application() {
  static int argc = 1;
  static char name[] = "DocumentArchitectureTests";
  static char* argv[] = {name, nullptr};
  // Left to the end of the process: widgets deleted later outlive the tests.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

TEST(RecentDocuments, NewestFirstAtMostTenWithoutVanishedOnes) {
  testing::TemporaryDirectory temporary;
  // Nothing here creates the `state` folder, so the list has to cope with a parent folder that is
  // missing.
  RecentDocuments recent(temporary.path() / "state" / "recent.json");
  std::vector<URL> files;
  // Two more than the list holds: f0 and f1 are the oldest and fall out. Once f5 is noted again
  // the order is f5, f11, f10, f9, f8, f7, f6, f4, f3, f2.
  for (int i = 0; i < 12; ++i) {
    auto path = temporary.path() / ("f" + std::to_string(i));
    touch(path);
    files.push_back(URL::fileURL(path.string(), false));
    recent.note(files.back());
  }
  recent.note(files[5]);  // again: moves to the front, not twice
  auto urls = recent.urls();
  ASSERT_EQ(urls.size(), 10u);
  EXPECT_EQ(urls[0], files[5]);
  EXPECT_EQ(urls[1], files[11]);
  EXPECT_EQ(std::count(urls.begin(), urls.end(), files[5]), 1);

  // f11 is filtered out when the list is read, with no new note. The size drops to 9 although f0
  // and f1 still exist on disk, so entries pushed out by the limit do not come back to fill a gap.
  std::filesystem::remove(files[11].fileSystemPath());
  urls = recent.urls();
  EXPECT_EQ(urls.size(), 9u);
  EXPECT_EQ(urls[1], files[10]);

  recent.clear();
  EXPECT_TRUE(recent.urls().empty());
}

// A FIFO, a link to /dev/zero, a folder or a file of gigabytes in place of
// the list is refused at once and reads as an empty list; the next note
// writes a list of its own there (a folder stays, and the list stays empty).
TEST(RecentDocuments, AListThatIsNoRegularFileOfItsSizeIsEmpty) {
  testing::TemporaryDirectory temporary;
  const auto file = temporary.path() / "state" / "recent-documents.json";
  const auto photo = temporary.path() / "Trip";
  // The noted file has to exist, because urls() leaves out entries whose file is gone and the list
  // would then be empty for another reason.
  touch(photo);
  for (testing::SpecialFile kind : testing::specialFiles()) {
    testing::placeSpecialFile(file, kind);
    RecentDocuments recent(file);
    EXPECT_TRUE(recent.urls().empty()) << describe(kind);
    recent.note(URL::fileURL(photo.string(), false));
    const std::vector<URL> expected =
        kind == testing::SpecialFile::folder ? std::vector<URL>{} : std::vector<URL>{URL::fileURL(photo.string(), false)};
    // A second RecentDocuments on the same path has to read the file, so this checks what note()
    // wrote and not what `recent` holds in memory.
    EXPECT_EQ(RecentDocuments(file).urls(), expected) << describe(kind);
  }
}

// One entry per document: spellings of one place are one, and a controller's
// identity can join other places too. A list written before (naming one
// document three times) reads as one entry.
TEST(RecentDocuments, OneEntryPerDocumentNewestSpellingFirst) {
  testing::TemporaryDirectory temporary;
  const auto folder = temporary.path() / "Trip";
  std::filesystem::create_directories(folder / "Trip.peloraproject");
  std::filesystem::create_directory_symlink(folder, temporary.path() / "Link");
  const std::filesystem::path file = temporary.path() / "recent.json";
  {
    // The hand-written list names Trip without a slash, with one, and through the symbolic link.
    // The first spelling is the one that stays, which is why the URL expected below is not marked
    // as a directory.
    std::ofstream(file) << "[\"file://" << folder.string() << "\", \"file://" << folder.string()
                        << "/\", \"file://" << (temporary.path() / "Link").string() << "\"]";
  }
  RecentDocuments recent(file);
  EXPECT_EQ(recent.urls(), (std::vector<URL>{URL::fileURL(folder.string(), false)}));
  recent.note(URL::fileURL(folder.string(), true));
  EXPECT_EQ(recent.urls(), (std::vector<URL>{URL::fileURL(folder.string(), true)}));

  // The package inside is another place, unless the identity says otherwise.
  const URL package = URL::fileURL((folder / "Trip.peloraproject").string(), true);
  recent.note(package);
  EXPECT_EQ(recent.urls().size(), 2u);
  // The new identity applies to entries already in the list: both paths start with the path of
  // Trip, so they share the identity "Trip" and the two entries fold into one without another
  // note(). The newer one, the package, survives until the folder is noted again. Paths elsewhere
  // keep the usual identity by location.
  recent.setIdentity([&](const URL& url) {
    const std::string path = url.fileSystemPath();
    return path.starts_with(folder.string()) ? std::string("Trip") : RecentDocuments::locationIdentity(url);
  });
  EXPECT_EQ(recent.urls(), (std::vector<URL>{package}));
  recent.note(URL::fileURL(folder.string(), true));
  EXPECT_EQ(recent.urls(), (std::vector<URL>{URL::fileURL(folder.string(), true)}));
}

TEST(DocumentURL, ADirectoryIsADirectoryURLHoweverItIsSpelt) {
  testing::TemporaryDirectory temporary;
  std::filesystem::create_directories(temporary.path() / "Trip");
  touch(temporary.path() / "a.jpg");
  const std::string base = temporary.path().string();
  struct Case {
    std::string given;
    URL expected;
  };
  // What is on disk decides first: Trip becomes a directory URL with or without the slash, and "."
  // and ".." are resolved away. Where nothing exists, the trailing slash decides. A regular file
  // spelt with a slash keeps the reading its spelling gives.
  for (const Case& c : {Case{base + "/Trip", URL::fileURL(base + "/Trip", true)},
                        Case{base + "/Trip/", URL::fileURL(base + "/Trip", true)},
                        Case{base + "/./Trip/../Trip", URL::fileURL(base + "/Trip", true)},
                        Case{base + "/a.jpg", URL::fileURL(base + "/a.jpg", false)},
                        Case{base + "/a.jpg/", URL::fileURL(base + "/a.jpg/", DirectoryHint::inferFromPath)},
                        Case{base + "/Missing", URL::fileURL(base + "/Missing", false)},
                        Case{base + "/Missing/", URL::fileURL(base + "/Missing", true)}}) {
    EXPECT_EQ(documentURL(c.given), c.expected) << c.given;
    EXPECT_EQ(documentURL(URL::fileURL(c.given, DirectoryHint::inferFromPath)), c.expected) << c.given;
  }
}

// A document that records what it read and shows one window.
class NoteDocument : public Document {
 public:
  std::vector<std::string> reads;
  // Keeps the type and the last path component of each read, such as "public.folder Trip", so a
  // test can see both what the controller passed and how often it did.
  void readFromURL(const URL& url, const std::string& type) override { reads.push_back(type + " " + url.lastPathComponent()); }
  void makeWindowControllers() override { addWindowController(std::make_unique<WindowController>(new QWidget)); }
};

class NoteController : public DocumentController {
 public:
  // Folders alone can be opened, so a JPEG file is what makes the controller throw
  // UnreadableTypeError below.
  std::vector<std::string> readableTypes() const override { return {"public.folder"}; }
  std::shared_ptr<Document> makeDocumentForType(const std::string&) override { return std::make_shared<NoteDocument>(); }
};

TEST(DocumentController, OpensReadableTypesOnceAndForgetsClosedDocuments) {
  application();
  testing::TemporaryDirectory temporary;
  // Has to be set before the controller is constructed, so that state looked up through this
  // variable goes to the temporary folder and not to the user's own.
  setenv("XDG_STATE_HOME", (temporary.path() / "state").c_str(), 1);
  NoteController controller;
  EXPECT_EQ(DocumentController::shared(), &controller);
  std::filesystem::create_directories(temporary.path() / "Trip");
  touch(temporary.path() / "a.jpg");
  const URL folder = URL::fileURL((temporary.path() / "Trip").string(), true);

  auto first = controller.openDocumentWithContentsOfURL(folder, true);
  EXPECT_FALSE(first.wasAlreadyOpen);
  EXPECT_EQ(static_cast<NoteDocument&>(*first.document).reads, (std::vector<std::string>{"public.folder Trip"}));
  EXPECT_EQ(first.document->windowControllers().size(), 1u);
  EXPECT_EQ(controller.recentDocuments().urls(), (std::vector<URL>{folder}));

  // Again, also as a shell names it, without the trailing "/".
  for (const URL& again : {folder, URL::fileURL((temporary.path() / "Trip").string(), false)}) {
    auto second = controller.openDocumentWithContentsOfURL(again, true);
    EXPECT_TRUE(second.wasAlreadyOpen);
    EXPECT_EQ(second.document, first.document);
    EXPECT_EQ(controller.documents().size(), 1u);
  }

  EXPECT_THROW(controller.openDocumentWithContentsOfURL(URL::fileURL((temporary.path() / "a.jpg").string(), false), true),
               UnreadableTypeError);

  // Closing the document's last window closes the document.
  first.document->windowControllers().front()->window()->close();
  // The controller lets go of the document during close(), before any event is processed. The
  // shared pointer in `first` keeps the object alive, so it can still be asked whether it is
  // closed.
  EXPECT_TRUE(first.document->isClosed());
  EXPECT_TRUE(controller.documents().empty());
  // processEvents() does not deliver deferred deletions when no event loop is running, so they are
  // sent explicitly. Objects released with deleteLater() are then destroyed while the controller
  // and the temporary folder still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  unsetenv("XDG_STATE_HOME");
}

TEST(DocumentController, TellsPackagesFromFoldersAndFilesByTheirContent) {
  testing::TemporaryDirectory temporary;
  NoteController controller;
  // This folder is empty and a.jpg holds a single "x", so the types expected below come from the
  // extension and from whether the path is a folder, not from any bytes inside.
  std::filesystem::create_directories(temporary.path() / "Trip.peloraproject");
  std::filesystem::create_directories(temporary.path() / "Plain");
  touch(temporary.path() / "a.jpg");
  auto type = [&](const char* name) {
    return controller.typeForContentsOfURL(URL::fileURL((temporary.path() / name).string()));
  };
  EXPECT_EQ(type("Trip.peloraproject"), "co.sorvanel.pelora.project-package");
  EXPECT_EQ(type("Plain"), "public.folder");
  EXPECT_EQ(type("a.jpg"), "public.jpeg");
  EXPECT_THROW(type("missing"), std::runtime_error);
}

// A window that takes a new autosave name, as a project window does when
// its folder is renamed, forgets the frame of its old one: the frames file
// keeps only the new name.
TEST(WindowController, ARemovedFrameIsForgotten) {
  application();
  testing::TemporaryDirectory temporary;
  const auto file = temporary.path() / "window-frames";
  auto* window = new QWidget;
  window->setGeometry(40, 50, 320, 240);
  window->show();
  WindowController controller(window, WindowFrameStore(file));
  controller.setFrameAutosaveName("Project /photos/Trip");
  // Setting the autosave name has already written the frame, as a separate store finds it in the
  // file. The key has %20 for the space, because in the file a space ends the name.
  ASSERT_TRUE(WindowFrameStore(file).frame("Project%20/photos/Trip"));
  controller.removeFrameUsingName("Project /photos/Trip");
  EXPECT_EQ(WindowFrameStore(file).frame("Project%20/photos/Trip"), std::nullopt);
  controller.setFrameAutosaveName("Project /photos/Journey");
  std::ifstream saved(file);
  const std::string text{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
  // The file begins with the new name, so no line of the old one is left ahead of it.
  EXPECT_TRUE(text.starts_with("Project%20/photos/Journey ")) << text;
  EXPECT_EQ(text.find("Trip"), std::string::npos) << text;
}

TEST(Document, EditedMarkFollowsChangeCounting) {
  NoteDocument document;
  EXPECT_FALSE(document.isDocumentEdited());
  // Changes are counted, not flagged: done takes the count from 0 to 1 and undone back to 0, which
  // is unedited again. cleared ends the edited state without an undo, as the second round shows.
  document.updateChangeCount(Document::ChangeType::done);
  EXPECT_TRUE(document.isDocumentEdited());
  document.updateChangeCount(Document::ChangeType::undone);
  EXPECT_FALSE(document.isDocumentEdited());
  document.updateChangeCount(Document::ChangeType::done);
  document.updateChangeCount(Document::ChangeType::cleared);
  EXPECT_FALSE(document.isDocumentEdited());
  EXPECT_EQ(document.displayName(), "Untitled");
}

}  // namespace
}  // namespace pelora
