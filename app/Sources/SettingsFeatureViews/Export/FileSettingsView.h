// The "Exported Files" section of the export preset editor: where the files
// go (each project's own folder, or one custom folder), their naming pattern
// with a live sample, and what an export does with a file that exists. It
// owns no data: every control shows the stored configuration, and every
// gesture is sent as its action; the change comes back through the
// configuration once it is written.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/Export/FileSettingsFeature.h"

class QAbstractButton;
class QAction;
class QButtonGroup;
class QFileDialog;
class QLabel;
class QMenu;
class QToolButton;

namespace pelora {

class TokenTemplateField;

// A line of text on one line, elided in the middle when it does not fit.
class MiddleElidedLabel final : public QWidget {
 public:
  explicit MiddleElidedLabel(QWidget* parent = nullptr);
  void setText(const QString& text);
  const QString& text() const { return text_; }
  // The text as it fits the width the label has now.
  QString displayedText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

class FileSettingsView final : public QWidget {
 public:
  using View = StoreView<FileSettingsFeature::State, FileSettingsFeature::Action>;
  explicit FileSettingsView(View store, QWidget* parent = nullptr);

  // The folder as shown: its file-system path, the home folder as "~".
  static QString displayedPath(const RootURL& root);

  // The parts of the section, for placement and tests. The folder and the
  // naming rows are hidden until the configuration is known.
  QWidget* folderRow() const { return folderRow_; }
  QToolButton* folderMenuButton() const { return folderMenuButton_; }
  QLabel* projectDescription() const { return projectDescription_; }
  QWidget* customFolder() const { return customFolder_; }
  MiddleElidedLabel* folderPath() const { return folderPath_; }
  QWidget* unconfiguredWarning() const { return unconfiguredWarning_; }
  QMenu* folderContextMenu() const { return folderContextMenu_; }
  QWidget* namingRow() const { return namingRow_; }
  TokenTemplateField* namingField() const { return namingField_; }
  QWidget* overwriteWarning() const { return overwriteWarning_; }
  // The existing-files option titled `title`.
  QAbstractButton* existingFilesOption(const QString& title) const;
  // The folder dialog while it is open.
  QFileDialog* folderDialog() const;

 private:
  void showConfiguration(const std::optional<ExportConfiguration>& configuration);
  void presentFolderDialog(bool presented);

  View store_;
  QWidget* folderRow_;
  QToolButton* folderMenuButton_;
  QLabel* projectDescription_;
  QWidget* customFolder_;
  MiddleElidedLabel* folderPath_;
  QWidget* unconfiguredWarning_;
  QMenu* folderContextMenu_;
  QWidget* namingRow_;
  TokenTemplateField* namingField_;
  QWidget* overwriteWarning_;
  QButtonGroup* existingFiles_;
  QPointer<QWidget> folderDialog_;
  ObservationToken tokens_[4];
};

}  // namespace pelora
