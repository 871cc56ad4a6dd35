// A number shown through a view of the caller's and typed in place: while
// editing, a frameless text field holds the value with exactly n fraction
// digits in the user's locale and has the keyboard focus.
//
// The edited value is a number kept apart from the text: it takes the value
// whenever the value changes (an arrow step of the caller shows in the field
// at once), and only text the user types is read into it: empty text gives
// none, text that is not a finite number leaves it as it was. Editing ends
// when the field loses focus (after Return or a click elsewhere), which
// submits the edited value, or on Escape, which submits nothing and shows
// the value again.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QStackedLayout;

namespace pelora {

class EditableNumberField : public QWidget {
 public:
  // What shows the value while not editing: a widget and how to show a
  // number in it.
  struct Content {
    QWidget* widget = nullptr;
    std::function<void(double)> show;
  };

  EditableNumberField(double value, int fractionLength, Content content, QWidget* parent = nullptr);

  double value() const { return value_; }
  // The value from outside; replaces the edited value.
  void setValue(double value);
  int fractionLength() const { return fractionLength_; }
  void setFractionLength(int fractionLength);
  // The text the empty field shows.
  void setPrompt(const QString& prompt);
  // The field's label, for assistive technologies.
  void setTextFieldLabel(const QString& label);
  // Receives the edited value (none: the field was emptied) when editing
  // ends by losing focus.
  void setOnSubmit(std::function<void(std::optional<double>)> onSubmit) { onSubmit_ = std::move(onSubmit); }
  // Told when editing starts or ends (the caller's editing flag).
  void setOnEditingChanged(std::function<void(bool)> onChanged) { onEditingChanged_ = std::move(onChanged); }

  bool isEditing() const { return isEditing_; }
  // Shows the text field holding the value, focused; or ends editing
  // without submitting.
  void setEditing(bool isEditing);

  std::optional<double> editedValue() const { return editedValue_; }
  QLineEdit* textField() const { return textField_; }
  QWidget* content() const { return content_.widget; }

  // The read-out's size, widened by the text field's own margins: the text
  // field takes the width of what it replaces and shows all of its text.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showContent();
  void textEdited(const QString& text);
  void endEditing(bool submit);

  double value_;
  int fractionLength_;
  Content content_;
  QLineEdit* textField_;
  QStackedLayout* stack_;
  std::optional<double> editedValue_;
  bool isEditing_ = false;
  std::function<void(std::optional<double>)> onSubmit_;
  std::function<void(bool)> onEditingChanged_;
};

}  // namespace pelora
