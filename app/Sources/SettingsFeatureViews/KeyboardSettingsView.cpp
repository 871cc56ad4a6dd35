/*
 * The constructor lays out a scrolling form and then closes a loop with the store. A click on a
 * radio button sends the button's group id, turned into a mode or a bool, and three observers
 * bring the stored values back by checking the button with the matching id. A new number-row mode
 * also goes through showMode, which takes its texts from cellsFor and writes them into the key
 * table. The order stars, no stars, looks, base look is shared by the titles, cells_, showMode and
 * tableCells, so it must change in all of them together.
 */
#include "SettingsFeatureViews/KeyboardSettingsView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/SettingsStyles.h"

namespace pelora {

namespace {

constexpr int kDescriptionWidth = 400;

// On Linux the Command key of the original layout is played by Ctrl.
QString command(const QString& keys) {
  // Only the word Ctrl is made small; the keys after it keep the cell's own font. The keys go into
  // the markup unescaped, so they must hold no characters with a meaning in HTML.
  return QStringLiteral("<span style=\"font-size:8pt; font-weight:500\">Ctrl</span> ") + keys;
}

// Dims a part of a cell through inline colour, because one label holds both the bright key and its
// faint hint. The text is escaped here, so callers pass it plain.
QString secondary(const QString& text) {
  return QStringLiteral("<span style=\"color:rgba(255,255,255,0.55)\">%1</span>").arg(text.toHtmlEscaped());
}

// The key texts of one mode, as rich text for the table's labels.
struct Cells {
  QString stars, noStars, looks, baseLook;
};

// The first two modes mirror each other: whichever group is not preferred gets the Ctrl keys. In
// split mode nothing needs Ctrl: stars keep 1 to 5, looks take 6 to 0, and the two resets sit on
// the keys at either end of the row. A value outside the enumerators yields four empty texts. A
// further mode needs a case here and a radio button in the constructor.
Cells cellsFor(NumberRowMode mode) {
  switch (mode) {
    case NumberRowMode::preferRatings:
      return {QStringLiteral("1 2 3 4 5"), QStringLiteral("0"), command(QStringLiteral("1 2 3 4 5 6 7 8 9")),
              command(QStringLiteral("0"))};
    case NumberRowMode::preferLooks:
      return {command(QStringLiteral("1 2 3 4 5")), command(QStringLiteral("0")), QStringLiteral("1 2 3 4 5 6 7 8 9"),
              QStringLiteral("0")};
    case NumberRowMode::split:
      // 0x0060 is the backtick and 0x2212 the mathematical minus sign, so comparing the last cell
      // with an ASCII hyphen fails.
      return {QStringLiteral("1 2 3 4 5"), QString(QChar(0x0060)) + secondary(QStringLiteral(" (left of 1)")),
              QStringLiteral("6 7 8 9 0"), QString(QChar(0x2212)) + secondary(QStringLiteral(" (right of 0)"))};
  }
  return {};
}

QLabel* keyboardSettingsLabel(const QString& value, QWidget* parent,
                              HierarchicalLevel level = HierarchicalLevel::primary) {
  auto* label = new QLabel(value, parent);
  // Plain text is set explicitly, since a QLabel otherwise guesses from the content whether to
  // read it as markup.
  label->setTextFormat(Qt::PlainText);
  if (level != HierarchicalLevel::primary) hierarchicalForegroundStyle(label, level);
  return label;
}

// A section's header: its title, and under it the line that explains it.
QWidget* keyboardSettingsHeader(const QString& title, const QString& subtitle, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  QLabel* heading = keyboardSettingsLabel(title, box);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);
  layout->addWidget(keyboardSettingsLabel(subtitle, box, HierarchicalLevel::secondary));
  return box;
}

// A grouped-form section: rounded, a shade lighter than the background.
class KeyboardFormGroup final : public QWidget {
 public:
  explicit KeyboardFormGroup(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), QColor::fromRgbF(1, 1, 1, 0.05f));
  }
};

// The key table's frame: a rounded rectangle (radius 4) stroked just
// inside its edge in the tertiary level.
class TableFrame final : public QWidget {
 public:
  explicit TableFrame(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is looked up at each paint instead of being stored, so a repaint uses the style
    // environment of that moment.
    strokeInside(painter, QRectF(rect()), 4, 1, styleEnvironment(this).foreground(HierarchicalLevel::tertiary));
  }
};

// The vertical line between the table's two columns: its width is fixed at 1 and the layout gives
// it its height.
class Rule final : public QWidget {
 public:
  explicit Rule(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), styleEnvironment(this).foreground(HierarchicalLevel::tertiary));
  }
};

