/*
 * Builds the crop tool row and ties it to the store in both directions. Clicks, typed terms and
 * menu picks become actions; observers then write the resulting terms, selection, overlay look and
 * reset state back into the widgets. A field that holds the focus is left alone by the observer,
 * so its text is brought up to date when editing ends. An event filter on the whole application
 * follows the Alt key, which sets the direction of the next quarter turn, and passes focus changes
 * of the two fields on through onFocusChanged.
 */
#include "CropEditorFeature/Modes/CropModeViews.h"

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "CropEditorFeature/GeometrySymbols.h"
#include "PeloraStyles/ChicletButtons.h"
#include "PeloraStyles/ChicletTools.h"

namespace pelora {

namespace {


// The picker's first entries: as shot, square, custom, free.
std::vector<CropModeFeature::ModeOption> shortOptions() {
  // Square is listed here because 1:1 is neither portrait nor landscape and so falls into neither
  // section of the menu. rebuildMenu() compares whole options to set the check mark, so the name
  // and terms must equal those of the preset.
  return {CropModeFeature::ModeOption::original(), CropModeFeature::ModeOption::ratio({"Square", 1, 1}), CropModeFeature::ModeOption::custom(),
          CropModeFeature::ModeOption::free()};
}

// Uses the default locale, as do the validator and the parsing of typed text, so what is written
// here can be read back. In an English locale 1000 becomes "1,000".
QString termText(std::int64_t term) { return QLocale().toString(static_cast<qlonglong>(term)); }

// Both parts must be at their defaults: a quarter turn with an untouched crop still counts as a
// change and keeps the reset button enabled.
bool isDefaultCrop(const CropModeFeature::State& s) {
  return s.geometryModel.read([](const GeometryEditorModel& m) {
    return m.cropSettings() == Crop::defaultSettings() && m.orientation() == CropOrientation::up;
  });
}

QToolButton* stepButton(QWidget* parent, Qt::ArrowType arrow, const QString& name) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedSize(13, 9);
  button->setAutoRaise(true);
  button->setAccessibleName(name);
  return button;
}

}  // namespace

OverlayButtonLook overlayButtonLook(CropOverlayType type) {
  switch (type) {
    case CropOverlayType::none: return {"square", "No Overlay"};
    case CropOverlayType::thirds: return {"grid", "Thirds Grid"};
    case CropOverlayType::quartered: return {"squareshape.split.2x2", "Quarter Grid"};
    case CropOverlayType::fine: return {"square.grid.4x3.fill", "Fine Grid"};
  }
  // Reached just for a value outside the enumerators; it gets the look of thirds, which is also
  // the fallback of the stored preference.
  return {"grid", "Thirds Grid"};
}

