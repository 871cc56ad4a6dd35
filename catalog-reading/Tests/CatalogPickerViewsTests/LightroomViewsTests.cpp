/*
 * Tests the Lightroom side of the catalog picker, from single views up to the complete sheet. The
 * sidebar and mapping tests put a view over a store with made-up contents, send actions or operate
 * widgets, let the event loop settle and then compare rows, texts and state. The filter menu is
 * tested without a store, through its callback. The last test writes a catalog and photo files to
 * a temporary folder and follows a choice from the grid to the delegate that reports the import.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "CatalogPickerViews/CatalogPickerView.h"
#include "CatalogPickerViews/DateTreeSection.h"
#include "CatalogPickerViews/Lightroom/LightroomCatalogMappingView.h"
#include "CatalogPickerViews/Lightroom/LightroomGridView.h"
#include "CatalogPickerViews/Lightroom/LightroomPickerSheetView.h"
#include "CatalogPickerViews/Lightroom/LightroomPickerView.h"
#include "CatalogPickerViews/Lightroom/LightroomSidebarView.h"
#include "CatalogPickerViews/PhotoGrid.h"
#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "LightroomCatalogFixture/LightroomCatalogFixture.h"
#include "TestSupport/TestSupport.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using Catalog = LightroomCatalog;
using Kind = Catalog::Collection::Kind;
using CollectionItem = LightroomSidebarItem;

// Just a name for the mapping tests: rootsClient replaces open and close with functions that do
// nothing, so no catalog has to exist at this path.
const AbsoluteURL kCatalog = AbsoluteURL::fromFileSystemPath("/Volumes/Photos/Main.lrcat");

// --- Sidebar

struct SidebarFixture {
  // The order of these members matters: a widget needs the application, and the view is built from
  // the store and must be destroyed before it.
  QApplication& app = testing::application();
  Store<LightroomSidebarFeature> store;
  LightroomSidebarView view;

  explicit SidebarFixture(LightroomSidebarFeature::State state)
      : store(std::move(state), LightroomSidebarFeature{}, {}, QtMainQueue::make()), view(store.view()) {
    styleCatalogPicker(&view, CatalogPickerStyles::standard());
    view.resize(260, 640);
    view.show();
    testing::settle();
  }
};

// Contents with one special case per section: an unreachable root without a name, a quick
// collection listed after an ordinary one, unflagged and unrated photos. The flag counts 3 + 10
// and the single capture day both come to 13, the number expected on "All Photographs".
LightroomCatalogContents sidebarContents() {
  LightroomCatalogContents contents;
  // Each entry holds the root as the catalog knows it, the place where it is looked for, and
  // whether it was found there. The second one is not found and has no entry in photoCounts.roots
  // below.
  contents.roots = {{{1, "2024", "/Pictures/2024/"}, RootURL::fromFileSystemPath("/Pictures/2024"), true},
                    {{2, "", "/Volumes/Old/Trips/"}, RootURL::fromFileSystemPath("/Volumes/Old/Trips"), false}};
  contents.collections = {{5, std::nullopt, "Norway", Kind::collection, 4},
                          {6, std::nullopt, "quick collection", Kind::quickCollection, 2}};
  // std::nullopt as a flag stands for photos without one. They are counted here but get no row in
  // the "Flags" section.
  contents.photoCounts.flags = {{Catalog::Flag::picked, 3}, {std::nullopt, 10}};
  contents.photoCounts.ratings = {{0, 7}, {2, 1}, {5, 4}};
  contents.photoCounts.colorLabels = {{"Red", 2}, {"Orange", 1}};
  contents.photoCounts.roots = {{1, 9}};
  contents.captureDays = {{{2024, 5, 17}, 13}};
  return contents;
}

TEST(LightroomSidebarView, ShowsEverySectionWithItsRowsBadgesAndSymbols) {
  SidebarFixture f{LightroomSidebarFeature::State(sidebarContents())};
  QStandardItem* all = f.view.row(CollectionItem::all());
  ASSERT_TRUE(all);
  EXPECT_EQ(all->text(), "All Photographs");
  EXPECT_EQ(all->data(SidebarRoles::count).toLongLong(), 13);
  ASSERT_TRUE(f.view.section("Folders"));
  QStandardItem* missing = f.view.row(CollectionItem::root(2));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->text(), "Trips") << "an empty name: the last folder of the path";
  EXPECT_EQ(missing->data(SidebarRoles::symbol).toString(), "exclamationmark.triangle");
  EXPECT_EQ(missing->data(Qt::ForegroundRole).value<QColor>(), qColor(CatalogPickerStyles::standard().warning));
  EXPECT_EQ(missing->toolTip(), "/Volumes/Old/Trips");
  EXPECT_FALSE(missing->data(SidebarRoles::count).isValid()) << "no photos, no badge";
  QStandardItem* collections = f.view.section("Collections");
  ASSERT_TRUE(collections);
  // The quick collection comes first although the contents list it second, and its name is shown
  // with capitals instead of the catalog's own "quick collection".
  EXPECT_EQ(collections->child(0)->text(), "Quick Collection");
  EXPECT_EQ(collections->child(1)->text(), "Norway");
  QStandardItem* flags = f.view.section("Flags");
  ASSERT_TRUE(flags);
  ASSERT_EQ(flags->rowCount(), 1);
  EXPECT_EQ(flags->child(0)->text(), "Picked");
  QStandardItem* ratings = f.view.section("Ratings");
  // Three ratings go in and two rows come out: rating 0 gets no row, and five stars stand before
  // two.
  ASSERT_TRUE(ratings && ratings->rowCount() == 2);
  EXPECT_EQ(ratings->child(0)->text(), QString(5, QChar(0x2605)));
  QStandardItem* colors = f.view.section("Colors");
  ASSERT_TRUE(colors && colors->rowCount() == 2);
  EXPECT_EQ(colors->child(1)->text(), "Orange");
  EXPECT_EQ(colors->child(1)->data(Qt::ForegroundRole).value<QColor>(), lightroomColorLabelColor("Orange"));
  EXPECT_TRUE(f.view.section("Dates"));
  testing::saveGrab(f.view, "LightroomSidebar");

  // setCurrentIndex on the tree also selects the row, so this takes the path of a user's choice.
  // Child 1 is "Norway", whose id is 5.
  f.view.tree()->setCurrentIndex(f.view.model()->indexFromItem(collections->child(1)));
  testing::settle();
  EXPECT_EQ(f.store.state().selection, CollectionItem::collection(5));

  // With no contents at all, sections that have nothing to show disappear, while "Collections"
  // stays.
  SidebarFixture empty{LightroomSidebarFeature::State(LightroomCatalogContents{})};
  EXPECT_FALSE(empty.view.section("Folders"));
  EXPECT_TRUE(empty.view.section("Collections")) << "shown even without collections";
  EXPECT_FALSE(empty.view.section("Flags"));
}

TEST(LightroomSidebarView, ANewStateKeepsDatesAndTheRowsTheUserOpenedOrClosed) {
  QApplication& app = testing::application();
  (void)app;
  using Host = testing::SidebarHost<LightroomSidebarFeature>;
  auto contents = sidebarContents();
  // Collection 8 names 7 as its parent, which gives the set a child row and so something to
  // expand.
  contents.collections.push_back({7, std::nullopt, "Travel", Kind::collectionSet, 1});
  contents.collections.push_back({8, 7, "Iceland", Kind::collection, 1});
  // A second year with a single photo. Its row starts at 1, so the rebuild further down can be
  // recognised by its count.
  contents.captureDays.push_back({{2023, 1, 2}, 1});
  Store<Host> store(Host::State{LightroomSidebarFeature::State(contents)}, Host{}, {}, QtMainQueue::make());
  LightroomSidebarView view(store.view().scope(&Host::State::sidebar, &Host::sidebar::action));
  view.resize(260, 640);
  view.show();
  testing::settle();
  QTreeView& tree = *view.tree();
  // Also false for a null item, hence the separate ASSERT_TRUE that both rows exist before they
  // are expanded.
  auto isOpen = [&](QStandardItem* item) { return item && tree.isExpanded(view.model()->indexFromItem(item)); };
  const auto set = CollectionItem::collection(7);
  const auto year = CollectionItem::date(DateTreeItem::year(2023));
  ASSERT_TRUE(view.row(set) && view.row(year));
  ASSERT_TRUE(isOpen(view.section("Dates")));
  tree.expand(view.model()->indexFromItem(view.row(set)));
  tree.expand(view.model()->indexFromItem(view.row(year)));
  // Closed after the year inside it was opened: the year has to stay remembered as open although
  // its section is shut.
  tree.collapse(view.model()->indexFromItem(view.section("Dates")));
  tree.collapse(view.model()->indexFromItem(view.section("Folders")));

  contents.captureDays.push_back({{2023, 1, 3}, 2});
  store.send(Host::replaced{LightroomSidebarFeature::State(contents)});
  testing::settle();
  // 1 photo on January 2 plus 2 on January 3. The new number shows that the open and closed rows
  // below belong to the rebuilt tree.
  EXPECT_EQ(view.row(year)->data(SidebarRoles::count).toLongLong(), 3) << "rebuilt";
  EXPECT_FALSE(isOpen(view.section("Dates")));
  EXPECT_FALSE(isOpen(view.section("Folders")));
  EXPECT_TRUE(isOpen(view.section("Collections")));
  EXPECT_TRUE(isOpen(view.row(set)));
  EXPECT_TRUE(isOpen(view.row(year)));

  // "Folders" stays closed while the catalog has no roots and after.
  auto rootless = contents;
  // Without roots there is no "Folders" section whose state could be read. The choice to close it
  // must therefore outlive the row, or the section would come back open.
  rootless.roots.clear();
  store.send(Host::replaced{LightroomSidebarFeature::State(rootless)});
  testing::settle();
  EXPECT_FALSE(view.section("Folders"));
  store.send(Host::replaced{LightroomSidebarFeature::State(contents)});
  testing::settle();
  EXPECT_FALSE(isOpen(view.section("Folders")));
  EXPECT_FALSE(isOpen(view.section("Dates")));
}

// --- Grid filter menu

TEST(LightroomFilterMenu, EachPickerChangesItsOwnPartOfTheFilter) {
  // Called for its effect: the application must exist before the menu is created.
  testing::application();
  LightroomFilterMenu menu;
  std::vector<Catalog::Filter> sent;
  // Plays the parent: records the filter and hands it back with setFilter, so the check marks and
  // the next choice start from the filter just sent.
  menu.filterChanged = [&](const Catalog::Filter& filter) {
    sent.push_back(filter);
    menu.setFilter(filter);
  };
  EXPECT_FALSE(menu.isActive());
  menu.rating().entries()[2]->trigger();
  menu.flagEntries()[1]->trigger();  // Picked
  menu.flagEntries()[2]->trigger();  // Unflagged
  ASSERT_EQ(sent.size(), 3u);
  // Picked and then Unflagged leaves {nullopt} and not both: the flag entries replace one another.
  // The nullopt inside the set means "photos without a flag".
  EXPECT_EQ(sent.back().flags, (std::set<std::optional<Catalog::Flag>>{std::nullopt}));
  EXPECT_EQ(sent.back().minimumRating, 2) << "the rating stays";
  EXPECT_TRUE(menu.isActive());
  menu.colorLabelEntries()[4]->trigger();  // Blue
  EXPECT_EQ(sent.back().colorLabels, std::set<std::string>{"Blue"});
  EXPECT_TRUE(menu.colorLabelEntries()[4]->isChecked());
  // Entry 0 of each picker removes that picker's condition. After all three, the filter must equal
  // the open one again, which is also what makes the menu inactive.
  menu.flagEntries()[0]->trigger();
  menu.rating().entries()[0]->trigger();
  menu.colorLabelEntries()[0]->trigger();
  EXPECT_EQ(sent.back(), openLightroomFilter());
  EXPECT_FALSE(menu.isActive());
  // A filter can be handed in that the menu has no entry for. No entry may then be checked, not
  // even the first, since a condition on flags does exist.
  menu.setFilter({{Catalog::Flag::picked, Catalog::Flag::rejected}, std::nullopt, std::nullopt});
  for (QAction* entry : menu.flagEntries()) EXPECT_FALSE(entry->isChecked()) << "a set none of the four stands for";
}

// --- Root mapping

struct MappingFixture {
  // Unlike SidebarFixture, the constructor doesn't settle: the roots are loaded through the client
  // after the view is shown, so each test waits until the rows are there.
  QApplication& app = testing::application();
  Store<LightroomCatalogMappingFeature> store;
  LightroomCatalogMappingView view;

  // The client is captured by value and set as a dependency of the store, so the feature asks this
  // one for its roots.
  MappingFixture(LightroomCatalogMappingFeature::State state, LightroomCatalogClient client)
      : store(std::move(state), LightroomCatalogMappingFeature{},
              [client](DependencyValues& values) { values.set<LightroomCatalogClient>(client); }, QtMainQueue::make()),
        view(store.view()) {
    styleCatalogPicker(&view, CatalogPickerStyles::standard());
    view.resize(560, 420);
    view.show();
  }
};

// Starts from the test value and replaces the three calls these tests rely on. `roots` ignores the
// mapping it is given: a test decides itself where each root lies and whether it was found.
LightroomCatalogClient rootsClient(std::vector<LightroomRootLocation> roots) {
  LightroomCatalogClient client = LightroomCatalogClient::testValue();
  client.open = [](const AbsoluteURL&) {};
  client.close = [](const AbsoluteURL&) {};
  client.roots = [roots](const Catalog::Mapping&) { return roots; };
  return client;
}

TEST(LightroomCatalogMappingView, CountsTheMissingFoldersAndShowsEachRootsPaths) {
  // Paths under the real home folder, so the "~" in the expected texts is checked on whatever
  // account runs the test.
  const std::string home = QDir::homePath().toStdString();
  const Catalog::Root inHome{1, "2024", home + "/Pictures/2024/"};
  const Catalog::Root moved{2, "", "/Volumes/Old/Trips/"};
  const Catalog::Root gone{3, "Scans", "/Volumes/Scans/"};
  // The mapping is keyed by the path the catalog has stored. This entry makes `moved` a mapped
  // root, which is why its row gets a reset button and two path lines.
  auto state = LightroomCatalogMappingFeature::State({kCatalog, {{moved.absolutePath, RootURL::fromFileSystemPath(home + "/Trips")}}});
  MappingFixture f(state, rootsClient({{inHome, RootURL::fromFileSystemPath(inHome.absolutePath), false},
                                       {moved, RootURL::fromFileSystemPath(home + "/Trips"), true}}));
  auto* sections = f.view.sections();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sections->rows().size() == 2; }));
  testing::settle();
  EXPECT_TRUE(sections->rows()[0]->isVisible());
  // isVisibleTo asks whether the label would show if `sections` did, so the answer depends on the
  // label being hidden and not on the state of the window.
  EXPECT_TRUE(sections->missingLine()->isVisibleTo(sections));
  EXPECT_EQ(sections->missingLine()->text(), "1 folder inside the catalog can't be found.");
  EXPECT_FALSE(sections->footer()->isVisibleTo(sections));
  const auto rows = sections->rows();
  EXPECT_EQ(rows[0]->title()->text(), "2024");
  EXPECT_EQ(rows[0]->icon()->property("symbol").toString(), "exclamationmark.triangle.fill");
  EXPECT_FALSE(rows[0]->resetButton()) << "not mapped";
  // A root that isn't mapped has one line with the catalog's path. The mapped one below has two,
  // "From:" with the stored path and "To:" with the new place.
  EXPECT_EQ(rows[0]->pathLines(), (std::vector<QString>{"~/Pictures/2024/"}));
  EXPECT_FALSE(rows[0]->canRevealInFileManager());
  EXPECT_EQ(rows[1]->title()->text(), "Trips");
  ASSERT_TRUE(rows[1]->resetButton());
  EXPECT_EQ(rows[1]->locateButton()->text(), QString::fromUtf8("Locate\u2026"));
  EXPECT_EQ(rows[1]->pathLines(), (std::vector<QString>{"From: /Volumes/Old/Trips/", "To: ~/Trips"}));
  testing::saveGrab(f.view, "LightroomCatalogMapping");

  // Sent by hand, as if the client had answered again. All three roots are now marked as not
  // found, so the line must count 3 and switch to the plural.
  f.store.send(LightroomCatalogMappingFeature::Action{LightroomCatalogMappingFeature::rootsLoaded{
      std::vector<LightroomRootLocation>{{inHome, RootURL::fromFileSystemPath(inHome.absolutePath), false},
                                         {moved, RootURL::fromFileSystemPath("/Volumes/Old/Trips"), false},
                                         {gone, RootURL::fromFileSystemPath(gone.absolutePath), false}}}});
  testing::settle();
  EXPECT_EQ(sections->missingLine()->text(), "3 folders inside the catalog can't be found.");
  // The same action also carries a failure, as a string. Its text goes into the footer, and the
  // count of missing folders is hidden while it is shown.
  f.store.send(LightroomCatalogMappingFeature::Action{LightroomCatalogMappingFeature::rootsLoaded{std::string("The disk is gone.")}});
  testing::settle();
  EXPECT_TRUE(sections->footer()->isVisibleTo(sections));
  EXPECT_EQ(sections->footer()->text(), "The disk is gone.");
  EXPECT_FALSE(sections->missingLine()->isVisibleTo(sections));
}

TEST(LightroomCatalogMappingView, LocateOpensAWindowModalFolderChooser) {
  const Catalog::Root root{1, "2024", "/Volumes/Old/2024/"};
  MappingFixture f(LightroomCatalogMappingFeature::State({kCatalog, {}}),
                   rootsClient({{root, RootURL::fromFileSystemPath(root.absolutePath), false}}));
  auto* sections = f.view.sections();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sections->rows().size() == 1; }));
  // click() has to return with the chooser still open. A chooser run in its own blocking event
  // loop would hold the test here, with nothing left to close it.
  sections->rows()[0]->locateButton()->click();
  testing::settle();
  QFileDialog* chooser = sections->chooser();
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
  EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
  chooser->reject();
  testing::settle();
  // Cancelling ends the locating but leaves `locating` set, so the flag, and not the presence of a
  // root, tells whether a chooser is open.
  EXPECT_FALSE(f.store.state().isLocating);
  EXPECT_EQ(f.store.state().locating, root) << "kept until the next choice";
}

// --- The whole sheet over a catalog on disk

TEST(LightroomPickerSheet, AddsTheChosenPhotosOfARealCatalogWithTheirNumbers) {
  testing::TemporaryDirectory folder;
  const auto photos = folder.path() / "Photos";
  std::filesystem::create_directories(photos / "2023");
  // Each file holds a single byte. The files have to exist, but the test doesn't need them to be
  // readable pictures.
  for (const char* name : {"A.CR2", "A.JPG", "B.CR2"}) std::ofstream(photos / "2023" / name) << "x";
  testing::LightroomCatalogFixture catalog;
  catalog.roots = {{1, "Photos", photos.string() + "/"}};
  catalog.folders = {{10, 1, "2023/"}};
  testing::LightroomCatalogFixture::Photo picked;
  picked.pick = 1.0;
  picked.rating = 5.0;
  catalog.addPhoto(1, 10, "A", "CR2", picked);
  catalog.addPhoto(2, 10, "B", "CR2");
  // Makes A.JPG belong to photo 1, next to its CR2. "xmp" is listed as well, but there is no such
  // file in the folder and none is expected in the result.
  catalog.files[0].sidecarExtensions = std::string("JPG,xmp");
  const auto file = folder.path() / "Main.lrcat";
  catalog.write(file);

  const UUID sourceId = *UUID::fromString("6B29FC40-CA47-1067-B31D-00DD010662DA");
  const Catalog::Mapping mapping{AbsoluteURL::fromFileSystemPath(file.string()), {}};
  // Everything that reads the client runs inside the second function, where the live backend is in
  // force. A store created outside wouldn't get it.
  withDependencies(
      [](DependencyValues& values) {
        values.set<LightroomCatalogClient>(LightroomCatalogClient::over(LightroomCatalogBackend::live()));
      },
      [&] {
        QApplication& app = testing::application();
        (void)app;
        testing::PickerHost host;
        testing::PickerHost::State hostState;
        // The picker's state is set before the store exists, so the sheet has to open as soon as
        // the picker is attached, without an action.
        hostState.picker = CatalogPickerFeature::State({sourceId, "Main", CatalogSource::lightroom(mapping)});
        Store<testing::PickerHost> store(hostState, host, {}, QtMainQueue::make());
        QWidget window;
        window.resize(600, 400);
        window.show();
        auto* attachment = catalogPicker(
            &window, presented(store.view(), &testing::PickerHost::State::picker, &testing::PickerHost::picker::action));
        testing::settle();
        ASSERT_TRUE(attachment->view());
        QDialog* sheet = attachment->view()->lightroomSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->size(), QSize(1100, 800));
        auto* content = sheet->findChild<LightroomPickerSheetView*>();
        ASSERT_TRUE(content);
        PhotoGrid* grid = content->picker()->grid()->grid();
        // Ten seconds instead of the default five, since the entries come from a real catalog
        // file. Two entries for three files: the grid counts photos.
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->entries().size() == 2; }, 10000));
        EXPECT_TRUE(content->picker()->sidebar()->row(CollectionItem::flag(Catalog::Flag::picked)));
        grid->handleClick(0, false);
        grid->handleClick(1, true);
        testing::settle();
        testing::saveGrab(*sheet, "LightroomPickerSheet");
        content->addButton()->click();
        // The import is reported some time after the click, so the delegate has to be waited for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.delegates().empty(); }));
        // Kept in a local variable because the get_if pointers below point into it.
        const auto delegates = host.delegates();
        const auto* imported = std::get_if<CatalogPickerFeature::Delegate::didImport>(&delegates[0].value);
        ASSERT_TRUE(imported);
        const auto* files = std::get_if<CatalogSelection::LightroomPhotos>(&imported->selection.value);
        ASSERT_TRUE(files);
        EXPECT_EQ(files->catalog, mapping.url);
        std::vector<LightroomPhotoFile> chosen = files->files;
        // The order in which the files are reported is not under test. Sorting by URL makes the
        // comparison independent of it.
        std::sort(chosen.begin(), chosen.end(),
                  [](const auto& a, const auto& b) { return a.url.rawValue() < b.url.rawValue(); });
        auto at = [&](const char* name) { return AbsoluteURL::fromFileSystemPath((photos / "2023" / name).string()); };
        // The number beside each file is its photo's id in the catalog. A.CR2 and A.JPG share 1,
        // because the JPG is a sidecar of the same photo.
        EXPECT_EQ(chosen, (std::vector<LightroomPhotoFile>{{at("A.CR2"), 1}, {at("A.JPG"), 1}, {at("B.CR2"), 2}}));
      });
}

}  // namespace
}  // namespace pelora