// Makes a button owned by its parent, not by the group. The group limits exclusivity to its own
// buttons: the ratings and looks choices share one parent, and without groups checking one would
// uncheck the other. The id must not be -1, which makes QButtonGroup pick an id of its own.
QRadioButton* radio(QButtonGroup* group, const QString& title, int id, QWidget* parent, QBoxLayout* layout) {
  auto* button = new QRadioButton(title, parent);
  group->addButton(button, id);
  layout->addWidget(button);
  return button;
}

}  // namespace

KeyboardSettingsView::KeyboardSettingsView(View store, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      numberRow_(new QButtonGroup(this)),
      rating_(new QButtonGroup(this)),
      look_(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("KeyboardSettingsView"));
  applySettingsStyle(this);
  // These names are the keys by which option finds a group, so they must match what its callers
  // pass.
  numberRow_->setObjectName(QStringLiteral("numberRow"));
  rating_->setObjectName(QStringLiteral("rating"));
  look_->setObjectName(QStringLiteral("look"));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The form follows the width of the viewport, which lets the stretches and wrapped labels below
  // adapt to the window.
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  auto* form = new QWidget;
  form->setAutoFillBackground(false);
  // The scroll area becomes the owner of the form, which was created without a parent.
  scroll->setWidget(form);
  auto* formLayout = new QVBoxLayout(form);
  formLayout->setContentsMargins(20, 20, 20, 20);
  formLayout->setSpacing(8);

  // Section one: the number row.
  formLayout->addWidget(keyboardSettingsHeader(
      QStringLiteral("Numbers Row"), QStringLiteral("Prioritize stars or looks based on your workflow."), form));
  auto* first = new KeyboardFormGroup(form);
  auto* firstLayout = new QVBoxLayout(first);
  firstLayout->setContentsMargins(12, 12, 12, 12);
  firstLayout->setSpacing(12);
  auto* picker = new QHBoxLayout;
  picker->addWidget(keyboardSettingsLabel(QStringLiteral("Assign number keys to:"), first));
  picker->addStretch();
  radio(numberRow_, QStringLiteral("Stars"), int(NumberRowMode::preferRatings), first, picker);
  radio(numberRow_, QStringLiteral("Looks"), int(NumberRowMode::preferLooks), first, picker);
  radio(numberRow_, QStringLiteral("Both"), int(NumberRowMode::split), first, picker);
  firstLayout->addLayout(picker);

  description_ = new QWidget(first);
  description_->setMaximumWidth(kDescriptionWidth);
  auto* descriptionLayout = new QVBoxLayout(description_);
  descriptionLayout->setContentsMargins(0, 0, 0, 0);
  descriptionLayout->setSpacing(10);
  auto* table = new TableFrame(description_);
  auto* matrix = new QHBoxLayout(table);
  matrix->setContentsMargins(8, 6, 8, 6);
  matrix->setSpacing(15);
  const QString labels[4] = {QStringLiteral("Stars"), QStringLiteral("No Stars"), QStringLiteral("Looks"),
                             QStringLiteral("Base Look")};
  QFont footnote = font();
  // A 10 point font gives 8.5 points here. The size is derived after applySettingsStyle has run.
  footnote.setPointSizeF(font().pointSizeF() * 0.85);
  for (int column = 0; column < 2; ++column) {
    if (column == 1) matrix->addWidget(new Rule(table));
    auto* rows = new QVBoxLayout;
    for (int row = 0; row < 2; ++row) {
      // The table is filled column by column: column 1, row 0 gives 1 * 2 + 0 = 2, which is
      // "Looks", with "Base Look" at 3 below it.
      const int index = column * 2 + row;
      auto* line = new QHBoxLayout;
      line->setSpacing(0);
      QLabel* label = keyboardSettingsLabel(labels[index], table, HierarchicalLevel::secondary);
      label->setFont(footnote);
      line->addWidget(label);
      line->addStretch();
      auto* cell = new QLabel(table);
      // Some texts, such as "1 2 3 4 5", carry no tags while others do, so the format is fixed for
      // every mode. The cell stays empty until showMode fills it.
      cell->setTextFormat(Qt::RichText);
      QFont medium = footnote;
      medium.setWeight(QFont::Medium);
      cell->setFont(medium);
      line->addWidget(cell);
      cells_[index] = cell;
      rows->addLayout(line);
    }
    // Equal stretch shares the width evenly between the columns, while the line between them stays
    // at its fixed width.
    matrix->addLayout(rows, 1);
  }
  descriptionLayout->addWidget(table);
  note_ = keyboardSettingsLabel(QStringLiteral("The \u2018Both\u2019 option benefits from a US-style keyboard layout."),
                                description_, HierarchicalLevel::secondary);
  note_->setFont(footnote);
  note_->setAlignment(Qt::AlignHCenter);
  note_->setWordWrap(true);
  descriptionLayout->addWidget(note_);
  // Centred in the width offered, at most 400 wide.
  auto* centred = new QHBoxLayout;
  // With stretches of 1, 100 and 1 the table gets nearly all the width until it reaches its
  // maximum, and the rest is split between the sides. At 600 wide it takes 400 and leaves about
  // 100 on each side; at 300 it takes about 294.
  centred->addStretch(1);
  description_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  centred->addWidget(description_, 100);
  centred->addStretch(1);
  firstLayout->addLayout(centred);
  formLayout->addWidget(first);

  // Section two: a repeated assignment.
  formLayout->addSpacing(12);
  formLayout->addWidget(
      keyboardSettingsHeader(QStringLiteral("Repeated Assignment"),
                             QStringLiteral("Choose what happens when a photo already has the value."), form));
  auto* second = new KeyboardFormGroup(form);
  auto* secondLayout = new QVBoxLayout(second);
  secondLayout->setContentsMargins(12, 12, 12, 12);
  // Id 0 keeps the value and id 1 changes it; the click handlers and observers below translate
  // between these ids and a bool. The lambda captures the constructor's locals by reference, so it
  // must not be stored for later use.
  auto addChoice = [&](QButtonGroup* group, const QString& title, const QString& keep, const QString& change) {
    auto* row = new QHBoxLayout;
    row->addWidget(keyboardSettingsLabel(title, second));
    row->addStretch();
    auto* options = new QVBoxLayout;
    radio(group, keep, 0, second, options);
    radio(group, change, 1, second, options);
    row->addLayout(options);
    secondLayout->addLayout(row);
  };
  addChoice(rating_, QStringLiteral("Stars"), QStringLiteral("Keep current rating"),
            QStringLiteral("Change to No Stars"));
  addChoice(look_, QStringLiteral("Looks"), QStringLiteral("Keep current look"),
            QStringLiteral("Change to Base Look"));
  formLayout->addWidget(second);
  formLayout->addStretch();

  // The choices send their actions; the buttons follow the shared values.
  connect(numberRow_, &QButtonGroup::idClicked, this,
          [this](int id) { store_.send(KeyboardSettingsFeature::numberRowModeChanged{NumberRowMode(id)}); });
  connect(rating_, &QButtonGroup::idClicked, this,
          [this](int id) { store_.send(KeyboardSettingsFeature::toggleRatingOnRepeatChanged{id == 1}); });
  connect(look_, &QButtonGroup::idClicked, this,
          [this](int id) { store_.send(KeyboardSettingsFeature::toggleLookOnRepeatChanged{id == 1}); });
  // Selects a button without announcing it: an unknown id or an already checked button is left
  // alone, and the blocker silences the group's toggled signals meanwhile. It captures nothing, so
  // the observers can keep copies after the constructor returns.
  auto check = [](QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id); button && !button->isChecked()) {
      const QSignalBlocker blocker(group);
      button->setChecked(true);
    }
  };
  // The handler reaches cells_ and note_ through showMode, so it is registered only after both
  // have been built.
  tokens_[0] = store_.observe([](const KeyboardSettingsFeature::State& s) { return s.numberRowMode.get(); },
                              [this, check](NumberRowMode mode) {
                                check(numberRow_, int(mode));
                                showMode(mode);
                              });
  tokens_[1] = store_.observe([](const KeyboardSettingsFeature::State& s) { return s.toggleRatingOnRepeat.get(); },
                              [this, check](bool value) { check(rating_, value ? 1 : 0); });
  tokens_[2] = store_.observe([](const KeyboardSettingsFeature::State& s) { return s.toggleLookOnRepeat.get(); },
                              [this, check](bool value) { check(look_, value ? 1 : 0); });
}

