/*
 * Drives the catalog picker as a host window presents it, from the state that opens a sheet to the
 * delegate message that ends it. A fixture puts a recording host behind a store and attaches the
 * picker to a window; the tests then click, press keys or close the dialog, let the event loop
 * run, and read what the host received. Folder sources run over a fresh in-memory index and real
 * temporary files, photo library sources over a temporary folder. Dependencies are set for the
 * length of a callback, so the fixture has to be built inside it.
 */
#include "CatalogPickerViews/CatalogPickerView.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "CatalogPickerViews/Folder/FolderGridView.h"
#include "CatalogPickerViews/Folder/FolderPickerSheetView.h"
#include "CatalogPickerViews/Folder/FolderPickerView.h"
#include "CatalogPickerViews/PhotoGrid.h"
#include "CatalogPickerViews/PhotosPickerDialog.h"
#include "CatalogPickerViews/ResizableSheet.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "TestSupport/TestSupport.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using testing::PickerHost;

// Fixed, so that a test can compare the source named in an import with the one presented. The
// parse result is dereferenced unchecked, so the text must stay a well-formed UUID.
const UUID kSourceId = *UUID::fromString("6B29FC40-CA47-1067-B31D-00DD010662DA");

CatalogPickerSource folderSource(const std::filesystem::path& root) {
  return {kSourceId, "Trip", CatalogSource::folder(RootURL::fromFileSystemPath(root.string()))};
}

// A host state presenting a picker for `source`.
PickerHost::State presenting(const CatalogPickerSource& source) {
  PickerHost::State state;
  state.picker = CatalogPickerFeature::State(source);
  return state;
}

// The folder source's live client over an index of its own.
void withFolderIndex(const std::function<void()>& body) {
  withDependencies(
      [](DependencyValues& values) {
        // Each call makes a new index, so nothing indexed by one test, or by one pass of a loop,
        // shows up in the next.
        values.set<FolderCatalogClient>(FolderCatalogClient::over(FolderCatalogIndex::inMemory()));
      },
      body);
}

void writeJPEG(const std::filesystem::path& path, QColor color) {
  QImage image(240, 160, QImage::Format_RGB32);
  image.fill(color);
  // A fatal assertion needs a function returning void, and it leaves only this helper: after a
  // failed save the calling test still goes on.
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "JPG"));
}

// The member order matters. The application has to exist before the widget is made, and the host
// before the store that takes it. Destruction runs in reverse, so the window goes before the store
// whose state it shows.
struct PresentingFixture {
  explicit PresentingFixture(const CatalogPickerSource& source) : store(presenting(source), host, {}, QtMainQueue::make()) {
    window.resize(600, 400);
    window.show();
    attachment = catalogPicker(&window, presented(store.view(), &PickerHost::State::picker, &PickerHost::picker::action));
  }
  // Null while nothing is presented, and null again once the host has dropped the picker, so ask
  // for it afresh after each step instead of keeping the pointer.
  CatalogPickerView* view() const { return attachment->view(); }

  QApplication& app = testing::application();
  PickerHost host;
  Store<PickerHost> store;
  QWidget window;
  CatalogPickerAttachment* attachment = nullptr;
};

TEST(CatalogPickerView, AnAbsentStorePresentsNothing) {
  // No fixture is used here, so the application has to be created by hand before the first widget.
  testing::application();
  PickerHost host;
  Store<PickerHost> store{PickerHost::State{}, host, {}, QtMainQueue::make()};
  QWidget window;
  window.show();
  auto* attachment = catalogPicker(&window, presented(store.view(), &PickerHost::State::picker, &PickerHost::picker::action));
  testing::settle();
  EXPECT_EQ(attachment->view(), nullptr);
  EXPECT_TRUE(window.findChildren<QDialog*>().isEmpty());
}

TEST(CatalogPickerView, AFolderStateShowsOnlyTheFolderSheetResizableAboveItsMinimum) {
  testing::TemporaryDirectory root;
  withFolderIndex([&] {
    PresentingFixture f(folderSource(root.path()));
    testing::settle();
    ASSERT_TRUE(f.view());
    QDialog* sheet = f.view()->folderSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(f.view()->lightroomSheet(), nullptr);
    EXPECT_EQ(f.view()->photosPicker(), nullptr);
    EXPECT_EQ(sheet->size(), QSize(1100, 800));
    EXPECT_EQ(sheet->minimumSize(), kPickerSheetMinimumSize);
    // 500 by 400 lies under the minimum in both directions and ends as 800 by 600; the 1600 by
    // 1200 below shows that there is no such hold on growing past the opening size.
    sheet->resize(500, 400);
    EXPECT_EQ(sheet->size(), QSize(800, 600));
    sheet->resize(1600, 1200);
    EXPECT_EQ(sheet->size(), QSize(1600, 1200));
    // Something resets the minimum: the next resize puts it back.
    sheet->setMinimumSize(100, 100);
    // 900 by 700 is larger than both the lowered and the proper minimum, so the size alone would
    // not tell them apart; the minimum itself is checked.
    sheet->resize(900, 700);
    EXPECT_EQ(sheet->minimumSize(), kPickerSheetMinimumSize);
  });
}

