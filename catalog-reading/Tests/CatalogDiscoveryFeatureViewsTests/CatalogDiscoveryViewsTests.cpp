/*
 * Shows the discovery sheet and its plain view on a real Store and checks what they display and
 * which actions they send. A recording wrapper around the feature notes each action before
 * reducing it, and a fixture gates the stubbed client so that a test can hold a search open.
 * Results either come through that client and the Qt main queue, which needs the event loop to
 * run, or are sent to the store directly. The last test puts the sheet under a parent feature to
 * tell a cancel from a closed window. A QApplication has to exist before any widget, so the
 * fixture and that last test create it first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CatalogDiscoveryFeatureViews/CatalogDiscoveryPlainView.h"
#include "CatalogDiscoveryFeatureViews/CatalogDiscoverySheetView.h"
#include "Concurrency/Cancellation.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "PeloraStyles/ColorSchemes.h"

namespace pelora {
namespace {

using F = CatalogDiscoveryFeature;
using Plain = CatalogDiscoveryPlainView;

// Creates the one QApplication on first use and returns it afterwards. The argument count and
// array are static because Qt keeps referring to them for as long as the application object lives.
QApplication& application() {
  static int argc = 1;
  static char name[] = "CatalogDiscoveryFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  // Has to be set before the application is constructed, since the platform plugin is chosen then.
  // A value already in the environment is respected.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = [] {
    auto* made = new QApplication(argc, argv);
    // Fixes number formatting, so 1234 reads "1,234" whatever the machine's locale is.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return made;
  }();
  return *app;
}

// Saves a picture only when the environment variable names a folder; a normal run writes nothing.
void grab(QWidget& widget, const std::string& name) {
  if (const char* out = std::getenv("PELORA_GRAB_DIR"))
    widget.grab().save(QString::fromStdString(std::string(out) + "/" + name + ".png"));
}

DiscoveredSource library() { return {"Apple Photos", CatalogSource::photosLibrary(), std::nullopt}; }
DiscoveredSource folder(const std::string& path, int count) {
  const auto url = RootURL::fromFileSystemPath(path);
  // The name comes from the source itself: "/home/jo/Pictures/2023" gives "2023".
  return {CatalogSource::folder(url).defaultName(), CatalogSource::folder(url), count};
}
DiscoveredSource catalog(const std::string& path) {
  const auto source = CatalogSource::lightroom(LightroomCatalog::Mapping{AbsoluteURL::fromFileSystemPath(path), {}});
  return {source.defaultName(), source, std::nullopt};
}

// The feature, recording the names of the actions it is sent.
struct Recording {
  using State = F::State;
  using Action = F::Action;
  // Shared, so a copy of this feature still writes to the list the test reads. It also lets the
  // const reducer append to it.
  std::shared_ptr<std::vector<std::string>> sent = std::make_shared<std::vector<std::string>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    // Recorded before reducing, so an action stands in the list ahead of anything its own effect
    // sends later.
    sent->push_back(describeCase(action));
    return F{}.reduce(state, action);
  }
};

// Holds the store together with the switches that control its client. The gate starts open, so a
// search answers at once unless a test closes it.
struct Fixture {
  Recording feature;
  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<std::vector<DiscoveredSource>> result = std::make_shared<std::vector<DiscoveredSource>>();
  std::unique_ptr<Store<Recording>> store;

  explicit Fixture(std::vector<CatalogSource> existing = {}) {
    application();
    // Local copies of the shared pointers let the client hold them without capturing the fixture
    // itself.
    auto release = this->release;
    auto result = this->result;
    store = std::make_unique<Store<Recording>>(
        F::State{std::move(existing)}, feature,
        [release, result](DependencyValues& values) {
          // Spins until the gate opens or the task is cancelled. The cancellation check lets the
          // loop end when a test finishes with the gate still closed.
          values.set<CatalogDiscoveryClient>({.search = [release, result] {
            while (!release->load() && !isCancelled()) std::this_thread::yield();
            // Read after the gate has opened, so a test must store its result before it sets the
            // gate to true.
            return *result;
          }});
        },
        QtMainQueue::make());
  }
  CatalogDiscoveryStore view() const { return store->view(); }
  const std::vector<std::string>& sent() const { return *feature.sent; }
  // Runs a search answering `sources` and waits for its result.
  void found(std::vector<DiscoveredSource> sources) {
    *result = std::move(sources);
    // Sends the finished action straight to the store without calling the client, so neither the
    // gate nor the event loop is involved.
    store->send(F::searchFinished{*result});
  }
};

QString texts(QWidget& widget) {
  QStringList out;
  // Visibility is judged relative to the given widget, so this also works for a view that has not
  // been shown yet. Labels on hidden pages are left out.
  for (auto* label : widget.findChildren<QLabel*>())
    if (label->isVisibleTo(&widget)) out << label->text();
  return out.join(" | ");
}

TEST(CatalogDiscoverySheet, BeforeASearchReturnSearchesAndAddIsDisabled) {
  Fixture f;
  CatalogDiscoverySheetView sheet(f.view());
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  EXPECT_EQ(sheet.size(), QSize(400, 500));
  EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet.plainView()->page(), Plain::Page::search);
  EXPECT_FALSE(sheet.addButton()->isEnabled());
  EXPECT_TRUE(sheet.cancelButton()->isEnabled());
  EXPECT_GE(sheet.addButton()->width(), 80);
  EXPECT_TRUE(sheet.plainView()->searchButton()->isVisible());
  // The photo library here is a folder of one's own, named as such.
  auto* explanation = sheet.plainView()->findChild<QLabel*>("searchExplanation");
  ASSERT_NE(explanation, nullptr);
  EXPECT_TRUE(explanation->text().contains("your Photo Library folder")) << explanation->text().toStdString();
  EXPECT_FALSE(explanation->text().contains("Apple")) << explanation->text().toStdString();
  grab(sheet, "discovery-sheet-start");

  // Closes the gate before the key press. Otherwise the search could finish before the searching
  // page has been checked.
  f.release->store(false);
  // Return acts on the current page's main button: here it starts a search, and later, with the
  // list showing, it adds.
  QTest::keyClick(&sheet, Qt::Key_Return);
  EXPECT_EQ(f.sent(), (std::vector<std::string>{".searchButtonTapped"}));
  EXPECT_EQ(sheet.plainView()->page(), Plain::Page::searching);
  EXPECT_TRUE(sheet.cancelButton()->isEnabled());
  EXPECT_FALSE(sheet.addButton()->isEnabled());
  // An exact match, so no label of the start page may still be visible.
  EXPECT_EQ(texts(*sheet.plainView()), "Searching");
  grab(sheet, "discovery-sheet-searching");

  *f.result = {folder("/home/jo/Pictures/2023", 150)};
  f.release->store(true);
  // The result is delivered through the Qt main queue, so the event loop has to run before the
  // page can change.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.plainView()->page() == Plain::Page::list; }));
  EXPECT_TRUE(sheet.addButton()->isEnabled());
  // Each button's report follows its action at once.
  QTest::keyClick(&sheet, Qt::Key_Return);
  EXPECT_EQ(f.sent()[f.sent().size() - 2], ".addButtonTapped");
  QTest::keyClick(&sheet, Qt::Key_Escape);
  EXPECT_EQ(f.sent()[f.sent().size() - 2], ".cancelButtonTapped");
}

TEST(CatalogDiscoverySheet, NothingFoundSaysSoByWhatIsRegistered) {
  {
    // Nothing is registered in this block, so the empty page also suggests adding sources by hand.
    // With the library registered below, the text speaks only of new sources.
    Fixture f;
    CatalogDiscoverySheetView sheet(f.view());
    f.found({});
    EXPECT_EQ(sheet.plainView()->page(), Plain::Page::empty);
    EXPECT_EQ(texts(*sheet.plainView()), "No sources found | You can add them manually in Settings.");
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    sheet.show();
    grab(sheet, "discovery-sheet-nothing");
  }
  Fixture f({CatalogSource::photosLibrary()});
  CatalogDiscoverySheetView sheet(f.view());
  // The library is returned by the search but is already registered, so it is filtered out and the
  // list ends up empty.
  f.found({library()});
  EXPECT_EQ(texts(*sheet.plainView()), "No new sources were found");
  EXPECT_FALSE(sheet.addButton()->isEnabled());
}

TEST(CatalogDiscoveryPlainView, OneFolderShowsTheFoldersSectionOnly) {
  Fixture f;
  Plain view(f.view());
  f.found({folder("/home/jo/Pictures/2023", 1234)});
  ASSERT_EQ(view.page(), Plain::Page::list);
  auto* list = view.candidateList();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->sectionTitles(), (std::vector<QString>{"Folders"}));
  ASSERT_EQ(view.rows().size(), 1u);
  auto* row = view.rows()[0]->row();
  EXPECT_EQ(row->nameLabel()->text(), "2023");
  ASSERT_TRUE(row->pathLabel());
  // The label shows a plain path without the trailing slash of the folder's URL.
  EXPECT_EQ(row->pathLabel()->text(), "/home/jo/Pictures/2023");
  EXPECT_EQ(row->pathLabel()->toolTip(), "/home/jo/Pictures/2023");
  ASSERT_TRUE(row->countLabel());
  EXPECT_EQ(row->countLabel()->text(), "Found 1,234 RAW files");
}

TEST(CatalogDiscoveryPlainView, ThePhotoLibraryComesFirstWithoutAPath) {
  Fixture f;
  Plain view(f.view());
  // The forty extra characters make the path too wide for the 400 pixel view, which forces it to
  // be shortened.
  const std::string longPath = "/media/jo/Archive Drive/" + std::string(40, 'x') + "/Lightroom/Catalog.lrcat";
  // Passed as catalog, folder, library, folder, and shown as library, "2023", "DCIM", "Catalog".
  // Kinds are regrouped while the two folders keep their order.
  f.found({catalog(longPath), folder("/home/jo/Pictures/2023", 400), library(), folder("/media/jo/Card/DCIM", 300)});
  view.resize(400, 420);
  peloraContentColorScheme(&view, PeloraContentColorScheme::dark);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  auto rows = view.rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0]->candidate(), library());
  // The library has neither path nor count, so those labels do not exist and the getters return
  // null. It also gets no section title of its own.
  EXPECT_FALSE(rows[0]->row()->pathLabel());
  EXPECT_FALSE(rows[0]->row()->countLabel());
  EXPECT_EQ(rows[1]->candidate().name, "2023");
  EXPECT_EQ(rows[2]->candidate().name, "DCIM");
  EXPECT_EQ(rows[3]->candidate().name, "Catalog");
  EXPECT_EQ(view.candidateList()->sectionTitles(),
            (std::vector<QString>{"Folders", "Lightroom Classic Catalogs"}));
  // The long path stays on one line, cut in the middle.
  const QString shown = rows[3]->row()->pathLabel()->shownText();
  // The character is the ellipsis. Together with the checks on both ends it shows that the middle
  // was cut; the tool tip keeps the full path.
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("/media/jo")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("Catalog.lrcat")) << shown.toStdString();
  EXPECT_EQ(rows[3]->row()->pathLabel()->toolTip(), QString::fromStdString(longPath));
  grab(view, "discovery-plain-list");
}

TEST(CatalogDiscoveryPlainView, RowsFollowTheSelectionAndANameClickToggles) {
  Fixture f;
  CatalogDiscoverySheetView sheet(f.view());
  f.found({folder("/home/jo/Pictures/2023", 400), folder("/home/jo/Desktop/Shoot", 200)});
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  auto rows = sheet.plainView()->rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0]->checkBox()->isChecked());
  EXPECT_TRUE(sheet.addButton()->isEnabled());

  QTest::mouseClick(rows[0]->row()->nameLabel(), Qt::LeftButton);
  // A toggle sends no report to a parent, so it is the last action recorded, unlike add and
  // cancel.
  EXPECT_EQ(f.sent().back(), ".candidateToggled");
  EXPECT_FALSE(f.store->state().isSelected(rows[0]->candidate().source));
  EXPECT_FALSE(rows[0]->checkBox()->isChecked());
  // The first row is already unticked, so this click leaves nothing selected and the add button
  // goes off.
  QTest::mouseClick(rows[1]->checkBox(), Qt::LeftButton);
  EXPECT_FALSE(rows[1]->checkBox()->isChecked());
  EXPECT_FALSE(sheet.addButton()->isEnabled());
  // Clicks five pixels inside the right edge at half height, away from the box and the name, to
  // show that the row as a whole toggles.
  QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(rows[1]->width() - 5, rows[1]->height() / 2));
  EXPECT_TRUE(rows[1]->checkBox()->isChecked());
  EXPECT_TRUE(sheet.addButton()->isEnabled());
  grab(sheet, "discovery-sheet-list");
}

// A parent presenting the discovery as a sheet; it drops the child on its
// reports.
struct Parent {
  struct State {
    Presentation<F::State> discovery;
    bool operator==(const State&) const = default;
  };
  struct present {
    bool operator==(const present&) const = default;
  };
  struct discovery {
    PresentationAction<F::Action> action;
    bool operator==(const discovery&) const = default;
  };
  using Action = std::variant<present, discovery>;
  // Shared for the same reason as the recorded actions: the count stays readable from the test's
  // own parent value.
  std::shared_ptr<int> dismissals = std::make_shared<int>(0);
  Effect<Action> reduce(State& state, const Action& action) const {
    if (std::holds_alternative<present>(action)) {
      state.discovery = F::State{};
      return {};
    }
    const auto& presented = std::get<discovery>(action).action;
    // Handled first because a dismissal carries no child action; the code below goes on to read
    // one. Only this branch raises the count.
    if (presented.isDismiss()) {
      ++*dismissals;
      state.discovery = std::nullopt;
      return {};
    }
    // A report from the child, whether add or cancel, drops the sheet without counting as a
    // dismissal.
    if (auto* child = presented.presentedAction(); child && std::holds_alternative<F::delegate>(*child)) {
      state.discovery = std::nullopt;
      return {};
    }
    // A child action can still arrive after the sheet was dropped. There is then no child state to
    // reduce, so it is ignored.
    if (!state.discovery) return {};
    // Runs the child on its part of the state and wraps the actions of its effects, so they come
    // back through this reducer.
    return F{}.reduce(*state.discovery, *presented.presentedAction()).map([](F::Action a) {
      return Action{discovery{PresentationAction<F::Action>::presented(std::move(a))}};
    });
  }
};

TEST(CatalogDiscoverySheet, IsShownWhilePresentedAndAWindowCloseDismisses) {
  application();
  QWidget window;
  window.resize(600, 500);
  window.show();
  Parent parent;
  Store<Parent> store(Parent::State{}, parent, nullptr, QtMainQueue::make());
  // The two member pointers tell the host where the optional child state lives and how its actions
  // are wrapped.
  auto host = catalogDiscoverySheet(store.view(), &Parent::State::discovery, &Parent::discovery::action, &window);
  EXPECT_FALSE(host->widget());

  store.send(Parent::present{});
  // The cast yields null both when nothing is presented and when the widget has another type, so
  // the assertion covers both.
  auto* sheet = dynamic_cast<CatalogDiscoverySheetView*>(host->widget());
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->parentWidget(), &window);
  // "Cancel" reports to the parent, which drops the sheet: no dismissal.
  QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !host->widget(); }));
  EXPECT_EQ(*parent.dismissals, 0);

  store.send(Parent::present{});
  // Fetched again because the first sheet is gone after the cancel, and the old pointer must not
  // be used.
  sheet = dynamic_cast<CatalogDiscoverySheetView*>(host->widget());
  ASSERT_TRUE(sheet);
  sheet->close();
  // The dismissal is counted as soon as close returns, without running the event loop.
  EXPECT_EQ(*parent.dismissals, 1);
  EXPECT_FALSE(store.state().discovery);
}

}  // namespace
}  // namespace pelora
