/*
 * Builds the text prompt, opens it without blocking and reports the outcome through a callback.
 * Confirm and Cancel both end in the dialog's finished signal, where the text is trimmed and
 * judged; the destroyed signal covers a dialog that never finished. Both handlers share one
 * callback holder, which the first of them empties.
 */
#include "DialogHelpers/TextFieldAlert.h"

#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pelora {
namespace {

void applySelection(QLineEdit* field, const std::optional<TextSelection>& selection) {
  const int length = static_cast<int>(field->text().size());
  if (!selection) {
    field->selectAll();
    return;
  }
  // Keeps a range that overruns the text inside it. For "Photo" (length 5), location 3 and length
  // 10 give start 3 and count 2, selecting "to"; location 9 gives start 5 and count 0, a caret at
  // the end.
  const int start = std::clamp(selection->location, 0, length);
  const int count = std::clamp(selection->length, 0, length - start);
  if (count == 0) {
    field->deselect();
    field->setCursorPosition(start);
  } else {
    field->setSelection(start, count);
  }
}

}  // namespace

QDialog* presentTextFieldAlert(const TextFieldAlertRequest& request, QWidget* window,
                               std::function<void(std::optional<std::string>)> completion) {
  auto* dialog = new QDialog(window);
  dialog->setObjectName("textFieldAlert");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setWindowTitle(QString::fromStdString(request.title));

  auto* layout = new QVBoxLayout(dialog);
  auto* title = new QLabel(QString::fromStdString(request.title), dialog);
  title->setObjectName("title");
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setWordWrap(true);
  layout->addWidget(title);
  if (request.message) {
    auto* message = new QLabel(QString::fromStdString(*request.message), dialog);
    message->setObjectName("message");
    message->setWordWrap(true);
    layout->addWidget(message);
  }
  auto* field = new QLineEdit(QString::fromStdString(request.initialText), dialog);
  field->setObjectName("textField");
  field->setFixedSize(260, 22);
  layout->addWidget(field);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setObjectName("cancelButton");
  // An auto-default button becomes the default while it has focus, so Return would then cancel.
  cancel->setAutoDefault(false);
  auto* confirm = new QPushButton(QString::fromStdString(request.confirmTitle), dialog);
  confirm->setObjectName("confirmButton");
  confirm->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  layout->addLayout(buttons);
  QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

  // Called exactly once: when the dialog finishes, or, failing that, when it
  // is destroyed with its window.
  auto pending = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(completion));
  auto complete = [pending](std::optional<std::string> text) {
    // Emptied before the call, so the destroyed signal that follows a normal close finds nothing
    // left to run.
    if (auto callback = std::exchange(*pending, nullptr)) callback(std::move(text));
  };
  QObject::connect(dialog, &QDialog::finished, dialog, [field, complete](int result) {
    const QString text = field->text().trimmed();
    // Confirming a blank field counts as cancelling: " Trip " reports "Trip", but three spaces
    // report nothing.
    if (result == QDialog::Accepted && !text.isEmpty())
      complete(text.toStdString());
    else
      complete(std::nullopt);
  });
  // By now the dialog's widgets are gone, so this handler captures the callback alone and never
  // reads the field.
  QObject::connect(dialog, &QObject::destroyed, [complete] { complete(std::nullopt); });

  dialog->open();
  field->setFocus(Qt::OtherFocusReason);
  applySelection(field, request.selection);
  // Activating the window may reset the selection; set it again once the
  // dialog has settled.
  QTimer::singleShot(0, field, [field, selection = request.selection] { applySelection(field, selection); });
  return dialog;
}

}  // namespace pelora
