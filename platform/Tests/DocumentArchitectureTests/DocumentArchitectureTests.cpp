#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "DocumentArchitecture/DocumentController.h"
#include "DocumentArchitecture/RecentDocuments.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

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
  RecentDocuments recent(temporary.path() / "state" / "recent.json");
  std::vector<URL> files;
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

  std::filesystem::remove(files[11].fileSystemPath());
  urls = recent.urls();
  EXPECT_EQ(urls.size(), 9u);
  EXPECT_EQ(urls[1], files[10]);

  recent.clear();
  EXPECT_TRUE(recent.urls().empty());
}

// A document that records what it read and shows one window.
class NoteDocument : public Document {
 public:
  std::vector<std::string> reads;
  void readFromURL(const URL& url, const std::string& type) override { reads.push_back(type + " " + url.lastPathComponent()); }
  void makeWindowControllers() override { addWindowController(std::make_unique<WindowController>(new QWidget)); }
};

class NoteController : public DocumentController {
 public:
  std::vector<std::string> readableTypes() const override { return {"public.folder"}; }
  std::shared_ptr<Document> makeDocumentForType(const std::string&) override { return std::make_shared<NoteDocument>(); }
};

TEST(DocumentController, OpensReadableTypesOnceAndForgetsClosedDocuments) {
  application();
  testing::TemporaryDirectory temporary;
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

  auto second = controller.openDocumentWithContentsOfURL(folder, true);
  EXPECT_TRUE(second.wasAlreadyOpen);
  EXPECT_EQ(second.document, first.document);
  EXPECT_EQ(controller.documents().size(), 1u);

  EXPECT_THROW(controller.openDocumentWithContentsOfURL(URL::fileURL((temporary.path() / "a.jpg").string(), false), true),
               UnreadableTypeError);

  // Closing the document's last window closes the document.
  first.document->windowControllers().front()->window()->close();
  EXPECT_TRUE(first.document->isClosed());
  EXPECT_TRUE(controller.documents().empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  unsetenv("XDG_STATE_HOME");
}

TEST(DocumentController, TellsPackagesFromFoldersAndFilesByTheirContent) {
  testing::TemporaryDirectory temporary;
  NoteController controller;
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

TEST(Document, EditedMarkFollowsChangeCounting) {
  NoteDocument document;
  EXPECT_FALSE(document.isDocumentEdited());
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