TEST(CatalogPickerView, ClosingTheSheetByAnyMeansSendsOneDismissalAfterItClosed) {
  enum class Means { cancelButton, escape, windowManager };
  for (Means means : {Means::cancelButton, Means::escape, Means::windowManager}) {
    SCOPED_TRACE(int(means));
    testing::TemporaryDirectory root;
    withFolderIndex([&] {
      PresentingFixture f(folderSource(root.path()));
      testing::settle();
      QDialog* sheet = f.view()->folderSheet();
      ASSERT_TRUE(sheet);
      // The sheet is destroyed during this test, which leaves the raw pointer dangling. The
      // QPointer turns null instead and can still be asked afterwards.
      QPointer<QDialog> watched(sheet);
      auto* content = sheet->findChild<FolderPickerSheetView*>();
      ASSERT_TRUE(content);
      switch (means) {
        case Means::cancelButton: content->cancelButton()->click(); break;
        case Means::escape: QTest::keyClick(content, Qt::Key_Escape); break;
        case Means::windowManager: sheet->close(); break;
      }
      // Not yet: the report comes from the event loop, after the close.
      EXPECT_EQ(f.host.count<CatalogPickerFeature::destinationDismissed>(), 0);
      // Either outcome will do at this point: the dialog may already be deleted, or still exist
      // but be hidden.
      EXPECT_TRUE(!watched || !watched->isVisible());
      testing::settle();
      // Exactly one, whichever way the sheet was closed: a button, a key and a window close must
      // not add up to two reports. With nothing chosen, the dismissal reaches the host as a
      // cancellation.
      EXPECT_EQ(f.host.count<CatalogPickerFeature::destinationDismissed>(), 1);
      ASSERT_EQ(f.host.delegates().size(), 1u);
      EXPECT_TRUE(std::holds_alternative<CatalogPickerFeature::Delegate::didCancel>(f.host.delegates()[0].value));
      // The host took the picker away; its view went with it.
      EXPECT_FALSE(f.store.state().picker);
      EXPECT_EQ(f.view(), nullptr);
      EXPECT_FALSE(watched);
    });
  }
}

TEST(CatalogPickerView, AddingFromTheFolderSheetImportsEveryFileOfTheChosenPhotosOnceTheSheetHasClosed) {
  testing::TemporaryDirectory root;
  std::filesystem::create_directories(root.path() / "2024" / "Trip");
  writeJPEG(root.path() / "A.JPG", QColor(200, 120, 60));
  std::ofstream(root.path() / "A.NEF") << "x";
  writeJPEG(root.path() / "B.JPG", QColor(60, 140, 200));
  writeJPEG(root.path() / "2024" / "Trip" / "C.JPG", QColor(90, 180, 90));
  std::ofstream(root.path() / "notes.txt") << "x";
  withFolderIndex([&] {
    PresentingFixture f(folderSource(root.path()));
    testing::settle();
    auto* content = f.view()->folderSheet()->findChild<FolderPickerSheetView*>();
    ASSERT_TRUE(content);
    FolderPickerView* picker = content->picker();
    // The index fills while the sheet is open; the photos of the whole root come in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->grid()->grid()->entries().size() == 3; }, 10000));
    // Having three entries does not mean that the progress display has gone, so this is waited for
    // separately before the sheet is used and grabbed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->grid()->header()->bar()->isHidden(); }, 10000));
    EXPECT_FALSE(content->addButton()->isEnabled());
    PhotoGrid* grid = picker->grid()->grid();
    std::optional<int> pair, single;
    // The photos are found by tool tip, which lists a photo's file names one per line, so the test
    // depends neither on the sort order nor on which file of the pair comes first.
    for (int i = 0; i < int(grid->entries().size()); ++i) {
      const std::string tip = grid->entries()[i].toolTip;
      if (tip == "A.NEF\nA.JPG" || tip == "A.JPG\nA.NEF") pair = i;
      if (tip == "B.JPG") single = i;
    }
    ASSERT_TRUE(pair && single);
    grid->handleClick(*pair, false);
    // The second argument makes this click add to the selection; the first click, without it,
    // starts a new one.
    grid->handleClick(*single, true);
    testing::settle();
    testing::saveGrab(*f.view()->folderSheet(), "FolderPickerSheet");
    content->addButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.host.delegates().empty(); }));
    EXPECT_EQ(f.host.count<CatalogPickerFeature::destinationDismissed>(), 1);
    // Kept in a local because the pointers taken below point into this list.
    const auto delegates = f.host.delegates();
    const auto* imported = std::get_if<CatalogPickerFeature::Delegate::didImport>(&delegates[0].value);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->from, kSourceId);
    const auto* files = std::get_if<CatalogSelection::Files>(&imported->selection.value);
    ASSERT_TRUE(files);
    std::vector<AbsoluteURL> chosen = files->urls;
    // The order of the files is not part of what is checked, so a sorted copy is compared.
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (std::vector<AbsoluteURL>{AbsoluteURL::fromFileSystemPath((root.path() / "A.JPG").string()),
                                                AbsoluteURL::fromFileSystemPath((root.path() / "A.NEF").string()),
                                                AbsoluteURL::fromFileSystemPath((root.path() / "B.JPG").string())}));
  });
}