CropModeToolsView::CropModeToolsView(CropModeStore store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);

  // The ratio box: the picker, then the custom terms.
  auto* box = new ChicletToolsBox(ChicletToolsBoxStyle::dark(), 10, 10, this);
  picker_ = new QToolButton(box);
  picker_->setPopupMode(QToolButton::InstantPopup);
  picker_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  picker_->setFocusPolicy(Qt::NoFocus);
  picker_->setAutoRaise(true);
  picker_->setMinimumWidth(100);
  picker_->setMaximumWidth(130);
  picker_->setStyleSheet("QToolButton { border: none; } QToolButton::menu-indicator { image: none; width: 0; }");
  QFont small = picker_->font();
  small.setPixelSize(11);
  picker_->setFont(small);
  menu_ = new QMenu(picker_);
  picker_->setMenu(menu_);
  box->addWidget(picker_);

  auto* custom = new QWidget(box);
  auto* terms = new QHBoxLayout(custom);
  terms->setContentsMargins(0, 0, 0, 0);
  terms->setSpacing(5);
  const auto field = [&](const char* title) {
    auto* edit = new QLineEdit(custom);
    edit->setAccessibleName(title);
    edit->setPlaceholderText(title);
    edit->setFixedWidth(40);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFrame(false);
    edit->setStyleSheet("QLineEdit { background: rgba(128, 128, 128, 20); border-radius: 2px; }");
    // The same range as CustomRatio::clampedTerm; change both together, or the field and the
    // stored term will disagree about what is allowed.
    auto* validator = new QIntValidator(1, 1000, edit);
    validator->setLocale(QLocale());
    edit->setValidator(validator);
    edit->installEventFilter(this);
    return edit;
  };
  // index is the slot of the up arrow and index + 1 that of the down arrow. Called with 0 and 2,
  // it fills steppers_ as width up, width down, height up, height down, the layout that the public
  // stepper() and the connections below count on.
  const auto stepper = [&](int index, const char* name) {
    auto* column = new QWidget(custom);
    auto* arrows = new QVBoxLayout(column);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    steppers_[index] = stepButton(column, Qt::UpArrow, name);
    steppers_[index + 1] = stepButton(column, Qt::DownArrow, name);
    arrows->addWidget(steppers_[index]);
    arrows->addWidget(steppers_[index + 1]);
    return column;
  };
  width_ = field("W");
  terms->addWidget(width_);
  terms->addWidget(stepper(0, "Width Stepper"));
  swap_ = new QToolButton(custom);
  swap_->setText("×");
  swap_->setAutoRaise(true);
  swap_->setFocusPolicy(Qt::NoFocus);
  swap_->setStyleSheet("QToolButton { color: palette(mid); padding: 0 4px; border: none; }");
  terms->addWidget(swap_);
  height_ = field("H");
  terms->addWidget(height_);
  terms->addWidget(stepper(2, "Height Stepper"));
  box->addWidget(custom);
  row->addWidget(box);

  // isOption_ is read when the button is clicked, not when it is built, so the Alt state at that
  // moment picks the direction.
  orientation_ = new ChicletToolsButton([this] { store_.send(CropModeFeature::orientationButtonTapped{!isOption_}); },
                                        geometrySymbol("rotate.right"), this);
  overlay_ = new ChicletToolsButton([this] { store_.send(CropModeFeature::overlayButtonTapped{}); }, geometrySymbol("grid"), this);
  reset_ = new ChicletToolsBareButton([this] { store_.send(CropModeFeature::resetButtonTapped{}); },
                                      geometrySymbol("arrow.counterclockwise"), this);
  reset_->setToolTip("Reset Crop");
  for (QWidget* button : {static_cast<QWidget*>(orientation_), static_cast<QWidget*>(overlay_),
                          static_cast<QWidget*>(reset_)}) {
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button, 0, Qt::AlignVCenter);
  }
  // Gives the orientation button its first tooltip and matching symbol. It has to come after
  // orientation_ is created, since setOption() writes to it.
  setOption(false);

  connect(steppers_[0], &QToolButton::clicked, this, [this] { step(GeometryEditorFocus::width, 1); });
  connect(steppers_[1], &QToolButton::clicked, this, [this] { step(GeometryEditorFocus::width, -1); });
  connect(steppers_[2], &QToolButton::clicked, this, [this] { step(GeometryEditorFocus::height, 1); });
  connect(steppers_[3], &QToolButton::clicked, this, [this] { step(GeometryEditorFocus::height, -1); });
  connect(swap_, &QToolButton::clicked, this, [this] { store_.send(CropModeFeature::swapRatioButtonTapped{}); });
  for (QLineEdit* edit : {width_, height_}) {
    // textEdited is emitted for typing but not for setText(), so the text written back by the
    // observer below does not send another action. Text that is no number, such as an emptied
    // field, sends nothing and leaves the stored term as it was.
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
      bool ok = false;
      const qlonglong value = QLocale().toLongLong(text, &ok);
      if (!ok) return;
      store_.send(CropModeFeature::binding{edit == width_ ? CropModeFeature::setCustomWidth(value) : CropModeFeature::setCustomHeight(value)});
    });
    connect(edit, &QLineEdit::returnPressed, this, [this] { setFocus(std::nullopt); });
    // While a field has the focus the observer does not touch it, so the stored terms are written
    // here once editing is finished. This also puts the typed number into the locale's form.
    connect(edit, &QLineEdit::editingFinished, this, [this] {
      const CropModeFeature::CustomRatio& ratio = store_.state().customRatio;
      width_->setText(termText(ratio.width));
      height_->setText(termText(ratio.height));
    });
  }

  tokens_.push_back(store_.observe([](const CropModeFeature::State& s) { return s.customRatio; },
                                   [this](const CropModeFeature::CustomRatio& ratio) {
                                     // Each keystroke can change the terms: typing 16 sends 1 and
                                     // then 16. Rewriting the focused field after each one would
                                     // disturb the cursor and the text being typed, so just a
                                     // field without the focus is updated.
                                     if (!width_->hasFocus()) width_->setText(termText(ratio.width));
                                     if (!height_->hasFocus()) height_->setText(termText(ratio.height));
                                   }));
  tokens_.push_back(store_.observe([](const CropModeFeature::State& s) { return s.modeOptions; },
                                   [this](const std::vector<CropModeFeature::ModeOption>&) { rebuildMenu(); }));
  tokens_.push_back(store_.observe(
      [](const CropModeFeature::State& s) { return s.modeSelection; },
      [this](const std::optional<CropModeFeature::ModeOption>& selection) {
        picker_->setText(QString::fromStdString(selection ? selection->displayName() : "Crop Ratio") + "  ▾");
        // The check marks are set while the menu is built, so a new selection needs a new menu
        // even when the options are the same.
        rebuildMenu();
        // The focus follows a changed selection, not the first one shown.
        if (!std::exchange(sawSelection_, true)) return;
        // Choosing custom puts the cursor into the width field, unless one of the fields already
        // has the focus, which then stays where it is. Any other selection, or none, gives up the
        // focus.
        if (selection && selection->kind == CropModeFeature::ModeOption::Kind::custom) {
          if (!focus()) setFocus(GeometryEditorFocus::width);
        } else {
          setFocus(std::nullopt);
        }
      }));
  tokens_.push_back(store_.observe([](const CropModeFeature::State& s) { return s.cropOverlayType.get(); },
                                   [this](CropOverlayType type) {
                                     const OverlayButtonLook look = overlayButtonLook(type);
                                     overlay_->setLabel(geometrySymbol(look.symbol));
                                     overlay_->setToolTip(look.help);
                                   }));
  tokens_.push_back(store_.observe([](const CropModeFeature::State& s) { return isDefaultCrop(s); },
                                   [this](bool isDefault) { reset_->setEnabled(!isDefault); }));
  // Alt may be pressed while some other widget has the focus, so the filter sits on the
  // application rather than on this view. It is installed last because eventFilter() uses the
  // fields and the orientation button, which must exist by then.
  qApp->installEventFilter(this);
}

