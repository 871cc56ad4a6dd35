// In-place renaming: a row shows a name as ordinary content, and while its
// owner has it editing, a one-line text field holding the name, focused as
// it opens. Return or the focus leaving commits the text trimmed of white
// space once (nothing for an empty one) and closes the field; Escape closes
// it without a commit and goes no further. Closed, the row shows the text
// last committed until the owner's value changes, else the value.
//
// The owner keeps whether it is editing: it shows its flag with
// `setEditing` and gets `false` through its write when the field closes.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QStackedLayout;

namespace pelora {

class EditableTextField : public QWidget {
 public:
  using ContentFactory = std::function<QWidget*(const QString& name)>;

  EditableTextField(bool isEditing, std::function<void(bool)> writeEditing, QString value,
                    std::function<void(const QString&)> onSubmit, ContentFactory content,
                    QString textFieldLabel = {}, QWidget* parent = nullptr);

  void setEditing(bool isEditing);
  bool isEditing() const { return isEditing_; }
  // The owner's name changed (by a rename, or by undo): the field, open or
  // closed, follows it.
  void setValue(const QString& value);
  const QString& value() const { return value_; }

  // The text being edited; afterwards the name last shown.
  const QString& editedValue() const { return editedValue_; }
  QLineEdit* textField() const { return field_; }
  // What the closed row shows.
  QString shownName() const;
  QWidget* content() const { return content_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void commit();
  void close();
  void showContent();

  bool isEditing_ = false;
  std::function<void(bool)> writeEditing_;
  QString value_;
  std::function<void(const QString&)> onSubmit_;
  ContentFactory makeContent_;
  QString editedValue_;
  QString shownContentName_;
  QStackedLayout* stack_;
  QWidget* content_ = nullptr;
  QLineEdit* field_;
  // One commit per opening.
  bool isOpen_ = false;
};

}  // namespace pelora
