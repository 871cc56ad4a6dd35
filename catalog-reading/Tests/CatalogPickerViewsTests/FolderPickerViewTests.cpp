/*
 * Runs the whole folder picker, with its real reducer, over a fake catalog client. The client
 * supplies fixed photos and a sync that can be halted at two gates, so a test can look at the
 * header before, during and after the sync. Loading happens through the store's effects, which is
 * why the tests wait on the state first and then settle the event loop before reading widgets.
 * What the picker tells its parent is picked out of the recorded actions.
 */
#include "CatalogPickerViews/Folder/FolderPickerView.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <future>

#include "CatalogPickerViews/Folder/FolderGridView.h"
#include "CatalogPickerViews/Folder/FolderSidebarView.h"
#include "CatalogPickerViews/PickerComponents.h"
#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "UniformTypes/UTType.h"
#include "ViewTesting.h"

namespace pelora {
namespace {


const RootURL kRoot = RootURL::fromFileSystemPath("/Volumes/Card");

FolderPickerPhoto photo(const std::string& name) {
  return {{{{FolderCatalog::File{kRoot, *RelativeURL::fromPath(name), UTType::jpeg(), 1, Date()}, std::nullopt}},
           std::nullopt},
          true};
}

// The picker with every action it was sent noted.
struct PickerRecording {
  using State = FolderPickerFeature::State;
  using Action = FolderPickerFeature::Action;
  // Shared, so that the const reduce can append and the test sees what the store's reducer noted.
  std::shared_ptr<std::vector<Action>> seen = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    // Noted before reducing, so the list keeps the order in which actions reached the store,
    // including those sent by effects.
    seen->push_back(action);
    return FolderPickerFeature{}.reduce(state, action);
  }
  // Picks out the messages meant for the parent, oldest first, and passes over the other actions.
  std::vector<FolderPickerFeature::Delegate> delegates() const {
    std::vector<FolderPickerFeature::Delegate> messages;
    for (const auto& action : *seen)
      if (const auto* message = std::get_if<FolderPickerFeature::delegate>(&action)) messages.push_back(message->message);
    return messages;
  }
};

// Holds a synchronisation back until the test lets it go on.
struct Gate {
  // Copies of a gate share this one promise, so opening the test's copy releases the copy captured
  // by the client.
  std::shared_ptr<std::promise<void>> promise = std::make_shared<std::promise<void>>();
  // A promise gives out its future only once, so it is taken here and shared; any number of copies
  // can wait on it. It is initialised from the promise, which must stay declared above it.
  std::shared_future<void> future = promise->get_future().share();
  // Call it once per gate: setting the promise a second time throws.
  void open() const { promise->set_value(); }
  // A gate that holds nothing back, used as the default where a test does not care about the
  // sync's timing.
  static Gate opened() {
    Gate gate;
    gate.open();
    return gate;
  }
};

// A client over `contents` and two photos whose sync passes `beforeReport`,
// reports 50 of 200 read (10 failed), passes `afterReport` and ends.
FolderCatalogClient fakeClient(std::function<FolderCatalog::Contents()> contents, Gate beforeReport = Gate::opened(),
                               Gate afterReport = Gate::opened()) {
  // Starts from the test client and replaces the three calls used here.
  FolderCatalogClient client = FolderCatalogClient::testValue();
  client.contents = [contents](const RootURL&) { return contents(); };
  client.sync = [beforeReport, afterReport](const RootURL&, const FolderCatalogClient::Progress& progress) {
    // This blocks the calling thread, so the sync has to run on a different thread from the one
    // that opens the gate.
    beforeReport.future.wait();
    progress({50, 10, 200});
    afterReport.future.wait();
  };
  // Root, scope, filter and sort are ignored: the same two photos come back whatever is asked for.
  client.photos = [](const RootURL&, const FolderCatalog::Scope&, const FolderCatalog::Filter&, const PhotoSort&) {
    return std::vector<FolderPickerPhoto>{photo("A.JPG"), photo("B.JPG")};
  };
  return client;
}

struct PickerFixture {
  QApplication& app = testing::application();
  PickerRecording recording;
  Store<PickerRecording> store;
  // Last member, so the view is destroyed before the store it observes.
  std::unique_ptr<FolderPickerView> view;

