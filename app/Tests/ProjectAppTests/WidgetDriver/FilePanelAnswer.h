// How the journeys answer a file panel the application shows, as a person
// picks a file or folder in it: the in-process journeys (EndToEndBasics.h)
// and the widget driver loaded into the real executable both use it.
#pragma once

#include <QFileDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QString>

#include <filesystem>

namespace pelora::journey {

// The folder `choice` lies in opened, its name typed, the panel accepted.
// Accepted from the event loop: a refusal opens a dialog of its own, which
// whoever drives must be free to see.
inline void answerFilePanel(QFileDialog* panel, const std::filesystem::path& choice) {
  panel->setDirectory(QString::fromStdString(choice.parent_path().string()));
  if (auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    name->setText(QString::fromStdString(choice.filename().string()));
  }
  QMetaObject::invokeMethod(panel, "accept", Qt::QueuedConnection);
}

}  // namespace pelora::journey
