// The toolbar's share button on Linux, where there is no system sharing
// picker: a menu listing the photos the window would share (thumbnail and
// title, from the share delegate) and one action, "Copy", which puts them on
// the clipboard. Their bytes are made only when a consumer asks: in the
// preset's format for its MIME type, or as files encoded into the window's
// temporary folder for text/uri-list. The folder goes with the menu, which
// goes with the window.
#pragma once

#include <memory>

#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>

#include "ExportFeature/ExportShareDelegate.h"

namespace pelora {

// The shared photos as clipboard or drag data.
class ExportShareMimeData : public QMimeData {
 public:
  ExportShareMimeData(ExportShareDelegate::Items items, DependenciesBox dependencies,
                      std::weak_ptr<QTemporaryDir> folder);
  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  // The first photo's bytes for the preset's type; every photo written as a
  // file for text/uri-list. A photo that cannot be made gives nothing (the
  // failure is reported).
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  ExportShareDelegate::Items items_;
  DependenciesBox dependencies_;
  std::weak_ptr<QTemporaryDir> folder_;
};

class ExportShareMenu : public QMenu {
 public:
  // `delegate` must outlive the menu.
  ExportShareMenu(ExportShareDelegate* delegate, QWidget* parent = nullptr);
  // Asks the delegate again and rebuilds the entries, as opening does.
  void refresh();
  QAction* copyAction() const { return copy_; }
  // The data "Copy" puts on the clipboard.
  ExportShareMimeData* makeMimeData() const;

 private:
  ExportShareDelegate* delegate_;
  ExportShareDelegate::Items items_;
  std::shared_ptr<QTemporaryDir> folder_;
  QAction* copy_ = nullptr;
};

}  // namespace pelora
