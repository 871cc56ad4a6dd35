/*
 * Checks the paste sheet's widgets against a live store and the shared paste configuration.
 * PasteSheet writes a known set of scopes, builds the store and then the sheet on its view, and
 * shows it. Tests click or type inside run and then settle, so that queued work reaches the
 * widgets before checkboxes and scopes are compared; tests that type also make the window active
 * first. A separate test covers the label text with its underlined shortcut letter.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"
#include "PasteConfigFeatureViews/PasteConfigEditorSheetView.h"
#include "PasteFixture.h"

namespace pelora {
namespace {

using F = PasteConfigEditorFeature;

QApplication& application() {
  static int argc = 1;
  static char name[] = "PasteConfigFeatureTests";
  static char* argv[] = {name, nullptr};
  // The initialiser runs on the first call alone and picks the platform before constructing the
  // application, which reads it then. Nothing deletes the application, so it lasts as long as the
  // process.
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

TEST(UnderlinedShortcutLabelTest, UnderlinesTheFirstMatchWithCase) {
  struct Case {
    const char* label;
    std::optional<char> key;
    const char* html;
  };
  // The match respects case and stops at the first hit: "a" in Saturation underlines the second
  // letter and leaves the later one. A key that is absent or not in the label leaves the text
  // plain. The last case shows angle brackets in a label being escaped around the underlined
  // letter.
  const Case cases[] = {
      {"Balance", 'B', "<u>B</u>alance"},        {"Editing", 'd', "E<u>d</u>iting"},
      {"Exposure", 'E', "<u>E</u>xposure"},      {"Temperature", 'T', "<u>T</u>emperature"},
      {"Tint", 'n', "Ti<u>n</u>t"},              {"Contrast", 'C', "<u>C</u>ontrast"},
      {"Shadows", 'S', "<u>S</u>hadows"},        {"Highlights", 'H', "<u>H</u>ighlights"},
      {"Saturation", 'a', "S<u>a</u>turation"}, {"Image Stack", 'I', "<u>I</u>mage Stack"},
      {"Crop", 'r', "C<u>r</u>op"},              {"Crop", 'x', "Crop"},
      {"Crop", std::nullopt, "Crop"},            {"A<b>", 'b', "A&lt;<u>b</u>&gt;"},
  };
  for (const Case& c : cases) EXPECT_EQ(underlinedShortcutLabel(c.label, c.key).toStdString(), c.html) << c.label;
}

class PasteSheet : public testing::PasteFixture {
 protected:
  PasteSheet() {
    application();
    // Written before the store is made, because the state takes its opening value from here and
    // Escape is later expected to bring it back.
    run([&] { sharedPasteConfig().withLock([](PasteConfig& c) { c.scope = opening(); }); });
    store = run([] { return std::make_unique<Store<F>>(F::State()); });
    sheet = run([&] { return std::make_unique<PasteConfigEditorSheetView>(store->view()); });
    // Shown, so every nested layout has placed its rows.
    sheet->show();
    QCoreApplication::processEvents();
  }
  ~PasteSheet() override {
    // The sheet was built on the store's view, so it goes before the store.
    sheet.reset();
    run([&] { store.reset(); });
  }
  // Three of the seven balance scopes and one of the two edits rows, so both group headers start
  // out partly checked.
  static EditingScopes opening() {
    return {EditingScope::balance(BalanceID::exposure), EditingScope::balance(BalanceID::tint),
            EditingScope::balance(BalanceID::contrast), EditingScope::crop()};
  }
  // Lets the store hear of shared changes and run its effects.
  void settle() {
    run([] {
      // Work put on a test scheduler waits until it is advanced. With another kind of queue the
      // cast gives null and just the Qt events below are processed.
      if (auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())) queue->advance();
    });
    QCoreApplication::processEvents();
  }
  EditingScopes scopes() { return run([] { return sharedPasteConfig().get().scope; }); }
  void showActive() {
    // Qt delivers window shortcuts to the active window, so tests that type call this first.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
  }
  void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Settling after the key lets the caller check widgets and scopes straight away.
    run([&] { QTest::keyClick(sheet.get(), key, modifiers); });
    settle();
  }

  std::unique_ptr<Store<F>> store;
  std::unique_ptr<PasteConfigEditorSheetView> sheet;
};

TEST_F(PasteSheet, HeadersShowTheirGroupAndSwitchAllOfIt) {
  PasteConfigEditorView* editor = sheet->editor();
  ASSERT_EQ(editor->balanceRows().size(), 7u);
  ASSERT_EQ(editor->editsRows().size(), 2u);
  EXPECT_EQ(editor->balanceHeader().box->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(editor->editsHeader().box->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(editor->balanceRows()[2].label->text(), "Ti<u>n</u>t");
  // Row 2 is tint, which opening() switches on; row 1 is temperature, which it leaves off.
  EXPECT_TRUE(editor->balanceRows()[2].box->isChecked());
  EXPECT_FALSE(editor->balanceRows()[1].box->isChecked());
  if (const char* folder = std::getenv("PELORA_GRAB_DIR"))
    sheet->grab().save(QString::fromUtf8(folder) + "/paste-sheet.png");

  // A click on a partly checked header switches the whole group on, from three scopes to seven.
  // The second click switches it off and leaves crop, which is in the other group.
  run([&] { QTest::mouseClick(editor->balanceHeader().box, Qt::LeftButton); });
  settle();
  for (const EditingScope& scope : EditingScope::allBalanceCases()) EXPECT_TRUE(scopes().contains(scope));
  EXPECT_EQ(editor->balanceHeader().box->checkState(), Qt::Checked);
  run([&] { QTest::mouseClick(editor->balanceHeader().box, Qt::LeftButton); });
  settle();
  EXPECT_EQ(scopes(), EditingScopes{EditingScope::crop()});
  EXPECT_EQ(editor->balanceHeader().box->checkState(), Qt::Unchecked);

  // A row's label switches its row.
  run([&] { QTest::mouseClick(editor->editsRows()[0].label, Qt::LeftButton); });
  settle();
  EXPECT_EQ(scopes(), (EditingScopes{EditingScope::crop(), EditingScope::imageStack()}));
  // Crop was already on, so adding the image stack completes the two edits rows and the header
  // becomes fully checked.
  EXPECT_EQ(editor->editsHeader().box->checkState(), Qt::Checked);
}

TEST_F(PasteSheet, SaveNeedsSomethingToPaste) {
  QPushButton* save = sheet->editor()->saveButton();
  EXPECT_TRUE(save->isEnabled());
  run([] { sharedPasteConfig().withLock([](PasteConfig& c) { c.scope = {EditingScope::input()}; }); });
  settle();
  EXPECT_TRUE(save->isEnabled()) << "input has no row, yet it is pasted";
  for (const auto& row : sheet->editor()->balanceRows()) EXPECT_FALSE(row.box->isChecked());
  run([] { sharedPasteConfig().set(PasteConfig::empty()); });
  settle();
  EXPECT_FALSE(save->isEnabled());

  showActive();
  // With nothing to paste Save is disabled, so Return has to leave both the sheet and the scopes
  // alone.
  type(Qt::Key_Return);
  EXPECT_EQ(*dismissals, 0);
  EXPECT_TRUE(scopes().empty());
  type(Qt::Key_T);
  EXPECT_TRUE(save->isEnabled());
  type(Qt::Key_Return);
  // The dismissal runs as an effect; a Save sent by the first Return would
  // make it two.
  EXPECT_TRUE(QTest::qWaitFor([&] { return *dismissals > 0; }, 10000));
  // Settling once more gives a second dismissal the chance to arrive before the count is compared
  // with one.
  settle();
  EXPECT_EQ(*dismissals, 1);
  EXPECT_EQ(scopes(), EditingScopes{EditingScope::balance(BalanceID::temperature)});
}

TEST_F(PasteSheet, TheWindowsKeysSwitchRowsAndEscapeCancels) {
  showActive();
  type(Qt::Key_N);
  EXPECT_FALSE(scopes().contains(EditingScope::balance(BalanceID::tint)));
  EXPECT_FALSE(sheet->editor()->balanceRows()[2].box->isChecked());
  // Crop is on at this point but image stack and input are not, so "d" switches the whole group
  // on, input included.
  type(Qt::Key_D);
  EXPECT_TRUE(scopes().contains(EditingScope::input()));
  type(Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return *dismissals > 0; }, 10000));
  EXPECT_EQ(*dismissals, 1);
  // Escape undoes both keys: tint is back, and image stack and input are gone.
  EXPECT_EQ(scopes(), opening());
}

TEST_F(PasteSheet, KeepsWithinItsWidths) {
  EXPECT_EQ(sheet->minimumWidth(), 280);
  EXPECT_EQ(sheet->maximumWidth(), 350);
  // Qt keeps a resize within the minimum and maximum, so a width of 900 becomes 350 and one of 100
  // becomes 280.
  sheet->resize(900, 400);
  EXPECT_EQ(sheet->width(), 350);
  sheet->resize(100, 400);
  EXPECT_EQ(sheet->width(), 280);
  EXPECT_EQ(sheet->title()->text(), "Select Adjustments");
  EXPECT_TRUE(sheet->editor()->footnote()->text().contains("<i>Paste Adjustments</i>"));
}

}  // namespace
}  // namespace pelora
