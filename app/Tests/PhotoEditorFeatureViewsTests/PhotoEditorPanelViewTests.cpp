/*
 * Runs the whole panel view on a real store whose reducer records actions instead of carrying them
 * out. State travels to the view through make() for the first build and apply() for later changes;
 * clicks travel back as actions that last() or a count over the log picks up. Because a recorded
 * action changes no state, a click never alters what the view shows, and each test sets every
 * state it needs itself.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"
#include "PanelTesting.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/PrimaryButtons.h"
#include "PhotoEditorFeatureViews/BalanceButtonPanel.h"
#include "PhotoEditorFeatureViews/Chiclets.h"
#include "PhotoEditorFeatureViews/LookButtonPanel.h"
#include "PhotoEditorFeatureViews/PhotoEditorPanelView.h"
#include "ScopesFeature/ScopesView.h"

namespace pelora {
namespace {

using F = PhotoEditorPanelFeature;
using testing::application;
using testing::drawn;

// Records what the view sends; the otherwise unsent keys action changes
// the state as a test asks.
struct Recorder {
  using State = F::State;
  using Action = F::Action;
  // Both members are shared pointers, so the test can read the log and swap the change through its
  // own Recorder while the store works with the same objects.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  std::shared_ptr<std::function<void(State&)>> change = std::make_shared<std::function<void(State&)>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    // This action is left out of the log, so apply() does not disturb last() or the counts.
    if (std::holds_alternative<F::keysButtonTapped>(action)) {
      // Calling an empty std::function throws, hence the check.
      if (*change) (*change)(state);
      return {};
    }
    sent->push_back(action);
    return {};
  }
};

// Item 5 matches the id the tests pass to withPrimary(). The edit id is what tells one edit row
// from another.
ResolvedPhoto panelPhoto(std::optional<std::int64_t> editId, BalanceComponent balance = {}) {
  ResolvedPhoto p;
  p.projectItemId = 5;
  p.projectEditId = editId;
  p.balanceComponent = std::move(balance);
  return p;
}

class PanelView : public ::testing::Test {
 protected:
  // The application must exist before make() creates the first widget; the view and store pointers
  // are still null at this point.
  PanelView() { application(); }
  ~PanelView() override {
    // The view goes first because it was built on the store's view.
    view.reset();
    store.reset();
  }
  // Runs prepare on the state before the store and the view exist, so the view's first build
  // already sees it. Use apply() to test how an existing view reacts.
  void make(std::function<void(F::State&)> prepare = {}) {
    F::State state;
    if (prepare) prepare(state);
    store = std::make_unique<Store<Recorder>>(std::move(state), recorder);
    view = std::make_unique<PhotoEditorPanelView>(store->view());
    // As the inspector dresses it.
    peloraEditorColorScheme(view.get(), PeloraEditorColorScheme::darkest);
    // The edge checks measure against this width. Showing the view matters too: isVisible() is
    // false for every child of a window that is not shown.
    view->resize(280, 600);
    view->show();
    QCoreApplication::processEvents();
  }
  // Changes the state from within the reducer, as the store would in use, then processes events so
  // that the view has caught up on return. The function stays stored until the next apply()
  // replaces it.
  void apply(std::function<void(F::State&)> change) {
    *recorder.change = std::move(change);
    store->send(F::keysButtonTapped{});
    QCoreApplication::processEvents();
  }
  // Gives the latest action if it is of the asked type, and null if the log is empty or ends with
  // another type. The pointer goes into the log's vector, so it is good only until the next action
  // is recorded.
  template <class Case>
  const Case* last() const {
    return recorder.sent->empty() ? nullptr : std::get_if<Case>(&recorder.sent->back());
  }
  // The id fills both sets and is the primary as well; nullopt gives an empty working set without
  // a primary.
  static SharedReader<WorkingSet::Value> withPrimary(std::optional<std::int64_t> id) {
    return SharedReader<WorkingSet::Value>::constant(
        WorkingSet::Value(id ? WorkingSetIds{*id} : WorkingSetIds{}, id ? WorkingSetIds{*id} : WorkingSetIds{}, id));
  }

  Recorder recorder;
  std::unique_ptr<Store<Recorder>> store;
  std::unique_ptr<PhotoEditorPanelView> view;
};

TEST_F(PanelView, WithoutAPrimaryItemOnlyManageActs) {
  make();
  EXPECT_FALSE(view->developButton()->isEnabled());
  EXPECT_FALSE(view->balanceResetButton()->isEnabled());
  EXPECT_TRUE(view->manageButton()->isEnabled());
  // The placeholder and the scopes take turns: one is visible exactly when the other is not, here
  // and in the next test.
  EXPECT_TRUE(view->scopesPlaceholder()->isVisible());
  EXPECT_EQ(view->scopesPlaceholder()->text(), "Select a photo");
  EXPECT_FALSE(view->scopesView()->isVisible());
  EXPECT_FALSE(view->balancePanel()->isEnabled());
  EXPECT_FALSE(view->looksPanel()->isEnabled());
  EXPECT_EQ(view->developButton()->focusPolicy(), Qt::NoFocus);
  QTest::mouseClick(view->manageButton(), Qt::LeftButton);
  ASSERT_TRUE(last<F::manageLooksButtonTapped>());
}

// The fetch of the photo lags behind the working set: the buttons of the
// item act, the keys of the photo wait, showing display defaults.
TEST_F(PanelView, APrimaryItemWithoutItsPhotoEnablesTheButtonsOnly) {
  // primaryPhoto is left as it is by default, which stands for a fetch that has not delivered yet.
  make([](F::State& s) { s.workingSet = withPrimary(5); });
  EXPECT_TRUE(view->developButton()->isEnabled());
  EXPECT_TRUE(view->balanceResetButton()->isEnabled());
  EXPECT_FALSE(view->scopesPlaceholder()->isVisible());
  EXPECT_TRUE(view->scopesView()->isVisible());
  EXPECT_FALSE(view->balancePanel()->isEnabled());
  EXPECT_FALSE(view->looksPanel()->isEnabled());
  EXPECT_EQ(view->balancePanel()->context(), BalanceContext::display(0, 0));
  EXPECT_EQ(view->balancePanel()->pair(BalanceID::temperature)->valueView()->text(), "0.00");
  EXPECT_EQ(view->looksPanel()->heading()->text(), "Base");

  QTest::mouseClick(view->developButton(), Qt::LeftButton);
  ASSERT_TRUE(last<F::developButtonTapped>());
  QTest::mouseClick(view->balanceResetButton(), Qt::LeftButton);
  ASSERT_TRUE(last<F::resetBalanceButtonTapped>());
}

TEST_F(PanelView, TheCommandCaptionStandsOnlyWhileRatingsOwnTheDigits) {
  make();
  // One view goes through all the modes, so the caption has to disappear as well as appear.
  for (NumberRowMode mode : allNumberRowModes) {
    apply([mode](F::State& s) { s.numberRowMode.set(mode); });
    EXPECT_EQ(view->looksCommandCaption()->isVisible(), mode == NumberRowMode::preferRatings);
  }
}

TEST_F(PanelView, ANewEditRowBuildsTheBalanceKeysAfresh) {
  // The values must be present, since the test writes through the optional below.
  BalanceComponent raised{BalanceContext::display(), BalanceValues::defaultValue(BalanceContext::display())};
  make([&](F::State& s) {
    s.workingSet = withPrimary(5);
    s.primaryPhoto = SharedFetch<std::optional<ResolvedPhoto>>(panelPhoto(11, raised));
  });
  BalanceButtonPanel* first = view->balancePanel();
  EXPECT_TRUE(first->isEnabled());
  // Same edit id 11, new value: the widget must survive and light its up key.
  raised.values->exposure.value = 0.5;
  apply([&](F::State& s) { s.primaryPhoto = SharedFetch<std::optional<ResolvedPhoto>>(panelPhoto(11, raised)); });
  EXPECT_EQ(view->balancePanel(), first) << "a value change only redraws";
  EXPECT_TRUE(first->pair(BalanceID::exposure)->upButton()->isActive());
  // Only the edit id changes, from 11 to 12. After this, take the panel from view->balancePanel()
  // again, as first belonged to the old edit.
  apply([&](F::State& s) { s.primaryPhoto = SharedFetch<std::optional<ResolvedPhoto>>(panelPhoto(12, raised)); });
  EXPECT_NE(view->balancePanel(), first);
  // The new panel shows the raised exposure from the start, without a further change of state.
  EXPECT_TRUE(view->balancePanel()->pair(BalanceID::exposure)->upButton()->isActive());

  // Clicking on the rebuilt panel shows that its keys are connected too. A click without keyboard
  // modifiers steps by the normal amount.
  QTest::mouseClick(view->balancePanel()->pair(BalanceID::tint)->downButton(), Qt::LeftButton);
  const auto* step = last<F::stepBalance>();
  ASSERT_TRUE(step);
  EXPECT_EQ(step->id, BalanceID::tint);
  EXPECT_EQ(step->direction, BalanceDirection::down);
  EXPECT_EQ(step->modifier, BalanceModifier::normal);
  view->balancePanel()->pair(BalanceID::shadows)->resetAction()->trigger();
  ASSERT_TRUE(last<F::resetBalance>());
  EXPECT_EQ(last<F::resetBalance>()->id, BalanceID::shadows);
}

// A RAW photo whose edit stores its context but no values reads them for
// that context: its as-shot white balance, nothing lit.
TEST_F(PanelView, ARawPhotoWithoutValuesShowsItsAsShotBalance) {
  const BalanceContext raw = BalanceContext::ciRAW(5500, 4);
  make([&](F::State& s) {
    s.workingSet = withPrimary(5);
    s.primaryPhoto = SharedFetch<std::optional<ResolvedPhoto>>(panelPhoto(11, BalanceComponent{raw, std::nullopt}));
  });
  BalanceButtonPanel* balance = view->balancePanel();
  EXPECT_EQ(balance->context(), raw);
  EXPECT_EQ(balance->values().temperature.value, 5500);
  // Temperatures of this context are shown in thousands: 5500 gives 5.5K, where the display
  // context above showed 0.00.
  EXPECT_EQ(balance->pair(BalanceID::temperature)->valueView()->text(), "5.5K");
  // 5500 is this context's own starting value, so it does not count as an adjustment and no key or
  // name lights up.
  for (BalanceID id : BalanceButtonPanel::order) {
    EXPECT_FALSE(balance->pair(id)->upButton()->isActive());
    EXPECT_FALSE(balance->pair(id)->downButton()->isActive());
    EXPECT_FALSE(balance->pair(id)->nameLabel()->isActive());
  }
  // The image is saved only when PELORA_GRAB_DIR is set; otherwise this merely exercises the
  // painting.
  drawn(*view, "panel-raw");
}

TEST_F(PanelView, TheScopesHeaderShowsTheChoiceWhileOpen) {
  make([](F::State& s) { s.workingSet = withPrimary(5); });
  // Sets both values explicitly, so the test does not depend on their defaults.
  apply([](F::State& s) {
    s.scopeIsExpanded.set(false);
    s.scopeSelection.set(ScopeKind::waveform);
  });
  EXPECT_FALSE(view->scopesContent()->isVisible());
  EXPECT_EQ(view->scopesToggleRotation(), 0);
  // While closed, no button is secondary, so the row does not give away that waveform is chosen.
  for (ScopeKind kind : {ScopeKind::histogram, ScopeKind::waveform, ScopeKind::colorWaveform})
    EXPECT_FALSE(view->isScopeButtonSecondary(kind));
  apply([](F::State& s) { s.scopeIsExpanded.set(true); });
  EXPECT_TRUE(view->scopesContent()->isVisible());
  EXPECT_EQ(view->scopesToggleRotation(), 90);
  // Once open, the chosen kind is the one that is not secondary.
  EXPECT_TRUE(view->isScopeButtonSecondary(ScopeKind::histogram));
  EXPECT_FALSE(view->isScopeButtonSecondary(ScopeKind::waveform));
  EXPECT_TRUE(view->isScopeButtonSecondary(ScopeKind::colorWaveform));

  // The recorder does not act on the toggle, so the scopes stay open and their buttons can be
  // clicked next.
  QTest::mouseClick(view->scopesToggle(), Qt::LeftButton);
  ASSERT_TRUE(last<F::scopesExpandedButtonTapped>());
  QTest::mouseClick(view->scopeButtons()[2], Qt::LeftButton);
  ASSERT_TRUE(last<F::scopeSelectionButtonTapped>());
  EXPECT_EQ(last<F::scopeSelectionButtonTapped>()->kind, ScopeKind::colorWaveform);
}

TEST_F(PanelView, LookKeysSendTheLookActions) {
  make([](F::State& s) {
    s.workingSet = withPrimary(5);
    // The photo has an edit but no look, which is why the base key is lit below.
    s.primaryPhoto = SharedFetch<std::optional<ResolvedPhoto>>(panelPhoto(11));
  });
  EXPECT_TRUE(view->looksPanel()->isEnabled());
  EXPECT_TRUE(view->looksPanel()->baseLookButton()->isActive());
  QTest::mouseClick(view->looksPanel()->baseLookButton(), Qt::LeftButton);
  ASSERT_TRUE(last<F::setLook>());
  // The base look is sent as a missing id; the preceding assertion keeps this from dereferencing
  // null.
  EXPECT_EQ(last<F::setLook>()->lookId, std::nullopt);
  QTest::mouseClick(view->looksPanel()->nextLookButton(), Qt::LeftButton);
  ASSERT_TRUE(last<F::setNextLookCommand>());
  QTest::mouseClick(view->looksPanel()->previousLookButton(), Qt::LeftButton);
  ASSERT_TRUE(last<F::setPreviousLookCommand>());
  // The key panels take the section's width: the last pair and the next
  // key end at its trailing edge.
  QWidget* saturation = view->balancePanel()->pair(BalanceID::saturation);
  // Mapping the point at x = width gives the key's right edge in view coordinates. The section
  // leaves a margin of 10, so at a width of 280 the edge lies at 270.
  EXPECT_EQ(saturation->mapTo(view.get(), QPoint(saturation->width(), 0)).x(), view->width() - 10);
  QWidget* next = view->looksPanel()->nextLookButton();
  EXPECT_EQ(next->mapTo(view.get(), QPoint(next->width(), 0)).x(), view->width() - 10);
  drawn(*view, "panel");
}

// The panel asks for the looks' tables once per list of looks: not before
// the looks are read, again for a new list, also while hidden (develop
// hides the panel and offers the same looks in its list).
TEST_F(PanelView, EachNewListOfLooksIsAnnouncedOnce) {
  // The document UUID is derived from the id, so equal ids give equal documents and two lists
  // differ only by their ids.
  const auto looksOf = [](std::vector<std::int64_t> ids) {
    LooksList::Value value;
    for (std::int64_t id : ids)
      value.items.emplace_back(id, std::nullopt, LookDocument(UUID::fromInteger(id), "look", std::nullopt,
                                                              std::nullopt, std::nullopt));
    return value;
  };
  // Counts over the whole log, so the numbers below are running totals and do not depend on which
  // action came last.
  const auto announced = [&] {
    return std::count_if(recorder.sent->begin(), recorder.sent->end(),
                         [](const F::Action& a) { return std::holds_alternative<F::looksShown>(a); });
  };
  make();
  EXPECT_EQ(announced(), 0);  // the looks are not read yet
  apply([&](F::State& s) { s.looks = SharedFetch<LooksList::Value>(looksOf({1, 2})); });
  EXPECT_EQ(announced(), 1);
  // A change elsewhere in the state updates the view but leaves the list as it was, so the total
  // stays at 1.
  apply([](F::State& s) { s.numberRowMode.withLock([](NumberRowMode& m) { m = NumberRowMode::split; }); });
  EXPECT_EQ(announced(), 1);
  view->hide();
  apply([&](F::State& s) { s.looks = SharedFetch<LooksList::Value>(looksOf({1, 2, 3})); });
  EXPECT_EQ(announced(), 2);
  // The list of three was announced while hidden, so showing the panel again must not repeat it.
  view->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(announced(), 2);
}

}  // namespace
}  // namespace pelora
