#include "DialogHelpers/FileOpenPanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

namespace pelora {
namespace {

QString qPath(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
std::string bytesOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool hasAllowedExtension(const QString& path, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return true;
  const QString suffix = QFileInfo(path).suffix();
  return std::any_of(extensions.begin(), extensions.end(), [&](const std::string& extension) {
    return suffix.compare(QString::fromStdString(extension), Qt::CaseInsensitive) == 0;
  });
}

// The folder the panel opens at: the one asked for, else the remembered one
// while it still exists, else home.
QString startDirectory(const FileOpenPanelRequest& request) {
  if (request.directory) return qPath(request.directory->fileSystemPath());
  if (!request.identifier.empty()) {
    if (const std::optional<Data> remembered = lastRootDirectory(request.identifier).get()) {
      const QString path = qPath(std::string(remembered->view()));
      if (QFileInfo(path).isDir()) return path;
    }
  }
  if (request.defaultDirectory) {
    const QString path = qPath(request.defaultDirectory->fileSystemPath());
    if (QFileInfo(path).isDir()) return path;
  }
  return QDir::homePath();
}

// Takes the selected files and folders as they are: a selected folder is
// chosen, not entered.
class FilesAndFoldersDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty()) return;
    // A typed name that names nothing yet is the dialog's to handle.
    if (!std::all_of(chosen.begin(), chosen.end(), [](const QString& path) { return QFileInfo::exists(path); }))
      return QFileDialog::accept();
    QDialog::accept();
  }
};

}  // namespace

std::string lastRootDirectoryKey(std::string_view identifier) {
  return std::string(identifier) + " - NSOSPLastRootDirectory";
}

Shared<std::optional<Data>> lastRootDirectory(std::string_view identifier) {
  return Shared<std::optional<Data>>(SharedKey::preference(lastRootDirectoryKey(identifier)), std::nullopt);
}

QFileDialog* presentFileOpenPanel(const FileOpenPanelRequest& request, QWidget* window,
                                  std::function<void(std::optional<std::vector<URL>>)> completion) {
  auto* dialog = request.choosesFilesAndDirectories ? new FilesAndFoldersDialog(window) : new QFileDialog(window);
  dialog->setObjectName("fileOpenPanel");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  // The same panel on every desktop, and one whose folder we can read back.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  if (request.choosesDirectories) {
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog->setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!request.allowedExtensions.empty()) {
      QStringList patterns;
      for (const std::string& extension : request.allowedExtensions)
        patterns << QStringLiteral("*.") + QString::fromStdString(extension);
      QStringList filters{patterns.join(' ')};
      if (request.offersOtherFiles) filters << QStringLiteral("All Files (*)");
      dialog->setNameFilters(filters);
    }
  }
  if (!request.prompt.empty()) dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
  // Without a message of its own a folder panel would be titled with the
  // toolkit's "Find Directory", which asks for nothing the user does.
  if (!request.message.empty())
    dialog->setWindowTitle(QString::fromStdString(request.message));
  else if (request.choosesDirectories)
    dialog->setWindowTitle(QStringLiteral("Choose Folder"));
  dialog->setDirectory(startDirectory(request));

  // Called exactly once: when the dialog finishes, or, failing that, when it
  // is destroyed with its window.
  auto pending = std::make_shared<std::function<void(std::optional<std::vector<URL>>)>>(std::move(completion));
  auto complete = [pending](std::optional<std::vector<URL>> urls) {
    if (auto callback = std::exchange(*pending, nullptr)) callback(std::move(urls));
  };
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, request, complete](int result) {
    if (!request.identifier.empty()) {
      const std::string folder = bytesOf(dialog->directory().absolutePath());
      lastRootDirectory(request.identifier).set(Data(folder));
    }
    std::vector<URL> urls;
    if (result == QDialog::Accepted) {
      for (const QString& path : dialog->selectedFiles()) {
        // Typing a name can get past the filter: the panel offers only the
        // files it was asked for.
        const bool isDirectory =
            request.choosesDirectories || (request.choosesFilesAndDirectories && QFileInfo(path).isDir());
        if (!isDirectory && !request.offersOtherFiles && !hasAllowedExtension(path, request.allowedExtensions))
          continue;
        urls.push_back(URL::fileURL(bytesOf(path), isDirectory));
      }
      if (!request.allowsMultipleSelection && urls.size() > 1) urls.erase(urls.begin() + 1, urls.end());
    }
    if (urls.empty())
      complete(std::nullopt);
    else
      complete(std::move(urls));
  });
  QObject::connect(dialog, &QObject::destroyed, [complete] { complete(std::nullopt); });
  dialog->open();
  return dialog;
}

namespace detail {

void withdrawFileOpenPanel(FileOpenPanelShown& shown) {
  shown.reports = false;
  // A panel that already finished (its own close is being reported) is left alone.
  if (QFileDialog* dialog = shown.dialog.data(); dialog && dialog->isVisible()) dialog->reject();
  shown.dialog.clear();
}

}  // namespace detail
}  // namespace pelora
