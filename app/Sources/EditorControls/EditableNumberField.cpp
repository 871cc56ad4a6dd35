#include "EditorControls/EditableNumberField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedLayout>
#include <QStyle>

#include "EditorControls/NumberFormat.h"

namespace pelora {

EditableNumberField::EditableNumberField(double value, int fractionLength, Content content, QWidget* parent)
    : QWidget(parent), value_(value), fractionLength_(fractionLength), content_(std::move(content)) {
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(content_.widget);
  textField_ = new QLineEdit(this);
  textField_->setFrame(false);
  textField_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  textField_->setFocusPolicy(Qt::StrongFocus);
  stack_->addWidget(textField_);
  stack_->setCurrentWidget(content_.widget);
  textField_->installEventFilter(this);
  connect(textField_, &QLineEdit::textEdited, this, [this](const QString& text) { textEdited(text); });
  // Return only gives up the focus; losing it submits.
  connect(textField_, &QLineEdit::returnPressed, this, [this] { textField_->clearFocus(); });
  editedValue_ = value_;
  showContent();
}

namespace {

// A line edit keeps its text this far from either edge of its contents.
constexpr int lineEditTextMargin = 2;

// How much wider than its text a frameless line edit must be to show all of
// it with the cursor after it, rather than scroll its start (the sign) away.
int textFieldOverhead(const QLineEdit& field) {
  const QMargins text = field.textMargins();
  return 2 * lineEditTextMargin + text.left() + text.right() +
         field.style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &field);
}

}  // namespace

QSize EditableNumberField::sizeHint() const {
  const QSize content = content_.widget->sizeHint();
  return QSize(content.width() + textFieldOverhead(*textField_), content.height())
      .expandedTo(QSize(0, textField_->minimumSizeHint().height()));
}

QSize EditableNumberField::minimumSizeHint() const {
  const QSize content = content_.widget->minimumSizeHint();
  return QSize(content.width() + textFieldOverhead(*textField_), content.height())
      .expandedTo(QSize(0, textField_->minimumSizeHint().height()));
}

void EditableNumberField::setValue(double value) {
  value_ = value;
  editedValue_ = value;
  if (isEditing_) textField_->setText(formatNumber(value, fractionLength_));
  showContent();
}

void EditableNumberField::setFractionLength(int fractionLength) {
  fractionLength_ = fractionLength;
  if (isEditing_ && editedValue_) textField_->setText(formatNumber(*editedValue_, fractionLength_));
}

void EditableNumberField::setPrompt(const QString& prompt) { textField_->setPlaceholderText(prompt); }

void EditableNumberField::setTextFieldLabel(const QString& label) { textField_->setAccessibleName(label); }

void EditableNumberField::setEditing(bool isEditing) {
  if (isEditing == isEditing_) return;
  if (!isEditing) {
    endEditing(false);
    return;
  }
  isEditing_ = true;
  editedValue_ = value_;
  textField_->setText(formatNumber(value_, fractionLength_));
  stack_->setCurrentWidget(textField_);
  textField_->setFocus(Qt::OtherFocusReason);
  textField_->selectAll();
  if (onEditingChanged_) onEditingChanged_(true);
}

void EditableNumberField::showContent() {
  if (content_.show) content_.show(editedValue_.value_or(value_));
}

void EditableNumberField::textEdited(const QString& text) {
  if (text.trimmed().isEmpty()) {
    editedValue_.reset();
    return;
  }
  // Text that is not a number keeps the number before it.
  if (auto parsed = parseNumber(text)) editedValue_ = *parsed;
}

void EditableNumberField::endEditing(bool submit) {
  if (!isEditing_) return;
  isEditing_ = false;
  const std::optional<double> submitted = editedValue_;
  // Escape drops the edit: the read-out shows the value again.
  if (!submit) editedValue_.reset();
  const bool hadFocus = textField_->hasFocus();
  stack_->setCurrentWidget(content_.widget);
  if (hadFocus) textField_->clearFocus();
  showContent();
  if (submit && onSubmit_) onSubmit_(submitted);
  if (onEditingChanged_) onEditingChanged_(false);
}

bool EditableNumberField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == textField_) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isEditing_) {
      endEditing(false);
      return true;
    }
    if (event->type() == QEvent::FocusOut && isEditing_) {
      // A window losing activation or a popup of the field (its context
      // menu) takes the focus only for a while: the edit goes on.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) endEditing(true);
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
