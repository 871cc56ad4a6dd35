/*
 * Builds the check box, menu items and context menu through which a control is switched, copied
 * and reset. The two toggles treat their binding as the truth: it is read at construction, after
 * each user write and on each change it reports, and the result goes back through setChecked. The
 * copy and reset parts only run the callbacks they are given, and the menu passes its callbacks on
 * to the items it owns.
 */
#include "EditorPanelsFeature/ControlActions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include "EditorPanelsFeature/Localization.h"
#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace {

QString localized(const char* key) { return QCoreApplication::translate(editorPanelsTranslationContext, key); }

}  // namespace

EnabledToggle::EnabledToggle(ControlBinding<bool> isEnabled, QWidget* parent)
    : QCheckBox(localized("Enabled"), parent), isEnabled_(std::move(isEnabled)) {
  setChecked(isEnabled_.get());
  // `clicked` comes only from the user; a binding that does not take the
  // written flag (an ancestor switched off) still decides what shows.
  connect(this, &QCheckBox::clicked, this, [this](bool checked) {
    isEnabled_.set(checked);
    // Qt has already flipped the box when `clicked` arrives, so if the binding still reads false
    // after true was written, this unchecks it again.
    setChecked(isEnabled_.get());
  });
  observation_ = isEnabled_.observeChanges([this] { setChecked(isEnabled_.get()); });
}

EnabledToggle::Action::Action(ControlBinding<bool> isEnabled, QObject* parent)
    : QAction(localized("Enabled"), parent), isEnabled_(std::move(isEnabled)) {
  setCheckable(true);
  setChecked(isEnabled_.get());
  // `triggered` is not emitted by setChecked, as `toggled` would be, so neither the read-back nor
  // the observer can cause another write.
  connect(this, &QAction::triggered, this, [this](bool checked) {
    isEnabled_.set(checked);
    setChecked(isEnabled_.get());
  });
  observation_ = isEnabled_.observeChanges([this] { setChecked(isEnabled_.get()); });
}

CopyButton::CopyButton(std::function<void()> action, QObject* parent) : QAction(localized("Copy"), parent) {
  setIcon(symbolIcon(Symbol::docOnDoc, QApplication::palette()));
  connect(this, &QAction::triggered, this, [action = std::move(action)] {
    // Calling an empty std::function throws, so without a callback the item does nothing.
    if (action) action();
  });
}

ResetButton::ResetButton(bool isModified, std::function<void()> action, QWidget* label, QWidget* parent)
    : QAbstractButton(parent), label_(label) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (label_) {
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The layout makes the label a child of the button, so it is deleted with it.
    layout->addWidget(label_);
  }
  setFocusPolicy(Qt::TabFocus);
  // setEnabled(false) also sets Qt::WA_ForceDisabled on this widget, which is the flag
  // isModified() reads back.
  setEnabled(isModified);
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

QSize ResetButton::sizeHint() const { return label_ ? label_->sizeHint() : QSize(0, 0); }

void ResetButton::paintEvent(QPaintEvent*) {
  // The label draws the button; a press dims it a little.
  if (!isDown()) return;
  // Qt paints children after their parent, so this translucent grey lies behind the label.
  QPainter painter(this);
  painter.fillRect(rect(), QColor(127, 127, 127, 40));
}

ResetButton::Action::Action(bool isModified, std::function<void()> action, QObject* parent)
    : QAction(symbolIcon(Symbol::arrowCounterclockwise, QApplication::palette()), localized("Reset"), parent) {
  setEnabled(isModified);
  connect(this, &QAction::triggered, this, [action = std::move(action)] {
    if (action) action();
  });
}

ControlActions::ControlActions(ControlBinding<bool> isEnabled, bool isModified, std::function<void()> copyAction,
                               std::function<void()> resetAction, QWidget* parent)
    : QMenu(parent) {
  enabled_ = new EnabledToggle::Action(std::move(isEnabled), this);
  copy_ = new CopyButton(std::move(copyAction), this);
  // `isModified` is a snapshot taken when the menu is built, whereas the enabled item follows its
  // binding while the menu exists.
  reset_ = new ResetButton::Action(isModified, std::move(resetAction), this);
  addAction(enabled_);
  addAction(copy_);
  addSeparator();
  addAction(reset_);
}

}  // namespace pelora
