// The balance step command of the window's menus over a recording panel
// store.
#include <gtest/gtest.h>

#include "FeatureStore/Store.h"
#include "PhotoEditorFeatureViews/LookCommands.h"
#include "ViewTestSupport.h"

namespace pelora {
namespace {

// A reducer that logs each action and leaves the state alone. The log sits behind a shared_ptr so
// that copies of the reducer share it and the const reduce() can still append.
struct RecordingPanel {
  using State = PhotoEditorPanelFeature::State;
  using Action = PhotoEditorPanelFeature::Action;
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State&, const Action& action) const {
    sent->push_back(action);
    return Effect<Action>::none();
  }
};

// The count is all that these tests set: 2 enables the command and 0 disables it.
PhotoEditorPanelFeature::State targeting(std::int64_t count) {
  PhotoEditorPanelFeature::State state;
  state.targetedItemsCount = SharedFetch<std::int64_t>(count);
  return state;
}

TEST(StepBalanceCommand, IsTitledByAdjustmentAndDirectionAndCarriesItsModifier) {
  viewTestApplication();
  RecordingPanel panel;
  Store<RecordingPanel> store(targeting(2), panel);
  StepBalanceCommand large(store.view(), BalanceID::exposure, BalanceDirection::up, BalanceModifier::large);
  StepBalanceCommand normal(store.view(), BalanceID::exposure, BalanceDirection::up, BalanceModifier::normal);
  EXPECT_EQ(large.title(), "Step exposure up");
  // The modifier is not part of the title, so large and normal read the same; it travels in the
  // action only.
  EXPECT_EQ(normal.title(), large.title());
  EXPECT_EQ(StepBalanceCommand(store.view(), BalanceID::tint, BalanceDirection::down, BalanceModifier::small).title(),
            "Step tint down");
  EXPECT_TRUE(large.shortcut().isNone());
  ASSERT_TRUE(large.isEnabled());
  EXPECT_EQ(large.performIfEnabled(), KeyPressResult::handled);
  // The action may arrive only once events are processed. The limit of 1000 rounds makes a lost
  // action fail at the next assertion instead of hanging the test.
  for (int round = 0; round < 1000 && panel.sent->empty(); ++round) QApplication::processEvents();
  ASSERT_EQ(panel.sent->size(), 1u);
  EXPECT_EQ((*panel.sent)[0], PhotoEditorPanelFeature::Action(PhotoEditorPanelFeature::stepBalanceCommand{
                                  BalanceID::exposure, BalanceDirection::up, BalanceModifier::large}));
}

TEST(StepBalanceCommand, IsDisabledWhileNoPhotoIsTargeted) {
  viewTestApplication();
  RecordingPanel panel;
  Store<RecordingPanel> store(targeting(0), panel);
  StepBalanceCommand command(store.view(), BalanceID::contrast, BalanceDirection::down, BalanceModifier::normal);
  EXPECT_FALSE(command.isEnabled());
  EXPECT_EQ(command.performIfEnabled(), KeyPressResult::ignored);
  // Gives an action sent by mistake a chance to arrive before the log is checked for being empty.
  QApplication::processEvents();
  EXPECT_TRUE(panel.sent->empty());
}

}  // namespace
}  // namespace pelora