// Rewrites the key table for a mode. The note about the keyboard layout is shown for split alone,
// the one mode that uses the keys beside the digits.
void KeyboardSettingsView::showMode(NumberRowMode mode) {
  const Cells cells = cellsFor(mode);
  const QString texts[4] = {cells.stars, cells.noStars, cells.looks, cells.baseLook};
  for (int i = 0; i < 4; ++i) cells_[i]->setText(texts[i]);
  note_->setVisible(mode == NumberRowMode::split);
}

// Both names must match exactly, including case. An unknown group, or a title that belongs to
// another group, gives null: "Looks" is found in "numberRow" but not in "look".
QAbstractButton* KeyboardSettingsView::option(const QString& group, const QString& title) const {
  for (QButtonGroup* g : {numberRow_, rating_, look_}) {
    if (g->objectName() != group) continue;
    for (QAbstractButton* button : g->buttons())
      if (button->text() == title) return button;
  }
  return nullptr;
}

// Passing each text through a QTextDocument removes the markup, so a reset in split mode reads "`
// (left of 1)" and one on a Ctrl key reads "Ctrl 0".
QStringList KeyboardSettingsView::tableCells() const {
  QStringList out;
  for (const QLabel* cell : cells_) {
    QTextDocument document;
    document.setHtml(cell->text());
    out << document.toPlainText();
  }
  return out;
}

}  // namespace pelora
