/*
 * Checks the row widgets of the detail editor by building them in small unshown or shown windows
 * and reading back geometry, painted pixels, texts and callbacks. Style, direction and font size
 * are set on a parent widget and read from there by the rows, icons and labels below it.
 * Expandable rows and the text field don't own their state: a click or a commit calls the owner's
 * callback, and the owner answers with setExpanded, setEditing or setValue. Flag and Rename play
 * that owner. Tests that make widgets call application() first, since Qt needs a QApplication
 * before the first QWidget.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/EditableTextField.h"
#include "DetailEditorFeature/ExpandableRows.h"
#include "DetailEditorFeature/LayerTitles.h"
#include "DetailEditorFeature/NumberRowShortcuts.h"
#include "DetailEditorFeature/PanelSymbols.h"
#include "PeloraStyles/Palette.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using testing::application;
using testing::drawn;

// The label comes without a parent, so the row or layout that takes it has to adopt it, or it
// leaks.
QLabel* label(const char* text) { return new QLabel(QString::fromUtf8(text)); }

// Left edge of a widget inside `row`.
int leftIn(QWidget* widget, QWidget* row) { return widget->mapTo(row, QPoint(0, 0)).x(); }

// A flag an owner keeps, with the write a row gets.
struct Flag {
  // The value as the owner sees it; a row changes it only through the callback from write().
  bool value = false;
  // Counts calls, because two writes that cancel out would leave the value looking untouched.
  int writes = 0;
  // The callback keeps the address of this Flag, so the Flag must stay in place and alive for as
  // long as the callback can be called.
  FlagWrite write() {
    return [this](bool v) {
      value = v;
      ++writes;
    };
  }
};

TEST(ChickletRow, PaddingsSpacerAndMinimumHeight) {
  application();
  struct Case {
    ChickletRow::InsetType inset;
    ChickletDirection direction;
    int leading, trailing;
  };
  // Uniform rows have 4 on the label's side and 8 on the actions' side, so labelTrailing swaps 4/8
  // into 8/4. Comfortable rows have 8 on both sides and look the same either way.
  const Case cases[] = {
      {ChickletRow::InsetType::uniform, ChickletDirection::labelLeading, 4, 8},
      {ChickletRow::InsetType::comfortable, ChickletDirection::labelLeading, 8, 8},
      {ChickletRow::InsetType::uniform, ChickletDirection::labelTrailing, 8, 4},
      {ChickletRow::InsetType::comfortable, ChickletDirection::labelTrailing, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.direction) * 2 + int(c.inset));
    QWidget root;
    // Set on the parent and before the row exists, so the row has to pick the direction up while
    // it is being built.
    setChickletDirection(&root, c.direction);
    auto* row = new ChickletRow(c.inset, {label("Title")}, {new QPushButton("A")}, &root);
    // A height of 10 is asked on purpose: it is below the minimum of 30 that the row has to hold.
    row->resize(240, 10);
    // The root is never shown, so no event makes the layout run. Without activate() the geometry
    // could still be the one from before the resize. The other tests with unshown widgets do the
    // same.
    row->layout()->activate();
    const QMargins margins = row->layout()->contentsMargins();
    EXPECT_EQ(margins.left(), c.leading);
    EXPECT_EQ(margins.right(), c.trailing);
    EXPECT_EQ(margins.top(), 4);
    EXPECT_EQ(margins.bottom(), 4);
    // Both are needed: a parent layout reads the size hint, while minimumHeight() is what stops a
    // direct resize.
    EXPECT_GE(row->minimumSizeHint().height(), 30);
    EXPECT_GE(row->minimumHeight(), 30);
    EXPECT_TRUE(row->hasSpacer());
  }
  QWidget root;
  // An empty action list leaves out the actions part altogether, so callers must expect a null
  // actionsPart().
  auto* bare = new ChickletRow(ChickletRow::InsetType::uniform, {label("Alone")}, {}, &root);
  EXPECT_FALSE(bare->hasSpacer());
  EXPECT_EQ(bare->actionsPart(), nullptr);
  // Alone, the label stands centred in the full width.
  bare->resize(300, 30);
  root.resize(300, 30);
  bare->layout()->activate();
  // The tolerance of 6 leaves room for uneven paddings: with 4 on the left and 8 on the right the
  // middle of 300 would fall at 148, not 150.
  const int middle = bare->labelPart()->geometry().center().x();
  EXPECT_NEAR(middle, 150, 6);
}

TEST(ChickletRow, LabelTrailingMirrorsTheRow) {
  application();
  QWidget root;
  root.resize(300, 40);
  setChickletDirection(&root, ChickletDirection::labelTrailing);
  QLabel* first = label("One");
  QLabel* second = label("Two");
  QPushButton* a = new QPushButton("a");
  QPushButton* b = new QPushButton("b");
  auto* row = new ChickletRow(ChickletRow::InsetType::comfortable, {first, second}, {a, b}, &root);
  row->resize(300, 30);
  // Order matters: the outer layout first gives the two parts their sizes, and only then can the
  // parts' own layouts place the labels and buttons inside them.
  row->layout()->activate();
  row->labelPart()->layout()->activate();
  row->actionsPart()->layout()->activate();
  EXPECT_EQ(row->arrangedDirection(), ChickletDirection::labelTrailing);
  // Positions are compared through leftIn() because labels and buttons sit inside the parts, where
  // x() would count from the part's edge and not the row's.
  EXPECT_LT(leftIn(row->actionsPart(), row), leftIn(row->labelPart(), row)) << "actions first";
  EXPECT_LT(leftIn(second, row), leftIn(first, row)) << "label parts reversed";
  EXPECT_LT(leftIn(b, row), leftIn(a, row)) << "actions reversed";

  // Set back: the row arranges itself again.
  setChickletDirection(&root, ChickletDirection::labelLeading);
  row->layout()->activate();
  row->labelPart()->layout()->activate();
  EXPECT_LT(leftIn(row->labelPart(), row), leftIn(row->actionsPart(), row));
  EXPECT_LT(leftIn(first, row), leftIn(second, row));
}

TEST(ChickletRow, StylesPaintTheirTableColours) {
  application();
  struct Case {
    ChickletStyle style;
    // An invalid background, as for header(), means that there is no background colour to compare.
    QColor background, primary;
  };
  const Case cases[] = {
      {ChickletStyle::primary(false), Color::gray13(), Color::gray100()},
      {ChickletStyle::primary(true), Color::gray13(), Color::accentGreen()},
      {ChickletStyle::secondary(), Color::gray23(), Color::gray100()},
      {ChickletStyle::selected(), Color::accentGreen(), Color::gray13()},
      {ChickletStyle::header(), QColor(), Color::gray08()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style.kind));
    QWidget root;
    root.resize(200, 30);
    setChickletStyle(&root, c.style);
    auto* text = label("Styled");
    auto* row = new ChickletRow(ChickletRow::InsetType::comfortable, {text}, {}, &root);
    row->setGeometry(0, 0, 200, 30);
    // Read at the label, not at the root where the style was set, to show that the style reaches
    // what lies inside the row. rgb() leaves the alpha out of the comparison.
    EXPECT_EQ(styleEnvironment(text).foreground(HierarchicalLevel::primary).rgb(), c.primary.rgb());
    // The tint is the accent green in every style of the table, also in those whose primary text
    // is gray.
    EXPECT_EQ(styleEnvironment(row).tint().rgb(), QColor(Color::accentGreen()).rgb());
    const QImage image = drawn(root);
    if (c.background.isValid()) {
      // The point is halfway across and 2 down, within the top padding of 4, so the text can't
      // cover it.
      EXPECT_EQ(image.pixelColor(100, 2).rgb(), c.background.rgb());
    }
    // The corners are rounded: the very corner stays clear.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  }
  // Unset, a row is primary(tinted: false), rounded, label leading, 12.
  QWidget plain;
  EXPECT_EQ(chickletStyle(&plain), ChickletStyle::primary(false));
  EXPECT_EQ(chickletShape(&plain), ChickletShapeType::roundedRect);
  EXPECT_EQ(chickletDirection(&plain), ChickletDirection::labelLeading);
  EXPECT_EQ(chickletFontSize(&plain), 12);
}

TEST(ChickletShape, CornersFollowTheTypeAndTheInset) {
  // The first and fourth numbers are the top corners, the second and third the bottom ones, as the
  // paths below confirm.
  EXPECT_EQ(ChickletShape::of(ChickletShapeType::topRoundedRect), (ChickletShape{6, 0, 0, 6, 0}));
  EXPECT_EQ(ChickletShape::of(ChickletShapeType::bottomRoundedRect), (ChickletShape{0, 6, 6, 0, 0}));
  const QRectF box(0, 0, 100, 40);
  const QPainterPath top = ChickletShape::of(ChickletShapeType::topRoundedRect).path(box);
  // With radius 6 the corner's centre is at (6, 6). The point (0.3, 0.3) is about 8.1 away from
  // it, more than 6, so it lies outside.
  EXPECT_FALSE(top.contains(QPointF(0.3, 0.3)));
  EXPECT_TRUE(top.contains(QPointF(0.3, 39.7))) << "square bottom corners";
  const QPainterPath bottom = ChickletShape::of(ChickletShapeType::bottomRoundedRect).path(box);
  EXPECT_TRUE(bottom.contains(QPointF(0.3, 0.3)));
  EXPECT_FALSE(bottom.contains(QPointF(0.3, 39.7)));
  // Inset by 2: 2 in from each side, radii 4.
  const QPainterPath inset = ChickletShape::uniform(6).inset(2).path(box);
  EXPECT_EQ(inset.boundingRect(), QRectF(2, 2, 96, 36));
  // This point tells radius 4 from radius 6. With 4 the top edge is already straight at x = 6, so
  // y = 2.2 is inside. Had the radius stayed 6, the centre would be (8, 8) and the point about 6.1
  // away, outside.
  EXPECT_TRUE(inset.contains(QPointF(2 + 4, 2.2)));
  EXPECT_FALSE(inset.contains(QPointF(2.4, 2.4)));
}

TEST(DropDivider, KeepsItsHeightWhenInactive) {
  application();
  QWidget root;
  auto* layout = new QVBoxLayout(&root);
  auto* divider = new DropDivider(false);
  layout->addWidget(divider);
  root.resize(120, 20);
  layout->activate();
  // The height is the same inactive and active, so the rows around the divider don't move when it
  // lights up during a drop.
  EXPECT_EQ(divider->height(), 3);
  EXPECT_EQ(drawn(*divider).pixelColor(60, 1).alpha(), 0) << "invisible";
  divider->setActive(true);
  EXPECT_EQ(divider->height(), 3);
  const QImage shown = drawn(*divider);
  EXPECT_EQ(shown.pixelColor(60, 1).rgb(), QColor(Color::accentGreen()).rgb());
  EXPECT_EQ(shown.pixelColor(0, 1).alpha(), 0) << "1 in from the sides";
  // The line doesn't fill the height of 3: row 1 is painted while row 0 stays clear.
  EXPECT_EQ(shown.pixelColor(60, 0).alpha(), 0);
}

TEST(ExpandableRow, HeaderClicksFlipTheOwnersFlagOnce) {
  application();
  Flag flag;
  // Counts the runs of the detail builder, which shows when a detail is made and not just that one
  // exists.
  int built = 0;
  auto* header = new ChickletRow(ChickletRow::InsetType::comfortable, {label("Header")}, {new QPushButton("x")});
  ExpandableRow row(false, flag.write(), header, [&]() -> QWidget* {
    ++built;
    return label("Detail");
  });
  row.resize(240, 100);
  row.show();
  EXPECT_EQ(row.detail(), nullptr);
  EXPECT_EQ(chickletShape(header), ChickletShapeType::roundedRect);

  // The point is near the leading end, over the label's side and away from the button at the other
  // end.
  QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(flag.writes, 1);
  EXPECT_TRUE(flag.value);
  EXPECT_EQ(row.detail(), nullptr) << "the owner decides";
  // The second half of a toggle: the click only wrote true to the flag, and the detail appears
  // once the owner hands the value back.
  row.setExpanded(flag.value);
  ASSERT_NE(row.detail(), nullptr);
  EXPECT_EQ(built, 1);
  // Open, the header is square at the bottom so that it joins the detail beneath it.
  EXPECT_EQ(chickletShape(header), ChickletShapeType::topRoundedRect);

  // A click its own button takes does not toggle.
  auto* button = header->actionsPart()->findChild<QPushButton*>();
  // The button takes the mouse events itself, so they don't go on to the header and the count
  // stays at 1.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(flag.writes, 1);

  QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(flag.writes, 2);
  EXPECT_FALSE(flag.value);
  row.setExpanded(false);
  EXPECT_EQ(row.detail(), nullptr) << "destroyed when it closes";
  row.setExpanded(true);
  EXPECT_EQ(built, 2) << "made afresh at every opening";
}

TEST(ExpandableRow, TheDetailReadsMidForSecondaryRowsAndDarkOtherwise) {
  application();
  struct Case {
    ChickletStyle style;
    PeloraEditorColorScheme scheme;
  };
  // Only secondary() gives mid; a selected or tinted row still has a dark detail.
  for (const Case& c : {Case{ChickletStyle::secondary(), PeloraEditorColorScheme::mid},
                        Case{ChickletStyle::primary(false), PeloraEditorColorScheme::dark},
                        Case{ChickletStyle::primary(true), PeloraEditorColorScheme::dark},
                        Case{ChickletStyle::selected(), PeloraEditorColorScheme::dark}}) {
    QWidget root;
    setChickletStyle(&root, c.style);
    Flag flag;
    // Built already expanded, the row makes its detail in the constructor, without a call to
    // setExpanded or a show().
    auto* row = new ExpandableRow(true, flag.write(),
                                  new ChickletRow(ChickletRow::InsetType::comfortable, {label("Header")}),
                                  [] { return label("Detail"); }, &root);
    ASSERT_NE(row->detail(), nullptr);
    EXPECT_EQ(styleEnvironment(row->detail()).peloraEditorColorScheme, c.scheme);
  }
}

TEST(ExpansionButton, TurnsTowardsDownAndTakesNoFocus) {
  application();
  Flag flag;
  ExpansionButton leading(true, false, flag.write());
  ExpansionButton trailing(false, false, flag.write());
  EXPECT_EQ(leading.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(leading.turn(), 0);
  leading.setExpanded(true);
  trailing.setExpanded(true);
  // A chevron pointing right turns by +90 and one pointing left by -90, so both end up pointing
  // down. The angle is read without running the event loop, so turn() must give the end value at
  // once.
  EXPECT_EQ(leading.turn(), 90);
  EXPECT_EQ(trailing.turn(), -90);
  // The button shows true here, so it writes false. It negates its own state, not the Flag, which
  // was false all along.
  leading.click();
  EXPECT_EQ(flag.writes, 1);
  EXPECT_FALSE(flag.value) << "the negation of the flag shown";

  // Tab goes from one field to the next past the chevron.
  QWidget panel;
  auto* layout = new QHBoxLayout(&panel);
  auto* before = new QLineEdit;
  auto* content = new ParentRowContent(true, false, flag.write(), label("Row"));
  auto* after = new QLineEdit;
  layout->addWidget(before);
  layout->addWidget(content);
  layout->addWidget(after);
  panel.show();
  panel.activateWindow();
  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  // A chevron that took focus would add a stop between the two fields on every Tab.
  EXPECT_NE(QApplication::focusWidget(), content->expansionButton());
  EXPECT_EQ(content->expansionButton()->focusPolicy(), Qt::NoFocus);
}

TEST(RowModifiers, ParentRowsToggleOnATapAndChildRowsIndent) {
  application();
  QWidget row;
  row.resize(100, 30);
  auto* layout = new QHBoxLayout(&row);
  // With no margins of its own, the label's x is the child inset and nothing else: 0 without it, 8
  // with it.
  layout->setContentsMargins(0, 0, 0, 0);
  auto* text = label("Child");
  layout->addWidget(text);
  int toggles = 0;
  installParentRowToggle(&row, [&] { ++toggles; });
  QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(50, 15));
  EXPECT_EQ(toggles, 1);
  setChildRowInset(&row, false);
  layout->activate();
  EXPECT_EQ(text->x(), 0);
  setChildRowInset(&row, true);
  layout->activate();
  EXPECT_EQ(text->x(), 8);
}

TEST(LayerTitles, TextsFollowInputAndFormation) {
  application();
  const auto libraw = PipelineInputType::usingLibRAW(), ciraw = PipelineInputType::usingCIRAW(),
             display = PipelineInputType::displayDomainInput();
  const auto dt = PipelineFormationType::using2499(), lut = PipelineFormationType::usingLUT(),
             nothing = PipelineFormationType::nothing();
  EXPECT_EQ(InputLayerTitle(libraw).text(), "RAW: Pelora");
  EXPECT_EQ(InputLayerTitle(ciraw).text(), "RAW: Apple");
  EXPECT_EQ(InputLayerTitle(display).text(), "JPG Image");

  struct Case {
    PipelineInputType input;
    PipelineFormationType formation;
    const char* title;
    bool warns;
    const char* note;
  };
  const char* invalid = "Invalid image formation";
  // The title depends on the formation alone. The warning and the long note need both a display
  // input and a real formation; every other pair gets the invalid text as its note, even the valid
  // RAW pairs, where title and note therefore differ.
  const Case cases[] = {
      {display, dt, "Formation: Pelora 2499", true,
       "Pelora 2499 is only supported on RAW images. Default rendering will be used."},
      {display, lut, "Formation: Custom LUT", true,
       "Custom LUT is only supported on RAW images. Default rendering will be used."},
      {display, nothing, invalid, false, invalid},
      {libraw, dt, "Formation: Pelora 2499", false, invalid},
      {ciraw, lut, "Formation: Custom LUT", false, invalid},
      {libraw, nothing, invalid, false, invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    FormationLayerTitle title(c.input, c.formation);
    EXPECT_EQ(title.text(), c.title);
    EXPECT_EQ(title.warningSymbol() != nullptr, c.warns);
    // EXPECT doesn't stop the test, so a missing symbol has to be skipped here before its name is
    // read.
    if (title.warningSymbol()) {
      EXPECT_EQ(title.warningSymbol()->name(), "exclamationmark.triangle.fill");
    }
    EXPECT_EQ(FormationLayerUnsupported(c.input, c.formation).text(), c.note);
  }
  // The note wraps in a narrow panel and is never cut off.
  FormationLayerUnsupported note(display, dt);
  EXPECT_TRUE(note.wordWrap());
  // Less width means more lines, so the note has to ask for more height at 120 than at 600.
  EXPECT_GT(note.heightForWidth(120), note.heightForWidth(600));
}

TEST(LayerTitles, IconsTakeTheChickletFontSize) {
  application();
  QWidget root;
  auto* expand = new ExpandIcon(&root);
  auto* compress = new CompressIcon(&root);
  auto* drag = new DragIcon(&root);
  EXPECT_EQ(expand->pointSize(), 12);
  EXPECT_EQ(compress->pointSize(), 12);
  // The drag icon is one point smaller than the chicklet font: 12 gives 11, and 16 gives 15 below.
  EXPECT_EQ(drag->pointSize(), 11);
  setChickletFontSize(&root, 16);
  EXPECT_EQ(drag->pointSize(), 15);
  // Symbols are looked up by plain strings, so a misspelt or undrawn name shows up here and not
  // when compiling.
  for (const char* name : {"rectangle.expand.vertical", "rectangle.compress.vertical",
                           "arrow.up.and.line.horizontal.and.arrow.down", "chevron.right", "chevron.left", "command",
                           "minus", "chevron.down", "exclamationmark.triangle.fill"})
    EXPECT_TRUE(hasPanelSymbol(name)) << name;
}

TEST(KeyCaps, WidthGlyphAndTextsByNumberRowMode) {
  application();
  struct Case {
    NumberRowMode mode;
    bool glyph;
    int width;
    const char* one;
    const char* six;
  };
  // In split mode the looks begin at key 6, so look one reads "6" and look six has no key left and
  // an empty text. In the other two modes look one is "1" and look six is "6"; preferRatings also
  // needs the modifier, which widens the cap from 22 to 30.
  for (const Case& c : {Case{NumberRowMode::split, false, 22, "6", ""},
                        Case{NumberRowMode::preferRatings, true, 30, "1", "6"},
                        Case{NumberRowMode::preferLooks, false, 22, "1", "6"}}) {
    SCOPED_TRACE(int(c.mode));
    CommandNumberLabel one(lookKeyLabel(LookShortcut::one, c.mode), c.mode);
    CommandNumberLabel six(lookKeyLabel(LookShortcut::six, c.mode), c.mode);
    CommandIconLabel base("minus", c.mode);
    NextPrevIconLabel steps(c.mode);
    EXPECT_EQ(one.text(), c.one);
    EXPECT_EQ(six.text(), c.six);
    EXPECT_EQ(one.showsCommandGlyph(), c.glyph);
    EXPECT_EQ(base.showsCommandGlyph(), c.glyph);
    // The steps cap never shows the modifier, yet it takes the mode's width, 30 with
    // preferRatings, so that it lines up with the other caps.
    EXPECT_FALSE(steps.showsCommandGlyph());
    for (const KeyCap* cap : {static_cast<const KeyCap*>(&one), static_cast<const KeyCap*>(&base),
                              static_cast<const KeyCap*>(&steps)}) {
      EXPECT_EQ(cap->width(), c.width);
      EXPECT_EQ(cap->height(), 22);
    }
  }
  // Bracket keys from the layout, "[" and "]" where it has none.
  EXPECT_EQ(nextPrevKeyText(KeyboardLayout::us()), "[]");
  EXPECT_EQ(nextPrevKeyText(KeyboardLayout::empty()), "[]");
  QWidget root;
  environment::setKeyboardLayout(&root, KeyboardLayout::named("de"));
  auto* steps = new NextPrevIconLabel(NumberRowMode::split, &root);
  // The expected text comes from the same function, so the check is that the label reads the
  // layout of its parent, whatever keys that layout has.
  EXPECT_EQ(steps->text(), nextPrevKeyText(KeyboardLayout::named("de")));
}

TEST(PipelinePickerButton, ShowsOnlyTheChevronSquare) {
  application();
  PipelinePickerButton button;
  button.setText("Hidden label");
  const QSize size = button.sizeHint();
  EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  // A label of this length would need more than 40, so the hint must leave the text out.
  EXPECT_LT(size.width(), 40);
  button.resize(size);
  const QImage image = drawn(button);
  EXPECT_EQ(image.pixelColor(size.width() / 2, 1).rgb(), QColor(Color::gray13()).rgb());
}

// ---------------------------------------------------------------- text field

struct Rename {
  // The owner's flag. It and the list below are declared before the field, so they outlive it and
  // its callbacks can still write to them while it is destroyed.
  bool isEditing = false;
  // Keeps each submission in order, so a name committed twice is seen as two entries.
  std::vector<QString> submitted;
  // Also becomes a child of the window through the layout; the destructor sorts out the two
  // owners.
  std::unique_ptr<EditableTextField> field;
  QWidget window;
  QLineEdit* elsewhere;

  explicit Rename(const QString& value) {
    auto* layout = new QVBoxLayout(&window);
    // The callbacks capture this, so a Rename must not be copied or moved once it is built.
    field = std::make_unique<EditableTextField>(
        false, [this](bool v) { isEditing = v; }, value,
        [this](const QString& text) { submitted.push_back(text); }, [](const QString& name) { return label(name.toUtf8().constData()); },
        QString("Name"));
    layout->addWidget(field.get());
    elsewhere = new QLineEdit;
    layout->addWidget(elsewhere);
    window.show();
    window.activateWindow();
    // Focus moves only within the active window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Members go in reverse order, so the window dies before the field. Still a child, the field
  // would be deleted by the window and then again by the unique_ptr; without a parent it is
  // deleted once.
  ~Rename() { field->setParent(nullptr); }
  // Does what an owner does to start a rename: sets its own flag, then tells the field.
  void open() {
    isEditing = true;
    field->setEditing(true);
  }
  // The cast holds because the content builder passed above returns a QLabel. The tests call this
  // once editing has ended.
  QString shown() const { return static_cast<QLabel*>(field->content())->text(); }
};

TEST(EditableTextField, ReturnCommitsTheTrimmedNameOnceAndShowsIt) {
  application();
  Rename rename("Look");
  rename.open();
  EXPECT_EQ(rename.field->textField()->text(), "Look");
  EXPECT_EQ(rename.window.focusWidget(), rename.field->textField());
  // Selects the old name so that the typed text replaces it instead of joining it.
  rename.field->textField()->selectAll();
  QTest::keyClicks(rename.field->textField(), "  Warm  ");
  QTest::keyClick(rename.field->textField(), Qt::Key_Return);
  // Exactly one entry matters: closing the editor can also take its focus away, and losing focus
  // commits too, so Return must not lead to a second submission.
  EXPECT_EQ(rename.submitted, std::vector<QString>{"Warm"});
  EXPECT_FALSE(rename.isEditing);
  EXPECT_FALSE(rename.field->isEditing());
  // The trimmed text stands until the owner's value arrives.
  EXPECT_EQ(rename.shown(), "Warm");
  EXPECT_EQ(rename.field->editedValue(), "Warm");
  // The owner may answer with another name than the one submitted, for instance to keep names
  // unique, and its value wins.
  rename.field->setValue("Warm (2)");
  EXPECT_EQ(rename.shown(), "Warm (2)");
}

TEST(EditableTextField, FocusLeavingCommitsLikeReturn) {
  application();
  Rename rename("Look");
  rename.open();
  rename.field->textField()->selectAll();
  QTest::keyClicks(rename.field->textField(), "Cool ");
  rename.elsewhere->setFocus();
  // Lets work that was queued by the focus change run before the result is read.
  QApplication::processEvents();
  EXPECT_EQ(rename.submitted, std::vector<QString>{"Cool"});
  EXPECT_FALSE(rename.isEditing);
  // The same name again is still submitted.
  rename.field->setValue("Cool");
  rename.open();
  // The text still equals the current value, so this shows that the field doesn't compare them
  // before it submits.
  QTest::keyClick(rename.field->textField(), Qt::Key_Return);
  EXPECT_EQ(rename.submitted, (std::vector<QString>{"Cool", "Cool"}));
}

TEST(EditableTextField, EmptyTextOrEscapeSubmitNothing) {
  application();
  Rename rename("Look");
  rename.open();
  rename.field->textField()->selectAll();
  // Three spaces trim to nothing, which ends the editing like a cancel and keeps the old name.
  QTest::keyClicks(rename.field->textField(), "   ");
  QTest::keyClick(rename.field->textField(), Qt::Key_Return);
  EXPECT_TRUE(rename.submitted.empty());
  EXPECT_FALSE(rename.isEditing);
  EXPECT_EQ(rename.shown(), "Look");

  rename.open();
  QTest::keyClicks(rename.field->textField(), "Other");
  // Escape is handled by the field and travels no further.
  int escapesAbove = 0;
  // Sits on the window and counts the Escape presses that reach it, which happens when the field
  // leaves the key unhandled and Qt passes it up to the parents. It returns false so as not to
  // change what it watches.
  struct Counter : QObject {
    int* count;
    explicit Counter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) ++*count;
      return false;
    }
  } counter(&escapesAbove);
  rename.window.installEventFilter(&counter);
  QTest::keyClick(rename.field->textField(), Qt::Key_Escape);
  // Escape closes the editor, and a focus loss arriving late must not commit "Other" after all.
  QApplication::processEvents();
  EXPECT_TRUE(rename.submitted.empty());
  EXPECT_FALSE(rename.isEditing);
  EXPECT_EQ(rename.shown(), "Look");
  EXPECT_EQ(escapesAbove, 0);
}

TEST(EditableTextField, AValueChangeWhileOpenReplacesTheText) {
  application();
  Rename rename("Look");
  rename.open();
  QTest::keyClicks(rename.field->textField(), " typed");
  // The owner's value changes during the edit, as an undo would do it. The typed text is dropped,
  // and the Return below submits "Undone".
  rename.field->setValue("Undone");
  EXPECT_EQ(rename.field->textField()->text(), "Undone");
  QTest::keyClick(rename.field->textField(), Qt::Key_Return);
  EXPECT_EQ(rename.submitted, std::vector<QString>{"Undone"});
}

// The look keys are Ctrl+1 and on: the caps name the modifier as the menus
// print these shortcuts, never the Command glyph.
TEST(KeyCaps, TheModifierReadsAsTheMenusPrintIt) {
  // Asks Qt for the text it shows in menus, so the caption is held against the real thing as well
  // as against a literal.
  const QString menus = QKeySequence(Qt::CTRL | Qt::Key_1).toString(QKeySequence::NativeText);
  EXPECT_EQ(KeyCap::modifierCaption() + "+1", menus);
  EXPECT_EQ(KeyCap::modifierCaption(), "Ctrl");
  EXPECT_FALSE(KeyCap::modifierCaption().contains(QChar(0x2318)));
}

// ---------------------------------------------------------------- grabs

TEST(RowKit, GrabsOfEveryStyleAndShape) {
  application();
  QWidget sheet;
  sheet.resize(320, 10);
  auto* column = new QVBoxLayout(&sheet);
  column->setSpacing(6);
  const std::pair<const char*, ChickletStyle> styles[] = {
      {"primary", ChickletStyle::primary(false)}, {"tinted", ChickletStyle::primary(true)},
      {"secondary", ChickletStyle::secondary()},  {"button", ChickletStyle::button()},
      {"header", ChickletStyle::header()},        {"selected", ChickletStyle::selected()}};
  for (const auto& [name, style] : styles) {
    // Each style appears closed and open, which makes twelve holders and covers both the fully
    // rounded and the joined header.
    for (bool open : {false, true}) {
      Flag flag;
      auto* holder = new QWidget;
      // The style goes on the holder and not on the sheet, so that each row in the column can have
      // its own.
      setChickletStyle(holder, style);
      auto* holderLayout = new QVBoxLayout(holder);
      holderLayout->setContentsMargins(0, 0, 0, 0);
      auto* content = new ParentRowContent(true, open, flag.write(), label(name));
      auto* header = new ChickletRow(ChickletRow::InsetType::comfortable, {content}, {new ExpandIcon, new DragIcon});
      // The builder only runs for the open rows; the closed ones have no detail in the picture.
      holderLayout->addWidget(new ExpandableRow(open, flag.write(), header, [] {
        auto* detail = new QWidget;
        auto* box = new QVBoxLayout(detail);
        box->addWidget(label("Detail"));
        // This pair gives the long note, so wrapping text in a detail is part of the picture.
        box->addWidget(new FormationLayerUnsupported(PipelineInputType::displayDomainInput(),
                                                     PipelineFormationType::using2499()));
        return detail;
      }));
      column->addWidget(holder);
    }
  }
  auto* caps = new QWidget;
  auto* capRow = new QHBoxLayout(caps);
  capRow->addWidget(new CommandNumberLabel("1", NumberRowMode::preferRatings));
  capRow->addWidget(new CommandIconLabel("minus", NumberRowMode::preferRatings));
  capRow->addWidget(new CommandNumberLabel("6", NumberRowMode::split));
  capRow->addWidget(new NextPrevIconLabel(NumberRowMode::split));
  capRow->addWidget(new PipelinePickerButton);
  capRow->addWidget(new FormationLayerTitle(PipelineInputType::displayDomainInput(), PipelineFormationType::using2499()));
  // Takes up the spare width, so the caps stay together at the leading end.
  capRow->addStretch(1);
  column->addWidget(caps);
  auto* divider = new DropDivider(true);
  column->addWidget(divider);
  // Grows to the hint but never below 320 wide; the 0 leaves the height to the hint alone.
  sheet.resize(sheet.sizeHint().expandedTo(QSize(320, 0)));
  sheet.layout()->activate();
  const QImage image = drawn(sheet, "RowKit");
  // Only proves that the whole sheet can be laid out and drawn; the colours, corners and sizes are
  // checked one by one in the tests above.
  EXPECT_FALSE(image.isNull());
}

}  // namespace
}  // namespace pelora
