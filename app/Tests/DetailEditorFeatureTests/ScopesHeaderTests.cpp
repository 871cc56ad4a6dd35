/*
 * Tests the scopes' header twice over: its state logic through a TestStore, then its widget
 * through a live Store. Both rest on two shared values, the open flag and the selected scope, and
 * the embedded scopes read the same selection as the header. A click on a title becomes one action
 * that opens, folds or switches the scope. The widget is checked after the main queue has been
 * advanced, since its update may wait there.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "DetailEditorFeature/ExpandableRows.h"
#include "DetailEditorFeature/ScopesHeaderFeature.h"
#include "DetailEditorFeature/ScopesHeaderView.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ScopesFeature/ScopesView.h"
#include "SharedState/SharedReferences.h"
#include "SharedState/UserPreferences.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using F = ScopesHeaderFeature;
using testing::application;
using testing::drawn;

// Makes new shared values on every call, so no case of a loop sees what an earlier one wrote.
F::State headerState(bool expanded, ScopeKind selected) {
  Shared<bool> isExpanded(expanded);
  Shared<ScopeKind> selection(selected);
  return F::State::make(nullptr, isExpanded, selection);
}

// A title that is already selected flips the flag and keeps the selection; another title takes the
// selection and leaves the scope open. Open on histogram, a click on histogram folds it, while a
// click on colorWaveform gives {true, colorWaveform}.
TEST(ScopesHeader, ATitleTogglesItsScopeAndSelectsTheOthers) {
  struct Case {
    bool expanded;
    ScopeKind selected, clicked;
    bool expandedAfter;
    ScopeKind selectedAfter;
  };
  using enum ScopeKind;
  const Case cases[] = {
      {false, waveform, waveform, true, waveform},
      {false, histogram, colorWaveform, true, colorWaveform},
      {true, histogram, histogram, false, histogram},
      {true, histogram, colorWaveform, true, colorWaveform},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.expanded) + " " + std::string(label(c.selected)) + " " +
                 std::string(label(c.clicked)));
    TestStore<F> store(headerState(c.expanded, c.selected));
    // The closure states the change the TestStore should find. It writes just the values that
    // differ: {true, histogram, histogram} sets the flag to false and leaves the selection alone.
    store.send(F::selectedScopeChanged{c.clicked}, [&](F::State& s) {
      if (s.isExpanded.get() != c.expandedAfter) s.isExpanded.set(c.expandedAfter);
      if (s.selection.get() != c.selectedAfter) s.selection.set(c.selectedAfter);
    });
    EXPECT_EQ(store.state().isExpanded.get(), c.expandedAfter);
    EXPECT_EQ(store.state().selection.get(), c.selectedAfter);
    EXPECT_EQ(store.state().scopes.selectedScope.get(), c.selectedAfter) << "the embedded scopes see it";
  }
}

TEST(ScopesHeader, ChevronWritesTheFlagAndTheScopesPickerTheSelection) {
  TestStore<F> store(headerState(true, ScopeKind::histogram));
  store.send(F::isExpandedChanged{false}, [](F::State& s) { s.isExpanded.set(false); });
  store.send(F::isExpandedChanged{false});  // the same value again changes nothing
  // An action of the embedded scopes, sent through the header's store, moves the shared selection
  // and leaves the flag as it was.
  store.send(F::scopes{ScopesFeature::selectedScopeChanged{ScopeKind::waveform}},
             [](F::State& s) { s.selection.set(ScopeKind::waveform); });
}

TEST(ScopesHeader, TheExpansionPreferenceDefaultsToOpen) {
  auto preferences = UserPreferences::inMemory();
  withDependencies(
      [&](DependencyValues& values) {
        values.set<UserPreferencesKey>(preferences);
        values.set<SharedReferencesKey>(SharedReferences::make({}));
      },
      [&] {
        // Each call fetches the shared value anew, so the false read two lines on shows that the
        // write reached the common value, not just one handle. The default is true, as the
        // in-memory preferences start without this key.
        EXPECT_TRUE(scopeIsExpanded().get());
        scopeIsExpanded().set(false);
        EXPECT_FALSE(scopeIsExpanded().get());
      });
  // The flag is kept as text under its key.
  EXPECT_EQ(preferences->text("scopeIsExpanded"), "false");
}

TEST(ScopesHeaderView, TitlesShowTheStateAndSendTheirScope) {
  application();
  // The test keeps its own handles on the values given to the state, so it can read what a click
  // did and also write from outside the header.
  Shared<bool> isExpanded(false);
  Shared<ScopeKind> selection(ScopeKind::waveform);
  Store<F> store(F::State::make(nullptr, isExpanded, selection));
  // The cast gives null when the main queue is not a TestScheduler; the checks before each
  // advance() allow for that.
  const auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  ScopesHeaderView view(store.view());
  view.resize(320, 300);
  view.show();
  const auto& titles = view.titles();
  ASSERT_EQ(titles[0]->text(), "Histogram");
  ASSERT_EQ(titles[1]->text(), "Waveform");
  ASSERT_EQ(titles[2]->text(), "Color");
  for (auto* title : titles) {
    EXPECT_TRUE(title->isPrimary()) << "collapsed, every title alike";
    EXPECT_EQ(title->focusPolicy(), Qt::NoFocus);
  }
  // While collapsed the detail doesn't exist at all, rather than being hidden.
  EXPECT_EQ(view.row()->detail(), nullptr);
  drawn(view, "ScopesHeaderCollapsed");

  titles[2]->click();
  // Lets the waiting view update run; the shared values and the detail are read after it.
  if (queue) queue->advance();
  EXPECT_TRUE(isExpanded.get());
  EXPECT_EQ(selection.get(), ScopeKind::colorWaveform);
  ASSERT_NE(view.row()->detail(), nullptr);
  EXPECT_NE(view.row()->detail()->findChild<ScopesView*>(), nullptr);
  EXPECT_FALSE(titles[0]->isPrimary());
  EXPECT_FALSE(titles[1]->isPrimary());
  EXPECT_TRUE(titles[2]->isPrimary());
  // Grows the view to the height it now asks for, as drawn() paints an image of the widget's
  // current size.
  view.resize(320, view.sizeHint().height());
  drawn(view, "ScopesHeaderExpanded");

  // A pick in the scopes' own menu moves the titles without a header action.
  selection.set(ScopeKind::histogram);
  if (queue) queue->advance();
  EXPECT_TRUE(titles[0]->isPrimary());
  EXPECT_FALSE(titles[2]->isPrimary());

  // The header's chevron folds the scope away.
  view.parentContent()->expansionButton()->click();
  if (queue) queue->advance();
  EXPECT_FALSE(isExpanded.get());
  EXPECT_EQ(view.row()->detail(), nullptr);
}

}  // namespace
}  // namespace pelora