TEST(CatalogPickerView, ThePhotosPickerReportsItsSelectionInTheOrderOfChoosing) {
  testing::TemporaryDirectory library;
  std::filesystem::create_directories(library.path() / "Trip");
  // One byte of text is enough for the picker to list a file, so the names alone tell the three
  // photos from the movie.
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "clip.mov"}) std::ofstream(library.path() / "Trip" / name) << "x";
  const auto client =
      PhotosLibraryClient::folderLibrary([folder = library.path()] { return folder; }, [](const std::string&) {});
  withDependencies([&](DependencyValues& values) { values.set<PhotosLibraryClient>(client); }, [&] {
    PresentingFixture f({kSourceId, "Apple Photos", CatalogSource::photosLibrary()});
    testing::settle();
    PhotosPickerDialog* picker = f.view()->photosPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    EXPECT_EQ(f.view()->folderSheet(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isLoaded(); }));
    const auto assets = picker->assets();
    ASSERT_EQ(assets.size(), 3u) << "no movie is offered";
    EXPECT_FALSE(picker->addButton()->isEnabled());
    // The third asset is chosen before the first, so the selection has to come back as assets 2,
    // 0. A result in library order, 0, 2, would fail the comparison below.
    picker->toggle(2);
    picker->toggle(0);
    EXPECT_TRUE(picker->addButton()->isEnabled());
    testing::saveGrab(*picker, "PhotosPicker");
    picker->addButton()->click();
    testing::settle();
    ASSERT_EQ(f.host.delegates().size(), 1u);
    // The expected value is built as the delegate's own variant type so that the two compare
    // directly. The outer parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(f.host.delegates()[0].value,
              (decltype(CatalogPickerFeature::Delegate::value){CatalogPickerFeature::Delegate::didImport{CatalogSelection::photosAssets({assets[2], assets[0]}), kSourceId}}));
    EXPECT_EQ(f.view(), nullptr);
  });
}

TEST(CatalogPickerView, ACancelledPhotosPickHandsBackNothing) {
  testing::TemporaryDirectory library;
  std::filesystem::create_directories(library.path() / "Trip");
  std::ofstream(library.path() / "Trip" / "a.jpg") << "x";
  const auto client =
      PhotosLibraryClient::folderLibrary([folder = library.path()] { return folder; }, [](const std::string&) {});
  withDependencies([&](DependencyValues& values) { values.set<PhotosLibraryClient>(client); }, [&] {
    PresentingFixture f({kSourceId, "Apple Photos", CatalogSource::photosLibrary()});
    testing::settle();
    PhotosPickerDialog* picker = f.view()->photosPicker();
    // The null check comes first, so the wait never touches a missing picker.
    ASSERT_TRUE(picker && QTest::qWaitFor([&] { return picker->isLoaded(); }));
    // One photo is chosen before cancelling, so the test shows that an existing selection is
    // dropped, not merely that an empty one yields a cancellation.
    picker->toggle(0);
    picker->cancelButton()->click();
    testing::settle();
    ASSERT_EQ(f.host.delegates().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<CatalogPickerFeature::Delegate::didCancel>(f.host.delegates()[0].value));
  });
}

}  // namespace
}  // namespace pelora
