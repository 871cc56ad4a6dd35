/*
 * Drives the looks panel through its content, its keyboard layout and mouse clicks, and reads back
 * key labels, tooltips, lit keys and the heading. Content flows in through the constructor or
 * setContent(), and clicks flow out through the callbacks, which LookCalls records. The two
 * directions stay apart: setting content must not report a selection, which the tests check with
 * an empty call list. Position checks need testing::layOut() first, since the panel is never shown
 * here.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "PanelTesting.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "PhotoEditorFeatureViews/Chiclets.h"
#include "PhotoEditorFeatureViews/LookButtonPanel.h"

namespace pelora {
namespace {

using testing::application;
using testing::drawn;
using Content = LooksButtonPanel::Content;

// Each call makes a new random document UUID, so tests tell looks apart by the id alone. Both the
// shortcut and the name may be missing.
LookListItem look(std::int64_t id, std::optional<LookShortcut> shortcut, std::optional<std::string> name) {
  return LookListItem(id, shortcut, LookDocument(UUID::random(), std::move(name), ResolvedLook::defaultValue()));
}

SelectedLook selecting(std::int64_t id, bool isModified = false) { return SelectedLook::fromLookId(id, isModified); }

// The callbacks capture this, so a LookCalls must outlive its panel and must not move; the tests
// declare it before the panel for that reason.
struct LookCalls {
  std::vector<std::optional<std::int64_t>> selected;
  int next = 0, previous = 0;
  LooksButtonPanel::Callbacks callbacks() {
    // The order is select, next, previous. The last two have the same signature, so swapping them
    // would still compile.
    return {[this](std::optional<std::int64_t> id) { selected.push_back(id); }, [this] { ++next; },
            [this] { ++previous; }};
  }
};

// Texts in the order of lookButtons(); the base look's key is kept separately and does not appear.
std::vector<QString> labels(const LooksButtonPanel& panel) {
  std::vector<QString> out;
  for (const auto& [shortcut, key] : panel.lookButtons()) out.push_back(key->text());
  return out;
}

TEST(LooksButtonPanelTest, WithoutLooksTheNumberedKeysAreDisabledAndTheBaseIsLit) {
  application();
  LookCalls calls;
  LooksButtonPanel panel(Content{std::nullopt, {}, NumberRowMode::preferLooks}, calls.callbacks());
  EXPECT_EQ(panel.heading()->text(), "Base");
  // This has to stop the test on failure, because element 2 is accessed below without a bounds
  // check.
  ASSERT_EQ(panel.lookButtons().size(), 9u);
  for (const auto& [shortcut, key] : panel.lookButtons()) {
    EXPECT_FALSE(key->isEnabled());
    EXPECT_FALSE(key->isActive());
    EXPECT_EQ(key->toolTip(), "No look assigned to " + key->text() + " key");
  }
  // The loop builds its expectation from the key's own text, so a wrong label would pass there;
  // this line pins one label literally.
  EXPECT_EQ(panel.lookButtons()[2].second->toolTip(), "No look assigned to 3 key");
  EXPECT_TRUE(panel.baseLookButton()->isActive());
  EXPECT_TRUE(panel.baseLookButton()->isEnabled());
  // A selection without reference is the base look too.
  panel.setContent(Content{SelectedLook::defaultLook(), {}, NumberRowMode::preferLooks});
  EXPECT_TRUE(panel.baseLookButton()->isActive());
  EXPECT_TRUE(calls.selected.empty());
}

TEST(LooksButtonPanelTest, TheModeDecidesTheRowsAndLabels) {
  application();
  LookCalls calls;
  LooksButtonPanel panel(Content{std::nullopt, {}, NumberRowMode::split}, calls.callbacks());
  // Entry 27 of the layout supplies the base key's label in split mode, where the numbered keys
  // end at 0. In the other modes the base key itself is 0.
  environment::setKeyboardLayout(&panel, KeyboardLayout{{{27, "'"}}, {}});
  testing::layOut(panel);
  EXPECT_EQ(labels(panel), (std::vector<QString>{"6", "7", "8", "9", "0"}));
  EXPECT_EQ(panel.baseLookButton()->text(), "'");
  // Mapping into the panel gives all keys one coordinate system, whichever child widget holds
  // them.
  const int rowY = panel.lookButtons().front().second->mapTo(&panel, QPoint()).y();
  for (const auto& [shortcut, key] : panel.lookButtons()) EXPECT_EQ(key->mapTo(&panel, QPoint()).y(), rowY);
  EXPECT_EQ(panel.baseLookButton()->mapTo(&panel, QPoint()).y(), rowY);
  drawn(panel, "looks-split");

  // The same panel is switched over, so this also covers replacing the five split keys with nine.
  for (NumberRowMode mode : {NumberRowMode::preferRatings, NumberRowMode::preferLooks}) {
    panel.setContent(Content{std::nullopt, {}, mode});
    testing::layOut(panel);
    EXPECT_EQ(labels(panel), (std::vector<QString>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(panel.baseLookButton()->text(), "0");
    const auto& keys = panel.lookButtons();
    const int first = keys[0].second->mapTo(&panel, QPoint()).y();
    const int second = keys[5].second->mapTo(&panel, QPoint()).y();
    EXPECT_EQ(keys[4].second->mapTo(&panel, QPoint()).y(), first);
    // A key is 22 high with a gap of 2, so the second row starts 24 below the first. It holds keys
    // 6 to 9 and then the base key, which therefore stands under key 5.
    EXPECT_EQ(second, first + 22 + 2);
    EXPECT_EQ(panel.baseLookButton()->mapTo(&panel, QPoint()).y(), second);
    EXPECT_EQ(panel.baseLookButton()->mapTo(&panel, QPoint()).x(), keys[4].second->mapTo(&panel, QPoint()).x());
  }
  EXPECT_EQ(panel.baseLookButton()->toolTip(), QString::fromUtf8("Base Look \u2013 0"));
}

TEST(LooksButtonPanelTest, TheSelectedLookLightsItsKeyAndNamesTheHeading) {
  application();
  LookCalls calls;
  // The three items cover a named look with a key, an unnamed look with a key and a named look
  // without one.
  const std::vector<LookListItem> items{look(7, LookShortcut::one, "Warm"), look(8, LookShortcut::two, std::nullopt),
                                        look(9, std::nullopt, "Loose")};
  // A modified look still lights its key.
  LooksButtonPanel panel(Content{selecting(7, /*isModified=*/true), items, NumberRowMode::preferLooks},
                         calls.callbacks());
  EXPECT_EQ(panel.heading()->text(), "Warm");
  EXPECT_TRUE(panel.lookButtons()[0].second->isActive());
  EXPECT_FALSE(panel.lookButtons()[1].second->isActive());
  EXPECT_FALSE(panel.baseLookButton()->isActive());
  EXPECT_EQ(panel.lookButtons()[0].second->toolTip(), QString::fromUtf8("Warm \u2013 1"));
  EXPECT_EQ(panel.lookButtons()[1].second->toolTip(), QString::fromUtf8("Untitled \u2013 2"));
  EXPECT_TRUE(panel.lookButtons()[1].second->isEnabled());
  // Key 3 has no item, so it stays disabled although other looks exist.
  EXPECT_FALSE(panel.lookButtons()[2].second->isEnabled());
  drawn(panel, "looks-selected");

  panel.setContent(Content{selecting(8), items, NumberRowMode::preferLooks});
  EXPECT_EQ(panel.heading()->text(), "Untitled");
  EXPECT_TRUE(panel.lookButtons()[1].second->isActive());
  // A look without a key names the heading and lights nothing.
  panel.setContent(Content{selecting(9), items, NumberRowMode::preferLooks});
  EXPECT_EQ(panel.heading()->text(), "Loose");
  // An id missing from the list.
  panel.setContent(Content{selecting(42), items, NumberRowMode::preferLooks});
  // An unknown id reads like an unnamed look, not like the base: the heading is "Untitled" and the
  // base key stays dark, because something is still selected.
  EXPECT_EQ(panel.heading()->text(), "Untitled");
  for (const auto& [shortcut, key] : panel.lookButtons()) EXPECT_FALSE(key->isActive());
  EXPECT_FALSE(panel.baseLookButton()->isActive());
  EXPECT_TRUE(calls.selected.empty());
}