  explicit PickerFixture(FolderCatalogClient client)
      : store(FolderPickerFeature::State(kRoot, "Card Dumps"), recording,
              [client](DependencyValues& values) { values.set<FolderCatalogClient>(client); }, QtMainQueue::make()) {
    view = std::make_unique<FolderPickerView>(store.view());
    styleCatalogPicker(view.get(), CatalogPickerStyles::standard());
    view->resize(1100, 800);
    view->show();
  }
};

TEST(FolderPickerView, PutsTheSidebarBesideTheGridAndTheActionBarOverTheGridsBottom) {
  PickerFixture f(fakeClient([] { return FolderCatalog::Contents{{{"", 2}}, {}, 0, {}}; }));
  // Photos and sync finish independently, so both are waited for; otherwise the header or the grid
  // could still change while the layout is measured.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.store.state().grid.photos.size() == 2 && !f.store.state().syncStatus; }));
  testing::settle();
  EXPECT_EQ(f.view->sidebar()->width(), 240);
  EXPECT_EQ(f.view->sidebar()->minimumWidth(), 200);
  EXPECT_EQ(f.view->sidebar()->maximumWidth(), 360);
  EXPECT_EQ(f.view->grid()->header()->title()->text(), "Card Dumps");
  EXPECT_TRUE(f.view->grid()->showsGrid());
  PickerActionBar* bar = f.view->actionBar();
  // The bar overlaps the grid instead of taking space below it, so their bottom edges coincide,
  // and the footer height equals the height of the bar.
  EXPECT_EQ(bar->geometry().bottom(), f.view->grid()->geometry().bottom()) << "the bar lies over the grid's bottom edge";
  EXPECT_EQ(bar->width(), f.view->grid()->width());
  EXPECT_GT(f.view->footerHeight(), 0);
  EXPECT_EQ(f.view->footerHeight(), bar->height());

  EXPECT_FALSE(bar->addButton()->isEnabled());
  f.view->grid()->grid()->handleClick(1, false);
  testing::settle();
  EXPECT_EQ(bar->badge()->text(), "1 Photo Selected");
  ASSERT_TRUE(bar->addButton()->isEnabled());
  testing::saveGrab(*f.view, "FolderPickerView");
  // Return in the grid adds the selection, here index 1, which is B.JPG. Escape then cancels. The
  // picker only reports to its parent and does not close itself, so both messages arrive, in that
  // order.
  QTest::keyClick(f.view->grid()->grid(), Qt::Key_Return);
  testing::settle();
  QTest::keyClick(f.view->grid()->grid(), Qt::Key_Escape);
  testing::settle();
  const auto delegates = f.recording.delegates();
  ASSERT_EQ(delegates.size(), 2u);
  EXPECT_EQ(delegates[0].value, (decltype(FolderPickerFeature::Delegate::value){FolderPickerFeature::Delegate::didAdd{{AbsoluteURL::fromFileSystemPath(
                                    "/Volumes/Card/B.JPG")}}}));
  EXPECT_TRUE(std::holds_alternative<FolderPickerFeature::Delegate::didCancel>(delegates[1].value));
}

TEST(FolderPickerView, ShowsTheSyncsProgressInTheHeader) {
  const Gate beforeReport, afterReport;
  PickerFixture f(fakeClient([] { return FolderCatalog::Contents{}; }, beforeReport, afterReport));
  PhotosHeader* header = f.view->grid()->header();
  // The folders appear while the sync is still held at the first gate, so loading the contents
  // does not wait for the sync.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.store.state().sidebar.folders.empty(); }));
  testing::settle();
  EXPECT_FALSE(header->spinner()->isHidden()) << "scanning until the first report";
  EXPECT_TRUE(header->bar()->isHidden());
  beforeReport.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.store.state().syncStatus != FolderPickerFeature::SyncStatus::scanning(); }));
  testing::settle();
  EXPECT_TRUE(header->spinner()->isHidden());
  EXPECT_FALSE(header->bar()->isHidden());
  // 50 of 200 read is 0.25, shown as 250 on a scale of 1000. The 10 failures are not added on top,
  // which would give 300.
  EXPECT_EQ(header->bar()->value(), 250) << "a quarter";
  afterReport.open();
  // The sync ends only after the second gate opens; the status then empties, and both the bar and
  // the spinner go.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.store.state().syncStatus; }));
  testing::settle();
  EXPECT_TRUE(header->bar()->isHidden());
  EXPECT_TRUE(header->spinner()->isHidden());
}

TEST(FolderPickerView, AFolderThatCannotBeReadShowsAClosingAlert) {
  // The return type is spelled out because a lambda that only throws would otherwise be deduced to
  // return void and not fit the client's function. The exception's text ends up as the alert's
  // informative text.
  PickerFixture f(fakeClient([]() -> FolderCatalog::Contents {
    throw std::runtime_error("The folder index could not be opened: disk full");
  }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.view->alert() != nullptr; }));
  auto* box = qobject_cast<QMessageBox*>(f.view->alert());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "The folder could not be read.");
  EXPECT_EQ(box->informativeText(), "The folder index could not be opened: disk full");
  QPushButton* close = nullptr;
  // The button is looked up by its label, as the message box is reached only through its general
  // Qt type.
  for (auto* button : box->findChildren<QPushButton*>())
    if (button->text() == "Close") close = button;
  ASSERT_TRUE(close);
  close->click();
  testing::settle();
  const auto delegates = f.recording.delegates();
  ASSERT_EQ(delegates.size(), 1u);
  // Closing the alert cancels the whole picker, with one message, and also clears the alert from
  // the state.
  EXPECT_TRUE(std::holds_alternative<FolderPickerFeature::Delegate::didCancel>(delegates[0].value));
  EXPECT_FALSE(f.store.state().alert);
}

}  // namespace
}  // namespace pelora
