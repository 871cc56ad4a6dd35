/*
 * Builds the column's two lists and runs the save dialog for an exported look. The store drives
 * the dialog: the observation of `exportingLook` calls `presentExport`, and the dialog answers
 * with `lookExportResult` and `lookExportIsPresented`. `dialog_` marks the dialog that counts as
 * open, and it is cleared before a dialog is closed or its end is sent, so the two directions do
 * not set each other off.
 */
#include "DetailEditorFeature/LooksListView.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QSaveFile>
#include <QVBoxLayout>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/LookList/DraggedLook.h"
#include "DetailEditorFeature/LookList/LookShortcutsListView.h"
#include "DetailEditorFeature/LookList/LooksOrganizerListView.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

using LooksListF = LooksListFeature;

LookExportResult writeLookExport(const LookDocument& document, const URL& file) {
  try {
    const std::string contents = *document.fileWrapper().regularFileContents;
    QSaveFile out(QString::fromStdString(file.fileSystemPath()));
    // QSaveFile writes to a temporary file and replaces the target only in `commit`, so a failed
    // open, a short write or a failed commit leaves an existing file as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(contents.data(), qint64(contents.size())) != qint64(contents.size()) ||
        !out.commit())
      return {file, out.errorString().toStdString()};
    return {file, std::nullopt};
  } catch (...) {
    return {file, describeError(std::current_exception())};
  }
}

LooksListView::LooksListView(LooksListStore store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* stack = new ChickletStack;
  shortcuts_ = new LookShortcutsListView(store_);
  organizer_ = new LooksOrganizerListView(store_);
  stack->addRow(shortcuts_);
  stack->addRow(organizer_);
  layout->addWidget(stack);
  layout->addStretch(1);
  alertHost_ = makeAlertHost(store_, &LooksListF::State::alert, &LooksListF::alert::action, this);
  exporting_ = store_.observe([](const LooksListF::State& s) { return s.exportingLook.has_value(); },
                              [this](bool isExporting) { presentExport(isExporting); });
}

QFileDialog* LooksListView::exportDialog() const { return dialog_.data(); }

LooksListView::~LooksListView() {
  // Cancelled first, so no state change can call `presentExport` on a view being destroyed. The
  // dialog belongs to the window, which may outlive this view, so it is deleted here, after its
  // connections to the view are cut.
  exporting_.cancel();
  if (dialog_) {
    dialog_->disconnect(this);
    delete dialog_.data();
  }
}

void LooksListView::presentExport(bool isPresented) {
  if (!isPresented) {
    if (dialog_) {
      QFileDialog* closing = dialog_.data();
      // Cleared and disconnected before `close`, which would otherwise emit `finished` and send a
      // second end of the export. `deleteLater` allows for being called from within one of the
      // dialog's own signals.
      dialog_.clear();
      closing->disconnect(this);
      closing->close();
      closing->deleteLater();
    }
    return;
  }
  if (dialog_) return;
  // A copy, captured by the handler below, so the file can be written whatever the state holds by
  // then. The dereference relies on being called only while a look is set.
  const LookDocument document = *store_.state().exportingLook;
  auto* dialog = new QFileDialog(window(), QCoreApplication::translate("LooksList", "Export Look"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilter(QCoreApplication::translate("LooksList", "Looks (*.peloralook)"));
  dialog->setDefaultSuffix(QStringLiteral("peloralook"));
  dialog->setWindowModality(Qt::WindowModal);
  if (auto name = suggestedLookFileName(document)) dialog->selectFile(QString::fromStdString(*name));
  dialog_ = dialog;
  connect(dialog, &QFileDialog::fileSelected, this, [this, document](const QString& path) {
    store_.send(LooksListF::lookExportResult{writeLookExport(document, URL::fileURL(path.toStdString(), false))});
  });
  connect(dialog, &QDialog::finished, this, [this, dialog](int) {
    if (dialog_ != dialog) return;
    // Cleared before the send: that action empties `exportingLook`, and the resulting
    // `presentExport(false)` then finds no dialog to close.
    dialog_.clear();
    dialog->deleteLater();
    store_.send(LooksListF::lookExportIsPresented{false});
  });
  dialog->open();
}

}  // namespace pelora