TEST(LooksButtonPanelTest, PressesReachTheCallbacks) {
  application();
  LookCalls calls;
  // Two items with one shortcut: the first decides.
  LooksButtonPanel panel(
      Content{std::nullopt, {look(3, LookShortcut::two, "A"), look(4, LookShortcut::two, "B")},
              NumberRowMode::preferRatings},
      calls.callbacks());
  // Index 1 is key 2, which both items claim. The click must report id 3, the first item's, and
  // the tooltip checked at the end names "A" as well.
  QTest::mouseClick(panel.lookButtons()[1].second, Qt::LeftButton);
  QTest::mouseClick(panel.baseLookButton(), Qt::LeftButton);
  QTest::mouseClick(panel.previousLookButton(), Qt::LeftButton);
  QTest::mouseClick(panel.nextLookButton(), Qt::LeftButton);
  // Next is clicked twice and previous once, so the unequal counts would reveal swapped callbacks.
  QTest::mouseClick(panel.nextLookButton(), Qt::LeftButton);
  // The base key reports nullopt, and the navigation keys add nothing to the selections.
  EXPECT_EQ(calls.selected, (std::vector<std::optional<std::int64_t>>{3, std::nullopt}));
  EXPECT_EQ(calls.previous, 1);
  EXPECT_EQ(calls.next, 2);
  EXPECT_EQ(panel.lookButtons()[1].second->toolTip(), QString::fromUtf8("A \u2013 2"));
}

TEST(LooksButtonPanelTest, TheNavigationKeysFollowTheLayout) {
  application();
  LookCalls calls;
  LooksButtonPanel panel(Content{std::nullopt, {}, NumberRowMode::preferLooks}, calls.callbacks());
  // This layout has no entry for 33 or 30, so the labels fall back to the brackets, and the
  // previous key's tooltip names no key.
  environment::setKeyboardLayout(&panel, KeyboardLayout{{{1, "s"}}, {}});
  EXPECT_EQ(panel.previousLookButton()->text(), "[");
  EXPECT_EQ(panel.nextLookButton()->text(), "]");
  EXPECT_EQ(panel.previousLookButton()->toolTip(), "Previous Look");
  // The layout gives a lowercase letter for 33 and the key shows it in uppercase. With an entry
  // present, the tooltip gains the key as well.
  environment::setKeyboardLayout(&panel, KeyboardLayout{{{33, "\xc3\xbc"}, {30, "+"}}, {}});
  EXPECT_EQ(panel.previousLookButton()->text(), QString::fromUtf8("\u00dc"));
  EXPECT_EQ(panel.nextLookButton()->text(), "+");
  EXPECT_EQ(panel.nextLookButton()->toolTip(), QString::fromUtf8("Next Look \u2013 +"));
  EXPECT_FALSE(panel.previousLookButton()->isActive());
}

}  // namespace
}  // namespace pelora
