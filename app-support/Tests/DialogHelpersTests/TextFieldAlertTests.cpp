/*
 * Drives textFieldAlert through a small Renaming store and inspects the dialog that results. Each
 * test builds an AlertFixture, which binds the alert to an optional item in the store's state;
 * sending rename fills the item, and closing the dialog empties it again. Confirmed item and text
 * pairs are collected in the fixture, so a test can tell a confirmation from a plain dismissal.
 * The window must be shown for the dialog to appear, and each lookup of the dialog first runs the
 * pending events.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DialogHelpers/TextFieldAlert.h"

namespace pelora {
namespace {

QApplication& alertApplication() {
  // QApplication keeps references to argc and argv for its whole life, so they are static rather
  // than locals of the first call.
  static int argc = 1;
  static char name[] = "DialogHelpersTests";
  static char* argv[] = {name, nullptr};
  // The platform is chosen when the application is constructed, so the variable has to be set
  // before the next line. A value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A feature that asks for a new name of a project.
struct Renaming {
  struct State {
    std::optional<std::string> renaming;
    bool operator==(const State&) const = default;
  };
  struct rename {
    std::string project;
    static constexpr std::string_view caseName = "rename";
    bool operator==(const rename&) const = default;
  };
  struct dismissed {
    static constexpr std::string_view caseName = "dismissed";
    bool operator==(const dismissed&) const = default;
  };
  using Action = std::variant<rename, dismissed>;
  // Anything that is not a rename clears the item, which is how the dismissed action given to the
  // alert takes the request back out of the state.
  Effect<Action> reduce(State& state, const Action& action) const {
    if (const auto* r = std::get_if<rename>(&action))
      state.renaming = r->project;
    else
      state.renaming.reset();
    return Effect<Action>::none();
  }
};

struct AlertFixture {
  explicit AlertFixture(std::optional<std::string> initial = std::nullopt,
                   std::optional<std::string> message = std::nullopt)
      : store(Renaming::State{std::move(initial)}) {
    window.resize(400, 300);
    panel = new QWidget(&window);
    // The lambdas capture this, so the fixture has to stay where it was built. The selection
    // lambda reads the member when it is called, which lets a test set it after construction. An
    // initial item is already in the store when this binding is made.
    textFieldAlert<std::string>(
        panel, store.view(), [](const Renaming::State& s) { return s.renaming; }, Renaming::Action{Renaming::dismissed{}},
        {.title = [](const std::string& p) { return "Rename \u201C" + p + "\u201D"; },
         .message = message,
         .confirmTitle = [](const std::string&) { return std::string("Rename"); },
         .initialText = [](const std::string& p) { return p + " 2024"; },
         .selection = [this](const std::string&) { return selection; },
         .onConfirm = [this](const std::string& p, const std::string& text) { confirmed.emplace_back(p, text); }});
  }
  // Runs queued events before looking, then searches the window and not the panel, because the
  // dialog is a child of the window. Returns null while no dialog exists.
  QDialog* dialog() {
    QCoreApplication::processEvents();
    return window.findChild<QDialog*>("textFieldAlert");
  }
  // Dereferences the dialog unchecked, so tests assert that it exists before they ask for the
  // field.
  QLineEdit* field() { return dialog()->findChild<QLineEdit*>("textField"); }

  // Members are initialised in declaration order, and no QWidget may be built before the
  // QApplication. This reference must therefore stay above window.
  QApplication& app = alertApplication();
  Store<Renaming> store;
  QWidget window;
  QWidget* panel = nullptr;
  std::optional<TextSelection> selection;
  std::vector<std::pair<std::string, std::string>> confirmed;
};

TEST(TextFieldAlertTests, ConfirmingHandsOverTheTrimmedTextThenClearsTheItem) {
  AlertFixture f;
  f.window.show();
  f.store.send(Renaming::rename{"Trip"});
  QDialog* dialog = f.dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->parentWidget(), &f.window);
  EXPECT_EQ(dialog->findChild<QLabel*>("title")->text().toStdString(), "Rename \u201CTrip\u201D");
  // The fixture passed no message, and in that case the label is not created at all, rather than
  // left empty.
  EXPECT_EQ(dialog->findChild<QLabel*>("message"), nullptr);
  EXPECT_EQ(f.field()->size(), QSize(260, 22));
  EXPECT_EQ(f.field()->text(), "Trip 2024");
  EXPECT_TRUE(dialog->findChild<QPushButton*>("confirmButton")->isDefault());
  // Spaces and the newline go from both ends, while the double space inside the text survives.
  f.field()->setText("  Picks  and more \n");
  QTest::mouseClick(dialog->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
  EXPECT_EQ(f.confirmed, (std::vector<std::pair<std::string, std::string>>{{"Trip", "Picks  and more"}}));
  EXPECT_EQ(f.store.state().renaming, std::nullopt);
  // Looked up afresh, as the pointer taken earlier may no longer be valid once the dialog has
  // closed.
  EXPECT_EQ(f.dialog(), nullptr);
}

TEST(TextFieldAlertTests, CancelEscapeAndAnEmptyTextClearTheItemWithoutConfirming) {
  const std::vector<std::pair<const char*, std::function<void(QDialog*, QLineEdit*)>>> closings = {
      {"cancel", [](QDialog* d, QLineEdit*) { QTest::mouseClick(d->findChild<QPushButton*>("cancelButton"), Qt::LeftButton); }},
      {"escape", [](QDialog*, QLineEdit* field) { QTest::keyClick(field, Qt::Key_Escape); }},
      {"blank then return", [](QDialog*, QLineEdit* field) {
         // Trimming leaves nothing of this text, so Return closes the dialog as a cancel would and
         // confirms no empty name.
         field->setText(" \n ");
         QTest::keyClick(field, Qt::Key_Return);
       }},
  };
  for (const auto& [name, close] : closings) {
    SCOPED_TRACE(name);
    // A new fixture for each way of closing keeps one case's store and confirmations out of the
    // next.
    AlertFixture f(std::nullopt, "Photos keep their files.");
    f.window.show();
    f.store.send(Renaming::rename{"Trip"});
    ASSERT_NE(f.dialog(), nullptr);
    EXPECT_EQ(f.dialog()->findChild<QLabel*>("message")->text(), "Photos keep their files.");
    close(f.dialog(), f.field());
    EXPECT_TRUE(f.confirmed.empty());
    EXPECT_EQ(f.store.state().renaming, std::nullopt);
  }
}

TEST(TextFieldAlertTests, ReturnConfirmsWithTheDefaultButton) {
  AlertFixture f;
  f.window.show();
  f.store.send(Renaming::rename{"Trip"});
  ASSERT_NE(f.dialog(), nullptr);
  // The key goes to the field, yet the default button acts on it. The untouched initial text is
  // handed over: "Trip" plus " 2024".
  QTest::keyClick(f.field(), Qt::Key_Return);
  EXPECT_EQ(f.confirmed, (std::vector<std::pair<std::string, std::string>>{{"Trip", "Trip 2024"}}));
}

TEST(TextFieldAlertTests, TheSelectionCountsUTF16UnitsAndSelectsAllWithoutARange) {
  struct Case {
    std::optional<TextSelection> selection;
    QString selected;
    int cursor;
  };
  // The initial text is "Caf\u00E9 \U0001F4F7 2024": the camera is two UTF-16 units.
  const std::vector<Case> cases = {
      {std::nullopt, QString::fromUtf8("Caf\u00E9 \U0001F4F7 2024"), 12},
      {TextSelection{0, 4}, QString::fromUtf8("Caf\u00E9"), 4},
      {TextSelection{5, 2}, QString::fromUtf8("\U0001F4F7"), 7},
      {TextSelection{3, 0}, QString(), 3},
      {TextSelection{8, 100}, "2024", 12},
  };
  for (const auto& c : cases) {
    AlertFixture f;
    // Has to come before the rename, since the dialog takes its selection from this member as it
    // opens.
    f.selection = c.selection;
    f.window.show();
    f.store.send(Renaming::rename{"Caf\u00E9 \U0001F4F7"});
    ASSERT_NE(f.dialog(), nullptr);
    EXPECT_EQ(f.field()->selectedText(), c.selected);
    EXPECT_EQ(f.field()->cursorPosition(), c.cursor);
  }
}

TEST(TextFieldAlertTests, AnItemPresentWhenBoundShowsNothingEvenOnceShown) {
  AlertFixture f("Trip");
  f.window.show();
  EXPECT_EQ(f.dialog(), nullptr);
  // The item was there before the binding, so it opens no dialog, and it is not dismissed either:
  // the state keeps it.
  EXPECT_EQ(f.store.state().renaming, "Trip");
}

TEST(TextFieldAlertTests, ARequestMadeWhileHiddenShowsWhenTheWidgetIsShown) {
  AlertFixture f;
  f.store.send(Renaming::rename{"Trip"});
  // This lookup has already run the pending events, so the request is held back by the hidden
  // window and not by an unprocessed event.
  EXPECT_EQ(f.dialog(), nullptr);
  f.window.show();
  ASSERT_NE(f.dialog(), nullptr);
  EXPECT_EQ(f.field()->text(), "Trip 2024");

  // A request withdrawn while hidden never shows.
  AlertFixture g;
  g.store.send(Renaming::rename{"Trip"});
  g.store.send(Renaming::dismissed{});
  g.window.show();
  EXPECT_EQ(g.dialog(), nullptr);
}

}  // namespace
}  // namespace pelora