CropModeToolsView::~CropModeToolsView() { qApp->removeEventFilter(this); }

QToolButton* CropModeToolsView::stepper(GeometryEditorFocus field, bool up) const {
  // Height starts at slot 2 and down adds 1, so height down is 2 + 1 = 3 and width up is 0.
  return steppers_[(field == GeometryEditorFocus::height ? 2 : 0) + (up ? 0 : 1)];
}

void CropModeToolsView::rebuildMenu() {
  menu_->clear();
  const CropModeFeature::State& state = store_.state();
  auto* group = new QActionGroup(menu_);
  const auto add = [&](const CropModeFeature::ModeOption& option) {
    QAction* action = menu_->addAction(QString::fromStdString(option.displayName()));
    action->setCheckable(true);
    // With no selection the comparison is false for every option, and nothing is checked.
    action->setChecked(state.modeSelection == option);
    group->addAction(action);
    // The option is captured by copy: the references passed to add() point into a temporary list
    // or the store's state, and the action outlives this call.
    connect(action, &QAction::triggered, this, [this, option] { store_.send(CropModeFeature::binding{CropModeFeature::selectMode(option)}); });
  };
  for (const CropModeFeature::ModeOption& option : shortOptions()) add(option);
  // A 2:3 option is narrower than high and lands under Portrait, 3:2 under Landscape. The as shot,
  // custom and free entries are skipped here because their kind is not ratio; they were added
  // above.
  for (const auto& [title, portrait] : {std::pair{"Portrait", true}, std::pair{"Landscape", false}}) {
    menu_->addSection(title);
    for (const CropModeFeature::ModeOption& option : state.modeOptions)
      if (option.kind == CropModeFeature::ModeOption::Kind::ratio &&
          (portrait ? option.option.isPortrait() : option.option.isLandscape()))
        add(option);
  }
}

std::optional<GeometryEditorFocus> CropModeToolsView::focus() const {
  if (width_->hasFocus()) return GeometryEditorFocus::width;
  if (height_->hasFocus()) return GeometryEditorFocus::height;
  return std::nullopt;
}

// Hides QWidget::setFocus for callers of this class. Passing none clears the focus just when one
// of the two fields holds it, so a widget elsewhere in the window does not lose its focus.
void CropModeToolsView::setFocus(std::optional<GeometryEditorFocus> focus) {
  if (focus == GeometryEditorFocus::width)
    width_->setFocus(Qt::OtherFocusReason);
  else if (focus == GeometryEditorFocus::height)
    height_->setFocus(Qt::OtherFocusReason);
  else if (QWidget* current = QApplication::focusWidget(); current == width_ || current == height_)
    current->clearFocus();
}

// The focus is given up first, because the observer skips a focused field and the new term would
// otherwise not appear in it. The result is clamped, so stepping up from 1000 stays at 1000 and
// stepping down from 1 stays at 1.
void CropModeToolsView::step(GeometryEditorFocus field, int delta) {
  setFocus(std::nullopt);
  const CropModeFeature::CustomRatio ratio = store_.state().customRatio;
  const std::int64_t term = field == GeometryEditorFocus::width ? ratio.width : ratio.height;
  const std::int64_t next = CropModeFeature::CustomRatio::clampedTerm(term + delta);
  store_.send(CropModeFeature::binding{field == GeometryEditorFocus::width ? CropModeFeature::setCustomWidth(next) : CropModeFeature::setCustomHeight(next)});
}

void CropModeToolsView::setOption(bool isOption) {
  isOption_ = isOption;
  orientation_->setLabel(geometrySymbol(isOption ? "rotate.left" : "rotate.right"));
  orientation_->setToolTip(isOption ? "Rotate Left" : "Rotate Right");
}

bool CropModeToolsView::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) {
    const bool down = type == QEvent::KeyPress;
    // Key repeats, and the same key event passing through for several receivers, arrive here again
    // with an unchanged state; the comparison keeps them from resetting the label each time.
    if (down != isOption_) setOption(down);
  }
  if ((watched == width_ || watched == height_) && onFocusChanged) {
    if (type == QEvent::FocusIn) onFocusChanged(watched == width_ ? GeometryEditorFocus::width : GeometryEditorFocus::height);
    // Asks which field has the focus now instead of reporting none, since the focus may have gone
    // to the other field.
    if (type == QEvent::FocusOut) onFocusChanged(focus());
  }
  // The event is watched but not consumed, so Alt and focus events still reach their receivers.
  return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
