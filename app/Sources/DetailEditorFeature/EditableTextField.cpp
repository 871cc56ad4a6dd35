/*
 * Stacks a line edit and a content widget built by the factory, and swaps between them as editing
 * opens and closes. The text in editedValue_ carries a rename through: opening fills it from
 * value_, typing updates it, commit trims it, Escape clears it, and shownName reads it for the
 * content. Return, Escape and loss of focus all check isOpen_ first and end in close, which tells
 * the owner last.
 */
#include "DetailEditorFeature/EditableTextField.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedLayout>

namespace pelora {

EditableTextField::EditableTextField(bool isEditing, std::function<void(bool)> writeEditing, QString value,
                                     std::function<void(const QString&)> onSubmit, ContentFactory content,
                                     QString textFieldLabel, QWidget* parent)
    : QWidget(parent),
      writeEditing_(std::move(writeEditing)),
      value_(std::move(value)),
      onSubmit_(std::move(onSubmit)),
      makeContent_(std::move(content)),
      editedValue_(value_) {
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  field_ = new QLineEdit(this);
  field_->setFrame(false);
  // The label names the field for assistive technology; no prompt is shown.
  field_->setAccessibleName(textFieldLabel);
  field_->installEventFilter(this);
  // textEdited fires for typing but not for setText, so code that calls setText sets editedValue_
  // itself.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { editedValue_ = text; });
  connect(field_, &QLineEdit::returnPressed, this, [this] { commit(); });
  stack_->addWidget(field_);
  showContent();
  setEditing(isEditing);
}

QString EditableTextField::shownName() const { return editedValue_.isEmpty() ? value_ : editedValue_; }

// The factory must return a new widget at each call: the stack takes it in, and the previous one
// is deleted here.
void EditableTextField::showContent() {
  const QString name = shownName();
  if (content_ && name == shownContentName_) return;
  QWidget* next = makeContent_ ? makeContent_(name) : new QWidget;
  stack_->addWidget(next);
  if (content_) {
    stack_->removeWidget(content_);
    delete content_;
  }
  content_ = next;
  shownContentName_ = name;
  if (!isEditing_) stack_->setCurrentWidget(content_);
}

void EditableTextField::setEditing(bool isEditing) {
  // Ends the echo when the owner answers the write from close with setEditing(false).
  if (isEditing == isEditing_ && (isEditing == isOpen_)) return;
  isEditing_ = isEditing;
  if (isEditing) {
    // Opening: the field holds the current name and takes the focus.
    isOpen_ = true;
    editedValue_ = value_;
    field_->setText(value_);
    stack_->setCurrentWidget(field_);
    field_->setFocus(Qt::OtherFocusReason);
  } else {
    isOpen_ = false;
    showContent();
    stack_->setCurrentWidget(content_);
  }
}

void EditableTextField::setValue(const QString& value) {
  // An unchanged value returns early and leaves a submitted text on show: with value_ "A" and "B"
  // submitted, setValue("A") still shows "B".
  if (value == value_) return;
  value_ = value;
  editedValue_ = value;
  if (isEditing_) field_->setText(value);
  showContent();
}

void EditableTextField::commit() {
  if (!isOpen_) return;
  // Cleared before the rest, because hiding the field in close takes its focus away, and that
  // FocusOut would commit a second time.
  isOpen_ = false;
  const QString trimmed = editedValue_.trimmed();
  if (!trimmed.isEmpty()) {
    // The closed row shows what was submitted, trimmed, until the owner's
    // value catches up.
    editedValue_ = trimmed;
    if (onSubmit_) onSubmit_(trimmed);
  } else {
    editedValue_.clear();
  }
  close();
}

void EditableTextField::close() {
  isEditing_ = false;
  showContent();
  stack_->setCurrentWidget(content_);
  if (writeEditing_) writeEditing_(false);
}

bool EditableTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      if (isOpen_) {
        isOpen_ = false;
        editedValue_.clear();
        close();
      }
      event->accept();
      return true;  // handled here, it goes no further up
    }
    // Accepting the override makes Qt send Escape to the field as a key press instead of
    // triggering a shortcut bound to it.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      event->accept();
      return true;
    }
    if (event->type() == QEvent::FocusOut && isOpen_) commit();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
