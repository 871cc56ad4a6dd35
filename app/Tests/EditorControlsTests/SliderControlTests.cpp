/*
 * Exercises slider rows in a real widget panel: layout in each style, the label column shared by
 * inline rows, emphasis, reset by double click and the Alt audition. row() creates an observable
 * value, binds a new row to it and keeps the value in the fixture, so values.back() belongs to the
 * newest row. settle() then shows the panel and flushes pending events, which has to happen before
 * geometry is read. Input is synthesized and sent straight to the widgets, and an audition needs
 * Alt down before the mouse press.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "EditorControls/LabelInput.h"
#include "EditorControls/ResettableSlider.h"
#include "EditorControls/SliderControl.h"
#include "EditorControlsTesting.h"
#include "ObservableValue/ObservableValue.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Drawing.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// A key event reports the modifiers as they are after it, so the press carries Alt and the release
// carries none. sendEvent delivers at once, so the next statement already sees the effect.
void sliderAltKey(QWidget& target, bool down) {
  QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt, down ? Qt::AltModifier : Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

void altMouse(QWidget& target, QEvent::Type type) {
  // buttons() describes the state after the event: a release names the left button as its cause
  // but reports none held.
  QMouseEvent event(type, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::AltModifier);
  QApplication::sendEvent(&target, &event);
}

void doubleClick(QWidget& target) {
  const QPointF at(2, 2);
  QMouseEvent event(QEvent::MouseButtonDblClick, at, target.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

// Rows over their own values in a panel of the dark editor scheme.
struct SliderControlTest : ::testing::Test, testing::WithApplication {
  QWidget panel;
  QVBoxLayout* layout = new QVBoxLayout(&panel);
  // Each value sits behind its own pointer, so its address stays the same when the vector grows
  // for another row.
  std::vector<std::unique_ptr<ObservableValue<double>>> values;

  SliderControlTest() {
    peloraEditorColorScheme(&panel, PeloraEditorColorScheme::dark);
    panel.resize(320, 200);
  }

  // A null parent puts the row into the panel's layout. Any other parent must already have a
  // layout, because it is dereferenced here.
  SliderControl<double>* row(SliderControlLabel label, double current = 0, bool isEnabled = true,
                             QWidget* parent = nullptr) {
    // onEveryWrite makes a write of an equal number notify too, which the double click test needs
    // to count a second write of 0.
    values.push_back(std::make_unique<ObservableValue<double>>(current, ObservableNotification::onEveryWrite));
    auto* slider = new QWidget();
    // A bare QWidget has no size hint, so without a minimum height the layout could squeeze it to
    // nothing.
    slider->setMinimumHeight(16);
    auto* control = new SliderControl<double>(std::move(label), ControlBinding<double>::observable(*values.back()),
                                              0.0, isEnabled, new QLabel("0.00"), slider);
    (parent ? parent->layout() : layout)->addWidget(control);
    return control;
  }
  // A title becomes a string label, the kind that counts towards the shared inline column; labels
  // made with fromContent do not.
  SliderControl<double>* row(const char* title, double current = 0, bool isEnabled = true, QWidget* parent = nullptr) {
    return row(SliderControlLabel::string(title), current, isEnabled, parent);
  }

  void settle() {
    panel.show();
    QCoreApplication::sendPostedEvents();
    // Sends any layout requests still waiting after the first pass, so that positions are final
    // when this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
  // Measures in the font at the rows' own size, so the result can be compared with
  // labelColumnWidth().
  int width(const QString& text) const {
    QFontMetrics metrics(systemFont(SliderControlRow::fontSize, QFont::Light));
    return metrics.horizontalAdvance(text);
  }
};

TEST_F(SliderControlTest, WithoutAStyleARowIsStacked) {
  auto* control = row("Exposure");
  settle();
  EXPECT_EQ(control->style(), SliderControlStyle::stacked());
  EXPECT_LT(control->labelArea()->geometry().bottom(), control->controlRow()->geometry().top());
  // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A label at y 0 with
  // height 14 has bottom 13, and a control at y 20 then leaves 20 - 13 - 1 = 6.
  EXPECT_EQ(control->controlRow()->geometry().top() - control->labelArea()->geometry().bottom() - 1,
            SliderControlRow::stackedSpacing);
  EXPECT_TRUE(control->valueView()->isVisible());
  EXPECT_EQ(control->labelArea()->font().pointSizeF(), systemFont(11, QFont::Light).pointSizeF());
  EXPECT_EQ(backportLabelsVisibility(control->control()), LabelsVisibility::hidden);
}

TEST_F(SliderControlTest, InlineRowsShareTheWidthOfTheLongestLabel) {
  inlineSliderControlStyle(&panel);
  auto* tint = row("Tint");
  auto* hues = row("Hues");
  auto* exposure = row("Exposure");
  settle();
  for (auto* r : {tint, hues, exposure}) {
    EXPECT_EQ(r->placeholder(), "Exposure");
    EXPECT_GE(r->labelColumnWidth(), width("Exposure"));
    EXPECT_EQ(r->controlRow()->x(), exposure->controlRow()->x()) << "the sliders line up";
    EXPECT_EQ(r->controlRow()->x() - r->labelArea()->geometry().right() - 1, SliderControlRow::inlineSpacing);
  }
  // A row relabelled or added later is collected again.
  hues->setLabel(SliderControlLabel::string("Highlights"));
  settle();
  EXPECT_EQ(tint->placeholder(), "Highlights");
  auto* later = row("Black point");
  settle();
  // The longest label decides for all rows: 11 characters here beat the 10 of "Highlights", which
  // had beaten the 8 of "Exposure".
  EXPECT_EQ(tint->placeholder(), "Black point");
  delete later;
  settle();
  EXPECT_EQ(tint->placeholder(), "Highlights");
}

TEST_F(SliderControlTest, OfTwoEquallyLongLabelsTheEarlierWins) {
  // Length is counted in characters, not drawn width, so both four-letter labels tie although W is
  // wider than i. The accented word below has five code points but three characters, so it loses
  // to "abcd" with four.
  EXPECT_EQ(InlineSliderPlaceholderPreference::longest({"iiii", "WWWW", "ab"}), "iiii");
  EXPECT_EQ(InlineSliderPlaceholderPreference::longest({}), std::nullopt);
  // Characters, not code units: "é" written with a combining accent is one.
  EXPECT_EQ(InlineSliderPlaceholderPreference::longest({"e\u0301te\u0301", "abcd"}), "abcd");
  inlineSliderControlStyle(&panel, Qt::AlignTrailing);
  auto* narrow = row("iiii");
  row("WWWW");
  settle();
  EXPECT_EQ(narrow->placeholder(), "iiii");
}

TEST_F(SliderControlTest, AStylesOwnPlaceholderWins) {
  inlineSliderControlStyle(&panel);
  auto* group = new QWidget();
  // The layout installs itself on the group, which row() relies on when it is given a parent.
  new QVBoxLayout(group);
  layout->addWidget(group);
  sliderControlStyle(group, SliderControlStyle::inlineStyle(QString("Placeholder text")));
  auto* inner = row("Tone", 0, true, group);
  auto* outer = row("Exposure");
  settle();
  EXPECT_EQ(inner->placeholder(), "Placeholder text");
  // The inner placeholder stays within its group. Were it collected with the labels, its 16
  // characters would beat "Exposure" here as well.
  EXPECT_EQ(outer->placeholder(), "Exposure");
  EXPECT_GE(inner->labelColumnWidth(), width("Placeholder text"));
}

TEST_F(SliderControlTest, InlineWithoutTheCollectorReservesNothing) {
  // Sets the inline style alone, without the collecting that inlineSliderControlStyle() adds, so
  // the rows don't learn of each other's labels.
  sliderControlStyle(&panel, SliderControlStyle::inlineStyle());
  auto* shortRow = row("Tint");
  row("Exposure");
  settle();
  EXPECT_EQ(shortRow->placeholder(), "");
  EXPECT_LT(shortRow->labelColumnWidth(), width("Exposure"));
}

TEST_F(SliderControlTest, TextAndViewLabelsTakeNoPart) {
  inlineSliderControlStyle(&panel);
  // fromContent() files a QLabel under Text and another widget under View. This text has 22
  // characters and would set the column if it counted.
  auto* text = row(SliderControlLabel::fromContent(new QLabel("A very long text label")));
  auto* view = row(SliderControlLabel::fromContent(new QWidget()));
  settle();
  EXPECT_TRUE(std::holds_alternative<SliderControlLabel::Text>(text->label().content));
  EXPECT_TRUE(std::holds_alternative<SliderControlLabel::View>(view->label().content));
  EXPECT_EQ(text->placeholder(), "") << "a group of them gets no common column";
  row("Tint");
  settle();
  // One string label is enough to give the whole group a column, including the rows that don't
  // contribute to it.
  EXPECT_EQ(view->placeholder(), "Tint");
}

TEST_F(SliderControlTest, CompactRowsHaveNoValueView) {
  inlineCompactSliderControlStyle(&panel);
  auto* control = row("Angle");
  settle();
  EXPECT_EQ(control->style().kind, SliderControlStyle::Kind::inlineCompact);
  EXPECT_FALSE(control->valueView()->isVisible());
  EXPECT_TRUE(control->control()->isVisible());
  // A style set later lays the rows out again.
  sliderControlStyle(&panel, SliderControlStyle::stacked());
  // No settle() in between: setting a style changes the visibility at once.
  EXPECT_TRUE(control->valueView()->isVisible());
}

TEST_F(SliderControlTest, EmphasisFollowsEnabledStateAndTheDefault) {
  // The label's level depends on the enabled state alone. The value's level also depends on
  // whether it equals the default 0, but only while the row is enabled.
  struct Case {
    bool enabled;
    double value;
    HierarchicalLevel label, value_;
  } cases[] = {
      {true, 0, HierarchicalLevel::primary, HierarchicalLevel::secondary},
      {true, 0.5, HierarchicalLevel::primary, HierarchicalLevel::primary},
      {false, 0.5, HierarchicalLevel::tertiary, HierarchicalLevel::tertiary},
      {false, 0, HierarchicalLevel::tertiary, HierarchicalLevel::tertiary},
  };
  for (const auto& c : cases) {
    auto* control = row("Exposure", c.value, c.enabled);
    settle();
    EXPECT_EQ(control->labelLevel(), c.label) << c.enabled << " " << c.value;
    EXPECT_EQ(control->valueLevel(), c.value_) << c.enabled << " " << c.value;
    EXPECT_EQ(static_cast<QLabel*>(control->valueView())->palette().color(QPalette::WindowText),
              styleEnvironment(&panel).foreground(c.value_));
    // Leaves one row in the panel at a time. Its value stays in the vector, and the next row()
    // appends a new one.
    delete control;
  }
  auto* control = row("Exposure");
  values.back()->set(0.5);
  EXPECT_EQ(control->valueLevel(), HierarchicalLevel::primary) << "after any change";
}

TEST_F(SliderControlTest, ADoubleClickOnTheLabelWritesTheDefaultUnlessDisabled) {
  auto* control = row("Exposure", 0.7);
  settle();
  std::vector<double> writes;
  // values.back() is looked up at each notification, so it means this row's value only until the
  // next row() call.
  auto token = values.back()->observe([&] { writes.push_back(values.back()->get()); });
  doubleClick(*control->labelWidget());
  doubleClick(*control->labelWidget());
  // The first double click goes from 0.7 to 0, the second writes 0 over 0.
  EXPECT_EQ(writes, (std::vector<double>{0, 0})) << "the default again when already there";

  auto* disabled = row("Contrast", 0.7, false);
  settle();
  doubleClick(*disabled->labelWidget());
  EXPECT_EQ(values.back()->get(), 0.7);
  // Nor does Alt audition it.
  sliderAltKey(panel, true);
  altMouse(*disabled->labelWidget(), QEvent::MouseButtonPress);
  EXPECT_EQ(values.back()->get(), 0.7);
  EXPECT_FALSE(disabled->auditioning()->isActive());
  sliderAltKey(panel, false);
}

TEST_F(SliderControlTest, TheLabelAuditionsItsRow) {
  auto* control = row("Exposure", 0.7);
  settle();
  sliderAltKey(panel, true);
  altMouse(*control->labelWidget(), QEvent::MouseButtonPress);
  // The press writes the default 0 into the bound value itself, and the release puts 0.7 back.
  EXPECT_EQ(values.back()->get(), 0.0);
  altMouse(*control->labelWidget(), QEvent::MouseButtonRelease);
  EXPECT_EQ(values.back()->get(), 0.7);
  sliderAltKey(panel, false);
}

TEST_F(SliderControlTest, DrawsAGroupOfRealRows) {
  inlineSliderControlStyle(&panel);
  // Tint starts on its default and the other two do not, so the picture shows both emphases.
  const std::pair<const char*, double> rows[] = {{"Exposure", 0.35}, {"Tint", 0.0}, {"Highlights", -12.5}};
  for (const auto& [title, start] : rows) {
    values.push_back(std::make_unique<ObservableValue<double>>(start));
    auto binding = ControlBinding<double>::observable(*values.back());
    // The input and the slider share one binding and one range, so both edit the same number.
    auto* input = new SliderLabelInput(binding, SliderLabelInputFormat::floatFormat(2), Qt::AlignTrailing, 0,
                                       ClosedRange{-100, 100}, title);
    auto* slider = new ResettableSlider(binding, 0, ClosedRange{-100, 100});
    layout->addWidget(new SliderControl<double>(title, binding, 0.0, true, input, slider));
  }
  auto* stacked = new QWidget();
  new QVBoxLayout(stacked);
  // The style set on the inner widget overrides the panel's inline style for the row inside it.
  sliderControlStyle(stacked, SliderControlStyle::stacked());
  layout->addWidget(stacked);
  row("Clarity", 0, false, stacked);
  settle();
  const QImage image = testing::grab(panel);
  // The picture is written only when a directory for grabs is configured.
  if (auto grabs = testing::testGrabsDirectory())
    image.save(QString::fromStdString((*grabs / "slider-rows.png").string()));
  EXPECT_FALSE(image.isNull());
}

}  // namespace
}  // namespace pelora
