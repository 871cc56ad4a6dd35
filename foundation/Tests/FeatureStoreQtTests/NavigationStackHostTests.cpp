// A navigation stack shown offscreen: the root page, the top element's page
// over a view of that element, and the back control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "FeatureStoreQt/NavigationStackHost.h"

namespace pelora {
namespace {

// Drives a NavigationStackHost through two pushes, a tap and two clicks on the back control,
// checking after each step that the page shown matches the path in the store. Actions go into the
// Store, List passes those for an element on to Page, and PageView shows the new state through its
// observation. A QApplication has to exist before the first widget, so the test calls this
// function first. The application is created once and never deleted, and its arguments are static
// because QApplication keeps using them for as long as it lives.
QApplication& navigationApplication() {
  static int argc = 1;
  static char name[] = "NavigationStackHostTests";
  static char* argv[] = {name, nullptr};
  // Has to come before the constructor below, which picks the platform plugin. A platform already
  // set in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct Page {
  struct State {
    std::string title;
    int taps = 0;
    PELORA_RECORD(State, title, taps)
  };
  struct tapped {
    PELORA_EMPTY_CASE(tapped, "tapped")
  };
  using Action = std::variant<tapped>;
  // The action goes unread because tapped is the sole alternative.
  Effect<Action> reduce(State& state, const Action&) const {
    ++state.taps;
    return Effect<Action>::none();
  }
};

struct List {
  struct State {
    StackState<Page::State> path;
    PELORA_RECORD(State, path)
  };
  struct path {
    StackAction<Page::State, Page::Action> action;
    bool operator==(const path&) const = default;
  };
  using Action = std::variant<path>;
  // List's own reducer does nothing: pushes, pops and the actions of elements are all handled by
  // forEachStackElement, which runs Page on the element an action is meant for.
  Effect<Action> reduce(State& state, const Action& action) const {
    auto body = forEachStackElement(reducer<List>([](State&, const Action&) { return Effect<Action>::none(); }),
                                    &State::path, &path::action, Page{});
    return body.reduce(state, action);
  }
};

// A page that shows its title and taps count and sends a tap when clicked.
class PageView final : public QLabel {
 public:
  explicit PageView(StoreView<Page::State, Page::Action> store) : store_(std::move(store)) {
    // Title and taps are joined into one string, so a change of either gives a new text: "second"
    // with 1 tap reads "second 1". The callback captures this, so the token is a member and lives
    // no longer than the label it writes to.
    token_ = store_.observe([](const Page::State& s) { return s.title + " " + std::to_string(s.taps); },
                            [this](const std::string& text) { setText(QString::fromStdString(text)); });
  }
  void tap() { store_.send(Page::tapped{}); }

 private:
  StoreView<Page::State, Page::Action> store_;
  ObservationToken token_;
};

TEST(NavigationStackHost, ShowsTheTopElementsPageAndPopsItWithTheBackControl) {
  navigationApplication();
  Store<List> store(List::State{});
  auto* root = new QLabel("List");
  NavigationStackHost host(store.view(), &List::State::path, &List::path::action, root,
                           [](StoreView<Page::State, Page::Action> element) -> QWidget* { return new PageView(element); });
  host.resize(300, 200);
  host.show();
  EXPECT_EQ(host.currentPage(), root);
  EXPECT_FALSE(host.backButton()->isVisible());

  using StackA = StackAction<Page::State, Page::Action>;
  // Two elements, so that the first click on the back control has a page to return to and the
  // second has the root.
  store.send(List::path{StackA::pushing(Page::State{"first", 0})});
  store.send(List::path{StackA::pushing(Page::State{"second", 0})});
  auto* page = dynamic_cast<PageView*>(host.currentPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->text(), "second 0");
  EXPECT_TRUE(host.backButton()->isVisible());

  // The page's actions reach its own element.
  page->tap();
  EXPECT_EQ(page->text(), "second 1");
  // Index 0 is the bottom of the stack; the tap went to index 1, the element the visible page was
  // built for.
  EXPECT_EQ(store.state().path[0].taps, 0);
  EXPECT_EQ(store.state().path[1].taps, 1);

  // The click has to change the store's path and not just the widgets, so the size is checked
  // there first: 2 becomes 1.
  QTest::mouseClick(host.backButton(), Qt::LeftButton);
  ASSERT_EQ(store.state().path.size(), 1u);
  // Fetched again because the earlier pointer was to the page of the popped element.
  page = dynamic_cast<PageView*>(host.currentPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->text(), "first 0");

  QTest::mouseClick(host.backButton(), Qt::LeftButton);
  EXPECT_TRUE(store.state().path.empty());
  EXPECT_EQ(host.currentPage(), root);
  EXPECT_FALSE(host.backButton()->isVisible());
}

}  // namespace
}  // namespace pelora
